#include "storage/store_changes.h"

#include <algorithm>

namespace brumora {

StoreChanges::~StoreChanges() {
  // The newest first, as the members would go.
  for (auto it = _derived.rbegin(); it != _derived.rend(); ++it) {
    if (it->detach) it->detach();
  }
  // Outside the lock: a subscriber going at the same time may be unsubscribing under its own lock,
  // which its `ended` waits for.
  std::vector<std::function<void()>> ends;
  {
    const std::lock_guard hold(_lock);
    for (const Entry& e : _listeners) {
      if (e.ended) ends.push_back(e.ended);
    }
  }
  for (const std::function<void()>& end : ends) end();
}

StoreChanges::Subscription StoreChanges::subscribe(Listener listener, std::function<void()> ended) {
  const std::lock_guard hold(_lock);
  const Subscription id = _nextId++;
  _listeners.push_back({id, std::move(listener), std::move(ended)});
  return id;
}

void StoreChanges::unsubscribe(Subscription subscription) {
  const std::lock_guard hold(_lock);
  std::erase_if(_listeners, [&](const Entry& e) { return e.id == subscription; });
}

void StoreChanges::announce(StoreList list, QStringList keys) const {
  std::vector<Subscription> ids;
  {
    const std::lock_guard hold(_lock);
    if (_listeners.empty()) return;
    ids.reserve(_listeners.size());
    for (const Entry& e : _listeners) ids.push_back(e.id);
  }
  const StoreChange change{
      .discipline = _discipline, .list = list, .keys = std::move(keys), .bySync = syncWrites()};
  // A listener may subscribe or unsubscribe while called: each is looked up again, and called
  // outside the lock.
  for (const Subscription id : ids) {
    Listener listener;
    {
      const std::lock_guard hold(_lock);
      const auto it = std::find_if(_listeners.begin(), _listeners.end(),
                                   [&](const Entry& e) { return e.id == id; });
      if (it == _listeners.end()) continue;
      listener = it->listener;
    }
    listener(change);
  }
}

}  // namespace brumora
