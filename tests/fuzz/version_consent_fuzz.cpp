// The readers of the version check's answer and of the session check's consent flag, through the
// program's HTTP client and a local server that answers with the input.
// The first byte chooses the reader and the answer's status; the rest is the answer's body.
// Promises: the version check never throws and offers exactly what the answer's versions decide
// for a 200 answer that reads, nothing otherwise; version order is strict. The consent flag of a
// 200 answer is taken only when it is a boolean and no choice of the device waits to be sent
// (that choice is sent again instead, and stops waiting only when the back end takes it); any
// other answer changes nothing.

#include "fuzz/fuzz_json.h"
#include "fuzz/fuzz_loopback.h"
#include "platform/memory_secret_store.h"
#include "platform/url_launcher.h"
#include "services/auth/auth_service.h"
#include "services/privacy/data_sharing_service.h"
#include "services/version_check/version_check.h"
#include "storage/memory_preference_store.h"

using namespace brumora;

namespace {

fuzz::Loopback* loopback = nullptr;

constexpr int kStatuses[] = {200, 200, 200, 500, 401, 404};
const QString kRunning = QStringLiteral("1.4.2+37");

void checkOrder(const QString& a, const QString& b) {
  FUZZ_CHECK(!VersionCheck::isLower(a, a));
  FUZZ_CHECK(!(VersionCheck::isLower(a, b) && VersionCheck::isLower(b, a)));
}

void checkVersion(int status, const QByteArray& body) {
  std::optional<VersionReply> reply;
  if (status == 200) {
    try {
      reply = VersionCheck::readReply(body);
    } catch (const json::JsonError&) {
    }
  }
  VersionCheck check(loopback->client(), fuzz::Loopback::kTimeout);
  const std::optional<UpdateOffer> offer = test::awaitTask(check.fetchOffer(kRunning));
  if (!reply) {
    FUZZ_CHECK(!offer);
    return;
  }
  checkOrder(kRunning, reply->minVersion);
  checkOrder(reply->minVersion, reply->latestVersion);
  const std::optional<UpdateOffer> expected = VersionCheck::decide(*reply, kRunning);
  FUZZ_CHECK(offer.has_value() == expected.has_value());
  if (!offer) return;
  FUZZ_CHECK(offer->forced == expected->forced && offer->latestVersion == reply->latestVersion &&
             offer->updateUrl == reply->updateUrl);
  FUZZ_CHECK(offer->forced || VersionCheck::isLower(kRunning, reply->latestVersion));
}

// The signed-in device of account "u1", with a choice waiting to be sent or none.
struct Device {
  explicit Device(bool pendingChoice)
      : auth(AuthServiceDeps{.preferences = prefs, .secrets = secrets, .http = loopback->client(),
                             .launcher = launcher, .clearAllTombstones = [] {}}),
        sharing(DataSharingDeps{.preferences = prefs, .auth = auth, .http = loopback->client()},
                DataSharingOptions{.requestTimeout = fuzz::Loopback::kTimeout}) {
    test::awaitTask(secrets.write(QStringLiteral("session_token"), QStringLiteral("tok-1")));
    prefs.setString(QStringLiteral("tg_user_id"), QStringLiteral("u1"));
    prefs.setString(QStringLiteral("cached_profile_json"),
                    QStringLiteral(R"({"tg_user_id":"u1","username":"coach"})"));
    if (pendingChoice) {
      prefs.setString(QStringLiteral("data_sharing_choice"), QStringLiteral("allowed"));
      prefs.setString(QStringLiteral("data_sharing_account"), QStringLiteral("u1"));
    }
    sharing.load();
    // Waiting from now on: loading it as waiting would start sending it at once.
    if (pendingChoice) prefs.setBool(QStringLiteral("data_sharing_pending"), true);
  }
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  FakeUrlLauncher launcher;
  AuthService auth;
  DataSharingService sharing;
};

void checkConsent(int status, const std::optional<json::Object>& reply, bool pendingChoice) {
  Device device(pendingChoice);
  const bool read = status == 200 && reply.has_value();
  const json::Value* flag = read ? reply->if_contains("data_sharing") : nullptr;
  const bool known = flag != nullptr && flag->is_bool();
  const bool refreshed = test::awaitTask(device.sharing.refreshFromServer());
  FUZZ_CHECK(refreshed == read);
  const std::optional<bool> pending = device.prefs.getBool(QStringLiteral("data_sharing_pending"));
  if (pendingChoice) {
    FUZZ_CHECK(device.sharing.choice() == DataSharingChoice::allowed);
    // Sent again with the same answer: taken only with a 200.
    FUZZ_CHECK(loopback->requests() == (read ? 2 : 1));
    FUZZ_CHECK(pending == !read);
    return;
  }
  FUZZ_CHECK(loopback->requests() == 1);
  if (known) {
    FUZZ_CHECK(device.sharing.choice() ==
               (flag->get_bool() ? DataSharingChoice::allowed : DataSharingChoice::denied));
    FUZZ_CHECK(pending == false);
  } else {
    FUZZ_CHECK(device.sharing.choice() == DataSharingChoice::unknown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  loopback = &fuzz::Loopback::instance(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int status = kStatuses[(data[0] >> 2) % std::size(kStatuses)];
  const QByteArray body = fuzz::bytesOf(data + 1, size - 1);
  loopback->answerJson(status, body);
  switch (data[0] & 3) {
    case 0:
    case 1: checkVersion(status, body); break;
    case 2: checkConsent(status, fuzz::objectOf(data + 1, size - 1), false); break;
    default: checkConsent(status, fuzz::objectOf(data + 1, size - 1), true); break;
  }
  return 0;
}
