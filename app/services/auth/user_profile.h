#pragma once

#include "json/json_fwd.h"

#include <QString>
#include <QStringList>

namespace brumora {

enum class AccountProvider { telegram, apple, vk };

// The signed-in account as cached on the device.
struct UserProfile {
  QString tgUserId{};
  QString username{};
  QString deviceId{};
  bool vkLinked = false;

  // Missing or null keys take the defaults; a value of another JSON type throws json::TypeError.
  [[nodiscard]] static UserProfile fromJson(const json::Object& object);
  [[nodiscard]] json::Object toJson() const;

  [[nodiscard]] AccountProvider provider() const;
  // Against the administrator account ids this build was configured with.
  [[nodiscard]] bool isAdmin() const;
  [[nodiscard]] bool isAdmin(const QStringList& adminIds) const;

  friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

}  // namespace brumora
