#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace brumora {

struct TutorialEnv;
struct TutorialLesson;

// How the screens' tutorial controls (the help buttons, the settings tile) and the overlay's
// done card reach the launcher, which sits above them. The launcher installs these on the
// controller it runs lessons with; unset, a press does nothing.
struct TutorialEntryPoints {
  // Opens the lesson hub.
  std::function<void()> openHub;
  // Runs a tour of `lesson` over the screen `context` is on.
  std::function<void(const TutorialLesson& lesson, QWidget* context)> startTour;
  // Launches the lesson with that number.
  std::function<void(int lesson)> launchLesson;
  // The next lesson to offer after the given one in that environment, or none.
  std::function<std::optional<int>(int lesson, TutorialEnv env)> nextLessonOf;
};

// The tutorial exists only in the Russian interface.
[[nodiscard]] bool tutorialAvailable();
[[nodiscard]] bool tutorialAvailableFor(const QString& localeCode);

}  // namespace brumora
