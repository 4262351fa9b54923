// The VK ID sign-in's readers of the back end's start and poll answers, through the program's
// HTTP client and a local server that answers with the input.
// The first byte chooses the request (even: start, odd: poll) and the answer's status; the rest
// is the answer's body.
// Promises: a start gives the sign-in only for a 200 answer whose object names the page, the id
// and the poll token as texts, and then exactly those; any other answer fails as not configured
// (503) or a refusal, never otherwise. A poll ends the sign-in for a 200 "done" answer alone;
// a 404 expires it, a 200 "error" answer fails it with the error it names; anything else is
// still waiting.

#include "fuzz/fuzz_json.h"
#include "fuzz/fuzz_loopback.h"
#include "platform/fake_clock.h"
#include "platform/memory_secret_store.h"
#include "platform/url_launcher.h"
#include "services/auth/auth_service.h"
#include "services/auth/vk_auth_service.h"
#include "storage/memory_preference_store.h"

using namespace brumora;

namespace {

fuzz::Loopback* loopback = nullptr;

constexpr int kStatuses[] = {200, 200, 200, 200, 404, 503, 500, 401};

// The text under `key` when it is one.
std::optional<QString> textIn(const std::optional<json::Object>& reply, std::string_view key) {
  if (!reply) return std::nullopt;
  const json::Value* value = reply->if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return json::toQString(value->get_string());
}

struct Device {
  Device()
      : auth(AuthServiceDeps{.preferences = prefs, .secrets = secrets, .http = loopback->client(),
                             .launcher = launcher, .clearAllTombstones = [] {}}),
        vk(VkAuthServiceDeps{.auth = auth, .http = loopback->client(), .launcher = launcher, .clock = clock},
           VkAuthServiceOptions{.startTimeout = fuzz::Loopback::kTimeout,
                                .pollTimeout = fuzz::Loopback::kTimeout}) {}
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  FakeUrlLauncher launcher;
  FakeClock clock;
  AuthService auth;
  VkAuthService vk;
};

void checkStart(Device& device, int status, const std::optional<json::Object>& reply) {
  const std::optional<QString> url = textIn(reply, "auth_url");
  const std::optional<QString> id = textIn(reply, "login_id");
  const std::optional<QString> token = textIn(reply, "poll_token");
  const bool readable = status == 200 && url && id && token;
  try {
    const VkLoginStart start = test::awaitTask(device.vk.start(VkAuthMode::login, QStringLiteral("d-1")));
    FUZZ_CHECK(readable);
    FUZZ_CHECK(start.loginId == *id && start.pollToken == *token);
    FUZZ_CHECK(start.authUrl == QUrl(*url, QUrl::StrictMode));
    FUZZ_CHECK(start.confirmCode == textIn(reply, "confirm_code").value_or(QString()));
  } catch (const VkAuthException& e) {
    FUZZ_CHECK(!readable);
    FUZZ_CHECK(e.error() == (status == 503 ? VkAuthError::notConfigured : VkAuthError::backend));
  }
}

void checkPoll(Device& device, int status, const std::optional<json::Object>& reply) {
  const QString word = status == 200 ? textIn(reply, "status").value_or(QString()) : QString();
  const VkLoginStart start{.loginId = QStringLiteral("l-1"), .pollToken = QStringLiteral("p-1")};
  try {
    const std::optional<json::Object> done = test::awaitTask(device.vk.pollOnce(start));
    FUZZ_CHECK(status != 404 && word != u"error");
    FUZZ_CHECK(done.has_value() == (word == u"done"));
    if (done) FUZZ_CHECK(*done == *reply);
  } catch (const VkAuthException& e) {
    if (status == 404) {
      FUZZ_CHECK(e.error() == VkAuthError::expired);
      return;
    }
    FUZZ_CHECK(word == u"error");
    const QString error = textIn(reply, "error").value_or(QString());
    const VkAuthError expected = error == u"vk_already_used"     ? VkAuthError::alreadyUsed
                                 : error == u"cancelled"         ? VkAuthError::cancelled
                                 : error == u"vk_not_configured" ? VkAuthError::notConfigured
                                                                 : VkAuthError::backend;
    FUZZ_CHECK(e.error() == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  loopback = &fuzz::Loopback::instance(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int status = kStatuses[(data[0] >> 1) % std::size(kStatuses)];
  const QByteArray body = fuzz::bytesOf(data + 1, size - 1);
  loopback->answerJson(status, body);
  const std::optional<json::Object> reply = fuzz::objectOf(data + 1, size - 1);
  Device device;
  if ((data[0] & 1) == 0) {
    checkStart(device, status, reply);
  } else {
    checkPoll(device, status, reply);
  }
  FUZZ_CHECK(loopback->requests() == 1);
  return 0;
}
