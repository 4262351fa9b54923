#pragma once

#include <functional>

namespace brumora {

// The one listener of the stores' upload requests (none: requests are only counted). A listener
// that throws is ignored. `owner` names who set it: clearing takes effect only for the owner of
// the listener in place, so a later listener outlives an earlier owner.
void setAutoSyncListener(std::function<void()> listener, const void* owner = nullptr);
void clearAutoSyncListener(const void* owner);

}  // namespace brumora
