/*
 * Wires the account, consent and telemetry services together over stores in memory and an HTTP
 * client pointed at a local fake server. A test signs in, drives the services and inspects the
 * stores or the recorded requests. restart() replaces only the three services, so the stores, the
 * server and the clock carry their state into the next start. Members are declared in dependency
 * order, which both construction and destruction rely on.
 */
#pragma once

#include "net/http_client.h"
#include "platform/fake_clock.h"
#include "platform/memory_secret_store.h"
#include "platform/url_launcher.h"
#include "services/auth/auth_service.h"
#include "services/privacy/data_sharing_service.h"
#include "services/privacy/telemetry_service.h"
#include "storage/memory_preference_store.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace brumora::test {

// A device talking to the fake back end: memory preferences and secrets, the account layer with
// the consent service linked in, telemetry over a fake clock.
class PrivacyFixture : public ::testing::Test {
 protected:
  PrivacyFixture() {
    launcher.launchableSchemes << QStringLiteral("tg");
    restart();
  }

  // The services anew over the same stores: the next start of the program.
  void restart() {
    // Telemetry was built on the other two services and sharing on auth, so they go first, before
    // the assignment below destroys the old AuthService.
    telemetry.reset();
    sharing.reset();
    auth = std::make_unique<AuthService>(
        AuthServiceDeps{.preferences = prefs, .secrets = secrets, .http = client, .launcher = launcher},
        AuthServiceOptions{.requestTimeout = timeout, .sessionCheckTimeout = timeout, .wait = &noWait});
    sharing = std::make_unique<DataSharingService>(
        DataSharingDeps{.preferences = prefs, .auth = *auth, .http = client},
        DataSharingOptions{.requestTimeout = timeout});
    // The consent service needs auth to be constructed, so the link back can only be set
    // afterwards. It has to be repeated for each new pair.
    auth->setDataSharingLink(*sharing);
    // The lambda below captures this plain pointer by value. It stays valid because telemetry is
    // destroyed before auth, both in restart() and at the end of a test.
    AuthService* account = auth.get();
    telemetry = std::make_unique<TelemetryService>(
        TelemetryDeps{.sharing = *sharing,
                      .auth = *auth,
                      .http = client,
                      .clock = clock,
                      .scrubber = SensitiveTextScrubber([account] { return account->sensitiveValues(); }),
                      .appVersion = QStringLiteral("1.4.2")},
        TelemetryOptions{.requestTimeout = timeout});
  }

  // Signs in through the bot's code; returns the session token.
  QString signIn(const QString& account = QStringLiteral("1001")) {
    // Has to be set before the sign-in begins, as it selects the account that the fake back end
    // signs in.
    backend.signInAccount = account;
    EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
    (void)awaitTask(auth->authVerify(backend.signInCode));
    return secrets.values().value(QStringLiteral("session_token"));
  }

  // Reads the store and not the service, so tests see what the next start would find.
  [[nodiscard]] std::optional<bool> pending() const { return prefs.getBool("data_sharing_pending"); }

  std::chrono::milliseconds timeout{std::chrono::seconds(10)};
  FakeHttpServer server;
  FakeBackend backend{server};
  // Called on the spot, so the loopback settings can be adjusted inside a member initializer. It
  // uses the server's address, so the server must be declared above it, and the client below.
  BackendSettings settings = [this] {
    BackendSettings loopback = BackendSettings::forLoopback(server.baseAddress());
    loopback.botName = QStringLiteral("brumora_bot");
    return loopback;
  }();
  HttpClient client{settings, {.noProxy = true}};
  MemoryPreferenceStore prefs;
  MemorySecretStore secrets;
  FakeUrlLauncher launcher;
  FakeClock clock;
  // Destroyed in reverse, so telemetry goes first and auth last, the same order as in restart().
  std::unique_ptr<AuthService> auth;
  std::unique_ptr<DataSharingService> sharing;
  std::unique_ptr<TelemetryService> telemetry;
};

}  // namespace brumora::test
