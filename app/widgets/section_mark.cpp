/*
 * Paints a section's mark, the trophy as a glyph of the icon font and any other mark as a rendered
 * stone pixmap, and offers the same painting as a fixed-size square widget.
 */
#include "widgets/section_mark.h"

#include "ui/icons.h"
#include "ui/theme_accents.h"
#include "widgets/stone_icon.h"

#include <QPainter>

namespace brumora {

void paintSectionMark(QPainter& painter, const QRectF& box, SectionMark mark) {
  if (mark == SectionMark::trophy) {
    // Font and pen change only in this branch, so the caller's painter state is restored before
    // returning.
    painter.save();
    painter.setFont(materialIconFont(qRound(box.height())));
    painter.setPen(accentColors().trophy);
    const char32_t glyph = materialGlyph(QStringLiteral("emoji_events"));
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    painter.restore();
    return;
  }
  // The pixmap is rendered at the device's pixel ratio to stay sharp; without a device the ratio
  // is 1.0.
  const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  painter.drawPixmap(box.topLeft(), StoneIcon::render(box.height(), std::nullopt, dpr));
}

SectionMarkIcon::SectionMarkIcon(SectionMark mark, int size, QWidget* parent)
    : QWidget(parent), _mark(mark), _size(size) {
  setFixedSize(size, size);
}

void SectionMarkIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintSectionMark(painter, QRectF(rect()), _mark);
}

}  // namespace brumora
