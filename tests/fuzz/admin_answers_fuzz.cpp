// The readers of the administrator's answers: the users list, item listings, a user's teams,
// tournaments and tactics boards, team items and whole game packages.
// The first byte chooses the reader, the rest is the answer's object (or, for lists, one element).
// Promises: any object gives the value or a json::JsonError, never anything else; a listed user
// always has a name to show; an item listing keeps the entry whole; a game package gives every
// shot, stone and end score it lists (none dropped), each reading back to itself, and the
// discipline it names; a team item of the mixed-doubles kind gives at most its two players.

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
      case 0: {
        const AdminUser user = AdminUser::fromJson(*object);
        FUZZ_CHECK(!user.displayName().isEmpty());
        FUZZ_CHECK(user.isTelegram() + user.isVk() + user.isApple() == 1);
        break;
      }
      case 1: {
        const AdminItemHeader header = AdminItemHeader::fromJson(*object);
        FUZZ_CHECK(header.raw == *object);
        break;
      }
      case 2: {
        const AdminGame game = AdminGame::fromJson(*object);
        FUZZ_CHECK(game.isDoubleMixed() == (game.discipline == QStringLiteral("double_mixed")));
        break;
      }
      case 3: (void)AdminTeam::fromJson(*object); break;
      case 4: (void)AdminTournament::fromJson(*object); break;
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
  } catch (const json::JsonError&) {
  }
  return 0;
}
