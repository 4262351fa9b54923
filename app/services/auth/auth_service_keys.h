#pragma once

#include <QString>

namespace brumora::auth_keys {

// Under this key in the secret store; under the same key in preferences in older versions.
inline const QString kSessionToken = QStringLiteral("session_token");
inline const QString kUserId = QStringLiteral("tg_user_id");
inline const QString kUsername = QStringLiteral("tg_username");
inline const QString kCachedProfile = QStringLiteral("cached_profile_json");

}  // namespace brumora::auth_keys
