#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace brumora {

struct TutorialLesson;

// How the screens' tutorial controls (the help buttons, the settings tile) reach the launcher,
// which sits above the screens and installs these hooks. Unset, a press does nothing.
struct TutorialEntryPoints {
  // Opens the lesson hub.
  static std::function<void()> openHub;
  // Runs a tour of `lesson` over the screen `context` is on.
  static std::function<void(const TutorialLesson& lesson, QWidget* context)> startTour;
};

// The tutorial exists only in the Russian interface.
[[nodiscard]] bool tutorialAvailable();
[[nodiscard]] bool tutorialAvailableFor(const QString& localeCode);

}  // namespace brumora
