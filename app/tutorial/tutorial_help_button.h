#pragma once

#include "ui/theme.h"

#include <QPointer>
#include <QToolButton>

#include <optional>

namespace brumora {

class TutorialController;

// The help button of a screen: a compact question-mark icon that runs the tour of the screen's
// lesson, or opens the lesson hub when it has none (or a number without a lesson). It exists only
// in the Russian interface and takes no space otherwise, and it hides itself while any run exists
// (a done card included), so a tour or lesson is never started over another. Without a
// controller given, it follows the controller of its window once its screen is first shown.
class TutorialHelpButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TutorialHelpButton(std::optional<int> lessonNumber = std::nullopt,
                              ColorRole color = nullptr, QWidget* parent = nullptr,
                              TutorialController* controller = nullptr);

  [[nodiscard]] std::optional<int> lessonNumber() const { return _lessonNumber; }
  // The screen's own say (its language and layout); the button still stays hidden outside the
  // Russian interface and during a run.
  void setTutorialAvailable(bool available, const QString& tooltip);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow(TutorialController* controller);
  void updateShown();
  void onPressed();

  std::optional<int> _lessonNumber;
  QPointer<TutorialController> _controller;
  bool _available = false;
};

}  // namespace brumora
