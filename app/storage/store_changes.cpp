#include "storage/store_changes.h"

#include <algorithm>

namespace brumora {

StoreChanges::Subscription StoreChanges::subscribe(Listener listener) {
  const Subscription id = _nextId++;
  _listeners.push_back({id, std::move(listener)});
  return id;
}

void StoreChanges::unsubscribe(Subscription subscription) {
  std::erase_if(_listeners, [&](const Entry& e) { return e.id == subscription; });
}

void StoreChanges::announce(StoreList list, QStringList keys) const {
  if (_listeners.empty()) return;
  const StoreChange change{
      .discipline = _discipline, .list = list, .keys = std::move(keys), .bySync = syncWrites()};
  // A listener may subscribe or unsubscribe while called: walk a copy of the ids.
  std::vector<Subscription> ids;
  ids.reserve(_listeners.size());
  for (const Entry& e : _listeners) ids.push_back(e.id);
  for (const Subscription id : ids) {
    const auto it = std::find_if(_listeners.begin(), _listeners.end(),
                                 [&](const Entry& e) { return e.id == id; });
    if (it != _listeners.end()) {
      const Listener listener = it->listener;
      listener(change);
    }
  }
}

}  // namespace brumora
