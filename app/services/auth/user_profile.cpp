/*
 * Converts the cached account to and from JSON and derives its provider and administrator status
 * from the account id alone.
 */
#include "services/auth/user_profile.h"

#include "json/json.h"
#include "net/backend_settings.h"

namespace brumora {

UserProfile UserProfile::fromJson(const json::Object& object) {
  return {
      .tgUserId = json::string(object, "tg_user_id"),
      .username = json::string(object, "username"),
      .deviceId = json::string(object, "device_id"),
      .vkLinked = json::boolean(object, "vk_linked", false),
  };
}

// Writes the same four keys that fromJson() reads, so a cached profile comes back equal.
json::Object UserProfile::toJson() const {
  json::Object object;
  object["tg_user_id"] = json::str(tgUserId);
  object["username"] = json::str(username);
  object["device_id"] = json::str(deviceId);
  object["vk_linked"] = vkLinked;
  return object;
}

// Judged by prefix: "vk_42" is VK, while "12345" and an empty id fall through to Telegram.
AccountProvider UserProfile::provider() const {
  if (tgUserId.startsWith(u"apple")) return AccountProvider::apple;
  if (tgUserId.startsWith(u"vk_")) return AccountProvider::vk;
  return AccountProvider::telegram;
}

bool UserProfile::isAdmin() const { return isAdmin(BackendSettings::fromBuild().adminIds); }

bool UserProfile::isAdmin(const QStringList& adminIds) const {
  // Without the first test, an empty entry in the list would make a profile without an id an
  // administrator.
  return !tgUserId.isEmpty() && !tgUserId.startsWith(u"apple") && adminIds.contains(tgUserId);
}

}  // namespace brumora
