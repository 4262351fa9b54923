/*
 * Paints a drop-down in two steps, frame first and label second, so that the label can be cut to
 * the width the style leaves for its text.
 */
#include "screens/stats/coach/coach_combo_box.h"
#include "ui/one_line.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace brumora {

QString CoachComboBox::shownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  return elidedOneLine(fontMetrics(), option.currentText, field.width());
}

void CoachComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // Changes this local style option alone, so currentText() still returns the uncut text.
  option.currentText = shownText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace brumora
