#pragma once

#include "models/game_discipline.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace brumora {

// The stored list a write changed.
enum class StoreList {
  games,
  shots,
  stonePositions,
  endScores,
  lineups,
  tournaments,
  teams,
  tacticBoards,
};

// One successful write of a store.
struct StoreChange {
  GameDiscipline discipline = GameDiscipline::classic;
  StoreList list = StoreList::games;
  // The records the write was about, by entity id: the game id for games, shots, stone
  // positions, end scores and lineups; the tournament id for tournaments; the board id for
  // tactics boards. Empty when the write replaced the list as a whole (a save of the whole list,
  // clearing, every team-list write).
  QStringList keys;
  // The write belongs to the synchronisation (made inside a SyncWrites span of the store): it
  // brings the device in line with the back end and is nothing to upload.
  bool bySync = false;
};

// The change notices of one store: after every successful write of a stored list (data file or
// preference-held list) the store calls each listener once, synchronously, on the writing thread,
// in the order they subscribed. A failed write announces nothing; settings and deletion records
// are not announced. Listeners must not throw; one may unsubscribe itself or others while called.
// Subscribing and unsubscribing are safe from any thread; a listener being called on another
// thread may still run once after its unsubscribe returned (see StoreWatcher). The notices end with
// the store: a subscriber still there when it goes is told so, and must not touch it from then on.
//
// This is how layers above the stores (synchronisation, screens) learn of changes: the store
// knows none of them.
class StoreChanges {
 public:
  using Listener = std::function<void(const StoreChange&)>;
  using Subscription = std::uint64_t;

  explicit StoreChanges(GameDiscipline discipline) : _discipline(discipline) {}
  // Cuts every derived object loose from the store (see derived()), then ends the notices of the
  // subscribers still there (see subscribe()), before the listeners go.
  ~StoreChanges();
  StoreChanges(const StoreChanges&) = delete;
  StoreChanges& operator=(const StoreChanges&) = delete;

  [[nodiscard]] GameDiscipline discipline() const { return _discipline; }

  // Adds a listener; the answer removes it again. `ended`, if any, is called once if the store goes
  // while the listener is still subscribed: on the store's thread, after its derived objects were
  // let go and before its listeners are, outside every lock of the store.
  Subscription subscribe(Listener listener, std::function<void()> ended = {});
  void unsubscribe(Subscription subscription);

  // Tells every listener of a write to `list` about `keys` (see StoreChange::keys).
  void announce(StoreList list, QStringList keys = {}) const;

  // True inside a SyncWrites span: the store's writes are the synchronisation's own.
  [[nodiscard]] bool syncWrites() const { return _syncDepth > 0; }

  // What a layer above keeps beside the store, derived from its lists and following these notices
  // (the statistics' index of the shots): one object of each type, made by `make` the first time
  // it is asked for, and let go with the store, before its listeners are. Someone may still hold
  // it then (a build finishing on a pool thread): a type with a `detach()` is told, on the store's
  // thread while the store is still whole, to stop reading and following the store for good.
  template <class T, class Make>
  std::shared_ptr<T> derived(Make make) {
    const std::lock_guard hold(_derivedLock);
    for (const Derived& d : _derived) {
      if (d.type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(d.object);
    }
    std::shared_ptr<T> object = make();
    std::function<void()> detach;
    if constexpr (requires(T& t) { t.detach(); }) detach = [raw = object.get()] { raw->detach(); };
    _derived.push_back({std::type_index(typeid(T)), object, std::move(detach)});
    return object;
  }

  // Marks the store's writes as the synchronisation's for its lifetime, also when the work in
  // between throws; spans nest.
  class SyncWrites {
   public:
    explicit SyncWrites(StoreChanges& changes) : _changes(changes) { ++_changes._syncDepth; }
    ~SyncWrites() { --_changes._syncDepth; }
    SyncWrites(const SyncWrites&) = delete;
    SyncWrites& operator=(const SyncWrites&) = delete;

   private:
    StoreChanges& _changes;
  };

 private:
  struct Entry {
    Subscription id;
    Listener listener;
    std::function<void()> ended;  // none when the subscriber need not know
  };

  GameDiscipline _discipline;
  mutable std::mutex _lock;  // guards _listeners and _nextId
  std::vector<Entry> _listeners;
  Subscription _nextId = 1;
  int _syncDepth = 0;
  struct Derived {
    std::type_index type;
    std::shared_ptr<void> object;
    std::function<void()> detach;  // none for a type without detach()
  };
  std::mutex _derivedLock;
  // Last: destroyed first, while the listeners they may hold are still there.
  std::vector<Derived> _derived;
};

}  // namespace brumora
