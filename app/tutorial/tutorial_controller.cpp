#include "tutorial/tutorial_controller.h"

namespace brumora {

TutorialController& TutorialController::instance() {
  static TutorialController controller;
  return controller;
}

void TutorialController::onEvent(TutorialEvent event) {
  if (!_lessonListener) return;
  // Copy: a listener may end the lesson while it runs.
  auto listener = _lessonListener;
  listener(event);
}

void TutorialController::setLessonListener(std::function<void(TutorialEvent)> listener) {
  _lessonListener = std::move(listener);
}

namespace TutorialEvents {
void emit(TutorialEvent event) { TutorialController::instance().onEvent(event); }
}  // namespace TutorialEvents

}  // namespace brumora
