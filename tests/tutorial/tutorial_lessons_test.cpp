/*
 * Checks the built-in tutorial catalogue as data, without a controller: numbering, texts, starts,
 * anchors, events and the filtering of steps by environment. Several expectations are fixed totals
 * or positions, so editing a lesson usually means updating the numbers here as well. Some tests
 * walk the whole lesson table, while others fetch single lessons by number.
 */
#include "tutorial/tutorial_lesson.h"

#include <QSet>

#include <gtest/gtest.h>

#include <set>

namespace brumora {
namespace {

// The three environments differ in the two inputs of step filtering: tablet or phone layout, and
// whether the lesson was entered as the continuation of another.
constexpr TutorialEnv kLessonsDesktop{.tablet = true, .continued = false};
constexpr TutorialEnv kPhone{.tablet = false, .continued = false};
constexpr TutorialEnv kDesktopContinued{.tablet = true, .continued = true};

// A lesson's number is its position plus one, with 1 to 8 counted as basic. The set drops
// duplicate ids, so a size of 16 proves that they are unique.
TEST(TutorialCatalogue, SixteenLessonsInNumberOrderWithUniqueIds) {
  ASSERT_EQ(kTutorialLessons.size(), 16u);
  QSet<QString> ids;
  int steps = 0;
  for (size_t i = 0; i < kTutorialLessons.size(); ++i) {
    const TutorialLesson& lesson = kTutorialLessons[i];
    EXPECT_EQ(lesson.number, int(i) + 1);
    EXPECT_EQ(lesson.isBasic(), lesson.number <= 8) << lesson.number;
    EXPECT_FALSE(lesson.id().isEmpty());
    ids.insert(lesson.id());
    EXPECT_FALSE(lesson.title().isEmpty());
    EXPECT_FALSE(lesson.subtitle().isEmpty());
    EXPECT_GT(lesson.minutes, 0);
    // The three sandbox starts and a scenario go together in both directions: a sandbox lesson
    // without a scenario fails, and so does a scenario on a lesson that starts elsewhere.
    const bool sandbox = lesson.start == TutorialStart::sandboxGame ||
                         lesson.start == TutorialStart::sandboxReview ||
                         lesson.start == TutorialStart::sandboxSummary;
    EXPECT_EQ(lesson.scenario.has_value(), sandbox) << "lesson " << lesson.number;
    // Lesson 4 is the one lesson that leads on to another; a second hand-over would have to be
    // added here.
    EXPECT_EQ(lesson.continueWith, lesson.number == 4 ? std::optional<int>(5) : std::nullopt)
        << "lesson " << lesson.number;
    for (const TutorialEnv env : {kLessonsDesktop, kPhone, kDesktopContinued, TutorialEnv{}})
      EXPECT_TRUE(lesson.isVisible(env));
    for (const TutorialStep& step : lesson.steps) {
      EXPECT_FALSE(step.text().trimmed().isEmpty()) << "lesson " << lesson.number;
      // The texts survive the round trip: valid UTF-8 throughout.
      EXPECT_EQ(step.text().toUtf8(), QByteArray(step.textUtf8));
    }
    steps += int(lesson.steps.size());
  }
  EXPECT_EQ(ids.size(), 16);
  // Counts the steps as written, before filtering, so a step shown on just one kind of device is
  // included.
  EXPECT_EQ(steps, 106);
}

// Works in both directions: values used by steps must lie below the count constants, and each
// value below them must be used by some step. A new anchor or event therefore needs a lesson step
// before this passes.
TEST(TutorialCatalogue, EveryAnchorAndEventIsUsedAndKnown) {
  std::set<TutorialAnchor> anchors;
  std::set<TutorialEvent> events;
  for (const TutorialLesson& lesson : kTutorialLessons)
    for (const TutorialStep& step : lesson.steps) {
      if (step.anchor) {
        ASSERT_LT(int(*step.anchor), kTutorialAnchorCount);
        anchors.insert(*step.anchor);
      }
      if (step.event) {
        ASSERT_LT(int(*step.event), kTutorialEventCount);
        events.insert(*step.event);
      }
    }
  for (int a = 0; a < kTutorialAnchorCount; ++a)
    EXPECT_TRUE(anchors.contains(TutorialAnchor(a))) << tutorialAnchorName(TutorialAnchor(a)).toStdString();
  for (int e = 0; e < kTutorialEventCount; ++e)
    EXPECT_TRUE(events.contains(TutorialEvent(e))) << tutorialEventName(TutorialEvent(e)).toStdString();
}

// Pairs hold the lesson number and the step position counted from one, so {7, 3} is steps[2] of
// lesson 7. Positions refer to the unfiltered list: {11, 11} is valid although lesson 11 shows 7
// steps on a tablet and 5 on a phone.
TEST(TutorialCatalogue, BubbleGoesBelowExactlyOnTheDoneButtonSteps) {
  std::set<std::pair<int, int>> below;
  for (const TutorialLesson& lesson : kTutorialLessons)
    for (size_t i = 0; i < lesson.steps.size(); ++i)
      if (lesson.steps[i].preferBelow) below.insert({lesson.number, int(i) + 1});
  EXPECT_EQ(below, (std::set<std::pair<int, int>>{{7, 3}, {11, 4}, {11, 11}, {12, 10}}));
  for (const auto& [number, step] : below)
    EXPECT_EQ(tutorialLessonByNumber(number)->steps[size_t(step - 1)].anchor, TutorialAnchor::shotDialogDone);
}

// The index is counted from zero here, so i == 1 is the second step of lesson 2; the failure
// message prints it counted from one.
TEST(TutorialCatalogue, OnlyTheTeamsLessonOpensThePracticeBuilder) {
  for (const TutorialLesson& lesson : kTutorialLessons)
    for (size_t i = 0; i < lesson.steps.size(); ++i)
      EXPECT_EQ(lesson.steps[i].action.has_value(), lesson.number == 2 && i == 1)
          << lesson.number << "/" << i + 1;
}

struct StepCountCase {
  const char* name;
  int lesson;
  TutorialEnv env;
  int count;
  // Empty when the first step shown has no anchor.
  std::optional<TutorialAnchor> firstAnchor;
};

class TutorialStepsFor : public ::testing::TestWithParam<StepCountCase> {};

TEST_P(TutorialStepsFor, FiltersByEnvironment) {
  const StepCountCase& c = GetParam();
  const TutorialLesson* lesson = tutorialLessonByNumber(c.lesson);
  ASSERT_NE(lesson, nullptr);
  const std::vector<const TutorialStep*> steps = lesson->stepsFor(c.env);
  // Stops the test on a wrong count, so front() below is not reached with an empty list, given
  // that the rows all expect at least five steps.
  ASSERT_EQ(int(steps.size()), c.count);
  EXPECT_EQ(steps.front()->anchor, c.firstAnchor);
  // Catalogue order is kept.
  const TutorialStep* previous = nullptr;
  for (const TutorialStep* step : steps) {
    if (previous != nullptr) {
      // Compares addresses: the pointers refer to elements of the lesson's one step array, so
      // strictly rising addresses prove both the order and the absence of repeats.
      EXPECT_LT(previous, step);
    }
    previous = step;
  }
}

// Rows for the same lesson are meant to be read together. Lesson 5 has 9 steps from the hub and 7
// when continued, so two opening steps fall away; lesson 12 loses one step on a phone, 10 against
// 9. The last two rows use lessons whose length is expected to be the same elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Lessons, TutorialStepsFor,
    ::testing::Values(
        StepCountCase{"ShotRatingFromTheHub", 5, kLessonsDesktop, 9, TutorialAnchor::activeStone},
        StepCountCase{"ShotRatingContinuedBeginsAtTheType", 5, kDesktopContinued, 7,
                      TutorialAnchor::shotDialogType},
        StepCountCase{"CoachNotesTabletHalf", 11, kLessonsDesktop, 7, TutorialAnchor::tabletTacticPanel},
        StepCountCase{"CoachNotesPhoneHalf", 11, kPhone, 5, std::nullopt},
        StepCountCase{"ReviewOnTablet", 12, kLessonsDesktop, 10, TutorialAnchor::reviewEndRow},
        StepCountCase{"ReviewOnPhoneLeavesOutTheTabletStep", 12, kPhone, 9, TutorialAnchor::reviewEndRow},
        StepCountCase{"StonesEverywhere", 4, kPhone, 8, TutorialAnchor::gameInfoBar},
        StepCountCase{"TransferEverywhere", 16, kDesktopContinued, 5, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers outside 1 to 16, including zero and negatives, give a null pointer, so callers with an
// unchecked number must test the result.
TEST(TutorialCatalogue, LessonByNumber) {
  for (int number : {0, 17, -1, 100}) EXPECT_EQ(tutorialLessonByNumber(number), nullptr) << number;
  for (int number = 1; number <= 16; ++number) {
    ASSERT_NE(tutorialLessonByNumber(number), nullptr);
    EXPECT_EQ(tutorialLessonByNumber(number)->number, number);
  }
  EXPECT_EQ(tutorialLessonByNumber(4)->id(), QStringLiteral("stones"));
  // A subtitle with Cyrillic letters and symbols shows that the stored UTF-8 is decoded as such.
  EXPECT_EQ(tutorialLessonByNumber(12)->subtitle(), QString::fromUtf8("Навигация, ★, 💡, правка"));
  for (int number : {1, 2, 3, 14, 15, 16}) EXPECT_FALSE(tutorialLessonByNumber(number)->scenario) << number;
}

}  // namespace
}  // namespace brumora
