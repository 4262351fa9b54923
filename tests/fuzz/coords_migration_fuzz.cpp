// The conversion of old stone and shot coordinates to metres at first start, over a data folder
// that holds a classic and a mixed-doubles game recorded by an older board (fractions only) and a
// game already in metres, one of whose list files is the input.
// The first byte chooses the file (bits 0-2: stones, shots, games of either discipline) and
// whether the pass runs as it does behind the window, with versioned reads and writes (bit 3);
// the rest is the file.
// Promises: the pass never changes how many records a list holds nor anything of a record but the
// metres it adds where a record had none (a record with metres stays as it is); a list that does
// not read strictly is never written through (its bytes stay in the folder); once done, a second
// pass over the folder changes no file.

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "storage/legacy_coords_migration.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/legacy_snapshot_fixture.h"

#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <vector>

using namespace brumora;

namespace {

constexpr const char* kFiles[] = {"stones.json", "shots.json", "games.json",
                                  "dm_stones.json", "dm_shots.json", "dm_games.json"};

struct Stores {
  explicit Stores(const QString& dir)
      : classic(GameDiscipline::classic, DataPaths(dir), prefs),
        dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs) {}
  MemoryPreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
};

std::vector<ShotRecord> oldShots(const QString& gameId, int deliveries) {
  std::vector<ShotRecord> shots;
  for (int shot = 1; shot <= deliveries; ++shot) {
    shots.push_back({.gameId = gameId, .endNumber = 1, .shotNumber = shot, .playerName = "P",
                     .targetX = 0.4, .targetY = 0.2, .broomX = 0.45, .broomY = 0.1});
  }
  return shots;
}

// The folder before the input replaces one of its files.
void storeOldGames(Stores& s) {
  const DateTime at = DateTime::utc(2023, 3, 1, 10, 0, 0);
  s.classic.games().save({Game{.id = "g1", .createdAt = at}, Game{.id = "g2", .createdAt = at}});
  std::vector<StonePosition> stones = testing::bankGame("g1", BankLayout::classic, {1.6});
  StonePosition metric{.gameId = "g2", .endNumber = 1, .shotNumber = 1, .team = "red", .x = 0.5,
                       .y = 0.5, .stoneNumber = 1, .xm = 0.1, .ym = 2.0};
  stones.push_back(metric);
  s.classic.deliveries().saveStonePositions(std::move(stones));
  s.classic.deliveries().saveShots(oldShots("g1", 16));
  s.dm.games().save({Game{.id = "d1", .createdAt = at}});
  s.dm.deliveries().saveStonePositions(testing::bankGame("d1", BankLayout::doubleMixed, {2.0}));
  s.dm.deliveries().saveShots(oldShots("d1", 10));
}

// A record with every metre value it lacks in `before` taken away again.
StonePosition withoutAdded(StonePosition after, const StonePosition& before) {
  if (!before.xm && !before.ym) {
    after.xm.reset();
    after.ym.reset();
  }
  return after;
}

void dropAdded(std::optional<double>& xm, std::optional<double>& ym, const std::optional<double>& beforeXm,
               const std::optional<double>& beforeYm) {
  if (beforeXm || beforeYm) return;
  xm.reset();
  ym.reset();
}

ShotRecord withoutAdded(ShotRecord after, const ShotRecord& before) {
  dropAdded(after.targetXm, after.targetYm, before.targetXm, before.targetYm);
  dropAdded(after.broomXm, after.broomYm, before.broomXm, before.broomYm);
  dropAdded(after.firstContactXm, after.firstContactYm, before.firstContactXm, before.firstContactYm);
  dropAdded(after.stoneEndXm, after.stoneEndYm, before.stoneEndXm, before.stoneEndYm);
  return after;
}

template <typename T>
void checkOnlyAdded(const std::vector<T>& before, const std::vector<T>& after) {
  FUZZ_CHECK(after.size() == before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    FUZZ_CHECK(json::write(withoutAdded(after[i], before[i]).toJson()) == json::write(before[i].toJson()));
  }
}

struct Lists {
  std::vector<ShotRecord> shots, dmShots;
  std::vector<StonePosition> stones, dmStones;
};

Lists readLists(Stores& s) {
  return {s.classic.deliveries().loadShots(), s.dm.deliveries().loadShots(), s.classic.deliveries().loadStonePositions(), s.dm.deliveries().loadStonePositions()};
}

// Whether the list of this file reads strictly (the others are the fixture's own).
bool readsStrictly(Stores& s, const QString& file) {
  LocalStorage& store = file.startsWith(u"dm_") ? s.dm : s.classic;
  try {
    if (file.endsWith(u"games.json")) (void)store.games().load(true);
    if (file.endsWith(u"shots.json")) (void)store.deliveries().loadShots(true);
    if (file.endsWith(u"stones.json")) (void)store.deliveries().loadStonePositions(true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void runPass(Stores& s, PreferenceStore& prefs, bool inUse) {
  LegacyCoordsMigration migration(
      prefs, inUse ? LegacyCoordsStore::inUse(s.classic.deliveries()) : LegacyCoordsStore::of(s.classic.deliveries()),
      inUse ? LegacyCoordsStore::inUse(s.dm.deliveries()) : LegacyCoordsStore::of(s.dm.deliveries()));
  migration.runSafely();
}

// The fixture's files, written once: every list read and write costs the stores' buffers anew.
std::map<QString, QByteArray> fixtureFiles;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  {
    Stores fixture(dir.path());
    storeOldGames(fixture);
  }
  fixtureFiles = fuzz::folderContent(dir.path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QString file = QString::fromLatin1(kFiles[(data[0] & 7) % std::size(kFiles)]);
  const bool inUse = (data[0] & 8) != 0;
  const QByteArray input = fuzz::bytesOf(data + 1, size - 1);
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  for (const auto& [name, bytes] : fixtureFiles) FUZZ_CHECK(fuzz::writeFile(dir.path() + u'/' + name, bytes));
  FUZZ_CHECK(fuzz::writeFile(dir.path() + u'/' + file, input));

  Stores stores(dir.path());
  const bool strict = readsStrictly(stores, file);
  const Lists before = readLists(stores);
  MemoryPreferenceStore migrationPrefs;
  runPass(stores, migrationPrefs, inUse);

  // What the next start reads.
  Stores reopened(dir.path());
  const Lists after = readLists(reopened);
  checkOnlyAdded(before.shots, after.shots);
  checkOnlyAdded(before.dmShots, after.dmShots);
  checkOnlyAdded(before.stones, after.stones);
  checkOnlyAdded(before.dmStones, after.dmStones);
  if (!strict) FUZZ_CHECK(fuzz::folderKeeps(dir.path(), input));

  // Done once: a second pass, even with the done mark lost, finds nothing to convert.
  const std::map<QString, QByteArray> once = fuzz::folderContent(dir.path());
  MemoryPreferenceStore freshPrefs;
  runPass(reopened, freshPrefs, inUse);
  FUZZ_CHECK(fuzz::folderContent(dir.path()) == once);
  return 0;
}
