// The tutorial layer over a real window root: the lit hole, input through the scrim, the bubble
// and the pill, covers, the cramped rule, the keyboard, and no work while no lesson runs.
#include "support/event_loop.h"
#include "tutorial/overlay/tutorial_layer.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "platform/fake_clock.h"
#include "platform/window_metrics.h"
#include "tutorial/overlay/tutorial_bubble.h"
#include "tutorial/overlay/tutorial_pill.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_lesson.h"
#include "tutorial/tutorial_popup_guard.h"
#include "tutorial/tutorial_routes.h"
#include "tutorial/tutorial_scope.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/dialog.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "support/test_theme.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <array>

namespace brumora {
namespace {

using test::settle;

using A = TutorialAnchor;
using E = TutorialEvent;

constexpr std::array<TutorialStep, 3> kSteps{{
    {.anchor = A::nextShotButton, .textUtf8 = "Нажмите «Следующий бросок».", .event = E::shotDialogOpened},
    {.anchor = A::undoButton, .textUtf8 = "Отмена последнего броска.", .preferBelow = true},
    {.anchor = std::nullopt, .textUtf8 = "Вот и всё."},
}};
constexpr TutorialLesson kLesson{.idUtf8 = "layer_test", .number = 4, .steps = kSteps};
constexpr TutorialEnv kEnv{.tablet = false};

// A page that counts the presses that reach it, with two marked buttons placed by hand.
class Page : public QWidget {
 public:
  Page() {
    next = new QPushButton(QStringLiteral("Next shot"), this);
    next->setGeometry(100, 300, 120, 40);
    undo = new QPushButton(QStringLiteral("Undo"), this);
    undo->setGeometry(150, 480, 100, 40);
    TutorialTarget::mark(next, A::nextShotButton);
    TutorialTarget::mark(undo, A::undoButton);
    QObject::connect(next, &QPushButton::clicked, [this] { ++nextClicks; });
  }
  QPushButton* next;
  QPushButton* undo;
  int nextClicks = 0;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class TutorialLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    motion::setAnimationsEnabled(false);
    theme.on(root);
    metrics.setLogicalSize(QSizeF(kWidth, kHeight));
    root.resize(kWidth, kHeight);
    page = new Page;
    (void)root.navigator().push(std::make_unique<PageRoute>(page, QStringLiteral("home")));
    scope = new TutorialScope(root, controller, &root.navigator());
    layer = new TutorialLayer(root, *scope, &metrics);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    settle();
  }
  void TearDown() override {
    controller.setEntryPoints({});
    motion::setAnimationsEnabled(true);
  }

  void start(int skip = 0) {
    ASSERT_TRUE(controller.start(kLesson, kEnv));
    for (int i = 0; i < skip; ++i) controller.skipStep();
    settle();
  }

  // A click delivered to the window, found by hit testing as a real one is.
  void clickAt(QPointF at) {
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, at.toPoint());
    settle();
  }

  [[nodiscard]] QRectF inRoot(QWidget* w) const {
    return QRectF(w->mapTo(&root, QPoint(0, 0)), QSizeF(w->size()));
  }

  [[nodiscard]] bool bubbleShows(const QString& text) const {
    for (QLabel* label : layer->bubble()->findChildren<QLabel*>()) {
      if (label->isVisibleTo(layer->bubble()) && label->text() == text) return true;
    }
    return false;
  }

  static constexpr int kWidth = 420;
  static constexpr int kHeight = 760;
  FakeClock clock;
  TestTheme theme;
  AppRoot root{clock};
  FakeWindowMetrics metrics;
  TutorialController controller;
  TutorialScope* scope = nullptr;
  TutorialLayer* layer = nullptr;
  Page* page = nullptr;
};

TEST_F(TutorialLayerTest, LitHoleLetsTheControlBeUsedWhileTheBubbleKeepsItsClicks) {
  start();
  EXPECT_EQ(layer->focus().target, QRectF(100, 300, 120, 40));
  EXPECT_EQ(layer->hole(), QRectF(94, 294, 132, 52));
  EXPECT_TRUE(layer->scrimShown());
  ASSERT_TRUE(layer->bubble()->isVisible());
  EXPECT_FALSE(layer->isCollapsed());
  // Exactly one arrow, pointing at the control.
  ASSERT_TRUE(layer->arrowRect());
  EXPECT_EQ(layer->arrowRect()->size(), QSizeF(18, 10));

  // Through the hole the real button takes the click; elsewhere the scrim lets it reach the page.
  clickAt(QPointF(160, 320));
  EXPECT_EQ(page->nextClicks, 1);
  const QRectF bubble = inRoot(layer->bubble());
  const QPointF away = bubble.top() > 380 ? QPointF(20, 60) : QPointF(20, kHeight - 30);
  clickAt(away);
  EXPECT_EQ(page->presses, 1);
  // A click on the bubble's text stays in the bubble.
  clickAt(QPointF(bubble.center().x(), bubble.top() + 40));
  EXPECT_EQ(page->presses, 1);
  EXPECT_EQ(page->nextClicks, 1);
  // The scrim and the arrow never take input; the cards lie right above them.
  EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
  const QList<QWidget*> layers = root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  EXPECT_GT(layers.indexOf(layer->bubble()), layers.indexOf(layer));
}

TEST_F(TutorialLayerTest, TheHoleFollowsAControlThatMovesAndTheViewIsRebuiltOnlyOnChange) {
  start();
  const int builds = layer->viewBuilds();
  // Frames that change nothing cost a check each and no rebuild.
  for (int i = 0; i < 3; ++i) {
    page->update();
    settle();
  }
  EXPECT_GT(layer->focusChecks(), 0);
  EXPECT_EQ(layer->viewBuilds(), builds);
  page->next->move(60, 200);
  settle();
  EXPECT_EQ(layer->hole(), QRectF(54, 194, 132, 52));
  EXPECT_EQ(layer->viewBuilds(), builds + 1);
}

TEST_F(TutorialLayerTest, CollapsingLastsForItsStepAndThePillExpands) {
  start();
  auto* collapse = layer->bubble()->findChild<QToolButton*>(QStringLiteral("tutorialCollapse"));
  ASSERT_NE(collapse, nullptr);
  clickAt(inRoot(collapse).center());
  EXPECT_TRUE(layer->isCollapsed());
  EXPECT_TRUE(layer->pill()->isVisible());
  EXPECT_FALSE(layer->bubble()->isVisible());
  EXPECT_FALSE(layer->pillShowsText());  // the user's choice: the counter
  EXPECT_TRUE(layer->scrimShown());      // the control is still lit

  clickAt(inRoot(layer->pill()).center());
  EXPECT_FALSE(layer->isCollapsed());
  EXPECT_TRUE(layer->bubble()->isVisible());

  layer->setCollapsed(true);
  controller.skipStep();
  settle();
  EXPECT_EQ(layer->collapseChoice(), std::nullopt);
  EXPECT_FALSE(layer->isCollapsed());
}

TEST_F(TutorialLayerTest, APopupOverTheControlCollapsesToThePillAtTheTop) {
  start();
  auto* suggestions = new QLabel(QStringLiteral("suggestions"), page);
  TutorialPopupGuard::guard(suggestions);
  suggestions->setGeometry(100, 340, 200, 120);
  suggestions->show();
  settle();
  EXPECT_EQ(layer->focus().cover, TutorialCover::popup);
  EXPECT_FALSE(layer->focus().target);
  EXPECT_EQ(layer->focus().edge(), TutorialEdge::top);
  EXPECT_TRUE(layer->isCollapsed());
  EXPECT_FALSE(layer->scrimShown());
  EXPECT_EQ(inRoot(layer->pill()).top(), 8);

  suggestions->hide();
  settle();
  EXPECT_EQ(layer->focus().cover, TutorialCover::none);
  EXPECT_EQ(layer->hole(), QRectF(94, 294, 132, 52));
  EXPECT_FALSE(layer->isCollapsed());
  delete suggestions;
}

// A popup may go while it is shown (its screen closes over an open suggestions list): the layer
// hears of it once it has gone, never from inside its destruction, and lights the control again.
TEST_F(TutorialLayerTest, DeletingAShownPopupUncoversTheControl) {
  start();
  auto* popup = new QWidget(page);
  auto* list = new QListWidget(popup);
  list->addItems({QStringLiteral("Anna"), QStringLiteral("Boris")});
  (new QVBoxLayout(popup))->addWidget(list);
  TutorialPopupGuard::guard(popup);
  popup->setGeometry(100, 340, 200, 120);
  popup->show();
  settle();
  ASSERT_EQ(layer->focus().cover, TutorialCover::popup);

  delete popup;
  settle();
  EXPECT_EQ(TutorialPopupGuard::open(page), 0);
  EXPECT_EQ(layer->focus().cover, TutorialCover::none);
  EXPECT_EQ(layer->hole(), QRectF(94, 294, 132, 52));
  EXPECT_FALSE(layer->isCollapsed());
}

TEST_F(TutorialLayerTest, ADialogOnTopCoversTheControlAndLiftsTheBubble) {
  start();
  (void)root.navigator().push(makeAlertDialog({.title = QStringLiteral("Reset?"),
                                               .negativeLabel = QStringLiteral("No"),
                                               .positiveLabel = QStringLiteral("Yes")}));
  settle();
  EXPECT_TRUE(layer->focus().dialogOnTop);
  EXPECT_EQ(layer->focus().cover, TutorialCover::popup);
  EXPECT_TRUE(layer->isCollapsed());
  EXPECT_FALSE(layer->scrimShown());
  layer->setCollapsed(false);
  EXPECT_EQ(inRoot(layer->bubble()).top(), 8);
  EXPECT_TRUE(bubbleShows(AppLocale::s().tutorialCoveredPopup()));
  // A step without a control dims nothing over an open dialog.
  controller.skipStep();
  controller.skipStep();
  settle();
  EXPECT_FALSE(layer->scrimShown());
  root.navigator().pop();
  settle();
  EXPECT_TRUE(layer->scrimShown());
  EXPECT_FALSE(layer->hole());
}

TEST_F(TutorialLayerTest, AControlOnAPageFurtherBackGivesTheBottomBubbleWithTheNote) {
  start();
  (void)root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("other")), "other"));
  settle();
  EXPECT_EQ(layer->focus().cover, TutorialCover::page);
  EXPECT_EQ(layer->focus().edge(), TutorialEdge::bottom);
  EXPECT_FALSE(layer->focus().target);
  EXPECT_FALSE(layer->scrimShown());
  ASSERT_TRUE(layer->isCollapsed());
  EXPECT_FALSE(layer->pillShowsText());

  clickAt(inRoot(layer->pill()).center());
  ASSERT_FALSE(layer->isCollapsed());
  EXPECT_EQ(inRoot(layer->bubble()).bottom(), kHeight - 8);
  EXPECT_TRUE(bubbleShows(AppLocale::s().tutorialCoveredPage()));
  EXPECT_FALSE(layer->scrimShown());

  root.navigator().pop();
  settle();
  EXPECT_EQ(layer->hole(), QRectF(94, 294, 132, 52));
  EXPECT_FALSE(bubbleShows(AppLocale::s().tutorialCoveredPage()));
}

TEST_F(TutorialLayerTest, AControlOffTheWindowGetsTheCentredBubbleUntilItIsScrolledIntoView) {
  // The control sits far down a scrolling page.
  auto* scrolling = new QScrollArea;
  auto* content = new QWidget;
  content->setFixedSize(400, 3000);
  auto* far = new QPushButton(QStringLiteral("Next shot"), content);
  far->setGeometry(40, 1500, 120, 40);
  TutorialTarget::mark(far, A::nextShotButton);
  scrolling->setWidget(content);
  (void)root.navigator().push(std::make_unique<PageRoute>(scrolling, "long"));
  settle();

  ASSERT_TRUE(controller.start(kLesson, kEnv));
  // Worked out at once, before the step scrolls anything.
  EXPECT_FALSE(layer->focus().target);
  EXPECT_EQ(layer->focus().cover, TutorialCover::none);
  EXPECT_TRUE(layer->scrimShown());
  EXPECT_FALSE(layer->arrowRect());
  const QRectF bubble = inRoot(layer->bubble());
  EXPECT_NEAR(bubble.center().x(), kWidth / 2.0, 1);
  EXPECT_NEAR(bubble.center().y(), kHeight / 2.0, 1);

  settle();
  // The control's top now stands at 0.3 of the visible height, lit.
  const int viewport = scrolling->viewport()->height();
  EXPECT_EQ(scrolling->verticalScrollBar()->value(), 1500 - qRound(viewport * 0.3));
  ASSERT_TRUE(layer->focus().target);
  EXPECT_EQ(layer->focus().target->top(), inRoot(scrolling->viewport()).top() + qRound(viewport * 0.3));
}

TEST_F(TutorialLayerTest, AStepWantingRoomBelowCollapsesWhenLessThan220PixelsAreLeft) {
  struct Case {
    int bottomInset;
    int keyboard;
    int room;  // under the control
    bool cramped;
  };
  const std::array<Case, 5> cases{{
      {0, 0, 219, true},
      {0, 0, 220, false},
      {30, 0, 220, true},    // a system bar takes room
      {30, 0, 250, false},
      {0, 300, 400, true},   // the keyboard takes more
  }};
  start(1);  // the undo step prefers below
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "room " << c.room << " inset " << c.bottomInset << " keyboard " << c.keyboard);
    metrics.setSystemInsets(QMarginsF(0, 0, 0, c.bottomInset));
    metrics.setKeyboardInset(c.keyboard);
    page->undo->move(150, kHeight - c.room - 40);
    settle();
    EXPECT_EQ(layer->focus().cramped, c.cramped);
    EXPECT_EQ(layer->isCollapsed(), c.cramped);
    EXPECT_EQ(layer->pillShowsText(), c.cramped);
    if (c.cramped && c.keyboard > 0) {
      // With a keyboard open the pill goes to the top, clear of it.
      EXPECT_EQ(inRoot(layer->pill()).top(), 8);
    }
    if (!c.cramped) {
      // Room enough: the full bubble below the control.
      EXPECT_GE(inRoot(layer->bubble()).top(), inRoot(page->undo).bottom());
      EXPECT_FALSE(layer->arrowPointsDown());
    }
  }
}

TEST_F(TutorialLayerTest, AnOpeningKeyboardScrollsTheControlBackIntoViewLater) {
  start();
  QTimer* timer = layer->keyboardTimer();
  metrics.setKeyboardInset(280);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 350);
  timer->stop();
  metrics.setKeyboardInset(0);  // closing: nothing
  EXPECT_FALSE(timer->isActive());
  metrics.setKeyboardInset(120);
  EXPECT_TRUE(timer->isActive());
  metrics.setKeyboardInset(280);  // growing further restarts it
  EXPECT_TRUE(timer->isActive());

  controller.exit();
  settle();
  timer->stop();
  metrics.setKeyboardInset(0);
  metrics.setKeyboardInset(200);
  EXPECT_FALSE(timer->isActive());  // no run: the keyboard is none of the layer's business
}

TEST_F(TutorialLayerTest, NoRunMeansNoWorkAtAll) {
  // A fresh layer, frames, routes, popups, resizes and metrics: not one check, nothing shown.
  const int builds = layer->viewBuilds();
  page->update();
  (void)root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("other")), "other"));
  settle();
  auto* popup = new QLabel(QStringLiteral("list"), &root);
  TutorialPopupGuard::guard(popup);
  popup->show();
  settle();
  delete popup;
  root.resize(500, 700);
  metrics.setKeyboardInset(200);
  settle();
  EXPECT_EQ(layer->focusChecks(), 0);
  EXPECT_EQ(layer->viewBuilds(), builds);
  EXPECT_FALSE(layer->isShowing());
  EXPECT_FALSE(layer->bubble()->isVisible());
  EXPECT_FALSE(layer->pill()->isVisible());

  // A run that ends leaves it idle again.
  start();
  EXPECT_TRUE(layer->isShowing());
  controller.exit();
  settle();
  const int checks = layer->focusChecks();
  page->update();
  settle();
  EXPECT_EQ(layer->focusChecks(), checks);
  EXPECT_FALSE(layer->bubble()->isVisible());
  EXPECT_FALSE(layer->hole());
}

TEST_F(TutorialLayerTest, TheDoneCardLeadsToTheHubOrTheNextLesson) {
  std::vector<int> launched;
  int hubs = 0;
  TutorialEntryPoints entry{.openHub = [&hubs] { ++hubs; },
                            .launchLesson = [&launched](int n) { launched.push_back(n); }};
  struct Case {
    bool offerNext;
    const char* button;
  };
  for (const Case c : {Case{true, "tutorialNextLesson"}, Case{false, "tutorialToList"}, Case{true, "tutorialToList"}}) {
    SCOPED_TRACE(c.button);
    entry.nextLessonOf = [c](int n, TutorialEnv) { return c.offerNext ? std::optional<int>(n + 1) : std::nullopt; };
    controller.setEntryPoints(entry);
    start(3);
    ASSERT_TRUE(controller.run() && controller.run()->finished);
    EXPECT_TRUE(layer->scrimShown());
    EXPECT_FALSE(layer->isCollapsed());
    auto* next = layer->bubble()->findChild<QPushButton*>(QStringLiteral("tutorialNextLesson"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->isVisibleTo(layer->bubble()), c.offerNext);
    auto* button = layer->bubble()->findChild<QPushButton*>(QLatin1String(c.button));
    ASSERT_NE(button, nullptr);
    clickAt(inRoot(button).center());
    EXPECT_FALSE(controller.run());
    EXPECT_FALSE(layer->bubble()->isVisible());
  }
  EXPECT_EQ(launched, std::vector<int>{5});
  EXPECT_EQ(hubs, 2);
}


// A real lesson's step whose text takes one line at the window's width.
struct OneLineStep {
  const char* name;
  int lesson;  // its number
  bool tour;   // shown as a tour (the help button), not as a lesson
  int step;    // 1-based, as the counter shows it
  QSize window;
};

class TutorialLayerOneLineStep : public TutorialLayerTest, public ::testing::WithParamInterface<OneLineStep> {};

// The card is as tall as its counter, text and buttons: the "Next" button is drawn whole inside it.
TEST_P(TutorialLayerOneLineStep, KeepsItsButtonsWhole) {
  const OneLineStep& c = GetParam();
  metrics.setLogicalSize(QSizeF(c.window));
  root.resize(c.window);
  // The controls the steps point at, where their screens have them: the review's shot row under
  // its header, the tactics board and its top bar's buttons.
  const int w = c.window.width();
  const std::pair<TutorialAnchor, QRect> controls[] = {
      {A::reviewEndRow, QRect(16, 120, w - 32, 40)},  {A::reviewShotRow, QRect(16, 170, w - 32, 40)},
      {A::tacticsBoard, QRect(16, 120, w - 100, 500)}, {A::tacticsDrawMode, QRect(w - 60, 120, 48, 200)},
      {A::tacticsSave, QRect(w - 110, 8, 40, 40)},     {A::tacticsSaved, QRect(w - 160, 8, 40, 40)},
      {A::tacticsReset, QRect(w - 60, 8, 40, 40)}};
  for (const auto& [anchor, rect] : controls) {
    auto* control = new QPushButton(page);
    control->setGeometry(rect);
    control->show();
    TutorialTarget::mark(control, anchor);
  }
  settle();
  const TutorialLesson& lesson = kTutorialLessons.at(static_cast<std::size_t>(c.lesson - 1));
  const TutorialEnv env{.tablet = std::min(c.window.width(), c.window.height()) >= kTutorialTabletShortestSide};
  ASSERT_TRUE(controller.start(lesson, env, c.tour));
  for (int i = 1; i < c.step; ++i) controller.next();
  settle();
  ASSERT_EQ(controller.run()->index, c.step - 1);
  TutorialBubble* bubble = layer->bubble();
  ASSERT_TRUE(bubble->isVisible());
  auto* text = bubble->findChild<QLabel*>(QStringLiteral("tutorialText"));
  ASSERT_NE(text, nullptr);
  EXPECT_LE(text->heightForWidth(text->width()), 2 * QFontMetrics(text->font()).height()) << "one line";

  auto* next = bubble->findChild<QPushButton*>(QStringLiteral("tutorialNext"));
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(next->isVisibleTo(bubble));
  const QRectF card = inRoot(bubble);
  const QRectF button = inRoot(next);
  EXPECT_TRUE(card.contains(button)) << "card " << card.top() << ".." << card.bottom() << ", Next "
                                     << button.top() << ".." << button.bottom();
  EXPECT_GE(next->height(), next->minimumSizeHint().height());
  EXPECT_GE(bubble->height(), bubble->layout()->totalMinimumSize().height()) << "no part squeezed below its least";
  EXPECT_TRUE(QRectF(root.rect()).contains(card));
  // build/tests/tutorial/overlay/tutorial_one_line_<case>_<theme>.png
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    theme.apply(brightness);
    settle();
    EXPECT_TRUE(root.grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/tutorial_one_line_%1_%2.png")
                                     .arg(QLatin1String(c.name),
                                          QLatin1String(brightness == Brightness::dark ? "dark" : "light"))));
  }
  theme.apply(Brightness::light);
  settle();
  clickAt(button.center());
  EXPECT_EQ(controller.run()->index, c.step) << "a press on the button moves on";
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, TutorialLayerOneLineStep,
    ::testing::Values(OneLineStep{"reviewStep3Narrow", 12, false, 3, {420, 760}},
                      OneLineStep{"reviewStep3Wide", 12, false, 3, {1600, 1000}},
                      OneLineStep{"tacticsTourStep3", 15, true, 3, {1600, 1000}},
                      OneLineStep{"tacticsTourStep4", 15, true, 4, {1600, 1000}},
                      OneLineStep{"tacticsTourStep4Narrow", 15, true, 4, {420, 760}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
