#pragma once

#include "tutorial/tutorial_anchor.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

// Where a lesson begins: one of the four shell tabs, the new-game sheet in preview mode, or a
// practice live game, review or match summary.
enum class TutorialStart {
  home,
  tactics,
  teams,
  settings,
  newGamePreview,
  sandboxGame,
  sandboxReview,
  sandboxSummary,
};

// The prepared practice game a sandbox start opens.
enum class TutorialScenario { fresh, freshOneShot, endLast, midGame, dmFresh, reviewDemo };

// A side action performed when a step is entered.
enum class TutorialStepAction { openTeamBuilderDemo };

// What a lesson is filtered against, built when a lesson or tour starts or the hub is shown.
struct TutorialEnv {
  // The shortest side of the window is at least 600 logical pixels (an ordinary desktop window).
  bool tablet = false;
  // Started right after another lesson, inside the same practice game.
  bool continued = false;

  friend bool operator==(const TutorialEnv&, const TutorialEnv&) = default;
};

// The shortest window side from which the environment counts as a tablet.
inline constexpr double kTutorialTabletShortestSide = 600;

// The conditions a step (or lesson) may carry: `phone` is not tablet, `tablet` is tablet,
// `standalone` is not continued.
enum class TutorialCondition { phone, tablet, standalone };

[[nodiscard]] constexpr bool tutorialConditionHolds(TutorialCondition condition, TutorialEnv env) {
  switch (condition) {
    case TutorialCondition::phone: return !env.tablet;
    case TutorialCondition::tablet: return env.tablet;
    case TutorialCondition::standalone: return !env.continued;
  }
  return true;
}

// One instruction of a lesson. Texts are UTF-8 constants compiled in.
struct TutorialStep {
  // The control the bubble points at; none: the bubble goes to the middle of the screen.
  std::optional<TutorialAnchor> anchor;
  const char* textUtf8 = "";
  // The user action that completes the step; none: the Next button completes it.
  std::optional<TutorialEvent> event;
  // A step whose condition is false for the run's environment is left out.
  std::optional<TutorialCondition> when;
  std::optional<TutorialStepAction> action;
  // Place the bubble below the target rather than above it.
  bool preferBelow = false;

  [[nodiscard]] QString text() const { return QString::fromUtf8(textUtf8); }
  [[nodiscard]] constexpr bool includedFor(TutorialEnv env) const {
    return !when || tutorialConditionHolds(*when, env);
  }
};

struct TutorialLesson {
  const char* idUtf8 = "";  // stable, stored in the list of finished lessons
  int number = 0;           // 1..16, the position in the catalogue
  const char* titleUtf8 = "";
  const char* subtitleUtf8 = "";
  int minutes = 0;
  TutorialStart start = TutorialStart::home;
  // Present exactly for the sandbox starts.
  std::optional<TutorialScenario> scenario;
  std::span<const TutorialStep> steps;
  std::optional<TutorialCondition> visibleWhen;
  // Lesson started automatically, in the same practice game, as soon as this one finishes.
  std::optional<int> continueWith;

  [[nodiscard]] QString id() const { return QString::fromUtf8(idUtf8); }
  [[nodiscard]] QString title() const { return QString::fromUtf8(titleUtf8); }
  [[nodiscard]] QString subtitle() const { return QString::fromUtf8(subtitleUtf8); }
  // Lessons 1 to 8 are the basic course, 9 to 16 the advanced one.
  [[nodiscard]] constexpr bool isBasic() const { return number < 9; }

  // The steps whose condition is absent or holds for `env`, in catalogue order.
  [[nodiscard]] std::vector<const TutorialStep*> stepsFor(TutorialEnv env) const;
  [[nodiscard]] constexpr bool isVisible(TutorialEnv env) const {
    return !visibleWhen || tutorialConditionHolds(*visibleWhen, env);
  }
};

inline constexpr int kTutorialLessonCount = 16;

// The sixteen lessons in number order: the basic lessons 1 to 8, then the advanced 9 to 16.
extern const std::array<TutorialLesson, kTutorialLessonCount> kTutorialLessons;

// The lesson with that number, or none.
[[nodiscard]] const TutorialLesson* tutorialLessonByNumber(int number);

}  // namespace brumora
