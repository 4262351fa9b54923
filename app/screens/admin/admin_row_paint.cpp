/*
 * Paints the parts of a card (frame, pills, buttons, chips, spinner, divider) straight onto a
 * QPainter, with no widgets. The size functions and the matching draw functions use the same
 * paddings and fonts, so a rect made from pillSize, buttonSize or playerChipSize holds its text
 * uncut, and both halves of a pair must change together. The draw functions leave the painter's
 * pen and other settings changed, so a caller that needs them back saves the painter first.
 */
#include "screens/admin/admin_row_paint.h"

#include "ui/icons.h"
#include "ui/one_line.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <optional>

namespace brumora::row_paint {

QFont boldFont(TextStyle style) {
  QFont font = appFont(style);
  font.setBold(true);
  return font;
}

// Measuring uses cached metrics, so laying out many rows does not build them anew each time. Each
// style has two slots, plain then bold: style 3 in bold is slot 7. The 32 slots hold 16 styles,
// and at() throws for a style beyond them. The reference stays valid because a filled slot is
// never replaced.
const QFontMetrics& metricsOf(TextStyle style, bool bold) {
  // Every font here is wholly given (family, pixel size, weight), so its metrics never change.
  static std::array<std::optional<QFontMetrics>, 32> cache;
  std::optional<QFontMetrics>& metrics = cache.at(static_cast<std::size_t>(style) * 2 + (bold ? 1 : 0));
  if (!metrics) metrics.emplace(bold ? boldFont(style) : appFont(style));
  return *metrics;
}

namespace {

void drawRing(QPainter& p, const ColorRoles& roles, const QRectF& rect, qreal radius) {
  p.setPen(QPen(roleColor(roles, &ColorRoles::primary), kStyle.focusWidth));
  p.setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so the 1 px inset keeps a ring up to 2 px wide inside the
  // rect, where repainting the card covers it.
  p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
}

}  // namespace

// Only rowsOpen varies here. The gap, scroll step, side margin and readable width equal those of
// kRowList in admin_row_list.cpp but are separate values, so a change there does not reach this
// style.
RowListStyle cardListStyle(bool rowsOpen) {
  return {.rowGap = 12,
          .scrolls = true,
          .scrollStep = 40,
          .topMargin = 12,
          .bottomMargin = 16,
          .sideMargin = 16,
          .readableWidth = 1040,
          .rowsOpen = rowsOpen,
          .paintsFocus = true,
          .keyboardOnButtons = true};
}

void drawCard(QPainter& p, const ColorRoles& roles, const QRect& rect, const RowPaintState& state) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(roleColor(roles, &ColorRoles::outlineVariant), 1));
  p.setBrush(roleColor(roles, &ColorRoles::surfaceContainerLow));
  // The half-pixel inset puts the 1 px border on pixel centres, which keeps it sharp with
  // antialiasing.
  p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kStyle.radius, kStyle.radius);
  // The card is tinted only while the mouse is on it and not on one of its buttons; the focus ring
  // below follows the same rule for the keyboard.
  if (state.hovered && state.hoveredButton < 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(roles, &ColorRoles::onSurface, 0.04));
    p.drawRoundedRect(QRectF(rect), kStyle.radius, kStyle.radius);
  }
  if (state.focused && state.focusedButton < 0) drawRing(p, roles, QRectF(rect), kStyle.radius);
}

// Compares the same rounded width as drawLine, and a text exactly as wide as the room fits. The
// text is measured as given, without the oneLine step that drawLine takes.
bool fits(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).horizontalAdvance(text) <= width;
}

// Draws the text on one line, cut with an ellipsis at the right if needed, and returns true when
// it was cut. The comparison is with the text after oneLine, so joining lines alone does not count
// as a cut.
bool drawLine(QPainter& p, const QRect& rect, const QString& whole, const QFont& font, const QColor& color,
              Qt::Alignment align) {
  const QString text = oneLine(whole);
  const QFontMetrics metrics(font);
  // The whole text when its rounded width fits: elidedText measures the fractional one, and would
  // cut a word that the room was made for.
  const QString shown =
      metrics.horizontalAdvance(text) <= rect.width() ? text : metrics.elidedText(text, Qt::ElideRight, rect.width());
  p.setFont(font);
  p.setPen(color);
  // Plain text: drawText never reads markup, and no mnemonic is taken from "&".
  p.drawText(rect, static_cast<int>(align) | Qt::TextSingleLine | Qt::TextDontClip, shown);
  return shown != text;
}

// Must be asked with the same `bold` as drawPill, or the text is measured in another weight than
// it is drawn in.
QSize pillSize(const QString& text, bool bold) {
  const QFontMetrics& metrics = metricsOf(TextStyle::labelMedium, bold);
  return {metrics.horizontalAdvance(text) + 2 * kStyle.pillPadX, metrics.height() + 2 * kStyle.pillPadY};
}

void drawPill(QPainter& p, const QRect& rect, const QString& text, const QColor& color, bool dark, bool bold) {
  p.setRenderHint(QPainter::Antialiasing);
  QColor tint = color;
  // The fill is the given colour at 16 % opacity, so the card shows through; the text takes the
  // same colour, lightened on a dark theme and darkened on a light one.
  tint.setAlphaF(0.16);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  const qreal radius = rect.height() / 2.0;
  p.drawRoundedRect(QRectF(rect), radius, radius);
  QFont font = appFont(TextStyle::labelMedium);
  font.setBold(bold);
  drawLine(p, rect.adjusted(kStyle.pillPadX, 0, -kStyle.pillPadX, 0), text, font,
           dark ? color.lighter(140) : color.darker(115), Qt::AlignCenter);
}

void drawGlyph(QPainter& p, const QRect& rect, const QString& icon, const QColor& color) {
  p.setPen(color);
  p.setFont(materialIconFont(std::min(rect.width(), rect.height())));
  // fromUcs4 is given no length and reads up to a zero, so the glyph is followed by one.
  p.drawText(rect, Qt::AlignCenter, QString::fromUcs4(std::array{materialGlyph(icon), char32_t(0)}.data()));
}

QSize buttonSize(const QString& text) {
  const QFontMetrics& metrics = metricsOf(TextStyle::labelLarge);
  return {2 * kStyle.buttonPadX + kStyle.buttonIcon + kStyle.buttonGap + metrics.horizontalAdvance(text),
          kStyle.buttonHeight};
}

// Centres the icon and label as one group. With 100 px of room and 80 px of content the group
// starts 10 px past the padding; with less room than content it starts at the padding, and
// drawLine shortens the label.
void drawButton(QPainter& p, const ColorRoles& roles, const QRect& rect, const QString& icon, const QString& text,
                bool hovered, bool focused, bool tonal) {
  p.setRenderHint(QPainter::Antialiasing);
  const qreal radius = rect.height() / 2.0;
  const QColor ink = roleColor(roles, tonal ? &ColorRoles::onSecondaryContainer : &ColorRoles::primary);
  if (tonal) {
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(roles, &ColorRoles::secondaryContainer));
    p.drawRoundedRect(QRectF(rect), radius, radius);
  }
  if (hovered) {
    p.setPen(Qt::NoPen);
    QColor tint = ink;
    tint.setAlphaF(0.08);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect), radius, radius);
  }
  if (focused) drawRing(p, roles, QRectF(rect), radius);
  const QFont font = appFont(TextStyle::labelLarge);
  const int textWidth = QFontMetrics(font).horizontalAdvance(text);
  const int content = kStyle.buttonIcon + kStyle.buttonGap + textWidth;
  const int room = rect.width() - 2 * kStyle.buttonPadX;
  int left = rect.left() + kStyle.buttonPadX + std::max(0, (room - content) / 2);
  drawGlyph(p, QRect(left, rect.center().y() - kStyle.buttonIcon / 2, kStyle.buttonIcon, kStyle.buttonIcon), icon, ink);
  left += kStyle.buttonIcon + kStyle.buttonGap;
  // The label gets what is left up to the right padding. QRect::right() is the last pixel inside,
  // hence the + 1.
  drawLine(p, QRect(left, rect.top(), rect.right() - kStyle.buttonPadX - left + 1, rect.height()), text, font, ink);
}

void drawIconButton(QPainter& p, const ColorRoles& roles, const QRect& rect, const QString& icon, bool hovered,
                    bool focused) {
  p.setRenderHint(QPainter::Antialiasing);
  const qreal radius = rect.height() / 2.0;
  if (hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(roles, &ColorRoles::primary, 0.08));
    p.drawRoundedRect(QRectF(rect), radius, radius);
  }
  if (focused) drawRing(p, roles, QRectF(rect), radius);
  const int g = kStyle.iconButtonGlyph;
  drawGlyph(p, QRect(rect.center().x() - g / 2, rect.center().y() - g / 2, g, g), icon,
            roleColor(roles, &ColorRoles::primary));
}

void drawSpinner(QPainter& p, const ColorRoles& roles, const QRect& rect, qreal angle) {
  p.setRenderHint(QPainter::Antialiasing);
  // Half the stroke lies outside the arc's path, so the box shrinks by that and half a pixel more
  // to keep the round caps inside the rect.
  const qreal inset = kStyle.spinnerStroke / 2 + 0.5;
  const QRectF box = QRectF(rect).adjusted(inset, inset, -inset, -inset);
  QPen pen(roleColor(roles, &ColorRoles::primary), kStyle.spinnerStroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A three-quarter arc, turned by `angle` (Qt counts sixteenths of a degree, anticlockwise).
  p.drawArc(box, static_cast<int>(-angle * 16), 270 * 16);
}

// From left to right: 4 px, the badge, 6 px, the label, 12 px; 4 px above and below the badge.
// drawPlayerChip repeats these numbers, so change them in both places.
QSize playerChipSize(const QString& label) {
  const QFontMetrics& metrics = metricsOf(TextStyle::bodySmall);
  return {4 + kStyle.badge + 6 + metrics.horizontalAdvance(label) + 12, kStyle.badge + 8};
}

void drawPlayerChip(QPainter& p, const ColorRoles& roles, const QRect& rect, const QString& position,
                    const QString& label) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(roleColor(roles, &ColorRoles::outlineVariant));
  p.setBrush(roleColor(roles, &ColorRoles::surfaceContainerHigh));
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const QRect badge(rect.left() + 4, rect.top() + (rect.height() - kStyle.badge) / 2, kStyle.badge, kStyle.badge);
  p.setPen(Qt::NoPen);
  p.setBrush(roleColor(roles, &ColorRoles::primary));
  p.drawEllipse(badge);
  // Going through drawLine, a position text wider than the badge is cut to the badge's width.
  drawLine(p, badge, position, boldFont(TextStyle::bodySmall), roleColor(roles, &ColorRoles::onPrimary), Qt::AlignCenter);
  const int left = badge.right() + 1 + 6;
  // In a rect of playerChipSize this comes to exactly the label's width, so the label is drawn
  // whole.
  drawLine(p, QRect(left, rect.top(), rect.right() - 12 - left + 1, rect.height()), label, appFont(TextStyle::bodySmall),
           roleColor(roles, &ColorRoles::onSurface));
}

void drawDivider(QPainter& p, const ColorRoles& roles, int left, int right, int y) {
  p.setPen(QPen(roleColor(roles, &ColorRoles::outlineVariant), 1));
  p.drawLine(QPointF(left, y + 0.5), QPointF(right, y + 0.5));
}

// Places the sizes left to right, starts a new line when the next does not fit, and returns the
// total height, 0 for no sizes. In a width of 100, items 60 and 50 wide and 20 high take two
// lines: 40 plus one spacing. Rects are relative to (0, 0) and are appended to `placed`, which is
// not cleared first; pass null to get the height alone.
int flow(const QList<QSize>& sizes, int width, QList<QRect>* placed) {
  int x = 0;
  int y = 0;
  int lineHeight = 0;
  for (const QSize& size : sizes) {
    // An item wider than the line is narrowed to it, and stays at least 1 px wide even when there
    // is no width.
    const int w = std::min(size.width(), std::max(1, width));
    // The x > 0 test keeps the first item of a line where it is, so no empty line is made before
    // it.
    if (x > 0 && x + w > width) {
      x = 0;
      y += lineHeight + kStyle.chipSpacing;
      lineHeight = 0;
    }
    if (placed != nullptr) placed->append(QRect(QPoint(x, y), QSize(w, size.height())));
    x += w + kStyle.chipSpacing;
    lineHeight = std::max(lineHeight, size.height());
  }
  return y + lineHeight;
}

}  // namespace brumora::row_paint
