#pragma once

#include "storage/store_changes.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brumora {

// How the tables of one device store tell its listeners of their writes: the entity ids the
// writes being made are about, the notices of an import held until it is whole, and the
// notices of writes made on another thread, sent on the store's thread.
class StoreNotices {
 public:
  explicit StoreNotices(StoreChanges& changes) : _changes(changes) {}
  StoreNotices(const StoreNotices&) = delete;
  StoreNotices& operator=(const StoreNotices&) = delete;

  [[nodiscard]] StoreChanges& changes() const { return _changes; }

  // Tells the listeners of a write, or holds the notice while an import is being made.
  void announce(StoreList list, QStringList keys);
  // The same later, on the store's thread; callable from any thread. With the store go the
  // notices not yet sent.
  void announceLater(StoreList list, QStringList keys);

  // The ids the writes made now are about (see Touching).
  [[nodiscard]] const QStringList& touching() const { return _touching; }

  // The entity ids the writes made during its lifetime announce (see StoreChange::keys); the
  // ones it found come back after it.
  class Touching {
   public:
    Touching(StoreNotices& notices, QStringList keys)
        : _notices(notices), _previous(std::exchange(notices._touching, std::move(keys))) {}
    ~Touching() { _notices._touching = std::move(_previous); }
    Touching(const Touching&) = delete;
    Touching& operator=(const Touching&) = delete;

   private:
    StoreNotices& _notices;
    QStringList _previous;
  };

  // Set on a thread while it makes a write whose notice its caller sends.
  class Quiet {
   public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    bool _outer;
  };
  [[nodiscard]] static bool quietHere();

  // From `hold` on, notices are kept; `release` sends them in order, `drop` forgets them.
  void hold() { _held.emplace(); }
  void release();
  void drop() { _held.reset(); }

 private:
  StoreChanges& _changes;
  std::optional<std::vector<std::pair<StoreList, QStringList>>> _held;
  QStringList _touching;
  std::unique_ptr<QObject> _announcer = std::make_unique<QObject>();
};

}  // namespace brumora
