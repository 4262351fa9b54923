/*
 * Filters a lesson's steps for an environment and looks lessons up by number; both return pointers
 * into the existing data, so the caller copies and frees nothing.
 */
#include "tutorial/tutorial_lesson.h"

namespace brumora {

std::vector<const TutorialStep*> TutorialLesson::stepsFor(TutorialEnv env) const {
  std::vector<const TutorialStep*> result;
  result.reserve(steps.size());
  for (const TutorialStep& step : steps)
    if (step.includedFor(env)) result.push_back(&step);
  return result;
}

const TutorialLesson* tutorialLessonByNumber(int number) {
  for (const TutorialLesson& lesson : kTutorialLessons)
    if (lesson.number == number) return &lesson;
  return nullptr;
}

}  // namespace brumora
