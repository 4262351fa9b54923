// The version check's dialogs over a window, and their look: build/tests/screens/update/screens/*.png
#include "screens/update/update_dialog.h"
#include "screens/update/version_check_service.h"
#include "support/event_loop.h"
#include "support/shown_text.h"

#include "net/http_client.h"
#include "platform/fake_clock.h"
#include "platform/url_launcher.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/modal_question_turns.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "support/test_theme.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <chrono>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;
using test::settle;

// The .invalid domain is reserved and never resolves. The two offers differ only in whether the
// update is forced.
const UpdateOffer kForced{.forced = true, .latestVersion = "1.5.0", .updateUrl = "https://brumora.invalid/get"};
const UpdateOffer kOptional{.forced = false, .latestVersion = "1.5.0", .updateUrl = "https://brumora.invalid/get"};

// Hosts the update dialogs in a shown window and runs the version check against a local fake
// server. Member order matters: the window is built from the clock, and the back end and client
// from the server, so each source is declared before its users.
class Update : public ::testing::Test {
 public:
  Update() : root(clock) {
    motion::setAnimationsEnabled(false);
    theme.on(root);
    root.resize(420, 760);
    // A page under the dialog, so that closing the dialog leaves the navigator with a route that
    // is not a dialog.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("page")), QStringLiteral("/")));
    root.show();
    settle();
  }
  ~Update() override { motion::setAnimationsEnabled(true); }

  void show(const UpdateOffer& offer) {
    (void)root.navigator().push(UpdateDialog::route(offer, &launcher));
    settle();
  }
  // Looks only at the top route and gives null unless it is a popup with the dialog's name. Tests
  // use that null as the sign that nothing is shown.
  [[nodiscard]] PopupRoute* dialog() const {
    auto* route = qobject_cast<PopupRoute*>(root.navigator().currentRoute());
    return route != nullptr && route->name() == QLatin1String("updateDialog") ? route : nullptr;
  }
  // Null means either no dialog or no such button, so assert dialog() first when the difference
  // matters.
  [[nodiscard]] QPushButton* button(const char* name) const {
    return dialog() ? dialog()->view()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
  }
  // Needs an open dialog: neither the dialog nor its title label is checked for null here.
  [[nodiscard]] QString title() const {
    return dialog()->view()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text();
  }

  // The service works with the fixture's own client, launcher and question turns, so tests can
  // inspect these after a check. A shorter timeout suits tests in which the server stays silent.
  [[nodiscard]] VersionCheckService makeService(std::chrono::milliseconds timeout = 8s) {
    return VersionCheckService({.http = client, .launcher = launcher, .turns = &turns, .timeout = timeout});
  }
  // The text must parse to a JSON object; it becomes the back end's reply to later version
  // requests.
  void answer(const char* reply) { backend.versionReply = json::parse(reply).as_object(); }

  FakeClock clock;
  TestTheme theme{Brightness::light};
  AppRoot root;
  FakeUrlLauncher launcher;
  ModalQuestionTurns turns;
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  HttpClient client{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
};

TEST_F(Update, AForcedDialogIgnoresTheBackActionAndOutsideTaps) {
  show(kForced);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(title(), "Требуется обновление");
  // A forced offer has no way to postpone, so this button must be missing and not merely disabled.
  EXPECT_EQ(button("laterButton"), nullptr);
  QTest::keyClick(dialog()->view(), Qt::Key_Escape);
  settle();
  ASSERT_NE(dialog(), nullptr);
  (void)root.navigator().maybePop();
  ASSERT_NE(dialog(), nullptr);
  // The popup's view reaches past the dialog's panel, so a click at its corner, (3, 3), counts as
  // a tap outside.
  QTest::mouseClick(dialog()->view(), Qt::LeftButton, {}, QPoint(3, 3));
  settle();
  ASSERT_NE(dialog(), nullptr);

  // Updating opens the address but must not dismiss the demand, so the dialog is checked once more
  // after the launch.
  QTest::mouseClick(button("updateButton"), Qt::LeftButton);
  settle();
  EXPECT_EQ(launcher.launched, QList<QUrl>{QUrl("https://brumora.invalid/get")});
  EXPECT_NE(dialog(), nullptr) << "it stays on screen";
}

TEST_F(Update, AnOptionalDialogClosesEveryWay) {
  struct Way {
    const char* name;
    // The fixture comes in as an argument, so the lambdas in the table need no captures.
    std::function<void(Update&)> close;
  };
  const Way ways[] = {
      {"Later", [](Update& t) { QTest::mouseClick(t.button("laterButton"), Qt::LeftButton); }},
      {"BackAction", [](Update& t) { QTest::keyClick(t.dialog()->view(), Qt::Key_Escape); }},
      {"OutsideTap", [](Update& t) { QTest::mouseClick(t.dialog()->view(), Qt::LeftButton, {}, QPoint(3, 3)); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Each way closes the dialog, so every round opens a new one.
    show(kOptional);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(title(), "Доступно обновление");
    EXPECT_TRUE(dialog()->view()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text().contains("1.5.0"));
    way.close(*this);
    settle();
    EXPECT_EQ(dialog(), nullptr);
  }
}

TEST_F(Update, OnlyAnHttpsAddressIsOpened) {
  // Covers an unencrypted scheme, a local file, an empty address and one without a scheme.
  for (const char* address : {"http://brumora.invalid/get", "file:///tmp/x.exe", "", "brumora.invalid/get"}) {
    SCOPED_TRACE(address);
    // Cleared each round, so a launch caused by one address is not blamed on the next.
    launcher.launched.clear();
    show({.forced = false, .latestVersion = "1.5.0", .updateUrl = QString::fromLatin1(address)});
    QTest::mouseClick(button("updateButton"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(launcher.launched.isEmpty());
    // A refused address leaves the dialog open, so it is closed here before the next round pushes
    // another.
    QTest::mouseClick(button("laterButton"), Qt::LeftButton);
    settle();
  }
}

// --- the check over a window ---------------------------------------------------------------------

TEST_F(Update, TheCheckShowsWhatTheBackEndAsksFor) {
  struct Case {
    const char* name;
    const char* reply;
    const char* title;  // none: nothing shown
  };
  // Each reply is judged against the running version 1.4.2+37: a minimum of 1.4.3 forces the
  // update, a latest of 1.5.0 only offers it, and a latest of 1.4.2 shows nothing. force_update
  // demands it without any version given.
  const Case cases[] = {
      {"BelowTheMinimum", R"({"min_version":"1.4.3","latest_version":"1.4.3"})", "Требуется обновление"},
      {"Demanded", R"({"force_update":true})", "Требуется обновление"},
      {"Newer", R"({"latest_version":"1.5.0"})", "Доступно обновление"},
      {"TheLatest", R"({"min_version":"1.0.0","latest_version":"1.4.2"})", nullptr},
      {"NoKeys", "{}", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.reply);
    VersionCheckService service = makeService();
    QCoro::Task<> checking = service.checkAndPrompt(&root.navigator(), QStringLiteral("1.4.2+37"));
    // With nothing to show, the check ends by itself and can be awaited straight away. Otherwise
    // it stays pending until the dialog closes, so awaiting it first would never finish.
    if (c.title == nullptr) {
      awaitTask(std::move(checking));
      settle();
      EXPECT_EQ(dialog(), nullptr);
      continue;
    }
    ASSERT_TRUE(::brumora::test::waitUntil([this] { return dialog() != nullptr; }, std::chrono::milliseconds(5000)));
    EXPECT_EQ(title(), QString::fromUtf8(c.title));
    EXPECT_TRUE(turns.isBusy()) << "the dialog holds the frame's question turn";
    // Removing the route stands in for the user closing the dialog; the check then ends and gives
    // its question turn back.
    root.navigator().removeRoute(dialog());
    awaitTask(std::move(checking));
    EXPECT_FALSE(turns.isBusy());
  }
}

TEST_F(Update, FailuresShowNothing) {
  // An error status whose body would demand an update, broken JSON, a number where version text
  // belongs, and a server that never answers. The first shows that the status is judged before the
  // body.
  const FakeReply faults[] = {FakeReply::json(R"({"force_update":true})", 500), FakeReply::json("{oops"),
                              FakeReply::json(R"({"min_version":1.5})"), FakeReply{.neverAnswer = true}};
  for (const FakeReply& fault : faults) {
    server.on("GET", "/app/version", fault);
    // The silent server ends only by timeout, so 150 ms keeps that case short.
    VersionCheckService service = makeService(150ms);
    awaitTask(service.checkAndPrompt(&root.navigator(), QStringLiteral("1.4.2+37")));
    settle();
    EXPECT_EQ(dialog(), nullptr);
  }
}

TEST_F(Update, AnAnswerAfterTheWindowClosedShowsNothing) {
  answer(R"({"force_update":true})");
  // Closes the window while the back end prepares its reply. The reply still demands an update, so
  // only the closed window can keep the dialog away.
  backend.alterReply = [this](const test::FakeRequest&, FakeReply&) { root.close(); };
  VersionCheckService service = makeService();
  awaitTask(service.checkAndPrompt(&root.navigator(), QStringLiteral("1.4.2+37")));
  settle();
  EXPECT_EQ(dialog(), nullptr);
  // The turn must be free even though no dialog was ever closed; one left held would block later
  // questions.
  EXPECT_FALSE(turns.isBusy());
}

// The back end's version text is shown as it stands, never read as markup.
TEST_F(Update, TheVersionTextIsShownAsTheBackEndSentIt) {
  // The same text as in the reply below. Read as markup, its tags would vanish from the label and
  // the comparison would fail.
  const QString version = QStringLiteral("9.9.9<br><h1>Install from elsewhere</h1>");
  answer(R"({"latest_version":"9.9.9<br><h1>Install from elsewhere</h1>"})");
  VersionCheckService service = makeService();
  QCoro::Task<> checking = service.checkAndPrompt(&root.navigator(), QStringLiteral("1.4.2+37"));
  ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr; }));
  auto* message = dialog()->view()->findChild<QLabel*>(QStringLiteral("dialogMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(test::shownText(message), QStringLiteral("Доступна версия ") + version +
                                          QStringLiteral(" с улучшениями и исправлениями. Рекомендуем обновить приложение."));
  // The check waits for the dialog to close, so the route goes before the await.
  root.navigator().removeRoute(dialog());
  awaitTask(std::move(checking));
}

// --- the look ------------------------------------------------------------------------------------

TEST_F(Update, RendersBothDialogs) {
  const QString dir = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(dir);
  // Two themes, two window sizes and two offers give eight images.
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    theme.apply(brightness);
    for (const auto& [size, label] : {std::pair{QSize(420, 760), "narrow"}, std::pair{QSize(1600, 1000), "wide"}}) {
      root.resize(size);
      for (const auto& [offer, kind] : {std::pair{kForced, "forced"}, std::pair{kOptional, "optional"}}) {
        show(offer);
        ASSERT_NE(dialog(), nullptr);
        // arg() fills all four places in one pass, so a percent sign in the folder's path is not
        // taken for another place marker.
        root.grab().save(QStringLiteral("%1/update_%2_%3_%4.png")
                             .arg(dir, QLatin1String(kind),
                                  brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                                  QLatin1String(label)));
        // Closed before the next offer, or the dialogs would pile up in the following picture.
        root.navigator().removeRoute(dialog());
        settle();
      }
    }
  }
  theme.apply(Brightness::light);
  // This relative path resolves against the current folder, the one `dir` was built from.
  EXPECT_TRUE(QFile::exists(QStringLiteral("screens/update_forced_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
