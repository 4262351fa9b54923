/*
 * Turns the administrator replies into plain values, one JSON object at a time. Small helpers
 * carry the reading rules: textOf flattens a value to text, optTruncated reads whole numbers, and
 * the two-key helpers fall back from one spelling to another. The fromJson methods combine them
 * and let type errors pass to the caller, whereas AdminTeamFull::fromPackage turns exceptions into
 * an empty result. AdminUser::displayName later works from the fields already read.
 */
#include "services/admin/admin_models.h"

#include "models/dm_team.h"
#include "models/record_readers.h"

#include <cmath>
#include <exception>

namespace brumora {

namespace admin_json {

QString textOf(const json::Value& value) {
  // Strings and null are handled before json::write, which would put quotes around the one and
  // spell out the other. The number 7 gives "7" and a list [1,2] gives "[1,2]".
  if (value.is_string()) return json::toQString(value.get_string());
  if (value.is_null()) return {};
  if (value.is_bool()) return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(json::write(value));
}

std::optional<std::int64_t> optTruncated(const json::Object& map, std::string_view key) {
  const json::Value* value = map.if_contains(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_int64()) return value->get_int64();
  if (value->is_uint64()) {
    // An unsigned value above INT64_MAX would turn negative in the cast below, so it is refused
    // instead.
    if (value->get_uint64() > static_cast<std::uint64_t>(INT64_MAX)) {
      throw json::TypeError(std::string(key), "a number in range");
    }
    return static_cast<std::int64_t>(value->get_uint64());
  }
  if (value->is_double()) {
    // 2.9 becomes 2 and -2.9 becomes -2. The range is tested before the cast because converting a
    // double that does not fit is undefined behaviour; NaN and the infinities are caught by
    // isfinite.
    const double truncated = std::trunc(value->get_double());
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 ||
        truncated >= 9223372036854775808.0) {
      throw json::TypeError(std::string(key), "a number in range");
    }
    return static_cast<std::int64_t>(truncated);
  }
  throw json::TypeError(std::string(key), "number");
}

}  // namespace admin_json

namespace {

using admin_json::optTruncated;
using admin_json::textOf;

// The camelCase key, else the snake_case one when the first is absent or null.
std::optional<QString> optString2(const json::Object& map, std::string_view camel, std::string_view snake) {
  // The test is for presence, not content: an empty text under the first key is returned and the
  // second key is not read.
  if (auto value = json::optString(map, camel)) return value;
  return json::optString(map, snake);
}

std::optional<std::int64_t> optTruncated2(const json::Object& map, std::string_view camel,
                                          std::string_view snake) {
  // A zero counts as found, so a score of 0 under the first key is not replaced by the second
  // key's value.
  if (auto value = optTruncated(map, camel)) return value;
  return optTruncated(map, snake);
}

// The value under `first`, else under `second` when the first is absent or null; nullptr when
// neither holds one.
const json::Value* either(const json::Object& map, std::string_view first, std::string_view second) {
  // No type is checked here, which leaves that to the caller. The pointer refers into the map and
  // is valid only as long as the map is.
  const json::Value* value = map.if_contains(first);
  if (value == nullptr || value->is_null()) value = map.if_contains(second);
  return value == nullptr || value->is_null() ? nullptr : value;
}

// Every element converted to text; empty texts dropped when asked.
QStringList texts(const json::Object& map, std::string_view key, bool dropEmpty) {
  QStringList list;
  if (const json::Array* array = json::optArray(map, key)) {
    list.reserve(static_cast<qsizetype>(array->size()));
    for (const json::Value& element : *array) {
      // A null element becomes an empty text, so dropEmpty removes it along with the empty
      // strings.
      QString text = textOf(element);
      if (!dropEmpty || !text.isEmpty()) list.append(std::move(text));
    }
  }
  return list;
}

// First and last name joined by one blank and trimmed (an absent one counts as empty).
QString joinedName(const json::Object& person) {
  const auto part = [&person](std::string_view key) {
    const json::Value* value = person.if_contains(key);
    return value == nullptr ? QString() : textOf(*value);
  };
  // With only a first name "A" the join gives "A " and trimming leaves "A". With neither part just
  // the blank remains and is trimmed away, so an empty result tells the callers that there is no
  // name.
  return (part("firstName") + u' ' + part("lastName")).trimmed();
}

QStringList teamPlayers(const json::Object& map) {
  QStringList players;
  if (const json::Array* list = json::optArray(map, "players")) {
    // Elements that are neither text nor object, such as numbers, are passed over without an
    // error.
    for (const json::Value& element : *list) {
      if (element.is_string()) {
        if (!element.get_string().empty()) players.append(json::toQString(element.get_string()));
      } else if (element.is_object()) {
        const json::Object& person = element.get_object();
        QString name = joinedName(person);
        if (name.isEmpty()) {
          // The single-field names serve only when first and last name are both empty. An empty
          // text under "name" still wins over "playerName", and the person is then left out.
          if (const json::Value* alias = either(person, "name", "playerName")) name = textOf(*alias);
        }
        if (!name.isEmpty()) players.append(name);
      }
    }
  }
  for (const std::string_view key : {"lead", "second"}) {
    const json::Value* value = map.if_contains(key);
    if (value == nullptr) continue;
    // These two keys accept an object with name parts or a plain text; a value of another type is
    // ignored.
    if (value->is_object()) {
      const QString name = joinedName(value->get_object());
      if (!name.isEmpty()) players.append(name);
    } else if (value->is_string() && !value->get_string().empty()) {
      players.append(json::toQString(value->get_string()));
    }
  }
  for (const std::string_view key : {"player1", "player2"}) {
    const json::Value* value = map.if_contains(key);
    if (value == nullptr || value->is_null()) continue;
    // Unlike the keys above, these take a value of any type through textOf, so a number 7 is
    // listed as "7" and an object as its JSON text.
    const QString name = textOf(*value);
    if (!name.isEmpty()) players.append(name);
  }
  return players;
}

QString handleOf(const QString& username) {
  return username.startsWith(u'@') ? username : u'@' + username;
}

}  // namespace

// --- AdminUser ---------------------------------------------------------------------------------

AdminUser AdminUser::fromJson(const json::Object& map) {
  AdminUser user;
  user.tgUserId = json::string(map, "tg_user_id");
  user.username = json::string(map, "username");
  user.fullName = json::string(map, "full_name");
  // Empty names are dropped here, which lets displayName use the first team name without checking
  // it for content.
  user.teamNames = texts(map, "team_names", true);
  user.tournamentNames = texts(map, "tournament_names", true);
  user.recentMatch = json::optString(map, "recent_match");
  user.provider = json::optString(map, "provider");
  user.gamesCount = optTruncated(map, "games_count").value_or(0);
  return user;
}

bool AdminUser::isApple() const {
  // An absent provider compares unequal to any text, so the id alone decides then.
  return tgUserId.startsWith(QLatin1String("apple")) || provider == QLatin1String("apple");
}

bool AdminUser::isVk() const {
  return tgUserId.startsWith(QLatin1String("vk_")) || provider == QLatin1String("vk");
}

// The first source that names someone wins: full name, user name, first team, recent match, then
// the account id. With id "123", a user name "123_x" counts as made from the id and is skipped,
// while "abc" is shown as "@abc", or in brackets after a full name.
QString AdminUser::displayName() const {
  // A user name made from the account id, or Apple's stand-in, names nobody. An empty id is no
  // prefix of anything (else every user name would count as made from it).
  const bool usernameNamesSomeone = !username.isEmpty() &&
                                    !username.startsWith(QLatin1String("Apple User")) &&
                                    !(!tgUserId.isEmpty() && username.startsWith(tgUserId));
  if (!fullName.isEmpty()) {
    if (!usernameNamesSomeone) return fullName;
    return fullName + QStringLiteral(" (") + handleOf(username) + u')';
  }
  if (usernameNamesSomeone) return handleOf(username);
  if (!teamNames.isEmpty()) return QStringLiteral("Команда «") + teamNames.first() + u'»';
  if (recentMatch && !recentMatch->isEmpty()) return *recentMatch;
  // Apple is tested before VK, so an account that matches both is labelled as Apple.
  if (isApple()) {
    QString digits = tgUserId;
    // The id "apple_0012345678" loses its prefix and keeps the last six characters, giving "Apple
    // ID (…345678)". A rest of six characters or fewer is shown whole.
    digits.remove(QLatin1String("apple_"));
    if (digits.size() > 6) digits = digits.right(6);
    return QStringLiteral("Apple ID (…") + digits + u')';
  }
  if (isVk()) return QStringLiteral("VK ") + tgUserId;
  return QStringLiteral("Telegram ") + tgUserId;
}

// --- AdminGame ---------------------------------------------------------------------------------

AdminGame AdminGame::fromJson(const json::Object& map) {
  AdminGame game;
  const std::optional<QString> key = json::optString(map, "key");
  // Checked for their type only.
  (void)json::optString(map, "winnerTeamName");
  (void)json::optString(map, "hammerTeamColor");
  (void)json::optNumber(map, "dmGuardPlacementIndex");

  if (auto id = json::optString(map, "id")) {
    game.id = *id;
  } else if (key) {
    // Without an id, the part of the key after its first colon is used: "game:a:1" gives "a:1",
    // and a key with no colon is taken whole. With neither field the id stays empty.
    const qsizetype colon = key->indexOf(u':');
    game.id = colon < 0 ? *key : key->mid(colon + 1);
  }
  game.redTeamName = optString2(map, "redTeamName", "red_team_name").value_or(QString());
  game.yellowTeamName = optString2(map, "yellowTeamName", "yellow_team_name").value_or(QString());
  const QString discipline = json::string(map, "discipline");
  // An empty text does not overwrite the "classic" set by the field's default.
  if (!discipline.isEmpty()) game.discipline = discipline;
  game.createdAt = optString2(map, "createdAt", "created_at");
  // The second spelling is "ends_count", not a plain snake_case form of the first. The 8 repeats
  // the field's default and must be kept equal to it.
  game.ends = optTruncated2(map, "ends", "ends_count").value_or(8);
  // The scores stay optional, which keeps a missing result apart from a score of 0.
  game.finalRedScore = optTruncated2(map, "finalRedScore", "final_red_score");
  game.finalYellowScore = optTruncated2(map, "finalYellowScore", "final_yellow_score");
  game.tournamentId = optString2(map, "tournamentId", "tournament_id");
  const json::Value* deleted = map.if_contains("deleted");
  // Only a JSON true marks the game as deleted; a value of another type, such as 1, reads as false
  // and does not throw.
  game.deleted = deleted != nullptr && deleted->is_bool() && deleted->get_bool();
  return game;
}

// --- AdminTeam ---------------------------------------------------------------------------------

AdminTeam AdminTeam::fromJson(const json::Object& map) {
  AdminTeam team;
  // The id is not kept, only checked for its type, and "team_id" is looked at only when "id" is
  // absent or null.
  if (!json::optString(map, "id")) (void)json::optString(map, "team_id");
  // Assigning only when a value was read keeps the default name from the struct for an absent or
  // null key.
  if (auto name = json::optString(map, "name")) team.name = *name;
  if (auto discipline = json::optString(map, "discipline")) team.discipline = *discipline;
  team.players = teamPlayers(map);
  return team;
}

// --- AdminTournament ---------------------------------------------------------------------------

AdminTournament AdminTournament::fromJson(const json::Object& map) {
  AdminTournament tournament;
  tournament.id = optString2(map, "id", "tournament_id").value_or(QString());
  if (auto name = json::optString(map, "name")) tournament.name = *name;
  if (auto discipline = json::optString(map, "discipline")) tournament.discipline = *discipline;
  tournament.date = json::optString(map, "date");
  if (const json::Array* teams = json::optArray(map, "teams")) {
    for (const json::Value& element : *teams) {
      QString name;
      if (element.is_string()) {
        name = json::toQString(element.get_string());
      } else if (element.is_object()) {
        // A team may be a plain text or an object with a name. Whatever yields no name is skipped,
        // so this list can be shorter than the one received.
        if (const json::Value* value = element.get_object().if_contains("name")) name = textOf(*value);
      }
      if (!name.isEmpty()) tournament.teams.append(name);
    }
  }
  // The spelling is settled first because texts reads a single key. An empty "gameIds" list counts
  // as present, so "game_ids" is not consulted. Empty ids are kept, unlike the empty names in
  // AdminUser.
  const bool camel = map.if_contains("gameIds") != nullptr && !map.at("gameIds").is_null();
  tournament.gameIds = texts(map, camel ? "gameIds" : "game_ids", false);
  return tournament;
}

// --- item headers and tactic boards ------------------------------------------------------------

AdminItemHeader AdminItemHeader::fromJson(const json::Object& map) {
  (void)json::optString(map, "kind");
  (void)json::optString(map, "discipline");
  return {.key = json::string(map, "key"), .raw = map};
}

AdminTacticBoard AdminTacticBoard::fromJson(const json::Object& map) {
  TacticBoard board = TacticBoard::fromJson(map);
  // Braced initialisers are evaluated from left to right, so the name and the date are copied
  // before the board is moved from. This order must stay, as the struct's fields are declared the
  // same way.
  return {.name = board.name, .createdAt = board.createdAt, .board = std::move(board)};
}

// --- packages ----------------------------------------------------------------------------------

std::optional<AdminTeamFull> AdminTeamFull::fromPackage(const QString& key, const json::Object& data) {
  try {
    // The key's prefix alone picks the reader: "team:dm:" means a pair converted to a classic
    // team, and any other key is read as a classic team directly.
    if (key.startsWith(QLatin1String("team:dm:"))) {
      return AdminTeamFull{.team = DmTeam::fromJson(data).toClassic(), .isDm = true};
    }
    return AdminTeamFull{.team = Team::fromJson(data), .isDm = false};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

FullGameInspectionResult FullGameInspectionResult::fromPackage(const json::Object& package, bool deleted) {
  FullGameInspectionResult result;
  // The game's own fields and its three record lists sit side by side in one object, so the same
  // package is passed to every reader. The deleted flag comes from the caller and is not looked up
  // in the package.
  result.game = Game::fromJson(package);
  result.shots = records::readList<ShotRecord>(package, "shots");
  result.stones = records::readList<StonePosition>(package, "stones");
  result.endScores = records::readList<EndScore>(package, "endScores");
  result.isDm = json::string(package, "discipline") == QLatin1String("double_mixed");
  result.deleted = deleted;
  return result;
}

}  // namespace brumora
