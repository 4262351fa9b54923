// A store opening a data folder whose list file holds the input: an ordinary read, a strict read,
// then one write of what the ordinary read gave.
// The first byte chooses the list file, the rest is its content.
// Promises: reads give the records or fail with a clear error; a write either fails and leaves the
// file as it was, or replaces it with a list a strict read takes; content that did not read whole
// is set aside byte for byte before it is replaced, never lost.

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <exception>
#include <functional>
#include <optional>
#include <vector>

using namespace brumora;

namespace {

// Both storages work on the same folder and receive the same preferences. prefs has to stay
// declared ahead of them, because members are built in declaration order and both constructors
// take it.
struct Stores {
  explicit Stores(const QString& dir) : classic(GameDiscipline::classic, DataPaths(dir), prefs), dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs) {}
  MemoryPreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
};

// Lets openReadWrite run one sequence over lists whose storage calls differ in name and signature.
// The record type and both functions must belong to the same list.
template <typename T>
struct ListAccess {
  std::function<std::vector<T>(Stores&, bool strict)> load;
  std::function<void(Stores&, std::vector<T>)> save;
};

// The name must be the file that the list's load and save work on, otherwise the input is never
// read and the checks say nothing about it.
template <typename T>
void openReadWrite(const QString& dir, const QString& name, const QByteArray& original,
                   const ListAccess<T>& list) {
  FUZZ_CHECK(fuzz::writeFile(dir + "/" + name, original));
  bool strictRead = false;
  bool wrote = false;
  {
    // The inner scope destroys these stores before the folder is opened again, so the last read
    // starts from new objects and depends on what reached the disk.
    Stores stores(dir);
    std::vector<T> records;
    try {
      // When this throws, records stays empty and the save below still runs, which tries an empty
      // list over unreadable content.
      records = list.load(stores, false);
    } catch (const std::exception&) {
    }
    // Comes before the save, so that it judges the input and not the list written over it.
    try {
      (void)list.load(stores, true);
      strictRead = true;
    } catch (const std::exception&) {
    }
    try {
      list.save(stores, std::move(records));
      wrote = true;
    } catch (const std::exception&) {
    }
  }
  // The original bytes may vanish only when the strict read took them and the write went through.
  // With strictRead false and wrote true, they must still be found in the folder.
  if (!strictRead || !wrote) FUZZ_CHECK(fuzz::folderKeeps(dir, original));
  // Without a write the file may still hold damaged input, which a strict read may rightly refuse.
  if (!wrote) return;
  Stores reopened(dir);
  try {
    (void)list.load(reopened, true);
  } catch (const std::exception& e) {
    // Printed first, since the failing check below does not carry the reason.
    std::fprintf(stderr, "written list does not read: %s\n", e.what());
    FUZZ_CHECK(false);
  }
}

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // A new folder for each input, removed on return, so no run sees files left by another.
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  const QString path = dir.path();
  const QByteArray content = fuzz::bytesOf(data + 1, size - 1);
  // The remainder picks the list: 9 gives 0 and teams.json, 255 gives 3 and stones.json.
  switch (data[0] % 9) {
    case 0:
      openReadWrite<Team>(path, "teams.json", content,
                          {[](Stores& s, bool strict) { return s.classic.teams().loadClassic(strict); },
                           [](Stores& s, std::vector<Team> v) { s.classic.teams().save(v); }});
      break;
    case 1:
      openReadWrite<Game>(path, "games.json", content,
                          {[](Stores& s, bool strict) { return s.classic.games().load(strict); },
                           [](Stores& s, std::vector<Game> v) { s.classic.games().save(std::move(v)); }});
      break;
    case 2:
      openReadWrite<ShotRecord>(
          path, "shots.json", content,
          {[](Stores& s, bool strict) { return s.classic.deliveries().loadShots(strict); },
           [](Stores& s, std::vector<ShotRecord> v) { s.classic.deliveries().saveShots(std::move(v)); }});
      break;
    case 3:
      openReadWrite<StonePosition>(
          path, "stones.json", content,
          {[](Stores& s, bool strict) { return s.classic.deliveries().loadStonePositions(strict); },
           [](Stores& s, std::vector<StonePosition> v) { s.classic.deliveries().saveStonePositions(std::move(v)); }});
      break;
    case 4:
      openReadWrite<TacticBoard>(
          path, "tactic_boards.json", content,
          {[](Stores& s, bool strict) { return s.classic.tacticBoards().load(strict); },
           [](Stores& s, std::vector<TacticBoard> v) { s.classic.tacticBoards().save(std::move(v)); }});
      break;
    case 5:
      // From here the cases go through the doubleMixed storage, where games, shots and stones have
      // the same record types as above but files of their own.
      openReadWrite<DmTeam>(path, "dm_teams.json", content,
                            {[](Stores& s, bool strict) { return s.dm.teams().loadDm(strict); },
                             [](Stores& s, std::vector<DmTeam> v) { s.dm.teams().save(v); }});
      break;
    case 6:
      openReadWrite<Game>(path, "dm_games.json", content,
                          {[](Stores& s, bool strict) { return s.dm.games().load(strict); },
                           [](Stores& s, std::vector<Game> v) { s.dm.games().save(std::move(v)); }});
      break;
    case 7:
      openReadWrite<ShotRecord>(
          path, "dm_shots.json", content,
          {[](Stores& s, bool strict) { return s.dm.deliveries().loadShots(strict); },
           [](Stores& s, std::vector<ShotRecord> v) { s.dm.deliveries().saveShots(std::move(v)); }});
      break;
    // Reached only by remainder 8.
    default:
      openReadWrite<StonePosition>(
          path, "dm_stones.json", content,
          {[](Stores& s, bool strict) { return s.dm.deliveries().loadStonePositions(strict); },
           [](Stores& s, std::vector<StonePosition> v) { s.dm.deliveries().saveStonePositions(std::move(v)); }});
      break;
  }
  return 0;
}
