#include "tutorial/tutorial_help_button.h"

#include "ui/icons.h"

namespace brumora {

namespace {
constexpr int kIconSize = 20;
constexpr int kMinSide = 36;
}  // namespace

TutorialHelpButton::TutorialHelpButton(std::optional<int> lessonNumber, ColorRole color,
                                       QWidget* parent)
    : QToolButton(parent), _lessonNumber(lessonNumber) {
  setAutoRaise(true);
  setIcon(materialIcon(QStringLiteral("help_outline"), color));
  setIconSize(QSize(kIconSize, kIconSize));
  setMinimumSize(kMinSide, kMinSide);
  setCursor(Qt::PointingHandCursor);
  setVisible(false);
}

void TutorialHelpButton::setTutorialAvailable(bool available, const QString& tooltip) {
  setToolTip(tooltip);
  setVisible(available);
}

}  // namespace brumora
