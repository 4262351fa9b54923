#pragma once

#include <QString>

namespace brumora {

class PreferenceStore;

// The per-install device id under "device_id": the plain lower-case text of a UUID version 4,
// made and stored the first time it is asked for and kept for good (sign-out included).
// A failed preference write throws PreferenceError.
[[nodiscard]] QString getDeviceId(PreferenceStore& preferences);

// The id of this data folder under "data_folder_id", made the same way: the names of the folder's
// entries in the credential store that every folder shares carry it. Never sent anywhere.
[[nodiscard]] QString getDataFolderId(PreferenceStore& preferences);

}  // namespace brumora
