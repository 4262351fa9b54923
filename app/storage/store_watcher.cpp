#include "storage/store_watcher.h"

#include "storage/thread_handover.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace brumora {

namespace {
unsigned bitOf(StoreList list) { return 1U << static_cast<unsigned>(list); }
}  // namespace

void StoreChangeBatch::add(const StoreChange& change) {
  Entry& entry = _lists[change.list];
  if (change.keys.isEmpty()) {
    entry.whole = true;
  } else {
    for (const QString& key : change.keys) entry.keys.insert(key);
  }
  _allBySync = _allBySync && change.bySync;
}

bool StoreChangeBatch::touchesAny(std::initializer_list<StoreList> lists) const {
  return std::any_of(lists.begin(), lists.end(), [this](StoreList l) { return touches(l); });
}

bool StoreChangeBatch::whole(StoreList list) const {
  const auto it = _lists.find(list);
  return it != _lists.end() && it->second.whole;
}

QSet<QString> StoreChangeBatch::keys(StoreList list) const {
  const auto it = _lists.find(list);
  return it == _lists.end() ? QSet<QString>{} : it->second.keys;
}

bool StoreChangeBatch::mayConcern(StoreList list, const QSet<QString>& ids) const {
  const auto it = _lists.find(list);
  if (it == _lists.end()) return false;
  return it->second.whole || it->second.keys.intersects(ids);
}

// What the listener shares with the watcher. It may outlive the watcher: a listener already
// running on another thread when the watcher goes finds it closed.
struct StoreWatcher::Inbox {
  std::mutex lock;
  StoreWatcher* owner = nullptr;  // null once the watcher is going
  StoreChanges* changes = nullptr;  // null once the store is going
  unsigned lists = 0;  // a bit per StoreList
  StoreChangeBatch pending;
  bool posted = false;
};

StoreWatcher::StoreWatcher(StoreChanges& changes, std::initializer_list<StoreList> lists, QObject* parent)
    : QObject(parent), _discipline(changes.discipline()), _inbox(std::make_shared<Inbox>()) {
  _inbox->owner = this;
  _inbox->changes = &changes;
  for (const StoreList list : lists) _inbox->lists |= bitOf(list);
  const auto storeGone = [inbox = _inbox] {
    const std::lock_guard hold(inbox->lock);
    inbox->changes = nullptr;
    inbox->pending = {};
  };
  const auto noticed = [inbox = _inbox](const StoreChange& change) {
    const std::lock_guard hold(inbox->lock);
    if (inbox->owner == nullptr || inbox->changes == nullptr) return;
    if ((inbox->lists & bitOf(change.list)) == 0) return;
    inbox->pending.add(change);
    if (inbox->posted) return;
    inbox->posted = true;
    // Posted to the watcher's thread; Qt drops the call when the watcher is destroyed first.
    StoreWatcher* owner = inbox->owner;
    handover::post(owner, [owner] { owner->deliver(); });
  };
  _subscription = changes.subscribe(noticed, storeGone);
}

StoreWatcher::~StoreWatcher() {
  // Under the inbox's lock: a store going at the same time waits in storeGone until this is done.
  const std::lock_guard hold(_inbox->lock);
  _inbox->owner = nullptr;
  if (_inbox->changes != nullptr) _inbox->changes->unsubscribe(_subscription);
}

void StoreWatcher::deliver() {
  StoreChangeBatch batch;
  {
    const std::lock_guard hold(_inbox->lock);
    batch = std::exchange(_inbox->pending, {});
    _inbox->posted = false;
  }
  if (!batch.empty()) Q_EMIT changed(batch);
}

}  // namespace brumora
