/*
 * Exercises the route stack: what callers awaiting a pushed route receive, which pages are
 * visible, what observers are told, and what happens when the navigator, the caller's coroutine or
 * the caller's widget goes away first. Most tests push a route through a coroutine, change the
 * stack, then let the event loop run, because awaiting callers are resumed from there and not from
 * inside pop(). Results travel from pop() to the awaiting push<T>() as an optional, which is empty
 * unless a value of type T was given.
 */
#include "ui/app_navigator.h"

#include "ui/card.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui_test_support.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::page;
using test::settle;

// Starts each test with a visible navigator holding one route, "root". The observer is attached
// before that push, so its record already begins with "push root -".
class AppNavigatorTest : public ::testing::Test {
 protected:
  AppNavigatorTest() {
    navigator.resize(800, 600);
    navigator.addObserver(&observer);
    navigator.push(page(QStringLiteral("root")));
    navigator.show();
  }

  // Declared ahead of the navigator, so it is constructed before the first push and destroyed
  // after the navigator.
  test::InstantMotion motion;
  AppNavigator navigator;
  test::RecordingObserver observer;
};

// A QCoro task runs up to its first suspension when called, so the route is already on the stack
// when this returns. The tests rely on that and pop straight afterwards.
template <class T>
QCoro::Task<std::optional<T>> awaitRoute(AppNavigator& nav, std::unique_ptr<Route> route) {
  co_return co_await nav.push<T>(std::move(route));
}

TEST_F(AppNavigatorTest, PushCompletesWithThePoppedResult) {
  auto task = awaitRoute<int>(navigator, page(QStringLiteral("a")));
  EXPECT_EQ(navigator.routes().size(), 2);
  EXPECT_TRUE(navigator.pop(42));
  EXPECT_EQ(QCoro::waitFor(task), 42);
}

TEST_F(AppNavigatorTest, PopWithoutResultGivesNothing) {
  auto task = awaitRoute<int>(navigator, page(QStringLiteral("a")));
  navigator.pop();
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(AppNavigatorTest, ResultOfAnotherTypeGivesNothing) {
  auto task = awaitRoute<int>(navigator, page(QStringLiteral("a")));
  // A QString cannot be delivered to a caller waiting for an int, so that caller gets an empty
  // optional.
  navigator.pop(QStringLiteral("text"));
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(AppNavigatorTest, RootIsNeverPopped) {
  EXPECT_FALSE(navigator.canPop());
  EXPECT_FALSE(navigator.pop());
  EXPECT_EQ(navigator.routes().size(), 1);
}

TEST_F(AppNavigatorTest, OnlyTopPageShownLowerPagesKeptAlive) {
  // QPointer becomes null when its widget is deleted, which lets the test tell a hidden page from
  // a destroyed one.
  QPointer<QWidget> root = navigator.routes().at(0)->view();
  navigator.push(page(QStringLiteral("a")));
  QPointer<QWidget> a = navigator.currentRoute()->view();
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(root->isVisible());
  ASSERT_TRUE(root);

  // A dialog over a page leaves that page visible below its barrier.
  navigator.push(makeAlertDialog({.title = QStringLiteral("t"), .name = QStringLiteral("d")}));
  EXPECT_TRUE(a->isVisible());
  EXPECT_TRUE(navigator.currentRoute()->view()->isVisible());
  EXPECT_FALSE(root->isVisible());

  navigator.pop();
  navigator.pop();
  settle();
  EXPECT_TRUE(root->isVisible());
  EXPECT_FALSE(a);  // deleted after it left
}

TEST_F(AppNavigatorTest, ObserverSeesPushPopReplaceAndRemoveInOrder) {
  navigator.push(page(QStringLiteral("a")));
  navigator.push(page(QStringLiteral("b")));
  Route* b = navigator.currentRoute();
  navigator.replace(b, page(QStringLiteral("c")));
  Route* c = navigator.currentRoute();
  navigator.push(page(QStringLiteral("d")));
  // Takes c out from under d, leaving root, a, d. The following pop therefore names a as the route
  // uncovered, not c.
  navigator.removeRoute(c);
  navigator.pop();
  EXPECT_EQ(observer.events,
            (QStringList{"push root -", "push a root", "push b a", "replace c b", "push d c",
                         "remove c a", "pop d a"}));
  EXPECT_EQ(navigator.currentRoute()->name(), QStringLiteral("a"));
}

TEST_F(AppNavigatorTest, PopUntilRootFromThreeDeepCompletesEachWithNothing) {
  auto t1 = awaitRoute<int>(navigator, page(QStringLiteral("a")));
  auto t2 = awaitRoute<int>(navigator, page(QStringLiteral("b")));
  auto t3 = awaitRoute<bool>(navigator, makeAlertDialog({.name = QStringLiteral("c")}));
  // Drops the pushes recorded so far, so the comparison covers just the pops. They run from the
  // top down, and each event names the route directly below the one that left.
  observer.events.clear();
  navigator.popUntilRoot();
  EXPECT_EQ(observer.events, (QStringList{"pop c b", "pop b a", "pop a root"}));
  EXPECT_EQ(navigator.routes().size(), 1);
  EXPECT_EQ(navigator.currentRoute()->name(), QStringLiteral("root"));
  EXPECT_EQ(QCoro::waitFor(t1), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(t2), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(t3), std::nullopt);
  settle();
  EXPECT_TRUE(navigator.currentRoute()->view()->isVisible());
}

TEST_F(AppNavigatorTest, RemovedAndReplacedRoutesCompleteWithNothing) {
  auto removed = awaitRoute<int>(navigator, page(QStringLiteral("a")));
  Route* a = navigator.currentRoute();
  auto replaced = awaitRoute<int>(navigator, page(QStringLiteral("b")));
  // Here a lies below b, so it leaves without being current: root, a, b becomes root, b. The
  // replacement then puts c in b's place, which keeps the count at 2.
  navigator.removeRoute(a);
  navigator.pushReplacement(page(QStringLiteral("c")));
  EXPECT_EQ(QCoro::waitFor(removed), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(replaced), std::nullopt);
  EXPECT_EQ(navigator.routes().size(), 2);
}

TEST_F(AppNavigatorTest, CompletionResumesCallerOnlyAfterTheChange) {
  // The caller is resumed from the event loop, so it sees the stack after the pop, not during it.
  bool resumed = false;
  // The lambda captures nothing and takes references as parameters. The closure object is gone at
  // the end of this statement while the coroutine is still suspended, so captures would dangle;
  // parameters are kept in the coroutine frame.
  auto caller = [](AppNavigator& nav, bool& flag) -> QCoro::Task<> {
    co_await nav.push<int>(page(QStringLiteral("a")));
    flag = true;
  }(navigator, resumed);
  navigator.pop(1);
  EXPECT_FALSE(resumed);
  QCoro::waitFor(caller);
  EXPECT_TRUE(resumed);
}

TEST(AppNavigatorLifetime, DestroyedNavigatorCompletesRoutesWithNothing) {
  test::InstantMotion motion;
  auto navigator = std::make_unique<AppNavigator>();
  navigator->push(page(QStringLiteral("root")));
  auto task = awaitRoute<int>(*navigator, makeAlertDialog({}));
  // The dialog is still open at this point. Its caller must be completed anyway, or waitFor()
  // below would never return.
  navigator.reset();
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

// A minimal coroutine whose frame the test destroys while it awaits a route, as happens when
// the owner of a suspended coroutine goes away.
struct ManualCoroutine {
  struct promise_type {
    ManualCoroutine get_return_object() {
      return {std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    // The body runs inside the call up to its co_await, so the route is pushed before the handle
    // is handed out. Suspending at the end keeps a finished frame alive for done(), and leaves
    // destroying it to the holder of the handle.
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  std::coroutine_handle<promise_type> handle;
};

// Three outcomes can be told apart: the caller's initial 0 means never resumed, -1 means resumed
// without a result, and another number is the popped result.
ManualCoroutine awaitAndMark(AppNavigator& nav, int& resumedWith) {
  std::optional<int> answer = co_await nav.push<int>(page(QStringLiteral("a")));
  resumedWith = answer.value_or(-1);
}

TEST(AppNavigatorLifetime, DestroyedAwaiterIsNotResumed) {
  test::InstantMotion motion;
  AppNavigator navigator;
  navigator.push(page(QStringLiteral("root")));
  int resumedWith = 0;
  ManualCoroutine coroutine = awaitAndMark(navigator, resumedWith);
  ASSERT_FALSE(coroutine.handle.done());
  coroutine.handle.destroy();  // the awaiting frame is freed
  // The pop finds a route whose awaiting frame no longer exists. Resuming that handle would run
  // freed memory, so resumedWith has to keep its 0.
  navigator.pop(7);
  settle();
  EXPECT_EQ(resumedWith, 0);
}

// A screen-like widget whose coroutine checks it is still alive after each await.
class AskingWidget : public QWidget {
 public:
  std::optional<int> answer;
  // Static because it is counted after the widget's death, when a write to an ordinary member
  // would touch freed memory.
  static inline int resumedAfterDeath = 0;

  QCoro::Task<> ask(AppNavigator& nav) {
    // Lives in the coroutine frame, not in the widget, so it can still be read after the widget is
    // deleted.
    QPointer<AskingWidget> self(this);
    std::optional<int> got = co_await nav.push<int>(page(QStringLiteral("ask")));
    if (!self) {
      ++resumedAfterDeath;
      co_return;
    }
    answer = got;
  }
};

TEST_F(AppNavigatorTest, CallerWidgetDestroyedWhileWaitingIsNotTouched) {
  auto* widget = new AskingWidget();
  auto task = widget->ask(navigator);
  // Deletes the widget but not the coroutine, whose frame is held by task. Unlike the destroyed
  // awaiter above, this one is resumed and has to notice the loss itself.
  delete widget;
  navigator.pop(5);
  QCoro::waitFor(task);
  EXPECT_EQ(AskingWidget::resumedAfterDeath, 1);
}

TEST_F(AppNavigatorTest, PopupSurfaceIsACardAndRoutesAreFoundFromWidgets) {
  auto dialog = makeAlertDialog({.title = QStringLiteral("Delete?"),
                                 .negativeLabel = QStringLiteral("Cancel"),
                                 .positiveLabel = QStringLiteral("Delete"),
                                 .name = QStringLiteral("d")});
  // Taken before the move, since the unique_ptr is empty afterwards; the navigator keeps the route
  // alive for the checks.
  DialogRoute* route = dialog.get();
  navigator.push(std::move(dialog));
  auto* positive = route->view()->findChild<QPushButton*>(QStringLiteral("positiveAction"));
  ASSERT_NE(positive, nullptr);
  EXPECT_EQ(Route::of(positive), route);
  EXPECT_EQ(enclosingCard(positive), route->surface());
  EXPECT_TRUE(route->isPopup());
  EXPECT_TRUE(route->hidesRoutesBelow());
  EXPECT_EQ(Route::of(navigator.routes().at(0)->view()), navigator.routes().at(0));
}

}  // namespace
}  // namespace brumora
