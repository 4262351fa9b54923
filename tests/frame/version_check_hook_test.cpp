/*
 * Starts the window with a version check hook and, separately, sends log lines through the
 * diagnostic scrub. In the first test an application-wide event filter notes paints, and the hook
 * copies that note when it is called, which is how the order of the two is proved. In the second,
 * a capturing message handler sits beneath the scrub and collects what the scrub passes on.
 */
#include "frame_fixture.h"

#include "frame/app_root_page.h"
#include "frame/diagnostic_scrub.h"
#include "platform/app_version.h"
#include "frame/root_element.h"
#include "screens/onboarding/onboarding_screen.h"
#include "screens/shell/main_shell.h"
#include "services/privacy/sensitive_text.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QTest>

#include <QThread>

#include <gtest/gtest.h>
#include <chrono>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;

// Notes which kinds of first page have been painted.
class PaintWatch : public QObject {
 public:
  // A filter on the application object sees events bound for the widgets too, so the pages need
  // not exist yet when watching starts.
  PaintWatch() { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  bool onboardingPainted = false;
  bool shellPainted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (qobject_cast<OnboardingScreen*>(watched) != nullptr) onboardingPainted = true;
      if (qobject_cast<MainShell*>(watched) != nullptr) shellPainted = true;
    }
    // Returning false lets the event go on to its widget; true would swallow it and nothing would
    // be painted.
    return false;
  }
};

struct HookCall {
  QWidget* page = nullptr;
  QString version;
  bool firstPagePainted = false;
};

TEST(VersionCheckHook, RunsOnceAfterTheFirstPageIsPainted) {
  for (const bool onboardingDone : {false, true}) {
    SCOPED_TRACE(onboardingDone ? "shell" : "onboarding");
    FrameEnv env;
    if (onboardingDone) env.store->saveOnboardingDone();
    // Made before the window, so that no early paint is missed.
    PaintWatch watch;
    std::vector<HookCall> calls;
    auto context = env.context({.checkVersion = [&](QWidget* page, const QString& version) {
      // The flag is copied at the moment of the call; read after the wait, it could be true even
      // if the hook had run first.
      calls.push_back({page, version, onboardingDone ? watch.shellPainted : watch.onboardingPainted});
    }});
    test::ShellWindow window(*context, {420, 760});
    TessivoLiteApp* app = window.app;
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return !calls.empty(); }, std::chrono::milliseconds(5000)));
    // Handling what is still queued gives a second call the chance to show up before the count.
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].firstPagePainted);
    EXPECT_EQ(calls[0].page, app->rootPage());
    // The running version as the program itself knows it: version, "+" and build number.
    EXPECT_EQ(calls[0].version, AppVersion::current().text());
  }
}

TEST(DiagnosticScrub, LinesReachTheConsoleWithoutSecrets) {
  // Static because the handler below must be a lambda without captures to convert to a plain
  // function pointer.
  static QStringList written;
  static const SensitiveTextScrubber scrubber([] { return QStringList{QStringLiteral("tok-5e1f2a9c")}; });
  const QtMessageHandler original =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { written << text; });
  // Installed after the capturing handler, so the captured lines are the scrubbed ones.
  installDiagnosticScrub(scrubber);
  qWarning().noquote() << "[AuthService] getMe error: tok-5e1f2a9c via https://t.me/bot?start=x9y8z7";
  // A line of a worker thread (a synchronisation run's reads and writes) too.
  QThread* worker = QThread::create([] { qWarning().noquote() << "[SyncEngine] push for tok-5e1f2a9c failed"; });
  worker->start();
  // The join makes the worker's line complete before the list is read here.
  worker->wait();
  delete worker;
  // Puts back the handler from before both installs, removing the scrub and the capture together.
  qInstallMessageHandler(original);
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[0], "[AuthService] getMe error: [hidden] via [hidden]");
  EXPECT_EQ(written[1], "[SyncEngine] push for [hidden] failed");
}

}  // namespace
}  // namespace brumora
