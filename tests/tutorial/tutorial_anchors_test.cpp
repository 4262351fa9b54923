/*
 * Checks which control or rectangle the tutorial finds for an anchor as pages and popups are
 * stacked, and that events and popup counts stay with their own window. The fixture attaches
 * TutorialRoutes to a navigator and hands it to TutorialAnchors, so a push or pop changes both the
 * chosen mark and the reported cover. The tests call settle() after navigating and before they
 * read either. Rectangle anchors are registered by objects with attach and detach instead of marks
 * on widgets. The tests after the fixture's own use plain windows, tied to a controller by a
 * TutorialScope.
 */
#include "sheet/sheet_geometry.h"
#include "support/event_loop.h"
#include "tutorial/rect_anchors.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_popup_guard.h"
#include "tutorial/tutorial_routes.h"
#include "tutorial/tutorial_scope.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/card.h"
#include "ui/popup_route.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::settle;

// A navigator in a window with a root page; helpers push pages and dialogs holding one button.
class TutorialAnchorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 700);
    navigator = new AppNavigator(&window);
    navigator->setGeometry(0, 0, 400, 700);
    rootPage = new QWidget;
    (void)navigator->push(std::make_unique<PageRoute>(rootPage, QStringLiteral("root")));
    // Attached after the root page was pushed, yet the route list still contains it:
    // RoutesFollowReplaceAndRemove counts the root among its routes.
    routes.attach(navigator);
    window.show();
    settle();
  }

  // Lets routes finish their transitions and deletes the views of routes that left.
  // A page whose button is marked under `anchor`.
  QPushButton* pushPage(TutorialAnchor anchor, TutorialTargetFlags flags = {}) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* button = new QPushButton(QStringLiteral("Go"), page);
    layout->addWidget(button);
    // The mark is made while the page is still outside the window; the push below brings it in.
    TutorialTarget::mark(button, anchor, flags);
    (void)navigator->push(std::make_unique<PageRoute>(page));
    settle();
    return button;
  }

  // The opacity of the barrier decides whether the popup counts as a cover: the tests use 0 for a
  // menu and 0.32 for a dialog.
  QPushButton* pushPopup(TutorialAnchor anchor, qreal barrierOpacity, TutorialTargetFlags flags = {}) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* button = new QPushButton(QStringLiteral("OK"), content);
    layout->addWidget(button);
    TutorialTarget::mark(button, anchor, flags);
    (void)navigator->push(
        std::make_unique<DialogRoute>(content, PopupOptions{.barrierOpacity = barrierOpacity}));
    settle();
    return button;
  }

  QWidget window;
  TutorialRoutes routes;
  // Built from the addresses of window and routes, so it is declared after them; members are
  // destroyed in reverse order, so it also goes before them.
  TutorialAnchors anchors{&window, &routes};
  AppNavigator* navigator = nullptr;
  QWidget* rootPage = nullptr;
};

// Nothing marks this anchor. An unknown anchor has to give empty answers, and its cover is none,
// because no route hides it.
TEST_F(TutorialAnchorsTest, UnregisteredAnchorHasNothing) {
  EXPECT_FALSE(anchors.rectOf(TutorialAnchor::tacticsSave));
  EXPECT_EQ(anchors.coverOf(TutorialAnchor::tacticsSave), TutorialCover::none);
  EXPECT_FALSE(anchors.isPresent(TutorialAnchor::tacticsSave));
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tacticsSave), nullptr);
}

TEST_F(TutorialAnchorsTest, RectIsInRootCoordinatesAndGoesWithTheControl) {
  QPushButton* button = pushPage(TutorialAnchor::reviewPlay);
  const auto rect = anchors.rectOf(TutorialAnchor::reviewPlay);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->topLeft(), QPointF(button->mapTo(&window, QPoint(0, 0))));
  EXPECT_EQ(rect->size(), QSizeF(button->size()));
  // The control is deleted while its page stays, and no call removes the mark: the mark has to end
  // with its widget.
  delete button;
  EXPECT_FALSE(anchors.isPresent(TutorialAnchor::reviewPlay));
}

TEST_F(TutorialAnchorsTest, StackedPagesNewestVisibleWinsAndCoveredPagesDoNot) {
  QPushButton* older = pushPage(TutorialAnchor::reviewPlay);
  QPushButton* newer = pushPage(TutorialAnchor::reviewPlay);
  // Same place on both pages: tell them apart by the context.
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::reviewPlay), newer);
  ASSERT_TRUE(anchors.rectOf(TutorialAnchor::reviewPlay));

  // A third page over both: neither is chosen, and the cover is "page".
  auto* other = new QWidget;
  (void)navigator->push(std::make_unique<PageRoute>(other));
  settle();
  EXPECT_FALSE(anchors.rectOf(TutorialAnchor::reviewPlay));
  // The cover tells why there is no rectangle: page means that the control exists behind another
  // page, while none would mean that no route is in the way.
  EXPECT_EQ(anchors.coverOf(TutorialAnchor::reviewPlay), TutorialCover::page);

  // Back to the newer page; then pop it too and the older one is chosen.
  navigator->pop();
  settle();
  EXPECT_TRUE(anchors.rectOf(TutorialAnchor::reviewPlay));
  navigator->pop();
  settle();
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::reviewPlay), older);
  EXPECT_TRUE(anchors.rectOf(TutorialAnchor::reviewPlay));
}

TEST_F(TutorialAnchorsTest, DialogCoversButBarrierlessPopupDoesNot) {
  pushPage(TutorialAnchor::nextShotButton);
  // A popup without a visible barrier leaves the page below usable, so the page's control keeps
  // its rectangle and no dialog is reported on top.
  pushPopup(TutorialAnchor::shotDialogDone, /*barrierOpacity=*/0.0);
  EXPECT_TRUE(anchors.rectOf(TutorialAnchor::nextShotButton)) << "a menu hides nothing";
  EXPECT_FALSE(routes.dialogOnTop());
  navigator->pop();
  settle();

  pushPopup(TutorialAnchor::shotDialogDone, 0.32);
  EXPECT_FALSE(anchors.rectOf(TutorialAnchor::nextShotButton));
  EXPECT_EQ(anchors.coverOf(TutorialAnchor::nextShotButton), TutorialCover::popup);
  // A popup covers what lies below its route, not its own content.
  EXPECT_TRUE(anchors.rectOf(TutorialAnchor::shotDialogDone));
  EXPECT_TRUE(routes.dialogOnTop());
}

TEST_F(TutorialAnchorsTest, HighlightCardAndKeepCardFreeUseTheSurface) {
  // With highlightCard the rectangle is that of the whole card around the button, not of the
  // button.
  QPushButton* done = pushPopup(TutorialAnchor::endScoreDialog, 0.32, {.highlightCard = true});
  QWidget* card = enclosingCard(done);
  // Were the card the button itself, the size checks below could not tell the two apart.
  ASSERT_NE(card, done) << "dialog content sits on a card";
  const auto rect = anchors.rectOf(TutorialAnchor::endScoreDialog);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->size(), QSizeF(card->size()));
  EXPECT_FALSE(anchors.keepFreeOf(TutorialAnchor::endScoreDialog));

  // With keepCardFree the rectangle stays on the button, and the card is reported separately as
  // the area to leave uncovered.
  QPushButton* flag = pushPopup(TutorialAnchor::finishGameFlag, 0.32, {.keepCardFree = true});
  const auto keepFree = anchors.keepFreeOf(TutorialAnchor::finishGameFlag);
  ASSERT_TRUE(keepFree);
  EXPECT_EQ(keepFree->size(), QSizeF(enclosingCard(flag)->size()));
  EXPECT_EQ(anchors.rectOf(TutorialAnchor::finishGameFlag)->size(), QSizeF(flag->size()));
}

TEST_F(TutorialAnchorsTest, HiddenTabHasNoRectButAPageFurtherBackHasOne) {
  auto* page = new QWidget;
  auto* tabs = new QStackedWidget(page);
  tabs->setGeometry(0, 0, 400, 600);
  auto* home = new QPushButton(QStringLiteral("Home"));
  auto* teams = new QPushButton(QStringLiteral("Teams"));
  // QStackedWidget shows the first widget added to it, so Home is the visible tab and Teams is
  // hidden.
  tabs->addWidget(home);
  tabs->addWidget(teams);
  TutorialTarget::mark(teams, TutorialAnchor::teamsCreateButton);
  TutorialTarget::mark(home, TutorialAnchor::homeSavedGames);
  (void)navigator->push(std::make_unique<PageRoute>(page));
  settle();
  EXPECT_FALSE(anchors.boxRect(teams)) << "an offstage tab is not laid out for the user";
  EXPECT_FALSE(anchors.rectOf(TutorialAnchor::teamsCreateButton));
  // The tab is hidden by the stack inside its own page, not by a route, so the cover is none even
  // though there is no rectangle.
  EXPECT_EQ(anchors.coverOf(TutorialAnchor::teamsCreateButton), TutorialCover::none);

  (void)navigator->push(std::make_unique<PageRoute>(new QWidget));
  settle();
  // boxRect asks only about layout, so it still answers for a covered page; being behind another
  // page is reported by coverOf.
  EXPECT_TRUE(anchors.boxRect(home)) << "a page further back keeps its layout";
  EXPECT_EQ(anchors.coverOf(TutorialAnchor::homeSavedGames), TutorialCover::page);
}

TEST_F(TutorialAnchorsTest, ReplacedRectHookSurvivesTheOlderUnregister) {
  auto* page = new QWidget;
  auto* board = new QWidget(page);
  board->setGeometry(10, 20, 300, 500);
  (void)navigator->push(std::make_unique<PageRoute>(page));
  settle();

  // The two objects register the same anchors on one board and differ only in the stone position
  // they return, so the position tells whose hook is in use.
  LiveGameAnchors older(board, LiveGameAnchors::kGameBoardInsets, [] { return QPointF(100, 100); });
  older.attach();
  LiveGameAnchors newer(board, LiveGameAnchors::kGameBoardInsets, [] { return QPointF(50, 60); });
  newer.attach();
  // The older object detaches after it was replaced. It may remove only its own hook; clearing the
  // anchor by name would take the newer one with it.
  older.detach();

  const auto boardRect = anchors.rectOf(TutorialAnchor::board);
  ASSERT_TRUE(boardRect);
  const QPointF origin = QPointF(board->mapTo(&window, QPoint(0, 0)));
  // The insets take 6 from the left, 6 from the right and 2 from the bottom, so a 300 by 500 board
  // gives 288 by 498, starting 6 to the right of the widget's corner.
  EXPECT_EQ(*boardRect, QRectF(origin + QPointF(6, 0), QSizeF(300 - 12, 500 - 2)));
  const auto stone = anchors.rectOf(TutorialAnchor::activeStone);
  ASSERT_TRUE(stone);
  // The hook's point counts from the inset corner, not from the widget's. A centre based on (100,
  // 100) would mean that the older hook had answered.
  EXPECT_EQ(stone->center(), origin + QPointF(6, 0) + QPointF(50, 60));
  // The square is one and a half stone diameters wide, with the diameter taken from the inset size
  // 288 by 498.
  EXPECT_NEAR(stone->width(), 1.5 * SheetGeometry::fromSize(QSizeF(288, 498)).stoneDiameter, 1e-9);

  // Board on a covered page: the rect target is passed over, the cover is the board's route.
  (void)navigator->push(std::make_unique<PageRoute>(new QWidget));
  settle();
  EXPECT_FALSE(anchors.rectOf(TutorialAnchor::board));
  EXPECT_EQ(anchors.coverOf(TutorialAnchor::board), TutorialCover::page);

  newer.detach();
  // The other page still lies on top, but with no hook left there is nothing to be covered.
  EXPECT_EQ(anchors.coverOf(TutorialAnchor::board), TutorialCover::none);
}

TEST_F(TutorialAnchorsTest, KeyRectAnchorFollowsItsWidget) {
  auto* page = new QWidget;
  auto* board = new QWidget(page);
  board->setGeometry(0, 0, 200, 200);
  (void)navigator->push(std::make_unique<PageRoute>(page));
  settle();
  {
    // The inner block ends its life without a call to detach(), so the check after it shows that
    // the destructor removes the anchor.
    KeyRectAnchor review(TutorialAnchor::reviewBoard, board);
    review.attach();
    EXPECT_EQ(anchors.rectOf(TutorialAnchor::reviewBoard)->size(), QSizeF(200, 200));
  }
  EXPECT_FALSE(anchors.rectOf(TutorialAnchor::reviewBoard)) << "detached with the anchor object";
}

TEST_F(TutorialAnchorsTest, MarkMadeBeforeItsWindowIsFoundThereAndOnlyThere) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* button = new QPushButton(QStringLiteral("Go"), page);
  layout->addWidget(button);
  TutorialTarget::mark(button, TutorialAnchor::reviewPlay);
  // The lookup finds a mark only through the window that its widget is in. The same mark is found
  // further down, once the page is pushed, without being made again.
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::reviewPlay), nullptr) << "not in the window yet";

  (void)navigator->push(std::make_unique<PageRoute>(page));
  settle();
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::reviewPlay), button);
  EXPECT_TRUE(anchors.isPresent(TutorialAnchor::reviewPlay));

  // A newer mark of the same anchor in another window belongs to that window's anchors.
  QWidget other;
  auto* elsewhere = new QPushButton(QStringLiteral("Go"), &other);
  // The newest mark wins within a window. If windows were ignored, this one would hide the button
  // in the first window.
  TutorialTarget::mark(elsewhere, TutorialAnchor::reviewPlay);
  other.show();
  settle();
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::reviewPlay), button);
  EXPECT_EQ(TutorialAnchors(&other).contextOf(TutorialAnchor::reviewPlay), elsewhere);
}

TEST_F(TutorialAnchorsTest, RoutesFollowReplaceAndRemove) {
  auto first = std::make_unique<PageRoute>(new QWidget);
  // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
  Route* firstRoute = first.get();
  (void)navigator->push(std::move(first));
  auto second = std::make_unique<PageRoute>(new QWidget);
  Route* secondRoute = second.get();
  (void)navigator->replace(firstRoute, std::move(second));
  settle();
  // The root and the second page: the replaced route is out of the list, otherwise there would be
  // three.
  ASSERT_EQ(routes.routes().size(), 2);
  EXPECT_EQ(routes.routes().last(), secondRoute);
  navigator->removeRoute(secondRoute);
  settle();
  EXPECT_EQ(routes.routes().size(), 1);
}

TEST(TutorialEvents, IgnoredWithoutALessonAndForwardedWithOne) {
  TutorialController controller;
  QWidget window;
  auto* control = new QWidget(&window);
  // Of the four events sent, one arrives. broomSet comes before the window has a scope, shotUndone
  // has no widget to find a window from, and shotSaved comes after the listener was cleared; only
  // targetSet has a widget, a scope and a listener.
  std::vector<TutorialEvent> seen;
  controller.setLessonListener([&](TutorialEvent e) { seen.push_back(e); });
  TutorialEvents::emit(control, TutorialEvent::broomSet);  // no window's tutorial yet
  new TutorialScope(window, controller);
  TutorialEvents::emit(control, TutorialEvent::targetSet);
  TutorialEvents::emit(nullptr, TutorialEvent::shotUndone);
  controller.setLessonListener({});
  TutorialEvents::emit(control, TutorialEvent::shotSaved);
  EXPECT_EQ(seen, std::vector<TutorialEvent>{TutorialEvent::targetSet});
}

// Each window counts the guarded popups shown over it; another window's overlay never sees them.
TEST(TutorialPopupGuard, CountsShownPopupsInTheirOwnWindowOnly) {
  // The controllers are declared before the windows, so they are destroyed after them and outlive
  // the scopes that refer to them.
  TutorialController controller;
  TutorialController otherController;
  QWidget window;
  QWidget other;
  new TutorialScope(window, controller);
  new TutorialScope(other, otherController);
  // A child made before its parent is shown appears together with it, so the popup becomes visible
  // without a show() of its own.
  auto* popup = new QWidget(&window);
  TutorialPopupGuard::guard(popup);
  auto* outside = new QWidget;  // guarded before it joins any window: counts nowhere
  TutorialPopupGuard::guard(outside);
  outside->show();
  // The popup is not visible yet, and the other widget is visible but belongs to neither window.
  EXPECT_EQ(TutorialPopupGuard::open(&window), 0);
  other.show();
  window.show();
  EXPECT_EQ(TutorialPopupGuard::open(&window), 1) << "shown with its window";
  EXPECT_EQ(TutorialPopupGuard::open(&other), 0);
  // The popup is already visible, so a second show() changes nothing; counting calls instead of
  // changes would give 2.
  popup->show();
  EXPECT_EQ(TutorialPopupGuard::open(&window), 1) << "already shown with the window";
  popup->hide();
  EXPECT_EQ(TutorialPopupGuard::open(&window), 0);
  popup->show();
  // Deleted while visible: the count has to drop without a hide() call.
  delete popup;
  EXPECT_EQ(TutorialPopupGuard::open(&window), 0);

  // A popup that moves into the other window counts there once shown again.
  outside->hide();
  // Qt hides a widget when its parent changes, so it has to be shown again before it counts in the
  // new window.
  outside->setParent(&other);
  outside->show();
  EXPECT_EQ(TutorialPopupGuard::open(&other), 1);
  EXPECT_EQ(TutorialPopupGuard::open(&window), 0);
  // A null widget belongs to no window, so the count is zero.
  EXPECT_EQ(TutorialPopupGuard::open(nullptr), 0);
  delete outside;
  EXPECT_EQ(TutorialPopupGuard::open(&other), 0);
}

// The menu is shown twice and the report must come once. It is not sent from within show(), so the
// list is empty right after the call and fills while events are processed.
TEST(TutorialEmitOnShow, ReportsOnceAfterTheFirstFrame) {
  std::vector<TutorialEvent> seen;
  TutorialController controller;
  controller.setLessonListener([&](TutorialEvent e) { seen.push_back(e); });
  {
    QWidget menu;
    new TutorialScope(menu, controller);
    tutorialEmitOnShow(&menu, TutorialEvent::statsMenuOpened);
    menu.show();
    EXPECT_TRUE(seen.empty()) << "not before the frame";
    // A few rounds of event processing give the delayed report time to run; the same wait after
    // the second show would let a repeated report come through.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    menu.hide();
    menu.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  EXPECT_EQ(seen, std::vector<TutorialEvent>{TutorialEvent::statsMenuOpened});
}

// A name is spelled exactly like its enumerator; two anchors and one event stand as samples.
TEST(TutorialNames, MatchTheVocabulary) {
  EXPECT_EQ(tutorialAnchorName(TutorialAnchor::navTactics), QStringLiteral("navTactics"));
  EXPECT_EQ(tutorialAnchorName(TutorialAnchor::settingsAccount), QStringLiteral("settingsAccount"));
  EXPECT_EQ(tutorialEventName(TutorialEvent::statsMenuOpened), QStringLiteral("statsMenuOpened"));
}

}  // namespace
}  // namespace brumora
