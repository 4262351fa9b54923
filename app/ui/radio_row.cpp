/*
 * Paints a radio option as a row with a mark and a label, while QPushButton keeps the checked
 * state and handles the clicks. The size hints and the painting both read kStyle, so a change to
 * what is drawn must be matched in the hints.
 */
#include "ui/radio_row.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace brumora {
namespace {

struct RadioRowStyle {
  int height = 48;
  int padding = 12;  // before the mark and after the label
  int mark = 24;
  int gap = 16;      // between the mark and the label
  qreal hover = 0.08;
  qreal pressed = 0.12;
  qreal radius = 8;
};
constexpr RadioRowStyle kStyle;

}  // namespace

RadioRow::RadioRow(const QString& label, QWidget* parent) : QPushButton(label, parent) {
  setCheckable(true);
  // Rows with the same parent exclude one another, and a click on the checked row leaves it
  // checked.
  setAutoExclusive(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setFont(appFont(TextStyle::bodyLarge));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setProperty("variant", QStringLiteral("radioRow"));
}

QSize RadioRow::sizeHint() const {
  return {kStyle.padding + kStyle.mark + kStyle.gap + fontMetrics().horizontalAdvance(text()) +
              kStyle.padding,
          kStyle.height};
}

// Leaves the label out, so a layout may squeeze the row to 12 * 2 + 24 = 48 pixels.
QSize RadioRow::minimumSizeHint() const { return {kStyle.padding * 2 + kStyle.mark, kStyle.height}; }

void RadioRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal tint = isDown() ? kStyle.pressed : underMouse() ? kStyle.hover : 0.0;
  if (tint > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurface, tint));
    p.drawRoundedRect(QRectF(rect()), kStyle.radius, kStyle.radius);
  }
  const bool on = isChecked();
  const qreal opacity = isEnabled() ? 1.0 : 0.38;
  const QRect mark(kStyle.padding, (height() - kStyle.mark) / 2, kStyle.mark, kStyle.mark);
  materialIcon(on ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
               on ? &ColorRoles::primary : &ColorRoles::onSurfaceVariant)
      .paint(&p, mark, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  // Set after the mark is drawn, so it dims the label alone; the mark has its own Disabled mode.
  p.setOpacity(opacity);
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  // right() is the last pixel inside, hence the + 1: the mark ends at 35 and the label starts at
  // 52, which leaves it 236 pixels in a row 300 wide.
  const QRect label(mark.right() + 1 + kStyle.gap, 0, width() - mark.right() - 1 - kStyle.gap - kStyle.padding,
                    height());
  p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

}  // namespace brumora
