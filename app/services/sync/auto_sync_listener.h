#pragma once

#include <functional>

namespace brumora {

// The one listener of the stores' upload requests (none: requests are only counted). A listener
// that throws is ignored.
void setAutoSyncListener(std::function<void()> listener);

}  // namespace brumora
