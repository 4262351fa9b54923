/*
 * Shows a help button only while its screen allows it, the locale has a tutorial and no run
 * exists. The controller is either given or looked up through the window's scope, at the parent's
 * show event or at the latest on a press. Once followed, its runChanged signal makes the button
 * work out its visibility again. A press goes out through the controller's entry points, as a tour
 * or as the hub.
 */
#include "tutorial/tutorial_help_button.h"

#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_lesson.h"
#include "tutorial/tutorial_scope.h"
#include "ui/icons.h"

#include <QEvent>

namespace brumora {

namespace {
constexpr int kIconSize = 20;
constexpr int kMinSide = 36;
}  // namespace

TutorialHelpButton::TutorialHelpButton(std::optional<int> lessonNumber, ColorRole color,
                                       QWidget* parent, TutorialController* controller)
    : QToolButton(parent),
      _lessonNumber(lessonNumber),
      _controller(nullptr) {
  setAutoRaise(true);
  setIcon(materialIcon(QStringLiteral("help_outline"), color));
  setIconSize(QSize(kIconSize, kIconSize));
  setMinimumSize(kMinSide, kMinSide);
  setCursor(Qt::PointingHandCursor);
  // Hidden explicitly, since a child widget would otherwise appear together with its parent;
  // updateShown decides from here on.
  setVisible(false);
  connect(this, &QToolButton::clicked, this, &TutorialHelpButton::onPressed);
  if (controller != nullptr) {
    follow(controller);
  } else if (parent != nullptr) {
    // Built before its screen joins a window: the window's controller is known once it shows.
    parent->installEventFilter(this);
  }
}

bool TutorialHelpButton::eventFilter(QObject* watched, QEvent* event) {
  // A lookup that finds no controller changes nothing, so the next show event tries again.
  if (watched == parentWidget() && event->type() == QEvent::Show && !_controller) {
    follow(TutorialScope::controllerOf(this));
  }
  return QToolButton::eventFilter(watched, event);
}

void TutorialHelpButton::follow(TutorialController* controller) {
  if (controller == nullptr || controller == _controller) return;
  // Drops the old connection, so that runs of the former controller no longer affect this button.
  if (_controller) disconnect(_controller, nullptr, this, nullptr);
  _controller = controller;
  connect(controller, &TutorialController::runChanged, this, &TutorialHelpButton::updateShown);
  updateShown();
}

void TutorialHelpButton::setTutorialAvailable(bool available, const QString& tooltip) {
  setToolTip(tooltip);
  _available = available;
  updateShown();
}

// The locale is read at each call, so a language change takes effect at the next run change or
// setTutorialAvailable call.
void TutorialHelpButton::updateShown() {
  setVisible(_available && tutorialAvailable() && !(_controller && _controller->isLessonRunning()));
}

void TutorialHelpButton::onPressed() {
  if (!_controller) follow(TutorialScope::controllerOf(this));
  if (!_controller || _controller->isLessonRunning()) return;
  // A number without a lesson gives null and falls through to the hub, just like no number.
  const TutorialLesson* lesson = _lessonNumber ? tutorialLessonByNumber(*_lessonNumber) : nullptr;
  if (lesson != nullptr) {
    if (const auto& startTour = _controller->entryPoints().startTour) startTour(*lesson, this);
    return;
  }
  if (const auto& openHub = _controller->entryPoints().openHub) openHub();
}

}  // namespace brumora
