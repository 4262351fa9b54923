#include "tutorial/tutorial_help_button.h"

#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_lesson.h"
#include "ui/icons.h"

namespace brumora {

namespace {
constexpr int kIconSize = 20;
constexpr int kMinSide = 36;
}  // namespace

TutorialHelpButton::TutorialHelpButton(std::optional<int> lessonNumber, ColorRole color,
                                       QWidget* parent, TutorialController* controller)
    : QToolButton(parent),
      _lessonNumber(lessonNumber),
      _controller(controller != nullptr ? controller : &TutorialController::instance()) {
  setAutoRaise(true);
  setIcon(materialIcon(QStringLiteral("help_outline"), color));
  setIconSize(QSize(kIconSize, kIconSize));
  setMinimumSize(kMinSide, kMinSide);
  setCursor(Qt::PointingHandCursor);
  setVisible(false);
  connect(_controller, &TutorialController::runChanged, this, &TutorialHelpButton::updateShown);
  connect(this, &QToolButton::clicked, this, &TutorialHelpButton::onPressed);
}

void TutorialHelpButton::setTutorialAvailable(bool available, const QString& tooltip) {
  setToolTip(tooltip);
  _available = available;
  updateShown();
}

void TutorialHelpButton::updateShown() {
  setVisible(_available && tutorialAvailable() && !_controller->isLessonRunning());
}

void TutorialHelpButton::onPressed() {
  if (_controller->isLessonRunning()) return;
  const TutorialLesson* lesson = _lessonNumber ? tutorialLessonByNumber(*_lessonNumber) : nullptr;
  if (lesson != nullptr) {
    if (const auto& startTour = _controller->entryPoints().startTour) startTour(*lesson, this);
    return;
  }
  if (const auto& openHub = _controller->entryPoints().openHub) openHub();
}

}  // namespace brumora
