#pragma once

#include "storage/store_changes.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <map>
#include <memory>

namespace brumora {

// The writes of one store gathered between two deliveries: per list, the keys written, or that
// the list was replaced as a whole.
class StoreChangeBatch {
 public:
  void add(const StoreChange& change);

  [[nodiscard]] bool empty() const { return _lists.empty(); }
  [[nodiscard]] bool touches(StoreList list) const { return _lists.contains(list); }
  [[nodiscard]] bool touchesAny(std::initializer_list<StoreList> lists) const;
  // Some write replaced `list` as a whole: its keys then name nothing in particular.
  [[nodiscard]] bool whole(StoreList list) const;
  [[nodiscard]] QSet<QString> keys(StoreList list) const;
  // Whether a write of `list` may be about one of `ids`: a whole-list write always is.
  [[nodiscard]] bool mayConcern(StoreList list, const QSet<QString>& ids) const;
  // Every write of the batch was the synchronisation's.
  [[nodiscard]] bool allBySync() const { return !_lists.empty() && _allBySync; }

 private:
  struct Entry {
    bool whole = false;
    QSet<QString> keys;
  };
  std::map<StoreList, Entry> _lists;
  bool _allBySync = true;
};

// Follows the change notices of one store for a screen: the notices of the `lists` it asks for,
// announced on whatever thread wrote, are handed to the watcher's own thread and gathered, so a
// burst of writes (a synchronisation run, an import) comes as one `changed` on the next turn of
// that thread's event loop. Gone with the watcher: nothing is delivered after it is destroyed,
// also when a notice was already on its way.
//
// Either may go first. Once the store goes its notices end: nothing more is delivered, not even
// writes already gathered, and the watcher leaves the store's notices alone from then on.
class StoreWatcher : public QObject {
  Q_OBJECT

 public:
  StoreWatcher(StoreChanges& changes, std::initializer_list<StoreList> lists, QObject* parent = nullptr);
  ~StoreWatcher() override;
  StoreWatcher(const StoreWatcher&) = delete;
  StoreWatcher& operator=(const StoreWatcher&) = delete;

  [[nodiscard]] GameDiscipline discipline() const { return _discipline; }

 Q_SIGNALS:
  void changed(const brumora::StoreChangeBatch& batch);

 private:
  struct Inbox;
  void deliver();

  GameDiscipline _discipline;
  std::shared_ptr<Inbox> _inbox;
  StoreChanges::Subscription _subscription = 0;
};

}  // namespace brumora
