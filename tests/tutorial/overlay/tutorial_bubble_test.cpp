/*
 * Checks the bubble and the pill by driving a real controller through small made-up lessons and
 * reading the widgets back by object name. In the bubble tests a harness connects the two ways: a
 * change of the run refills the bubble, and clicks on the bubble reach the controller or bump
 * counters in the harness. Two tables cover the buttons of a step and of the done card; the other
 * tests cover wrapping, scrolling, cutting of long text and theme colours. A run has to be started
 * before the harness shows the bubble, because without one there is nothing to fill in or measure.
 */
#include "tutorial/overlay/tutorial_bubble.h"
#include "tutorial/overlay/tutorial_card_style.h"
#include "tutorial/overlay/tutorial_pill.h"

#include "l10n/app_strings.h"
#include "ui/motion.h"
#include "support/test_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using A = TutorialAnchor;
using E = TutorialEvent;

// The tests rely on this order: step 0 has an anchor but no event, step 1 waits for broomSet, step
// 2 has neither anchor nor event.
constexpr std::array<TutorialStep, 3> kBubbleSteps{{
    {.anchor = A::gameInfoBar, .textUtf8 = "Сверху — энд, номер броска."},
    {.anchor = A::board, .textUtf8 = "Коснитесь льда — поставите метлу.", .event = E::broomSet},
    {.anchor = std::nullopt, .textUtf8 = "Совет: двойной тап по льду сразу ставит камень в эту точку."},
}};
constexpr TutorialLesson kBubbleLesson{.idUtf8 = "made_up", .number = 4, .steps = kBubbleSteps};
constexpr TutorialEnv kDesktop{.tablet = true};

const AppStrings& ru() { return AppStrings::russian(); }

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
// missing child is reported by name and null is returned.
template <class W>
W* child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// isVisibleTo() asks whether the widget would show if the parent did, so the answer does not
// depend on the window being on screen. A missing widget counts as not shown.
bool shown(QWidget* parent, const char* name) {
  QWidget* w = parent->findChild<QWidget*>(QLatin1String(name));
  return w != nullptr && w->isVisibleTo(parent);
}

// The member order matters: the bubble's initialiser uses the controller, theme and window above
// it. The window owns the bubble and is destroyed before the theme and the controller.
struct BubbleHarness {
  TutorialController controller;
  TestTheme theme;
  QWidget window;
  TutorialBubble* bubble = new TutorialBubble(controller, &theme.on(window));
  int toList = 0;
  int nextLesson = 0;
  int collapsed = 0;

  BubbleHarness() {
    window.resize(420, 760);
    // The bubble is the context object, so the connection ends with it. This path uses the default
    // cover, so any change of the run clears a cover set earlier by hand.
    QObject::connect(&controller, &TutorialController::runChanged, bubble, [this] { sync(); });
  }
  // Once the run has ended there is nothing to pass on, and the bubble keeps its last content.
  void sync(TutorialCover cover = TutorialCover::none) {
    if (controller.run()) bubble->setRun(*controller.run(), cover, controller.canGoBack());
  }
  // An empty onNextLesson stands for "there is no next lesson". Both branches spell out
  // std::function because a lambda and an empty function have no common type otherwise.
  void show(bool withNextLesson = true) {
    bubble->setActions({.onToList = [this] { ++toList; },
                        .onNextLesson = withNextLesson ? std::function<void()>([this] { ++nextLesson; })
                                                       : std::function<void()>(),
                        .onCollapse = [this] { ++collapsed; }});
    sync();
    // The height is asked for after sync(), since it depends on the text and the buttons. 388 is
    // the window width of 420 less 16 on each side.
    bubble->setGeometry(16, 100, 388, bubble->heightForWidth(388));
    window.show();
    QApplication::processEvents();
  }
};

enum class Setup { waiting, waitingAfterBack, plain, plainWithBack, doneByEarlierEvent, tourWithEvent, coveredPage,
                   coveredPopup };

// The fields after setup are what is expected. doIt means an italic status line, and an empty note
// means that the note is hidden.
struct ButtonCase {
  const char* name;
  Setup setup;
  bool doIt;
  QString status;
  bool next;
  bool back;
  bool skip;
  QString note;
};

class TutorialBubbleButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(TutorialBubbleButtons, MatchTheStep) {
  const ButtonCase& c = GetParam();
  BubbleHarness h;
  TutorialCover cover = TutorialCover::none;
  switch (c.setup) {
    case Setup::waiting: h.controller.start(kBubbleLesson, kDesktop); h.controller.next(); break;
    // Goes 0, 1, 2 and back to 1. Step 1 was skipped and not done, so it waits again, and Back
    // stays hidden although there is a step before it.
    case Setup::waitingAfterBack:
      h.controller.start(kBubbleLesson, kDesktop);
      h.controller.next();
      h.controller.skipStep();
      h.controller.back();
      break;
    case Setup::plain: h.controller.start(kBubbleLesson, kDesktop); break;
    case Setup::plainWithBack:
      h.controller.start(kBubbleLesson, kDesktop);
      h.controller.next();
      h.controller.skipStep();
      break;
    // Here the event really happened, so on return step 1 reads as done and offers Next and Back
    // instead of Skip.
    case Setup::doneByEarlierEvent:
      h.controller.start(kBubbleLesson, kDesktop);
      h.controller.next();
      h.controller.onEvent(E::broomSet);
      h.controller.back();
      break;
    // In a tour the same step 1 does not wait for its event: no status, and Next in place of Skip.
    case Setup::tourWithEvent: h.controller.start(kBubbleLesson, kDesktop, true); h.controller.next(); break;
    case Setup::coveredPage: cover = TutorialCover::page; h.controller.start(kBubbleLesson, kDesktop); break;
    // Uses the waiting step, so the note about the window has to appear together with the request
    // to act. The covered page case uses step 0 and expects Next.
    case Setup::coveredPopup:
      cover = TutorialCover::popup;
      h.controller.start(kBubbleLesson, kDesktop);
      h.controller.next();
      break;
  }
  h.show();
  // show() has already filled the bubble without a cover; this second call puts the cover of the
  // case in place.
  h.sync(cover);
  ASSERT_TRUE(h.controller.run());
  EXPECT_EQ(child<QLabel>(h.bubble, "tutorialStatus")->text(), c.status);
  EXPECT_EQ(child<QLabel>(h.bubble, "tutorialStatus")->font().italic(), c.doIt);
  EXPECT_EQ(shown(h.bubble, "tutorialNext"), c.next);
  EXPECT_EQ(shown(h.bubble, "tutorialBack"), c.back);
  EXPECT_EQ(shown(h.bubble, "tutorialSkip"), c.skip);
  EXPECT_EQ(shown(h.bubble, "tutorialNote"), !c.note.isEmpty());
  if (!c.note.isEmpty()) {
    EXPECT_EQ(child<QLabel>(h.bubble, "tutorialNote")->text(), c.note);
  }
  // The header is the same for every step.
  EXPECT_EQ(child<QLabel>(h.bubble, "tutorialCounter")->text(),
            ru().tutorialStepOf(h.controller.run()->index + 1, 3));
  EXPECT_TRUE(shown(h.bubble, "tutorialCollapse"));
  EXPECT_TRUE(shown(h.bubble, "tutorialExit"));
  // The done title belongs to a finished run only, and none of these setups finishes the lesson.
  EXPECT_FALSE(shown(h.bubble, "tutorialDoneTitle"));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TutorialBubbleButtons,
    ::testing::Values(
        ButtonCase{"WaitingStepAsksToActAndOffersSkip", Setup::waiting, true, ru().tutorialDoIt(), false,
                   false, true, {}},
        ButtonCase{"WaitingStepHasNoBackEvenWhenPossible", Setup::waitingAfterBack, true, ru().tutorialDoIt(),
                   false, false, true, {}},
        ButtonCase{"StepWithoutEventOffersNext", Setup::plain, false, {}, true, false, false, {}},
        ButtonCase{"StepWithoutEventOffersBackWhenPossible", Setup::plainWithBack, false, {}, true, true, false,
                   {}},
        ButtonCase{"StepDoneBeforeShowsDone", Setup::doneByEarlierEvent, false, ru().tutorialStepDone(), true,
                   true, false, {}},
        ButtonCase{"TourStepWithEventOffersNext", Setup::tourWithEvent, false, {}, true, true, false, {}},
        ButtonCase{"ControlOnAnEarlierPage", Setup::coveredPage, false, {}, true, false, false,
                   ru().tutorialCoveredPage()},
        ButtonCase{"ControlUnderAWindow", Setup::coveredPopup, true, ru().tutorialDoIt(), false, false, true,
                   ru().tutorialCoveredPopup()}),
    [](const auto& info) { return std::string(info.param.name); });

// Each click depends on the one before: Next leads to step 1, which offers Skip; Skip leads to
// step 2, which offers Back. The bubble changes its buttons through runChanged, with no sync()
// call here.
TEST(TutorialBubble, ButtonsActOnTheController) {
  BubbleHarness h;
  h.controller.start(kBubbleLesson, kDesktop);
  h.show();
  QTest::mouseClick(child<QPushButton>(h.bubble, "tutorialNext"), Qt::LeftButton);
  EXPECT_EQ(h.controller.run()->index, 1);
  QTest::mouseClick(child<QPushButton>(h.bubble, "tutorialSkip"), Qt::LeftButton);
  EXPECT_EQ(h.controller.run()->index, 2);
  QTest::mouseClick(child<QPushButton>(h.bubble, "tutorialBack"), Qt::LeftButton);
  EXPECT_EQ(h.controller.run()->index, 1);
  // Collapsing is reported to the owner through the callback, while the exit button below ends the
  // run in the controller.
  QTest::mouseClick(child<QToolButton>(h.bubble, "tutorialCollapse"), Qt::LeftButton);
  EXPECT_EQ(h.collapsed, 1);
  QTest::mouseClick(child<QToolButton>(h.bubble, "tutorialExit"), Qt::LeftButton);
  EXPECT_FALSE(h.controller.run().has_value());
}

struct DoneCase {
  const char* name;
  bool tour;
  bool withNextLesson;
  bool close;
  bool toList;
  bool nextLesson;
};

class TutorialBubbleDoneCard : public ::testing::TestWithParam<DoneCase> {};

TEST_P(TutorialBubbleDoneCard, OffersTheWayOn) {
  const DoneCase& c = GetParam();
  BubbleHarness h;
  h.controller.start(kBubbleLesson, kDesktop, c.tour);
  // One skip for each of the three steps. The run is then finished but still exists, which is what
  // lets the harness fill in the done card.
  for (int i = 0; i < 3; ++i) h.controller.skipStep();
  ASSERT_TRUE(h.controller.run()->finished);
  h.show(c.withNextLesson);
  EXPECT_EQ(child<QLabel>(h.bubble, "tutorialDoneTitle")->text(), ru().tutorialLessonDone());
  EXPECT_FALSE(shown(h.bubble, "tutorialCounter"));
  EXPECT_EQ(shown(h.bubble, "tutorialClose"), c.close);
  EXPECT_EQ(shown(h.bubble, "tutorialToList"), c.toList);
  EXPECT_EQ(shown(h.bubble, "tutorialNextLesson"), c.nextLesson);
  for (const char* name : {"tutorialClose", "tutorialToList", "tutorialNextLesson"}) {
    auto* b = child<QPushButton>(h.bubble, name);
    // A hidden button has no place in the layout, so its geometry says nothing.
    if (!b->isVisibleTo(h.bubble)) continue;
    // Mapped to the bubble's coordinates, so a button that sticks out at the right or the bottom
    // fails.
    EXPECT_TRUE(h.bubble->rect().contains(b->mapTo(h.bubble, b->rect().bottomRight()))) << name;
  }
  if (c.nextLesson) {
    QTest::mouseClick(child<QPushButton>(h.bubble, "tutorialNextLesson"), Qt::LeftButton);
    EXPECT_EQ(h.nextLesson, 1);
  }
  if (c.toList) {
    QTest::mouseClick(child<QPushButton>(h.bubble, "tutorialToList"), Qt::LeftButton);
    EXPECT_EQ(h.toList, 1);
  }
  // Checked last because closing ends the run.
  if (c.close) {
    QTest::mouseClick(child<QPushButton>(h.bubble, "tutorialClose"), Qt::LeftButton);
    EXPECT_FALSE(h.controller.run().has_value());
  }
}

// The tour case passes a next lesson and still expects only Close: the tour takes precedence over
// the callback.
INSTANTIATE_TEST_SUITE_P(Table, TutorialBubbleDoneCard,
                         ::testing::Values(DoneCase{"LessonWithNextLesson", false, true, false, true, true},
                                           DoneCase{"LastLessonOnlyBackToLessons", false, false, false, true, false},
                                           DoneCase{"TourOnlyClose", true, true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TutorialBubble, DoneButtonsWrapWhenNarrow) {
  BubbleHarness h;
  h.controller.start(kBubbleLesson, kDesktop);
  for (int i = 0; i < 3; ++i) h.controller.skipStep();
  h.show(true);
  // Same content at both widths, so the extra height comes from wrapping alone.
  const int wide = h.bubble->heightForWidth(388);
  const int narrow = h.bubble->heightForWidth(200);
  EXPECT_GT(narrow, wide) << "the two buttons go on two lines";
  h.bubble->setGeometry(16, 100, 200, narrow);
  QApplication::processEvents();
  auto* toList = child<QPushButton>(h.bubble, "tutorialToList");
  auto* next = child<QPushButton>(h.bubble, "tutorialNextLesson");
  // Strictly below, not just lower: the first button has to end before the second one starts.
  EXPECT_LT(toList->geometry().bottom(), next->geometry().top());
  EXPECT_LE(next->mapTo(h.bubble, next->rect().bottomRight()).y(), h.bubble->height());
}

TEST(TutorialBubble, ALongTextScrollsWhileHeaderAndButtonsStay) {
  // The step refers to these characters without copying them, so the string has to outlive the
  // controller and the bubble; being static ensures that.
  static const std::string longText = [] {
    std::string t;
    for (int i = 0; i < 40; ++i) t += "Перетащите брошенный камень туда, где он остановился. ";
    return t;
  }();
  // The steps and the lesson are declared before the harness for the same reason: the run works
  // with them until the harness is gone.
  const std::array<TutorialStep, 1> steps{{{.anchor = A::board, .textUtf8 = longText.c_str()}}};
  const TutorialLesson lesson{.idUtf8 = "long", .number = 4, .steps = steps};
  BubbleHarness h;
  h.controller.start(lesson, kDesktop);
  h.show();
  const int natural = h.bubble->heightForWidth(388);
  // The natural height is above 300, so the preferred size stops at the limit: 388 by 300. The
  // check below makes sure that the limit really was in play.
  EXPECT_EQ(h.bubble->preferredSize(QSizeF(388, 300)), QSize(388, 300));
  ASSERT_GT(natural, 300);
  h.bubble->setGeometry(16, 20, 388, 300);
  QApplication::processEvents();
  auto* scroll = child<QScrollArea>(h.bubble, "tutorialTextScroll");
  // A maximum above zero means that the text is taller than its viewport and can be scrolled.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // One widget from the header, one button and the exit must lie wholly inside the shortened
  // bubble, so only the text gives up height.
  for (const char* name : {"tutorialCounter", "tutorialNext", "tutorialExit"}) {
    QWidget* w = child<QWidget>(h.bubble, name);
    const QRect inBubble(w->mapTo(h.bubble, QPoint(0, 0)), w->size());
    EXPECT_TRUE(h.bubble->rect().contains(inBubble)) << name;
  }
}

TEST(TutorialPill, CutsTheStepTextAfterThreeLines) {
  static const std::string longText = [] {
    std::string t;
    for (int i = 0; i < 12; ++i) t += "Оцените бросок и нажмите «Готово». ";
    return t;
  }();
  const std::array<TutorialStep, 2> steps{{{.anchor = A::shotDialogDone, .textUtf8 = longText.c_str()},
                                           {.anchor = A::board, .textUtf8 = "Коротко."}}};
  const TutorialLesson lesson{.idUtf8 = "pill", .number = 7, .steps = steps};
  TutorialController controller;
  controller.start(lesson, kDesktop);
  TutorialPill pill;
  // Set before the run, so that the text is broken for this width.
  pill.setMaxWidth(388);
  pill.setRun(*controller.run(), true);
  // ASSERT, because last() below must not be called on an empty list.
  ASSERT_EQ(pill.shownLines().size(), 3);
  // U+2026 is the ellipsis, a single character and not three dots.
  EXPECT_TRUE(pill.shownLines().last().endsWith(QChar(0x2026))) << pill.shownLines().last().toStdString();
  EXPECT_LE(pill.sizeHint().width(), 388);
  EXPECT_TRUE(pill.showsText());

  // The first step has no event, so next() is enough. The pill is not connected to the controller
  // here and gets the new run by hand.
  controller.next();
  pill.setRun(*controller.run(), true);
  EXPECT_EQ(pill.shownLines(), QStringList{QStringLiteral("Коротко.")});
  EXPECT_LT(pill.sizeHint().width(), 388) << "as wide as its content";

  // Without text the same pill shows the counter: index 1 of two steps reads as step 2 of 2.
  pill.setRun(*controller.run(), false);
  EXPECT_EQ(pill.shownLines(), QStringList{AppStrings::russian().tutorialStepOf(2, 2)});
}

TEST(TutorialPill, ExpandsOnATap) {
  TutorialController controller;
  controller.start(kBubbleLesson, kDesktop);
  QWidget window;
  window.resize(420, 200);
  auto* pill = new TutorialPill(&window);
  int expanded = 0;
  pill->setOnExpand([&expanded] { ++expanded; });
  pill->setRun(*controller.run(), false);
  // sizeHint() is read after setRun(), when the pill knows its content.
  pill->setGeometry(QRect(QPoint(16, 16), pill->sizeHint()));
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(pill->toolTip(), AppStrings::russian().tutorialExpand());
  // Taps 10 px from the right edge, halfway down, so the pill has to react away from its middle
  // too.
  QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(pill->width() - 10, pill->height() / 2));
  EXPECT_EQ(expanded, 1);
}

TEST(TutorialBubble, FollowsATheme) {
  // Without animations the new colour is in place as soon as the events are processed. The switch
  // is global, so it is turned on again at the end for the other tests.
  motion::setAnimationsEnabled(false);
  BubbleHarness h;
  h.controller.start(kBubbleLesson, kDesktop);
  h.show();
  for (Brightness brightness : {Brightness::dark, Brightness::light}) {
    h.theme.apply(brightness);
    QApplication::processEvents();
    const QImage image = h.bubble->grab().toImage();
    // Sampled halfway across and close to the top edge, to read the fill of the card and not its
    // text.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 2)).rgb(), tutorialCardColor(h.bubble).rgb());
  }
  motion::setAnimationsEnabled(true);
}

TEST(TutorialElidedLines, BreaksAndCuts) {
  const QFont font = QApplication::font();
  // Empty text gives no lines at all, not one empty line.
  EXPECT_TRUE(tutorialElidedLines({}, font, 100, 3).isEmpty());
  EXPECT_EQ(tutorialElidedLines(QStringLiteral("one"), font, 400, 3), QStringList{QStringLiteral("one")});
  // Sixty words are far more than three lines of 120 px can hold, so the cut is certain.
  const QString text = QStringLiteral("word ").repeated(60).trimmed();
  const QStringList lines = tutorialElidedLines(text, font, 120, 3);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_EQ(tutorialElidedLines(text, font, 120, 1).size(), 1);
  // A text that just fits on the allowed lines is not cut.
  const QStringList two = tutorialElidedLines(QStringLiteral("word word"), font, 40, 3);
  // Holds whether the font puts the words on one line or two, as three are allowed.
  for (const QString& line : two) EXPECT_FALSE(line.endsWith(QChar(0x2026)));
}

}  // namespace
}  // namespace brumora
