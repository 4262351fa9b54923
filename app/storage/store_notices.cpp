/*
 * Passes write notices on to the listeners, or keeps them while a hold lasts. A notice from
 * another thread meets the hold only when it arrives, not when it is posted. The quiet flag is per
 * thread, and nested Quiet objects put back the value they found.
 */
#include "storage/store_notices.h"

#include "storage/thread_handover.h"

namespace brumora {

namespace {

thread_local bool tQuietWrites = false;

}  // namespace

StoreNotices::Quiet::Quiet() : _outer(tQuietWrites) { tQuietWrites = true; }

StoreNotices::Quiet::~Quiet() { tQuietWrites = _outer; }

bool StoreNotices::quietHere() { return tQuietWrites; }

void StoreNotices::announce(StoreList list, QStringList keys) {
  if (_held) {
    _held->emplace_back(list, std::move(keys));
    return;
  }
  _changes.announce(list, std::move(keys));
}

void StoreNotices::announceLater(StoreList list, QStringList keys) {
  handover::post(_announcer.get(), [this, list, keys = std::move(keys)] { announce(list, keys); });
}

void StoreNotices::release() {
  if (!_held) return;
  // Taken out before sending: a notice announced by a listener then goes out directly instead of
  // growing the vector being walked.
  const std::vector<std::pair<StoreList, QStringList>> held = std::move(*_held);
  _held.reset();
  for (const auto& [list, keys] : held) _changes.announce(list, keys);
}

}  // namespace brumora
