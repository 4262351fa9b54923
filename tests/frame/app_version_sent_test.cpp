// The version the program tells the back end comes from the one place it is set: the
// synchronisation report carries version and build number, the error reports the version alone.
#include "frame/frame_fixture.h"

#include "net/backend_settings.h"
#include "platform/app_version.h"
#include "platform/memory_secret_store.h"
#include "services/auth/auth_service.h"
#include "services/privacy/data_sharing_service.h"
#include "services/privacy/telemetry_service.h"
#include "services/sync/engine/sync_report.h"
#include "services/sync/service/cloud_sync_service.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(AppVersionSent, ReportsCarryTheProgramsOwnVersion) {
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  testing::FrameEnv env;
  MemorySecretStore secrets;
  env.storeSession(backend.signIn(QStringLiteral("1001"), QStringLiteral("pc-1")), &secrets);
  env.preferences.setString(QStringLiteral("cached_profile_json"),
                            QStringLiteral(R"({"tg_user_id":"1001","username":"coach"})"));
  const QString base = server.baseAddress();
  AppContext context(env.preferences, *env.store, *env.dmStore, env.clock, AppContext::Hooks{},
                     AppContext::Backend{.settings = [base] { return BackendSettings::forLoopback(base); },
                                         .secrets = &secrets});
  test::awaitTask(context.auth().load());
  ASSERT_TRUE(context.auth().isLoggedIn());

  (void)test::awaitTask(context.cloudSync().syncNow());
  // The report goes out after the run, not waited for.
  ASSERT_TRUE(test::waitUntil([&] { return !backend.reports.isEmpty(); }));
  const AppVersion running = AppVersion::current();
  EXPECT_EQ(json::toQString(backend.reports.last().at("app_version").as_string()), running.text());

  test::awaitTask(context.dataSharing().set(true));
  context.telemetry().record(QStringLiteral("boom"));
  test::awaitTask(context.telemetry().flush());
  ASSERT_TRUE(test::waitUntil([&] { return !backend.telemetryEntries.isEmpty(); }));
  EXPECT_EQ(json::toQString(backend.telemetryEntries[0].at("app_version").as_string()), running.version);
}

}  // namespace
}  // namespace brumora
