/*
 * Drives mouse and key input through an AppRoot and checks how the routes on its navigator open,
 * answer and close. A test pushes a page or popup, sends input to a widget or to the window, then
 * looks at the current route or at the awaited result, where std::nullopt means closed without an
 * answer. PopupRoutesTest supplies a shown root with one bottom page; the back action and sheet
 * fixtures build on it, while the focus cases put the root inside a separate host window.
 */
#include "platform/fake_clock.h"
#include "ui/app_root.h"
#include "ui/card.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"
#include "ui/snack_bar.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::page;
using test::settle;

class PopupRoutesTest : public ::testing::Test {
 protected:
  PopupRoutesTest() : root(clock) {
    root.resize(900, 700);
    // With this page alone on the stack canPop() is false, which later shows that a popup above it
    // has gone.
    navigator().push(page(QStringLiteral("root")));
    root.show();
    settle();
  }

  AppNavigator& navigator() { return root.navigator(); }

  // Keys sent to the window go to its focus widget, as the platform's keys do.
  void activate() {
    root.activateWindow();
    // A failed ASSERT leaves only activate(); the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    settle();
  }

  // QCoro tasks start at once, so the push is under way when await() returns and tests read
  // currentRoute() straight away. The route is moved into the coroutine, but the navigator is held
  // by reference and must outlive the task.
  template <class T>
  static QCoro::Task<std::optional<T>> await(AppNavigator& nav, std::unique_ptr<Route> route) {
    co_return co_await nav.push<T>(std::move(route));
  }

  // Searches the whole view for an exact text and returns the first match, or nullptr when there
  // is none.
  static QPushButton* button(Route* route, const QString& text) {
    for (auto* b : route->view()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }

  // The order of these members matters: motion is in force before root is built, and clock, which
  // root is given, is destroyed after it.
  test::InstantMotion motion;
  FakeClock clock;
  AppRoot root;
};

AlertDialogOptions question(bool dismissible = true) {
  return {.title = QStringLiteral("Reset the board?"),
          .message = QStringLiteral("All stones go back."),
          .negativeLabel = QStringLiteral("Cancel"),
          .positiveLabel = QStringLiteral("Reset"),
          .barrierDismissible = dismissible,
          .name = QStringLiteral("question")};
}

TEST_F(PopupRoutesTest, ButtonsAnswerLeftFalseRightTrue) {
  for (auto [label, expected] : {std::pair{"Cancel", false}, std::pair{"Reset", true}}) {
    auto task = await<bool>(navigator(), makeAlertDialog(question()));
    Route* route = navigator().currentRoute();
    QPushButton* b = button(route, QString::fromLatin1(label));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    // The result is an optional, so a dialog closed without an answer fails for Cancel too:
    // nullopt does not equal false.
    EXPECT_EQ(QCoro::waitFor(task), expected) << label;
    EXPECT_FALSE(navigator().canPop());
  }
}

TEST_F(PopupRoutesTest, TapOutsideClosesWithNothingAndTapInsideDoesNot) {
  auto task = await<bool>(navigator(), makeAlertDialog(question()));
  auto* route = static_cast<DialogRoute*>(navigator().currentRoute());
  const QRect surface = route->surface()->geometry();
  // QTest hands the click straight to the named widget without looking for a child under the
  // point. The view therefore has to tell by position that this click falls on the surface; the
  // next line clicks the surface itself.
  QTest::mouseClick(route->view(), Qt::LeftButton, {}, surface.center());
  QTest::mouseClick(route->surface(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(route->isActive());
  QTest::mouseClick(route->view(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
  EXPECT_FALSE(navigator().canPop());
}

TEST_F(PopupRoutesTest, TapOutsideANonDismissibleDialogKeepsIt) {
  navigator().push(makeAlertDialog(question(false)));
  Route* route = navigator().currentRoute();
  QTest::mouseClick(route->view(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(route->isCurrent());
}

TEST_F(PopupRoutesTest, OpeningADialogKeepsTheWindowActive) {
  root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
  navigator().push(makeAlertDialog(question()));
  settle();
  EXPECT_EQ(QApplication::activeWindow(), &root);
  // The root is the one top-level widget allowed, so the dialog has to be a child inside it.
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
}

TEST_F(PopupRoutesTest, BarrierEatsInputMeantForThePageBelow) {
  auto* pageButton = new QPushButton(QStringLiteral("below"));
  navigator().push(std::make_unique<PageRoute>(pageButton));
  settle();
  QSignalSpy clicked(pageButton, &QPushButton::clicked);
  navigator().push(makeAlertDialog(question(false)));
  const QPoint at = pageButton->mapTo(&root, pageButton->rect().center());
  // Clicking pageButton directly would bypass the barrier and prove nothing. The root is asked
  // which widget lies over the button's centre, and that widget gets the click at the same point
  // in its own coordinates.
  QWidget* hit = root.childAt(at);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(Route::of(hit), navigator().currentRoute());
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&root, at));
  EXPECT_EQ(clicked.count(), 0);
}

struct BackCase {
  const char* name;
  bool useMouseBackButton;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from PopupRoutesTest.
class BackActionTest : public PopupRoutesTest, public ::testing::WithParamInterface<BackCase> {
 protected:
  void sendBack(QWidget* target) {
    if (GetParam().useMouseBackButton) {
      QTest::mouseClick(target, Qt::BackButton);
    } else {
      QTest::keyClick(target, Qt::Key_Escape);
    }
  }
};

TEST_P(BackActionTest, ClosesTheTopRouteThenReportsUnhandledAtTheRoot) {
  navigator().push(page(QStringLiteral("a")));
  auto task = await<bool>(navigator(), makeAlertDialog(question()));
  QSignalSpy unhandled(&root, &AppRoot::backUnhandled);

  // The target is a button inside the dialog, so the back action has to work from a child widget
  // and not just from the route's view.
  sendBack(button(navigator().currentRoute(), QStringLiteral("Reset")));
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
  EXPECT_EQ(navigator().currentRoute()->name(), QStringLiteral("a"));

  sendBack(navigator().currentRoute()->view());
  EXPECT_EQ(navigator().currentRoute()->name(), QStringLiteral("root"));
  EXPECT_EQ(unhandled.count(), 0);

  // Third back for three routes: the first closed the dialog, the second closed "a", and this one
  // finds only the bottom page, which stays while the signal is emitted once.
  sendBack(navigator().currentRoute()->view());
  EXPECT_EQ(navigator().routes().size(), 1);
  EXPECT_EQ(unhandled.count(), 1);
}

TEST_P(BackActionTest, RouteBackHandlerCanKeepTheRoute) {
  navigator().push(page(QStringLiteral("guarded")));
  int asked = 0;
  // The handler returns true on the first call (asked is 1), which keeps the route, and false on
  // the second (asked is 2), which lets it close.
  navigator().currentRoute()->setBackHandler([&asked] { return ++asked == 1; });
  sendBack(navigator().currentRoute()->view());
  EXPECT_EQ(navigator().currentRoute()->name(), QStringLiteral("guarded"));
  sendBack(navigator().currentRoute()->view());
  EXPECT_EQ(navigator().currentRoute()->name(), QStringLiteral("root"));
}

INSTANTIATE_TEST_SUITE_P(Keys, BackActionTest,
                         ::testing::Values(BackCase{"escape", false}, BackCase{"mouseBack", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A widget that takes every key for itself.
class KeyEater : public QWidget {
 public:
  KeyEater() { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void keyPressEvent(QKeyEvent* event) override { event->accept(); }
  bool event(QEvent* event) override {
    // Accepting ShortcutOverride tells Qt that the widget wants the key as plain input, so a
    // shortcut on that key does not fire. The key press that follows is accepted above and does
    // not travel on to the parent either.
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    return QWidget::event(event);
  }
};

// What has the focus when the back action arrives. `destroyedWidget` and `nothing` both leave no
// focus widget, the first by deleting the focused control, the second by clearing the focus.
enum class FocusAt { destroyedWidget, keyEater, textField, nothing };

struct FocusCase {
  const char* name;
  FocusAt focus;
  bool useMouseBackButton;
};

// The root inside a host window, as in the program: keys without a focus widget go to the host.
class BackWhereverTheFocusIs : public ::testing::TestWithParam<FocusCase> {
 protected:
  BackWhereverTheFocusIs() : root(new AppRoot(clock, &host)) {
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    host.resize(600, 500);
    root->navigator().push(page(QStringLiteral("root")));
    host.show();
    host.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
  }

  test::InstantMotion motion;
  FakeClock clock;
  QWidget host;
  // Owned by host as its child. Host is declared after clock, so root is deleted while the clock
  // still exists.
  AppRoot* root;
};

// The back action is sent to the window, as the platform delivers it: to whatever has the focus.
TEST_P(BackWhereverTheFocusIs, ClosesTheTopRoute) {
  auto* content = new QWidget();
  auto* layout = new QVBoxLayout(content);
  QWidget* control = nullptr;
  switch (GetParam().focus) {
    case FocusAt::destroyedWidget: control = new QPushButton(QStringLiteral("Dark")); break;
    case FocusAt::keyEater: control = new KeyEater(); break;
    case FocusAt::textField: control = new QLineEdit(); break;
    case FocusAt::nothing: break;
  }
  if (control != nullptr) layout->addWidget(control);
  root->navigator().push(std::make_unique<PageRoute>(content, QStringLiteral("a")));
  if (control != nullptr) {
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control);
  }
  if (GetParam().focus == FocusAt::destroyedWidget) {
    // Deleting a child takes it out of its parent, so `content` will not delete it again.
    delete control;
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
  } else if (GetParam().focus == FocusAt::nothing) {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }

  if (GetParam().useMouseBackButton) {
    // A mouse button goes by position, not by focus: the receiver is whatever lies at (10, 10) in
    // the host.
    QTest::mouseClick(host.windowHandle(), Qt::BackButton, {}, QPoint(10, 10));
  } else {
    QTest::keyClick(host.windowHandle(), Qt::Key_Escape);
  }
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("root"));
}

INSTANTIATE_TEST_SUITE_P(
    Focus, BackWhereverTheFocusIs,
    ::testing::Values(FocusCase{"destroyedFocusWidget", FocusAt::destroyedWidget, false},
                      FocusCase{"widgetEatingKeys", FocusAt::keyEater, false},
                      FocusCase{"textField", FocusAt::textField, false},
                      FocusCase{"noFocusWidget", FocusAt::nothing, false},
                      FocusCase{"destroyedFocusWidgetMouseBack", FocusAt::destroyedWidget, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupRoutesTest, FocusFollowsTheTopRouteAndComesBackToTheControlBelow) {
  // QApplication::focusWidget() is null while no window of the program is active, so the checks
  // below need this first.
  activate();
  auto* content = new QWidget();
  auto* layout = new QVBoxLayout(content);
  auto* first = new QPushButton(QStringLiteral("First"));
  auto* second = new QPushButton(QStringLiteral("Second"));
  layout->addWidget(first);
  layout->addWidget(second);
  navigator().push(std::make_unique<PageRoute>(content, QStringLiteral("a")));
  // Focus is put on the second button, not the first in tab order, so getting it back shows that
  // the exact control was remembered.
  second->setFocus(Qt::TabFocusReason);

  navigator().push(makeAlertDialog(question()));
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(navigator().currentRoute()->view()->isAncestorOf(focused)) << "the dialog has the focus";

  QTest::keyClick(root.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), second);
}

// Counts windows shown anywhere in the application.
class WindowShowCounter : public QObject {
 public:
  // A filter on qApp sees events for all widgets of the main thread, before their receivers do.
  // Returning false from it lets them through, so counting changes nothing.
  WindowShowCounter() { qApp->installEventFilter(this); }
  ~WindowShowCounter() override { qApp->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) ++shown;
    return false;
  }
};

// A dialog lives inside the window: building and opening one shows no window of its own, not even
// for a moment (a stray window takes the activation, and with it the keyboard, from the main window).
TEST_F(PopupRoutesTest, OpeningADialogShowsNoWindowOfItsOwn) {
  // Created after the fixture has shown the root, so the root's own Show event is not counted.
  WindowShowCounter windows;
  for (const QString& title : {QStringLiteral("Reset the board?"), QString()}) {
    AlertDialogOptions options = question();
    options.title = title;
    navigator().push(makeAlertDialog(options));
    settle();
    navigator().pop();
    settle();
  }
  EXPECT_EQ(windows.shown, 0);
}

TEST_F(PopupRoutesTest, SnackBarsAndOverlayStayAboveEveryRoute) {
  auto* overlay = new QWidget();
  // childAt() skips widgets that are transparent for the mouse, so the overlay on top does not
  // hide the snack bars from the check below.
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  root.setOverlay(overlay);
  root.snackBars().showSnackBar({.message = QStringLiteral("Saved")});
  navigator().push(page(QStringLiteral("a")));
  // Swapping the bottom route while "a" lies above it puts a new view into the stack, which must
  // not end up over the snack bars or the overlay.
  navigator().replace(navigator().routes().at(0), page(QStringLiteral("root2")));
  navigator().push(makeAlertDialog(question()));
  const QWidget* topAtSnackBar = root.childAt(root.snackBars().geometry().center());
  QWidget* snackBars = &root.snackBars();
  EXPECT_TRUE(topAtSnackBar == snackBars || snackBars->isAncestorOf(topAtSnackBar));
  // Qt keeps sibling widgets in stacking order, so the last direct child is the topmost one.
  EXPECT_EQ(root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).last(), overlay);
}

TEST_F(PopupRoutesTest, EscapeOutsideTheWindowIsLeftAlone) {
  navigator().push(page(QStringLiteral("a")));
  QLabel elsewhere(QStringLiteral("another window"));
  elsewhere.show();
  // This label is a window of its own, so the root must not take its Escape as a back action.
  QTest::keyClick(&elsewhere, Qt::Key_Escape);
  EXPECT_EQ(navigator().currentRoute()->name(), QStringLiteral("a"));
}

class SheetTest : public PopupRoutesTest {
 protected:
  BottomSheetRoute* openSheet() {
    auto* content = new QLabel(QStringLiteral("Share"));
    content->setMinimumHeight(200);
    auto route = std::make_unique<BottomSheetRoute>(content, PopupOptions{.name = "sheet"});
    // Taken before the route is moved away; the pointer is good only while the sheet is open.
    BottomSheetRoute* r = route.get();
    task.emplace(await<int>(navigator(), std::move(route)));
    return r;
  }
  // Finds the handle by place: the child 10 pixels below the surface's top edge, halfway across,
  // or nullptr if nothing is there.
  QWidget* handle(BottomSheetRoute* sheet) {
    return sheet->surface()->childAt(sheet->surface()->width() / 2, 10);
  }
  void drag(QWidget* w, int dy) {
    const QPoint start(w->width() / 2, w->height() / 2);
    QTest::mousePress(w, Qt::LeftButton, {}, start);
    // A move has no button of its own, hence NoButton, but it must report the left button as held
    // to count as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)),
                     QPointF(w->mapToGlobal(start + QPoint(0, dy))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(0, dy));
  }

  std::optional<QCoro::Task<std::optional<int>>> task;
};

TEST_F(SheetTest, SitsAtTheBottomAsACard) {
  BottomSheetRoute* sheet = openSheet();
  const QRect r = sheet->surface()->geometry();
  EXPECT_EQ(r.bottom(), sheet->view()->rect().bottom());
  // The window is 900 wide, so a sheet stretched across all of it would fail here.
  EXPECT_LE(r.width(), 640);
  EXPECT_GE(r.height(), 200);
  EXPECT_TRUE(isCard(sheet->surface()));
  EXPECT_TRUE(sheet->isPopup());
}

TEST_F(SheetTest, DraggingTheHandleFarDownClosesItAShortDragDoesNot) {
  BottomSheetRoute* sheet = openSheet();
  QWidget* h = handle(sheet);
  ASSERT_NE(h, nullptr);
  drag(h, 20);
  EXPECT_TRUE(sheet->isActive());
  // After the short drag the sheet must be back in its place, not left 20 pixels lower.
  EXPECT_EQ(sheet->surface()->geometry().bottom(), sheet->view()->rect().bottom());
  // The content is at least 200 high, so this drag is at least 100 pixels, against 20 above.
  drag(h, sheet->surface()->height() / 2);
  EXPECT_EQ(QCoro::waitFor(*task), std::nullopt);
  EXPECT_FALSE(navigator().canPop());
}

}  // namespace
}  // namespace brumora
