#pragma once

#include "ui/theme.h"

#include <QToolButton>

#include <optional>

namespace brumora {

// The help button of a screen: a compact question-mark icon that will run the tour of the
// screen's lesson (or open the lesson hub). It exists only in the Russian interface and takes no
// space otherwise; the lessons themselves come later, so a press does nothing yet.
class TutorialHelpButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TutorialHelpButton(std::optional<int> lessonNumber = std::nullopt,
                              ColorRole color = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<int> lessonNumber() const { return _lessonNumber; }
  // Shown only where the tutorial is available (the interface language is Russian).
  void setTutorialAvailable(bool available, const QString& tooltip);

 private:
  std::optional<int> _lessonNumber;
};

}  // namespace brumora
