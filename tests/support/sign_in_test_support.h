#pragma once

#include "net/http_client.h"
#include "platform/fake_clock.h"
#include "platform/memory_secret_store.h"
#include "platform/url_launcher.h"
#include "sign_in/sign_in_env.h"
#include "services/auth/auth_service.h"
#include "storage/memory_preference_store.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/route.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace brumora::sign_in_test {

using test::settle;

// Runs the event loop until `done` holds (requests to the local server take a few turns), then
// lets what that started settle. Each turn runs events for a few milliseconds before deleting
// what left: a route's answer reaches its waiting coroutine before the route's view goes. The
// limit only keeps a broken test from hanging.
inline bool pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer guard;
  guard.start();
  while (!done()) {
    if (guard.elapsed() > 20'000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  settle();
  return true;
}

// A signed-out device over the fake back end, and a window with a navigator whose pages the
// tests push the sign-in screens on.
struct SignInWorld {
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  BackendSettings settings = [this] {
    BackendSettings s = BackendSettings::forLoopback(server.baseAddress());
    s.botName = QStringLiteral("brumora_bot");
    s.webSiteBase = QStringLiteral("https://brumora.example");
    return s;
  }();
  HttpClient client{settings, {.noProxy = true}};
  MemoryPreferenceStore preferences;
  MemorySecretStore secrets;
  // Where the account layer keeps its secrets when the world was given a store: else `secrets`.
  std::unique_ptr<SecretStore> givenSecrets;
  FakeUrlLauncher launcher;
  FakeClock clock;
  std::unique_ptr<AuthService> auth;
  AppRoot root{clock};

  SignInWorld() : SignInWorld(nullptr) {}
  // The account layer keeps its secrets in `store` (a credential store behind the platform layer).
  explicit SignInWorld(std::unique_ptr<SecretStore> store);

  // Flows still running end before the world goes: their pages close (which cancels them), then
  // the clock wakes whatever waits on it, so no flow is left waiting on a clock that is gone.
  ~SignInWorld() {
    navigator().popUntilRoot();
    settle();
    for (int round = 0; round < 20 && clock.pendingCount() > 0; ++round) {
      clock.advance(std::chrono::seconds(5));
      settle();
    }
  }
  SignInWorld(const SignInWorld&) = delete;
  SignInWorld& operator=(const SignInWorld&) = delete;

  [[nodiscard]] SignInEnv env() {
    return {.auth = auth.get(), .http = &client, .launcher = &launcher, .clock = &clock, .navigator = &navigator()};
  }
  [[nodiscard]] AppNavigator& navigator() { return root.navigator(); }
  [[nodiscard]] QWidget* top() { return navigator().currentRoute()->view(); }

  // Signs in through the bot's code (a Telegram account).
  void signInWithTelegram();
};

// What a pushed sign-in page closed with: nothing yet, or its answer (none when dismissed).
using ClosedWith = std::shared_ptr<std::optional<std::optional<UserProfile>>>;

// Keeps in `into` what `future` completes with.
QCoro::Task<> watchClosing(RouteFuture<UserProfile> future, ClosedWith into);

// Pushes `screen` as a page and keeps what it closes with.
template <class Screen>
struct PushedScreen {
  QPointer<Screen> screen;
  ClosedWith closedWith = std::make_shared<std::optional<std::optional<UserProfile>>>();

  PushedScreen(AppNavigator& navigator, Screen* page) : screen(page) {
    // Kept by the coroutine: the route's answer arrives after the test moved on.
    (void)watchClosing(navigator.push<UserProfile>(std::make_unique<PageRoute>(page, QStringLiteral("signIn"))),
                       closedWith);
    settle();
  }

  [[nodiscard]] bool isClosed() const { return closedWith->has_value(); }
  [[nodiscard]] std::optional<UserProfile> result() const { return closedWith->value_or(std::nullopt); }
};

}  // namespace brumora::sign_in_test
