#include "stats/shot_index.h"

#include "models/shot_record.h"
#include "storage/game_store.h"
#include "storage/store_changes.h"
#include "storage/thread_handover.h"

#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <span>
#include <utility>

namespace brumora {

struct ShotIndex::State {
  Loaders loaders;
  mutable std::mutex lock;
  mutable std::condition_variable done;
  std::uint64_t noticed = 0;
  bool wholePending = true;  // the first read
  QSet<QString> gamesPending;
  bool running = false;
  bool wholeRunning = false;
  bool stopping = false;
  QThreadPool* thread = nullptr;  // none once the index is going
  std::shared_ptr<const Snapshot> snapshot;  // none before the first read is in
};

ShotIndex::ShotIndex(StoreChanges& changes, Loaders loaders)
    : _changes(changes), _state(std::make_shared<State>()), _thread(std::make_unique<QThreadPool>()) {
  _state->loaders = std::move(loaders);
  _thread->setMaxThreadCount(1);
  _state->thread = _thread.get();
  // The state, not the index: a notice may still come in on another thread after unsubscribing.
  _subscription = _changes.subscribe([state = _state](const StoreChange& change) {
    if (change.list == StoreList::shots) noticed(state, change.keys);
  });
  {
    const std::lock_guard hold(_state->lock);
    _state->running = true;
  }
  handover::start(*_thread, [state = _state] { work(state); });
}

ShotIndex::~ShotIndex() { detach(); }

void ShotIndex::detach() {
  // Once: by the store as it goes, or by the destructor of an index the store still had. The
  // store's changes may be gone by the time the last holder lets go.
  if (std::exchange(_detached, true)) return;
  _changes.unsubscribe(_subscription);
  {
    const std::lock_guard hold(_state->lock);
    _state->stopping = true;
    _state->thread = nullptr;
    _state->done.notify_all();
  }
  handover::waitForDone(*_thread);
  _thread.reset();
}

std::shared_ptr<ShotIndex> ShotIndex::of(GameStore& store) {
  if (!store.loadsOnAnyThread()) return nullptr;
  return store.changes().derived<ShotIndex>([&store] {
    Loaders loaders{
        .all = [&store] { return store.loadShots(false); },
        .ofGames = [&store](const QSet<QString>& ids) { return store.loadShotsOfGames(ids); },
    };
    return std::make_shared<ShotIndex>(store.changes(), std::move(loaders));
  });
}

std::uint64_t ShotIndex::mark() const {
  const std::lock_guard hold(_state->lock);
  return _state->noticed;
}

void ShotIndex::noticed(const std::shared_ptr<State>& state, const QStringList& gameIds) {
  const std::lock_guard hold(state->lock);
  ++state->noticed;
  if (gameIds.isEmpty()) {
    state->wholePending = true;
    state->gamesPending.clear();
  } else if (!state->wholePending) {
    for (const QString& id : gameIds) state->gamesPending.insert(id);
  }
  if (state->running || state->stopping || state->thread == nullptr) return;
  state->running = true;
  handover::start(*state->thread, [state] { work(state); });
}

QHash<QString, ShotIndex::Entry> ShotIndex::gameTables(const std::vector<ShotRecord>& shots,
                                                       std::uint64_t changedAt) {
  // Each game's run in the list: the usual game whose shots lie in one run is read where it
  // lies, one whose shots lie in several runs is gathered.
  struct Runs {
    QString id;
    std::size_t first = 0;
    std::size_t count = 0;
    bool oneRun = true;
    std::vector<ShotRecord> gathered;
  };
  std::vector<Runs> games;
  QHash<QString, std::size_t> indexOf;
  std::vector<std::uint32_t> gameAt(shots.size());
  std::size_t last = 0;
  bool anyScattered = false;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotRecord& s = shots[i];
    if (i == 0 || games[last].id != s.gameId) {
      const auto it = indexOf.constFind(s.gameId);
      if (it == indexOf.cend()) {
        last = games.size();
        indexOf.insert(s.gameId, last);
        games.push_back({s.gameId, i, 0, true, {}});
      } else {
        last = *it;
        games[last].oneRun = false;
        anyScattered = true;
      }
    }
    ++games[last].count;
    gameAt[i] = std::uint32_t(last);
  }
  if (anyScattered) {
    for (std::size_t i = 0; i < shots.size(); ++i) {
      Runs& game = games[gameAt[i]];
      if (!game.oneRun) game.gathered.push_back(shots[i]);
    }
  }
  QHash<QString, Entry> tables;
  tables.reserve(qsizetype(games.size()));
  for (const Runs& game : games) {
    const std::span<const ShotRecord> records =
        game.oneRun ? std::span<const ShotRecord>(shots.data() + game.first, game.count)
                    : std::span<const ShotRecord>(game.gathered);
    tables.insert(game.id, {std::make_shared<const ShotTable>(records), changedAt});
  }
  return tables;
}

void ShotIndex::work(const std::shared_ptr<State>& state) {
  for (;;) {
    bool whole = false;
    QSet<QString> games;
    std::uint64_t upTo = 0;
    std::shared_ptr<const Snapshot> before;
    {
      const std::lock_guard hold(state->lock);
      if (state->stopping || (!state->wholePending && state->gamesPending.isEmpty())) {
        state->running = false;
        state->done.notify_all();
        return;
      }
      whole = state->wholePending;
      state->wholeRunning = whole;
      games = std::exchange(state->gamesPending, {});
      state->wholePending = false;
      upTo = state->noticed;
      before = state->snapshot;
    }
    std::vector<ShotRecord> shots;
    bool read = true;
    try {
      shots = whole ? state->loaders.all() : state->loaders.ofGames(games);
    } catch (const std::exception& e) {
      // The games go without tables: their statistics are then made from the records.
      qWarning("[ShotIndex] Shots not read: %s", e.what());
      read = false;
    }
    // A write made while reading may be in what was read: the tables count as changed by then.
    std::uint64_t readAt = 0;
    {
      const std::lock_guard hold(state->lock);
      readAt = state->noticed;
    }
    auto next = std::make_shared<Snapshot>();
    if (whole) {
      if (read) next->games = gameTables(shots, readAt);
    } else {
      if (before) next->games = before->games;
      for (const QString& id : games) next->games.remove(id);
      if (read) {
        const QHash<QString, Entry> made = gameTables(shots, readAt);
        for (auto it = made.cbegin(); it != made.cend(); ++it) {
          // Only the games asked for (a store may answer more).
          if (games.contains(it.key())) next->games.insert(it.key(), it.value());
        }
      }
    }
    next->applied = upTo;
    const std::lock_guard hold(state->lock);
    state->wholeRunning = false;
    state->snapshot = std::move(next);
    state->done.notify_all();
  }
}

std::optional<ShotIndex::Tables> ShotIndex::tablesAt(std::uint64_t mark) const {
  std::unique_lock hold(_state->lock);
  // A read of the whole list takes long: whoever asks makes its table from its records meanwhile.
  if (!_state->snapshot || _state->wholePending || _state->wholeRunning) return std::nullopt;
  _state->done.wait(hold, [&] { return _state->stopping || _state->snapshot->applied >= mark; });
  if (_state->snapshot->applied < mark) return std::nullopt;
  return Tables(_state->snapshot, mark);
}

std::shared_ptr<const ShotIndex::Snapshot> ShotIndex::settled() const {
  std::unique_lock hold(_state->lock);
  _state->done.wait(hold, [&] {
    return _state->stopping ||
           (!_state->running && _state->snapshot && _state->snapshot->applied >= _state->noticed);
  });
  return _state->snapshot;
}

const ShotTable* ShotIndex::Tables::of(const QString& gameId) const {
  const auto it = _snapshot->games.constFind(gameId);
  if (it == _snapshot->games.cend() || it->changedAt > _mark) return nullptr;
  return it->table.get();
}

}  // namespace brumora
