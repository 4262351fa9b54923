// The readers of the administrator's answers: the users list, item listings, a user's teams,
// tournaments and tactics boards, team items and whole game packages.
// The first byte chooses the reader, the rest is the answer's object (or, for lists, one element).
// Promises: any object gives the value or a json::JsonError, never anything else; a type error
// names a key the object holds; a key that is null reads as one that is absent. A listed user
// is an Apple one when its account id begins with "apple" or the back end names the provider
// "apple", a VK one likewise by "vk_" or "vk" (it may be both), else a Telegram one, and has a
// name to show that is its full name when it has one, else (with no handle, team or match to
// show) its provider's account id. An item listing gives the entry's
// key. A game package gives every shot, stone and end score it lists (none dropped), each reading
// back to itself, and the discipline it names; a team item of the mixed-doubles kind gives at
// most its two players.

#include "fuzz/fuzz_json.h"
#include "fuzz/fuzz_target.h"
#include "services/admin/admin_models.h"

using namespace brumora;

namespace {

qsizetype listed(const json::Object& package, std::string_view key) {
  const json::Value* list = package.if_contains(key);
  return list != nullptr && list->is_array() ? static_cast<qsizetype>(list->get_array().size()) : 0;
}

void readPackage(const json::Object& object, bool deleted) {
  const FullGameInspectionResult game = FullGameInspectionResult::fromPackage(object, deleted);
  FUZZ_CHECK(game.deleted == deleted);
  FUZZ_CHECK(fuzz::readsBack(game.game));
  FUZZ_CHECK(game.shots.size() == listed(object, "shots"));
  FUZZ_CHECK(game.stones.size() == listed(object, "stones"));
  FUZZ_CHECK(game.endScores.size() == listed(object, "endScores"));
  for (const ShotRecord& shot : game.shots) FUZZ_CHECK(fuzz::readsBack(shot));
  for (const StonePosition& stone : game.stones) FUZZ_CHECK(fuzz::readsBack(stone));
  for (const EndScore& score : game.endScores) FUZZ_CHECK(fuzz::readsBack(score));
  FUZZ_CHECK(game.isDm == (json::optString(object, "discipline") == QStringLiteral("double_mixed")));
}

// The object without its null values.
json::Object withoutNulls(const json::Object& object) {
  json::Object out;
  for (const auto& [key, value] : object) {
    if (!value.is_null()) out[key] = value;
  }
  return out;
}

QString describe(const AdminUser& u) {
  return QStringList{u.tgUserId, u.username, u.fullName, u.teamNames.join(u'|'),
                     u.tournamentNames.join(u'|'), u.recentMatch.value_or(QStringLiteral("-")),
                     u.provider.value_or(QStringLiteral("-")), QString::number(u.gamesCount)}
      .join(u'/');
}
QString describe(const AdminGame& g) {
  return QStringList{g.id, g.redTeamName, g.yellowTeamName, g.discipline,
                     g.createdAt.value_or(QStringLiteral("-")), QString::number(g.ends),
                     QString::number(g.finalRedScore.value_or(-1)),
                     QString::number(g.finalYellowScore.value_or(-1)),
                     g.tournamentId.value_or(QStringLiteral("-")), QString::number(g.deleted)}
      .join(u'/');
}
QString describe(const AdminTeam& t) { return QStringList{t.name, t.discipline, t.players.join(u'|')}.join(u'/'); }
QString describe(const AdminTournament& t) {
  return QStringList{t.id, t.name, t.discipline, t.date.value_or(QStringLiteral("-")), t.teams.join(u'|'),
                     t.gameIds.join(u'|')}
      .join(u'/');
}

// Reads the object as a T, checks that its null values count as absent, and gives the value.
template <class T>
T readNullsAsAbsent(const json::Object& object) {
  const T value = T::fromJson(object);
  FUZZ_CHECK(describe(T::fromJson(withoutNulls(object))) == describe(value));
  return value;
}

void checkUser(const json::Object& object, const AdminUser& user) {
  const QString id = json::optString(object, "tg_user_id").value_or(QString());
  const QString provider = json::optString(object, "provider").value_or(QString());
  const bool apple = id.startsWith(u"apple") || provider == u"apple";
  const bool vk = id.startsWith(u"vk_") || provider == u"vk";
  FUZZ_CHECK(user.isApple() == apple && user.isVk() == vk && user.isTelegram() == (!apple && !vk));
  const QString shown = user.displayName();
  const QString fullName = json::optString(object, "full_name").value_or(QString());
  if (!fullName.isEmpty()) FUZZ_CHECK(shown.startsWith(fullName));
  if (fullName.isEmpty() && user.username.isEmpty() && user.teamNames.isEmpty() &&
      user.recentMatch.value_or(QString()).isEmpty()) {
    QString digits = id;
    digits.remove(QStringLiteral("apple_"));
    FUZZ_CHECK(apple ? shown.contains(digits.right(6)) : shown.endsWith(id));
  }
}

void readTeamItem(const json::Object& object, const QString& key) {
  const std::optional<AdminTeamFull> team = AdminTeamFull::fromPackage(key, object);
  if (!team) return;
  FUZZ_CHECK(team->isDm == key.startsWith(QLatin1String("team:dm:")));
  if (team->isDm) FUZZ_CHECK(team->team.players.size() <= 2);
  FUZZ_CHECK(fuzz::readsBack(team->team));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::optional<json::Object> object = fuzz::objectOf(data + 1, size - 1);
  if (!object) return 0;
  try {
    switch (data[0] % 8) {
      case 0: checkUser(*object, readNullsAsAbsent<AdminUser>(*object)); break;
      case 1: {
        const AdminItemHeader header = AdminItemHeader::fromJson(*object);
        FUZZ_CHECK(header.key == json::optString(*object, "key").value_or(QString()));
        FUZZ_CHECK(AdminItemHeader::fromJson(withoutNulls(*object)).key == header.key);
        break;
      }
      case 2: (void)readNullsAsAbsent<AdminGame>(*object); break;
      case 3: (void)readNullsAsAbsent<AdminTeam>(*object); break;
      case 4: (void)readNullsAsAbsent<AdminTournament>(*object); break;
      case 5: {
        const AdminTacticBoard board = AdminTacticBoard::fromJson(*object);
        FUZZ_CHECK(fuzz::readsBack(board.board));
        break;
      }
      case 6:
        readTeamItem(*object, QStringLiteral("team:classic:t1"));
        readTeamItem(*object, QStringLiteral("team:dm:t1"));
        break;
      default: readPackage(*object, (data[0] & 8) != 0); break;
    }
  } catch (const json::TypeError& e) {
    // The key named is one the object holds, with a value (a package names its list's key).
    if (data[0] % 8 < 5) {
      const json::Value* value = object->if_contains(e.key());
      FUZZ_CHECK(value != nullptr && !value->is_null());
    }
  } catch (const json::JsonError&) {
  }
  return 0;
}
