#pragma once

#include <QString>

namespace brumora {

class PreferenceStore;

// The per-install device id under "device_id": the plain lower-case text of a UUID version 4,
// made and stored the first time it is asked for and kept for good (sign-out included).
// A failed preference write throws PreferenceError.
[[nodiscard]] QString getDeviceId(PreferenceStore& preferences);

}  // namespace brumora
