/*
 * Sets up a signed-out account service over the local fake server, then a window with one page for
 * the tested screens to sit on. Loading the service is awaited before the window shows, so tests
 * start from a loaded state.
 */
#include "support/sign_in_test_support.h"

#include "ui/motion.h"

#include <QLabel>
#include <QTest>

namespace brumora::sign_in_test {

SignInWorld::SignInWorld(std::unique_ptr<SecretStore> store) : givenSecrets(std::move(store)) {
  motion::setAnimationsEnabled(false);
  launcher.launchableSchemes << QStringLiteral("tg");
  auth = std::make_unique<AuthService>(
      AuthServiceDeps{.preferences = preferences,
                      .secrets = givenSecrets ? *givenSecrets : static_cast<SecretStore&>(secrets),
                      .http = client,
                      .launcher = launcher,
                      .clearAllTombstones = [] {}},
      AuthServiceOptions{.wait = &test::noWait});
  test::awaitTask(auth->load());
  root.resize(420, 760);
  root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("below")), QStringLiteral("below")));
  root.show();
  root.activateWindow();
  (void)QTest::qWaitForWindowActive(&root);
  settle();
}

void SignInWorld::signInWithTelegram() {
  ASSERT_EQ(test::awaitTask(auth->authStart()), std::nullopt);
  (void)test::awaitTask(auth->authVerify(backend.signInCode));
  // Drops the traces of the sign-in itself, so later checks see only what the test starts.
  server.clearRequests();
  launcher.launched.clear();
}

QCoro::Task<> watchClosing(RouteFuture<UserProfile> future, ClosedWith into) {
  std::optional<UserProfile> result = co_await std::move(future);
  *into = std::move(result);
}

}  // namespace brumora::sign_in_test
