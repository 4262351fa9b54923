#pragma once

#include "tutorial/tutorial_anchor.h"

#include <functional>

namespace brumora {

// Runs lessons over the real screens. Screens only report to it through TutorialEvents::emit;
// with no lesson running every report is ignored.
class TutorialController {
 public:
  [[nodiscard]] static TutorialController& instance();

  [[nodiscard]] bool isLessonRunning() const { return static_cast<bool>(_lessonListener); }
  // True while the teams lesson wants the practice team builder instead of the real one.
  [[nodiscard]] bool usesDemoTeamBuilder() const { return false; }

  void onEvent(TutorialEvent event);

  // The running lesson's event listener; an empty function ends the lesson.
  void setLessonListener(std::function<void(TutorialEvent)> listener);

 private:
  TutorialController() = default;
  std::function<void(TutorialEvent)> _lessonListener;
};

namespace TutorialEvents {
// The one call by which screens report user actions to a running lesson. Always safe to call.
void emit(TutorialEvent event);
}  // namespace TutorialEvents

}  // namespace brumora
