#pragma once

#include "json/date_time.h"
#include "json/parse_stop.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"
#include "storage/encoded_list.h"
#include "storage/lists_at_exit.h"

#include <QScopeGuard>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <vector>

namespace brumora {

class PreferenceStore;

// What the migration needs of one discipline's store. Loads are the stores' ordinary lenient
// loads; saves rewrite the whole list and throw on failure.
struct LegacyCoordsStore {
  std::function<std::map<QString, std::optional<DateTime>>()> loadRawGameCreatedAt;
  std::function<std::vector<StonePosition>()> loadStonePositions;
  std::function<std::vector<ShotRecord>()> loadShots;
  std::function<void(std::vector<ShotRecord>)> saveShots;
  // The stones' list is written from its text made ahead (see `encodeStonePositions`), so that
  // making it need not wait for the shots' write.
  std::function<void(std::vector<StonePosition>, EncodedList)> saveStonePositions;
  std::function<EncodedList(const std::vector<StonePosition>&)> encodeStonePositions;
  // The first stored position of each game in the order of the list, without reading the other
  // records; nothing when the store cannot tell them so.
  std::function<std::optional<std::vector<StonePosition>>()> firstStonePositionsOfGames;

  // For a pass made while the store is in use (behind the window): the lists read with their
  // versions, and written only while nothing was stored in them since (false: nothing written).
  // Where these are given the pass uses them instead of the plain loads and saves; a list
  // refused is read again and converted anew.
  std::function<std::vector<ShotRecord>(std::uint64_t&)> loadShotsVersioned;
  std::function<std::vector<StonePosition>(std::uint64_t&)> loadStonePositionsVersioned;
  std::function<bool(std::uint64_t, std::vector<ShotRecord>)> saveShotsIfUnchanged;
  std::function<bool(std::uint64_t, std::vector<StonePosition>, EncodedList)>
      saveStonePositionsIfUnchanged;

  // Over any store with those seven operations (the deliveries table of the classic and the
  // mixed-doubles store, which gives its games' creation times too).
  template <class Store>
  [[nodiscard]] static LegacyCoordsStore of(Store& store) {
    return {
        .loadRawGameCreatedAt = [&store] { return store.loadRawGameCreatedAt(); },
        .loadStonePositions = [&store] { return store.loadStonePositions(); },
        .loadShots = [&store] { return store.loadShots(); },
        .saveShots = [&store](std::vector<ShotRecord> s) { store.saveShots(std::move(s)); },
        .saveStonePositions =
            [&store](std::vector<StonePosition> p, EncodedList text) {
              store.saveStonePositions(std::move(p), std::move(text));
            },
        .encodeStonePositions =
            [](const std::vector<StonePosition>& p) { return Store::encodeStonePositions(p); },
        .firstStonePositionsOfGames = [&store] { return store.firstStonePositionsOfGames(); },
    };
  }

  // The same with the versioned reads and writes (the real store: its lists may change on the
  // window's thread while the pass runs). `written(fileIsStones)` is called after each write,
  // on the pass's thread.
  template <class Store>
  [[nodiscard]] static LegacyCoordsStore inUse(Store& store) {
    LegacyCoordsStore out = of(store);
    out.loadShotsVersioned = [&store](std::uint64_t& version) {
      return store.loadShotsVersioned(false, version);
    };
    out.loadStonePositionsVersioned = [&store](std::uint64_t& version) {
      return store.loadStonePositionsVersioned(false, version);
    };
    out.saveShotsIfUnchanged = [&store](std::uint64_t version, std::vector<ShotRecord> shots) {
      // Making the text is called off with the pass (see setStop).
      const auto leave = qScopeGuard([&] { leaveToExitIfEnding(shots); });
      EncodedList text = Store::encodeShots(shots);
      const bool saved = store.saveShotsIfUnchanged(version, std::move(shots), std::move(text));
      if (saved) store.announceListWrittenElsewhere(false);
      return saved;
    };
    out.saveStonePositionsIfUnchanged = [&store](std::uint64_t version,
                                                 std::vector<StonePosition> stones,
                                                 EncodedList text) {
      const bool saved =
          store.saveStonePositionsIfUnchanged(version, std::move(stones), std::move(text));
      if (saved) store.announceListWrittenElsewhere(true);
      return saved;
    };
    return out;
  }
};

// Calls off a pass made on another thread (at quit) without waiting for its reading or fitting,
// which touch only memory and the stores: see LegacyCoordsMigration::setStop.
class LegacyCoordsStop {
 public:
  // From then on the pass stops soon and writes nothing more. Returns once a write it had begun
  // has ended: whole, or dropped at one of its stop points (the file then as it was).
  void callOff();
  [[nodiscard]] bool calledOff() const { return _stop.load(); }
  [[nodiscard]] const std::atomic<bool>& flag() const { return _stop; }

  // For the pass: runs `write` (one whole write) unless the pass was called off
  // (json::ParseStopped then); callOff waits for it.
  template <class Write>
  decltype(auto) writing(Write write) {
    _writing = true;
    const struct Done {
      std::atomic<bool>& writing;
      ~Done() {
        writing = false;
        writing.notify_all();
      }
    } done{_writing};
    // After `_writing` is set: a callOff that found it unset has set `_stop` before this looks.
    if (_stop.load()) throw json::ParseStopped();
    return write();
  }

 private:
  std::atomic<bool> _stop{false};
  std::atomic<bool> _writing{false};
};

// How far a pass has come, told from the thread that runs it.
struct LegacyCoordsProgress {
  int gamesDone = 0;    // games looked at so far, both disciplines
  int gamesTotal = 0;   // games stored in both disciplines
  double fraction = 0;  // of the whole pass's work (reading, fitting, writing), 0 to 1
};

// One game's lists with converted copies in place of the records that changed.
struct ConvertedGame {
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
};

// Adds metres to stored stones and shot points that only have fractions of the board they were
// recorded on, once per installation: a completed pass sets "coords_meters_migrated_v1".
// Whatever already has metres is never touched. Data whose games all start with a stone in
// metres (as every game recorded by this program does) is taken as converted after a look at
// those first stones alone.
class LegacyCoordsMigration {
 public:
  LegacyCoordsMigration(PreferenceStore& preferences, LegacyCoordsStore classic,
                        LegacyCoordsStore doubleMixed);

  LegacyCoordsMigration(const LegacyCoordsMigration&) = delete;
  LegacyCoordsMigration& operator=(const LegacyCoordsMigration&) = delete;
  LegacyCoordsMigration(LegacyCoordsMigration&&) noexcept;
  ~LegacyCoordsMigration();

  // One pass over the classic and then the mixed-doubles store; the number of games converted.
  // Errors reach the caller, and the flag and skipped list are then left as they were.
  int run();

  // The same pass in three steps, for one made on another thread than the preferences':
  // `begin` (preferences' thread) reads the done mark and the games skipped before; false when
  // the pass was done before. `convert` (any thread, once) reads each store's games, converts
  // the lists and answers the number of games converted; its errors reach the caller.
  // `finish` (preferences' thread, after a `convert` that returned) stores the skipped games and
  // the done mark.
  bool begin();
  int convert();
  void finish();
  // `convert`, with a failure written to the debug log as `runSafely` writes it; whether it
  // converted the lists.
  bool convertSafely() noexcept;
  // `run`, with every failure written to the debug log and swallowed (start-up).
  void runSafely() noexcept;

  // Called on the thread that runs the pass as it goes (not more often than its figures change),
  // the last time with the whole work done.
  void setProgress(std::function<void(const LegacyCoordsProgress&)> progress) {
    _progress = std::move(progress);
  }

  // Lets `stop` call the pass off (at quit): once it is true, the lists' reading stops soon and
  // nothing more is written; the pass then fails with json::ParseStopped, leaving the flag unset
  // so that the next start does the rest. `stop` outlives the pass.
  void setStop(const std::atomic<bool>& stop) { _stop = &stop; }
  // The same with `stop`'s flag; its callOff also waits for a write of the pass under way.
  void setStop(LegacyCoordsStop& stop) {
    _stop = &stop.flag();
    _writes = &stop;
  }

  // One game converted the same way, or none when nothing changed. Errors reach the caller.
  [[nodiscard]] static std::optional<ConvertedGame> convertGame(
      const std::optional<DateTime>& createdAt, const QString& gameId, BankLayout layout,
      const std::vector<ShotRecord>& shots, const std::vector<StonePosition>& stones);

 private:
  PreferenceStore& _preferences;
  LegacyCoordsStore _classic;
  LegacyCoordsStore _doubleMixed;
  std::function<void(const LegacyCoordsProgress&)> _progress;
  const std::atomic<bool>* _stop = nullptr;
  LegacyCoordsStop* _writes = nullptr;
  // What `begin` read, for `convert` and `finish`.
  struct Pass;
  std::unique_ptr<Pass> _pass;
};

}  // namespace brumora
