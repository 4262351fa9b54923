#pragma once

// What the two halves of AuthService share.

#include "json/json.h"

#include <QByteArray>
#include <QString>

namespace brumora::auth_keys {

// Under this key in the secret store; under the same key in preferences in older versions.
inline const QString kSessionToken = QStringLiteral("session_token");
// Beside the token in the secret store: the account it was issued for.
inline const QString kSessionAccount = QStringLiteral("session_account");
inline const QString kCheckPath = QStringLiteral("/session/check");
inline const QString kUserId = QStringLiteral("tg_user_id");
inline const QString kUsername = QStringLiteral("tg_username");
inline const QString kCachedProfile = QStringLiteral("cached_profile_json");

// An answer's body as a JSON object; json::JsonError otherwise (the text never reaches the error).
inline json::Object decodeObject(const QByteArray& body, std::string_view what) {
  const json::Value value =
      json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), what);
  return json::asObject(value, what);
}

}  // namespace brumora::auth_keys
