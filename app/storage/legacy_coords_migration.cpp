#include "storage/legacy_coords_migration.h"

#include "json/parse_stop.h"
#include "sheet/legacy_coords.h"
#include "storage/lists_at_exit.h"
#include "storage/preference_keys.h"
#include "storage/preference_store.h"
#include "storage/storage_error.h"

#include <QDebug>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace brumora {

namespace {

const QString kMigratedKey = QString::fromLatin1(prefkey::kCoordsMetersMigrated);
const QString kSkippedKey = QString::fromLatin1(prefkey::kCoordsMetersSkipped);

// Ids of games a pass examined and left unchanged: the stored ones first, then new ones in order.
class SkippedGames {
 public:
  explicit SkippedGames(QStringList stored)
      : _ids(std::move(stored)), _set(_ids.begin(), _ids.end()) {}
  [[nodiscard]] bool contains(const QString& id) const { return _set.contains(id); }
  void add(const QString& id) {
    if (_set.contains(id)) return;
    _set.insert(id);
    _ids.append(id);
  }
  [[nodiscard]] const QStringList& ids() const { return _ids; }

 private:
  QStringList _ids;
  QSet<QString> _set;
};

struct Converted {
  bool anyStone = false;
  bool anyShot = false;
  [[nodiscard]] bool any() const { return anyStone || anyShot; }
};

bool hasAnyMeters(const StonePosition& p) { return p.xm.has_value() || p.ym.has_value(); }

// Metres for one point of a shot that has fractions and no metres at all; the result goes into
// `xm`, `ym` of the changes.
bool convertPoint(const std::optional<double>& x, const std::optional<double>& y,
                  const std::optional<double>& storedXm, const std::optional<double>& storedYm,
                  double aspect, std::optional<double>& xm, std::optional<double>& ym) {
  if (storedXm || storedYm || !x || !y) return false;
  const std::optional<QPointF> m = LegacyCoords::toMeters(*x, *y, aspect);
  if (!m) return false;
  xm = m->x();
  ym = m->y();
  return true;
}

bool convertShot(ShotRecord& shot, const LegacyGameFit& fit) {
  const std::optional<double> aspect = fit.aspectFor(shot.endNumber, shot.shotNumber);
  if (!aspect) return false;
  const ShotRecord& s = shot;
  ShotRecord::Changes c;
  bool any = convertPoint(s.targetX, s.targetY, s.targetXm, s.targetYm, *aspect, c.targetXm,
                          c.targetYm);
  any |= convertPoint(s.broomX, s.broomY, s.broomXm, s.broomYm, *aspect, c.broomXm, c.broomYm);
  any |= convertPoint(s.firstContactX, s.firstContactY, s.firstContactXm, s.firstContactYm,
                      *aspect, c.firstContactXm, c.firstContactYm);
  any |= convertPoint(s.stoneEndX, s.stoneEndY, s.stoneEndXm, s.stoneEndYm, *aspect,
                      c.stoneEndXm, c.stoneEndYm);
  if (!any) return false;
  shot = shot.copyWith(c);
  return true;
}

// Converts one game's records in place: `stoneIndexes` into `stones`, `shotIndexes` into `shots`
// (the game's shots).
Converted convertGameIn(const LegacyGameFit& fit, std::vector<StonePosition>& stones,
                        const std::vector<std::size_t>& stoneIndexes,
                        std::vector<ShotRecord>& shots,
                        const std::vector<std::size_t>& shotIndexes) {
  std::set<SnapshotKey> metricSnapshots;
  for (const std::size_t i : stoneIndexes) {
    const StonePosition& p = stones[i];
    if (hasAnyMeters(p)) metricSnapshots.insert({p.endNumber, p.shotNumber});
  }
  Converted converted;
  for (const std::size_t i : stoneIndexes) {
    StonePosition& p = stones[i];
    if (hasAnyMeters(p)) continue;
    const std::optional<double> aspect = fit.aspectFor(p.endNumber, p.shotNumber);
    if (!aspect) continue;
    const std::optional<QPointF> m = LegacyCoords::toMeters(p.x, p.y, *aspect);
    if (!m) continue;
    StonePosition::Changes c;
    c.xm = m->x();
    c.ym = m->y();
    p = p.copyWith(c);
    converted.anyStone = true;
  }
  for (const std::size_t i : shotIndexes) {
    ShotRecord& s = shots[i];
    if (metricSnapshots.contains({s.endNumber, s.shotNumber})) continue;
    if (convertShot(s, fit)) converted.anyShot = true;
  }
  return converted;
}

// Tells the pass's progress: each discipline's share of the work follows its number of games,
// and within it reading, fitting and writing take the parts they take on a long history.
class ProgressMeter {
 public:
  static constexpr double kRead = 0.45;
  static constexpr double kFit = 0.15;
  static constexpr double kWrite = 0.40;

  ProgressMeter(const std::function<void(const LegacyCoordsProgress&)>& report, int gamesTotal)
      : _report(report), _total(gamesTotal) {}

  // Starts the next discipline's share, of `games` games.
  void beginDiscipline(int games) {
    _base += _share;
    _doneBefore += _games;
    _games = games;
    _share = _total > 0 ? static_cast<double>(games) / _total : 0.5;
    _within = 0;
    _examined = 0;
  }
  // `part` of the discipline's work is done (0 to 1), and `examined` of its games looked at.
  void at(double part, int examined) {
    _within = std::max(_within, std::clamp(part, 0.0, 1.0));
    _examined = std::max(_examined, std::min(examined, _games));
    tell();
  }
  void disciplineDone() { at(1.0, _games); }

 private:
  void tell() {
    if (!_report) return;
    LegacyCoordsProgress now{.gamesDone = _doneBefore + _examined,
                             .gamesTotal = _total,
                             .fraction = std::min(1.0, _base + _share * _within)};
    // Hundreds of games: told when the figures a reader sees change.
    const int permille = static_cast<int>(now.fraction * 1000);
    if (now.gamesDone == _lastDone && permille == _lastPermille) return;
    _lastDone = now.gamesDone;
    _lastPermille = permille;
    _report(now);
  }

  const std::function<void(const LegacyCoordsProgress&)>& _report;
  int _total = 0;
  double _base = 0;
  double _share = 0;
  double _within = 0;
  int _doneBefore = 0;
  int _games = 0;
  int _examined = 0;
  int _lastDone = -1;
  int _lastPermille = -1;
};

// Runs `work(k)` for k in [0, count) on a few threads (this one among them); `onDone` is called
// on this thread with the number finished so far. The first error is raised after every thread
// has stopped.
void forEachInParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                       const std::function<void(std::size_t)>& onDone) {
  constexpr std::size_t kMaxThreads = 4;
  constexpr std::size_t kPerThread = 16;  // fewer games are not worth a thread
  const std::size_t threads = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), count / kPerThread), 1,
      kMaxThreads);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  const auto run = [&](bool tellsProgress) {
    while (!failed.load()) {
      const std::size_t k = next.fetch_add(1);
      if (k >= count) return;
      try {
        work(k);
      } catch (...) {
        const std::lock_guard guard(errorLock);
        if (!error) error = std::current_exception();
        failed = true;
        return;
      }
      const std::size_t done = finished.fetch_add(1) + 1;
      if (tellsProgress) onDone(done);
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run, false);
  run(true);
  for (std::thread& helper : helpers) helper.join();
  if (error) std::rethrow_exception(error);
  onDone(finished.load());
}

// How a pass is called off: once `flag` is set (never without one) it ends with
// json::ParseStopped and writes nothing more; with `writes`, a quit waits for its writes alone.
struct Stop {
  const std::atomic<bool>* flag = nullptr;
  LegacyCoordsStop* writes = nullptr;

  void check() const {
    if (flag != nullptr && flag->load()) throw json::ParseStopped();
  }
  // Runs one whole write of the pass unless it was called off.
  template <class Write>
  decltype(auto) write(Write write) const {
    if (writes != nullptr) return writes->writing(write);
    check();
    return write();
  }
};

// How one attempt at a discipline's lists ended.
struct Attempt {
  int converted = 0;
  // A list changed since the attempt read it: nothing of it was written, and the lists are to
  // be read and converted again.
  bool refused = false;
};

// The two lists read side by side (each has its own file and lock), with their versions when
// the store gives them.
void readLists(const LegacyCoordsStore& store, const Stop& stop,
               std::vector<ShotRecord>& shots, std::uint64_t& shotsVersion,
               std::vector<StonePosition>& stones, std::uint64_t& stonesVersion) {
  const bool versioned = store.loadShotsVersioned && store.loadStonePositionsVersioned;
  std::exception_ptr shotsError;
  std::thread shotsReader([&] {
    try {
      std::optional<json::StopParsing> stopping;
      if (stop.flag != nullptr) stopping.emplace(*stop.flag);
      shots = versioned ? store.loadShotsVersioned(shotsVersion) : store.loadShots();
    } catch (...) {
      shotsError = std::current_exception();
    }
  });
  try {
    stones = versioned ? store.loadStonePositionsVersioned(stonesVersion)
                       : store.loadStonePositions();
  } catch (...) {
    shotsReader.join();
    throw;
  }
  shotsReader.join();
  if (shotsError) std::rethrow_exception(shotsError);
}

// One attempt at a discipline's lists: read, fit, convert and write. With `stop`, its reading is
// called off when that turns true, and nothing is written after it.
Attempt convertLists(const LegacyCoordsStore& store, BankLayout layout, SkippedGames& skipped,
                     const std::map<QString, std::optional<DateTime>>& createdAt,
                     ProgressMeter& meter, const Stop& stop) {
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  // A pass called off as the process ends leaves its copies of the lists to that end.
  const auto leaveLists = qScopeGuard([&] {
    leaveToExitIfEnding(shots);
    leaveToExitIfEnding(stones);
  });
  std::uint64_t shotsVersion = 0;
  std::uint64_t stonesVersion = 0;
  readLists(store, stop, shots, shotsVersion, stones, stonesVersion);
  stop.check();
  meter.at(ProgressMeter::kRead, 0);

  // Stones by game, the games in the order of their first stone.
  QStringList gameOrder;
  QHash<QString, std::vector<std::size_t>> stonesByGame;
  for (std::size_t i = 0; i < stones.size(); ++i) {
    auto it = stonesByGame.find(stones[i].gameId);
    if (it == stonesByGame.end()) {
      gameOrder.append(stones[i].gameId);
      it = stonesByGame.insert(stones[i].gameId, {});
    }
    it->push_back(i);
  }
  QHash<QString, std::vector<std::size_t>> shotsByGame;
  for (std::size_t i = 0; i < shots.size(); ++i) shotsByGame[shots[i].gameId].push_back(i);

  // The games to fit, in order; every other game is settled here.
  struct Work {
    QString gameId;
    const std::optional<DateTime>* created = nullptr;
    const std::vector<std::size_t>* stoneIndexes = nullptr;
    const std::vector<std::size_t>* shotIndexes = nullptr;
    Converted converted;
  };
  std::vector<Work> work;
  static const std::vector<std::size_t> kNone;
  for (const QString& gameId : gameOrder) {
    if (skipped.contains(gameId)) continue;
    const auto created = createdAt.find(gameId);
    // Stones of a game that no longer exists.
    if (created == createdAt.end()) continue;
    const std::vector<std::size_t>& stoneIndexes = stonesByGame[gameId];
    // A game whose stones all carry metres has nothing to fit, as convertGame says too.
    if (std::all_of(stoneIndexes.begin(), stoneIndexes.end(),
                    [&](std::size_t i) { return hasAnyMeters(stones[i]); })) {
      skipped.add(gameId);
      continue;
    }
    const auto shotsOfGame = shotsByGame.constFind(gameId);
    work.push_back({.gameId = gameId,
                    .created = &created->second,
                    .stoneIndexes = &stoneIndexes,
                    .shotIndexes = shotsOfGame == shotsByGame.cend() ? &kNone : &*shotsOfGame});
  }
  const int settled = static_cast<int>(createdAt.size()) - static_cast<int>(work.size());

  // Each game's fit and conversion touch only its own records, so games go side by side.
  forEachInParallel(
      work.size(),
      [&](std::size_t k) {
        // Fitting a long history takes a while: a quit calls it off between games.
        stop.check();
        Work& w = work[k];
        std::vector<StonePosition> gameStones;
        gameStones.reserve(w.stoneIndexes->size());
        for (const std::size_t i : *w.stoneIndexes) gameStones.push_back(stones[i]);
        const std::optional<LegacyGameFit> fit =
            LegacyCoords::inferGame(gameStones, layout, *w.created);
        if (fit) w.converted = convertGameIn(*fit, stones, *w.stoneIndexes, shots, *w.shotIndexes);
      },
      [&](std::size_t done) {
        const double part = work.empty() ? 1.0 : static_cast<double>(done) / work.size();
        meter.at(ProgressMeter::kRead + ProgressMeter::kFit * part,
                 settled + static_cast<int>(done));
      });

  int count = 0;
  Converted all;
  QStringList unchanged;
  for (const Work& w : work) {
    if (w.converted.any()) {
      ++count;
      all.anyStone |= w.converted.anyStone;
      all.anyShot |= w.converted.anyShot;
    } else {
      unchanged.append(w.gameId);
    }
  }
  // Games left unchanged are listed once the lists are settled: an attempt refused lists none.
  const auto settle = [&] {
    for (const QString& id : unchanged) skipped.add(id);
  };
  if (count == 0) {
    settle();
    return {};
  }
  stop.check();
  // Shots first: a pass stopped between the two writes finds the stones still in fractions and
  // fits the game again, leaving the shots it converted as they are. The stones' text is made
  // meanwhile on another thread (it only reads them); their file is replaced after the shots'.
  const double shotsPart =
      stones.empty() ? 1.0 : static_cast<double>(shots.size()) / (shots.size() + stones.size() * 4);
  EncodedList stonesText;
  std::exception_ptr encodeError;
  std::thread encoder;
  if (all.anyStone) {
    encoder = std::thread([&] {
      try {
        // Called off with the pass.
        std::optional<json::StopParsing> stopping;
        if (stop.flag != nullptr) stopping.emplace(*stop.flag);
        stonesText = store.encodeStonePositions(stones);
      } catch (...) {
        encodeError = std::current_exception();
      }
    });
  }
  bool shotsWritten = true;
  try {
    if (all.anyShot) {
      shotsWritten = stop.write([&] {
        if (store.saveShotsIfUnchanged) {
          return store.saveShotsIfUnchanged(shotsVersion, std::move(shots));
        }
        store.saveShots(std::move(shots));
        return true;
      });
    }
  } catch (...) {
    if (encoder.joinable()) encoder.join();
    throw;
  }
  if (encoder.joinable()) encoder.join();
  if (encodeError) std::rethrow_exception(encodeError);
  // The stones stay in fractions until their shots are written.
  if (!shotsWritten) return {.refused = true};
  meter.at(ProgressMeter::kRead + ProgressMeter::kFit + ProgressMeter::kWrite * shotsPart,
           static_cast<int>(createdAt.size()));
  if (all.anyStone) {
    const bool stonesWritten = stop.write([&] {
      if (store.saveStonePositionsIfUnchanged) {
        return store.saveStonePositionsIfUnchanged(stonesVersion, std::move(stones),
                                                   std::move(stonesText));
      }
      store.saveStonePositions(std::move(stones), std::move(stonesText));
      return true;
    });
    if (!stonesWritten) return {.refused = true};
  }
  settle();
  return {.converted = count};
}

// How often a discipline's lists are read again after a change made meanwhile refused their
// write; a store changing all that time is left for the next start.
constexpr int kAttempts = 8;

// One discipline's pass: the number of games converted. With `stop`, its reading is called off
// when that turns true, and nothing is written after it.
int runPass(const LegacyCoordsStore& store, BankLayout layout, SkippedGames& skipped,
            const std::map<QString, std::optional<DateTime>>& createdAt, ProgressMeter& meter,
            const Stop& stop) {
  meter.beginDiscipline(static_cast<int>(createdAt.size()));
  // Every game's first stone in metres: the games are listed as skipped, as a full look would,
  // without reading every record.
  if (store.firstStonePositionsOfGames) {
    if (const std::optional<std::vector<StonePosition>> firsts = store.firstStonePositionsOfGames();
        firsts && std::all_of(firsts->begin(), firsts->end(), hasAnyMeters)) {
      for (const StonePosition& first : *firsts) {
        if (createdAt.contains(first.gameId)) skipped.add(first.gameId);
      }
      meter.disciplineDone();
      return 0;
    }
  }
  // Games a refused attempt converted are converted again from what is stored then; records
  // already in metres (written by an earlier attempt or by the window meanwhile) are kept.
  int converted = 0;
  for (int attempt = 1;; ++attempt) {
    const Attempt done = convertLists(store, layout, skipped, createdAt, meter, stop);
    converted += done.converted;
    if (!done.refused) break;
    qInfo("[LegacyCoordsMigration] the lists changed while they were converted: read again");
    if (attempt == kAttempts) {
      throw StorageError("the lists kept changing while they were converted; left for the next start");
    }
  }
  meter.disciplineDone();
  return converted;
}

}  // namespace

void LegacyCoordsStop::callOff() {
  _stop = true;
  // After `_stop` is set: a write that began before it looked is waited for.
  _writing.wait(true);
}

struct LegacyCoordsMigration::Pass {
  SkippedGames skipped;
  std::map<QString, std::optional<DateTime>> classicCreated;
  std::map<QString, std::optional<DateTime>> doubleMixedCreated;
};

LegacyCoordsMigration::LegacyCoordsMigration(PreferenceStore& preferences,
                                             LegacyCoordsStore classic,
                                             LegacyCoordsStore doubleMixed)
    : _preferences(preferences),
      _classic(std::move(classic)),
      _doubleMixed(std::move(doubleMixed)) {}

LegacyCoordsMigration::LegacyCoordsMigration(LegacyCoordsMigration&&) noexcept = default;
LegacyCoordsMigration::~LegacyCoordsMigration() = default;

int LegacyCoordsMigration::run() {
  if (!begin()) return 0;
  const int count = convert();
  finish();
  return count;
}

bool LegacyCoordsMigration::begin() {
  _pass.reset();
  if (_preferences.getBool(kMigratedKey).value_or(false)) return false;
  SkippedGames skipped(_preferences.getStringList(kSkippedKey).value_or(QStringList()));
  _pass = std::make_unique<Pass>(Pass{.skipped = std::move(skipped)});
  return true;
}

int LegacyCoordsMigration::convert() {
  if (!_pass) return 0;
  Pass& pass = *_pass;
  // The games files are small: both are read first, so that progress can name the whole. They
  // are read here rather than in `begin`, which runs before the window opens.
  pass.classicCreated = _classic.loadRawGameCreatedAt();
  pass.doubleMixedCreated = _doubleMixed.loadRawGameCreatedAt();
  ProgressMeter meter(_progress,
                      static_cast<int>(pass.classicCreated.size() + pass.doubleMixedCreated.size()));
  std::optional<json::StopParsing> stopping;
  if (_stop != nullptr) stopping.emplace(*_stop);
  const Stop stop{.flag = _stop, .writes = _writes};
  int count = runPass(_classic, BankLayout::classic, pass.skipped, pass.classicCreated, meter, stop);
  count += runPass(_doubleMixed, BankLayout::doubleMixed, pass.skipped, pass.doubleMixedCreated,
                   meter, stop);
  return count;
}

void LegacyCoordsMigration::finish() {
  if (!_pass) return;
  _preferences.setStringList(kSkippedKey, _pass->skipped.ids());
  _preferences.setBool(kMigratedKey, true);
  _pass.reset();
}

namespace {

// Runs `step`, writing a failure to the debug log; whether it ended without one.
template <class Step>
bool logFailure(Step step) noexcept {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("LegacyCoordsMigration failed: ") +
                              QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << QStringLiteral("LegacyCoordsMigration failed: unknown error");
  }
  return false;
}

}  // namespace

void LegacyCoordsMigration::runSafely() noexcept {
  (void)logFailure([this] { (void)run(); });
}

bool LegacyCoordsMigration::convertSafely() noexcept {
  return logFailure([this] { (void)convert(); });
}

std::optional<ConvertedGame> LegacyCoordsMigration::convertGame(
    const std::optional<DateTime>& createdAt, const QString& gameId, BankLayout layout,
    const std::vector<ShotRecord>& shots, const std::vector<StonePosition>& stones) {
  if (std::all_of(stones.begin(), stones.end(), hasAnyMeters)) return std::nullopt;
  const std::optional<LegacyGameFit> fit = LegacyCoords::inferGame(stones, layout, createdAt);
  if (!fit) return std::nullopt;
  ConvertedGame result{shots, stones};
  std::vector<std::size_t> stoneIndexes(stones.size());
  for (std::size_t i = 0; i < stones.size(); ++i) stoneIndexes[i] = i;
  std::vector<std::size_t> shotIndexes;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    if (shots[i].gameId == gameId) shotIndexes.push_back(i);
  }
  if (!convertGameIn(*fit, result.stones, stoneIndexes, result.shots, shotIndexes).any()) {
    return std::nullopt;
  }
  return result;
}

}  // namespace brumora
