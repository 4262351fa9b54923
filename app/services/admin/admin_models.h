#pragma once

// Read-only values built from the back end's administrator replies. Every reader follows the same
// rules: a key that is absent or null takes the field's default; a key present with another JSON
// type than the field's throws json::TypeError naming the key; number fields take integers and
// reals alike, truncated toward zero.

#include "json/date_time.h"
#include "json/json.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace brumora {

// One listed account. `tgUserId` is the account id on the back end whatever the sign-in
// provider; every per-user request is made with it.
struct AdminUser {
  QString tgUserId;
  QString username;
  QString fullName;
  QStringList teamNames;
  QStringList tournamentNames;
  std::optional<QString> recentMatch;
  std::optional<QString> provider;
  std::int64_t gamesCount = 0;

  [[nodiscard]] static AdminUser fromJson(const json::Object& map);

  // Apple: the account id begins with "apple" or the provider is "apple"; VK: the id begins with
  // "vk_" or the provider is "vk". Each is judged alone, so an account may be both (an id from
  // one provider, the provider field naming the other); Telegram is neither.
  [[nodiscard]] bool isApple() const;
  [[nodiscard]] bool isVk() const;
  [[nodiscard]] bool isTelegram() const { return !isApple() && !isVk(); }
  // The name the users list shows: the full name and handle, else a team or the last match, else
  // the provider and the account id.
  [[nodiscard]] QString displayName() const;
};

// A game-listing entry. Fields with two keys read the camelCase one first and the snake_case one
// when the first is absent or null.
struct AdminGame {
  QString id;
  QString redTeamName;
  QString yellowTeamName;
  QString discipline = QStringLiteral("classic");
  std::optional<QString> createdAt;  // ISO-8601 as sent
  std::int64_t ends = 8;
  std::optional<std::int64_t> finalRedScore;
  std::optional<std::int64_t> finalYellowScore;
  std::optional<QString> tournamentId;
  bool deleted = false;

  [[nodiscard]] static AdminGame fromJson(const json::Object& map);
  [[nodiscard]] bool isDoubleMixed() const { return discipline == QLatin1String("double_mixed"); }
};

// One entry of a user's "teams".
struct AdminTeam {
  QString name = QStringLiteral("Без названия");
  QString discipline = QStringLiteral("classic");
  // From "players", then "lead" and "second", then "player1" and "player2"; a name may repeat.
  QStringList players;

  [[nodiscard]] static AdminTeam fromJson(const json::Object& map);
  [[nodiscard]] bool isDoubleMixed() const { return discipline == QLatin1String("double_mixed"); }
};

// One entry of a user's "tournaments".
struct AdminTournament {
  QString id;
  QString name = QStringLiteral("Турнир");
  QString discipline = QStringLiteral("classic");
  std::optional<QString> date;  // ISO-8601 as sent
  QStringList teams;
  QStringList gameIds;

  [[nodiscard]] static AdminTournament fromJson(const json::Object& map);
  [[nodiscard]] bool isDoubleMixed() const { return discipline == QLatin1String("double_mixed"); }
};

// One entry of an item listing: its sync key and the whole entry as received.
struct AdminItemHeader {
  QString key;
  json::Object raw;

  [[nodiscard]] static AdminItemHeader fromJson(const json::Object& map);
};

// One of a user's tactic boards; the entry is read as a whole board.
struct AdminTacticBoard {
  QString name;
  DateTime createdAt;
  TacticBoard board;

  [[nodiscard]] static AdminTacticBoard fromJson(const json::Object& map);
};

// A team rebuilt from a team item; a mixed-doubles pair becomes a two-player classic team.
struct AdminTeamFull {
  Team team;
  bool isDm = false;

  // None when the data cannot be read as a team of the key's discipline.
  [[nodiscard]] static std::optional<AdminTeamFull> fromPackage(const QString& key, const json::Object& data);
};

// A whole game rebuilt from a game package, for read-only replay and statistics.
struct FullGameInspectionResult {
  Game game;
  QList<ShotRecord> shots;
  QList<StonePosition> stones;
  QList<EndScore> endScores;
  bool isDm = false;
  bool deleted = false;

  // Throws json::JsonError when "shots", "stones" or "endScores" is present but not a list, an
  // element is not an object, or a record cannot be read.
  [[nodiscard]] static FullGameInspectionResult fromPackage(const json::Object& package, bool deleted);
};

namespace admin_json {

// The plain text form of a value: a text as it is, numbers as written in JSON, true and false,
// lists and objects as compact JSON; null gives an empty text.
[[nodiscard]] QString textOf(const json::Value& value);
// A number truncated toward zero; none when absent or null. TypeError when it is no number or
// does not fit.
[[nodiscard]] std::optional<std::int64_t> optTruncated(const json::Object& map, std::string_view key);

}  // namespace admin_json

}  // namespace brumora
