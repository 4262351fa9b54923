// The merge of a whole-data set pulled from an older back end into stores that hold data already.
// Promises: any answer either merges or fails with an error; nothing stored before is changed or
// removed, whatever the answer; every list reads strictly afterwards; no game id is stored twice in
// one discipline; a failure keeps what was written before it.

#include "fuzz/fuzz_target.h"
#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QSet>
#include <QTemporaryDir>

#include <exception>
#include <string>
#include <vector>

using namespace brumora;

namespace {

struct Stores {
  explicit Stores(const QString& dir) : classic(GameDiscipline::classic, DataPaths(dir), prefs), dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs) {}
  MemoryPreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
};

// Every list as its JSON text, record by record.
struct Texts {
  std::vector<std::string> classicGames, dmGames, shots, dmShots, teams, dmTeams, tournaments,
      dmTournaments, boards;
};

template <typename T>
std::vector<std::string> textsOf(const std::vector<T>& records) {
  std::vector<std::string> texts;
  for (const T& record : records) texts.push_back(json::write(record.toJson()));
  return texts;
}

Texts readAll(Stores& s) {
  return {textsOf(s.classic.games().load(true)), textsOf(s.dm.games().load(true)),
          textsOf(s.classic.deliveries().loadShots(true)), textsOf(s.dm.deliveries().loadShots(true)),
          textsOf(s.classic.teams().loadClassic(true)), textsOf(s.dm.teams().loadDm(true)),
          textsOf(s.classic.tournaments().load(true)), textsOf(s.dm.tournaments().load(true)),
          textsOf(s.classic.tacticBoards().load(true))};
}

// `before` is where `after` starts: the merge only appends.
void checkKept(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  FUZZ_CHECK(after.size() >= before.size());
  for (std::size_t i = 0; i < before.size(); ++i) FUZZ_CHECK(after[i] == before[i]);
}

void checkUnique(const std::vector<Game>& games) {
  QSet<QString> ids;
  for (const Game& g : games) {
    FUZZ_CHECK(!ids.contains(g.id));
    ids.insert(g.id);
  }
}

void storeLocal(Stores& s) {
  const DateTime at = DateTime::utc(2024, 5, 1, 10, 0, 0);
  s.classic.games().save({Game{.id = "g1", .createdAt = at}});
  s.classic.deliveries().saveShots({ShotRecord{.gameId = "g1", .playerName = "Local"}});
  s.classic.teams().save({Team{.name = "Alpha"}});
  s.classic.tacticBoards().save({TacticBoard{.id = "b1", .name = "Board", .createdAt = at}});
  s.dm.games().save({Game{.id = "d1", .createdAt = at}});
  s.dm.tournaments().save({Tournament{.id = "t1", .name = "Cup", .createdAt = at}});
  s.classic.deletions().markGameDeleted("gone");
  s.classic.deletions().markTeamDeleted("Gone", std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json::Object answer;
  try {
    answer = json::asObject(json::parse(std::string_view(reinterpret_cast<const char*>(data), size), "pull"));
  } catch (const json::JsonError&) {
    return 0;
  }
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  Stores stores(dir.path());
  storeLocal(stores);
  const Texts before = readAll(stores);
  try {
    (void)mergeLegacyPull(answer, stores.classic, stores.dm);
  } catch (const std::exception&) {
  }
  Texts after;
  try {
    after = readAll(stores);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a merged list does not read: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  checkKept(before.classicGames, after.classicGames);
  checkKept(before.dmGames, after.dmGames);
  checkKept(before.shots, after.shots);
  checkKept(before.dmShots, after.dmShots);
  checkKept(before.teams, after.teams);
  checkKept(before.dmTeams, after.dmTeams);
  checkKept(before.tournaments, after.tournaments);
  checkKept(before.dmTournaments, after.dmTournaments);
  checkKept(before.boards, after.boards);
  checkUnique(stores.classic.games().load(true));
  checkUnique(stores.dm.games().load(true));
  for (const Game& g : stores.classic.games().load(true)) FUZZ_CHECK(g.id != "gone");
  for (const Team& t : stores.classic.teams().loadClassic(true)) FUZZ_CHECK(t.name != "Gone");
  return 0;
}
