// The readers of the sign-in back end's answers: the sign-in link, the verified sign-in, the
// session check's profile, a refused check that names the device that took the session over, and
// the profile as it is cached in preferences.
// Promises: any body gives the fields or a json::JsonError, never anything else; a profile that
// was read is cached as text that reads back to the same profile.

#include "fuzz/fuzz_target.h"
#include "services/auth/auth_service.h"
#include "services/auth/auth_service_parts.h"
#include "services/auth/user_profile.h"

using namespace brumora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body = fuzz::bytesOf(data, size);
  (void)AuthService::replacedBy(body);

  json::Object reply;
  try {
    reply = auth_keys::decodeObject(body, "auth/verify");
  } catch (const json::JsonError&) {
    return 0;
  }
  for (const char* key : {"deep_link", "tg_user_id", "username", "session_token"}) {
    try {
      (void)json::string(reply, key);
    } catch (const json::TypeError&) {
    }
  }
  try {
    const UserProfile profile = UserProfile::fromJson(reply);
    (void)profile.provider();
    (void)profile.isAdmin();
    const QString cached = json::writeQ(profile.toJson());
    FUZZ_CHECK(UserProfile::fromJson(json::asObject(json::parse(cached))) == profile);
  } catch (const json::TypeError&) {
  }
  return 0;
}
