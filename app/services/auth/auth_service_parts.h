#pragma once

// What the two halves of AuthService share.

#include "json/json.h"
#include "storage/preference_keys.h"

#include <QByteArray>
#include <QString>

namespace brumora::auth_keys {

// Under this key in the secret store; under the same key in preferences in older versions.
inline const QString kSessionToken = QString::fromLatin1(prefkey::kSessionToken);
// Beside the token in the secret store: the account it was issued for.
inline const QString kSessionAccount = QStringLiteral("session_account");
inline const QString kCheckPath = QStringLiteral("/session/check");
inline const QString kUserId = QString::fromLatin1(prefkey::kUserId);
inline const QString kUsername = QString::fromLatin1(prefkey::kUsername);
inline const QString kCachedProfile = QString::fromLatin1(prefkey::kCachedProfile);

// An answer's body as a JSON object; json::JsonError otherwise (the text never reaches the error).
inline json::Object decodeObject(const QByteArray& body, std::string_view what) {
  const json::Value value =
      json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), what);
  return json::asObject(value, what);
}

}  // namespace brumora::auth_keys
