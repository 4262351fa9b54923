/*
 * Checks that startup carries on past failing steps and that errors reach the handlers meant to
 * see them. The first test gives runStartup steps that note their names and sometimes throw. The
 * others set the process-wide toolkit and platform handlers, mostly with ErrorCapture installed
 * over them, then report errors and look at who was told. As those handlers are shared by the
 * whole process, the fixture puts the earlier ones back after each test.
 */
#include "frame/error_capture.h"
#include "frame/startup.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

TEST(Startup, RunsEveryStepInOrderAndGoesOnPastAFailure) {
  std::vector<std::string> calls;
  // Notes the name before throwing, so a failing step still appears in calls. The name and the
  // flag are copied into the step, while calls is shared by reference.
  auto step = [&calls](std::string name, bool fail = false) {
    return [&calls, name, fail] {
      calls.push_back(name);
      if (fail) throw std::runtime_error("boom");
    };
  };
  StartupSequence sequence{
      .loadTheme = step("theme", /*fail=*/true),
      .initDisplay = step("display"),
      .runMigration = step("migration"),
      .initCloudSync = step("cloudInit", true),
      .initAdmin = step("admin"),
      .loadDataSharing = step("sharing"),
      .startFirstSync = step("syncNow"),
      .installErrorCapture = step("capture"),
      .startTelemetry = step("telemetry"),
      .installTutorialLauncher = step("tutorial"),
      .runRoot = step("root"),
  };
  const auto failed = runStartup(sequence);
  EXPECT_EQ(calls, (std::vector<std::string>{"theme", "display", "migration", "cloudInit", "admin", "sharing",
                                             "syncNow", "capture", "telemetry", "tutorial", "root"}));
  // Failures come back in the order they happened, under the sequence's own names for the steps:
  // the throwing "theme" step is reported as ThemeService.load.
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0], QStringLiteral("ThemeService.load"));
  EXPECT_EQ(failed[1], QStringLiteral("CloudSyncService.init"));
}

class ErrorCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedToolkit = ToolkitErrors::handler();
    savedPlatform = PlatformErrors::handler();
  }
  // The handlers set by the tests refer to local variables, so one left in place would touch dead
  // objects at the next report.
  void TearDown() override {
    ToolkitErrors::setHandler(savedToolkit);
    PlatformErrors::setHandler(savedPlatform);
  }
  ToolkitErrors::Handler savedToolkit;
  PlatformErrors::Handler savedPlatform;
};

TEST_F(ErrorCaptureTest, RecordsThenHandsOnToThePreviousHandlers) {
  std::vector<QString> recorded;
  std::vector<QString> previousToolkit;
  std::vector<QString> previousPlatform;
  // Must be set before install(), which takes the handlers it finds at that moment as the previous
  // ones.
  ToolkitErrors::setHandler([&](const ErrorReport& r) { previousToolkit.push_back(r.error); });
  PlatformErrors::setHandler([&](const QString& e, const QString&) {
    previousPlatform.push_back(e);
    return true;
  });
  ErrorCapture::install([&](const QString& e, const QString&) { recorded.push_back(e); });

  ToolkitErrors::report({QStringLiteral("paint failed"), {}});
  PlatformErrors::report(QStringLiteral("task failed"), {});
  EXPECT_EQ(recorded, (std::vector<QString>{QStringLiteral("paint failed"), QStringLiteral("task failed")}));
  EXPECT_EQ(previousToolkit, std::vector<QString>{QStringLiteral("paint failed")});
  EXPECT_EQ(previousPlatform, std::vector<QString>{QStringLiteral("task failed")});
  // The installed platform handler answers "not handled" even when the previous one handled it.
  EXPECT_FALSE(PlatformErrors::handler()(QStringLiteral("x"), {}));
}

TEST_F(ErrorCaptureTest, AFailingRecorderNeverStopsThePreviousHandler) {
  int previousCalls = 0;
  ToolkitErrors::setHandler([&](const ErrorReport&) { ++previousCalls; });
  // The recorder throws on each report. The exception must stay inside the capture, and the
  // earlier handler must still be called exactly once.
  ErrorCapture::install([](const QString&, const QString&) { throw std::runtime_error("telemetry down"); });
  EXPECT_NO_THROW(ToolkitErrors::report({QStringLiteral("e"), {}}));
  EXPECT_EQ(previousCalls, 1);
}

// The wait makes the coroutine suspend, so it throws only after runDetached() has returned and no
// caller is left to catch it.
QCoro::Task<void> failingLater() {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error("late failure");
}

TEST_F(ErrorCaptureTest, DetachedTaskErrorsReachThePlatformHandler) {
  std::vector<QString> seen;
  PlatformErrors::setHandler([&](const QString& e, const QString&) {
    seen.push_back(e);
    return true;
  });
  runDetached(failingLater());
  QElapsedTimer waited;
  waited.start();
  // The coroutine's timer needs a running event loop, so events are processed by hand until the
  // error arrives. After two seconds the loop gives up, and the comparison below fails on an empty
  // list.
  while (seen.empty() && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("late failure")});
}

}  // namespace
}  // namespace brumora
