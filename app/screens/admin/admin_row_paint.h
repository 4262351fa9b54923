#pragma once

// Drawing the parts of the inspector's cards that its row lists paint: the card, pills, text cut
// to its room, buttons, spinners, chips that wrap. Every text is drawn as plain text.

#include "ui/theme.h"
#include "widgets/painted_row_list.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace brumora {

namespace row_paint {

struct Style {
  int padding = 14;
  int innerSpacing = 8;
  qreal radius = 12;
  int pillPadX = 10;
  int pillPadY = 3;
  int buttonHeight = 36;
  int buttonPadX = 12;
  int buttonIcon = 18;
  int buttonGap = 8;
  int iconButton = 36;
  int iconButtonGlyph = 20;
  int spinner = 20;
  qreal spinnerStroke = 2.5;
  int chipSpacing = 6;
  int badge = 20;
  int focusWidth = 2;
};
inline constexpr Style kStyle;

[[nodiscard]] QFont boldFont(TextStyle style);
// The metrics of a text style, made once: a list measures every row with them.
[[nodiscard]] const QFontMetrics& metricsOf(TextStyle style, bool bold = false);

// The inspector's lists of cards: scrolling by themselves, cards at most a readable width and
// centred, the keyboard on a card's buttons and drawn by the card. `rowsOpen`: a click on a card
// outside its buttons opens it.
[[nodiscard]] RowListStyle cardListStyle(bool rowsOpen);

// The card's ground and outline, with the hover tint and, when the keyboard is on the card
// itself, its ring.
void drawCard(QPainter& p, const ColorRoles& roles, const QRect& rect, const RowPaintState& state);

// One line cut with an ellipsis to `rect`'s width; answers whether it was cut.
bool drawLine(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
[[nodiscard]] bool fits(const QString& text, const QFont& font, int width);

[[nodiscard]] QSize pillSize(const QString& text, bool bold);
void drawPill(QPainter& p, const QRect& rect, const QString& text, const QColor& color, bool dark, bool bold);

// A Material glyph in `color`, centred in `rect`.
void drawGlyph(QPainter& p, const QRect& rect, const QString& icon, const QColor& color);

// A text button (icon and label in the primary colour); `tonal`: on the secondary container.
[[nodiscard]] QSize buttonSize(const QString& text);
void drawButton(QPainter& p, const ColorRoles& roles, const QRect& rect, const QString& icon, const QString& text,
                bool hovered, bool focused, bool tonal = false);
void drawIconButton(QPainter& p, const ColorRoles& roles, const QRect& rect, const QString& icon, bool hovered,
                    bool focused);

void drawSpinner(QPainter& p, const ColorRoles& roles, const QRect& rect, qreal angle);

// A player chip: the position in a small round badge, then the label.
[[nodiscard]] QSize playerChipSize(const QString& label);
void drawPlayerChip(QPainter& p, const ColorRoles& roles, const QRect& rect, const QString& position,
                    const QString& label);

void drawDivider(QPainter& p, const ColorRoles& roles, int left, int right, int y);

// Places items left to right at (0, 0), wrapping when `width` runs out; an item wider than the
// row gets the whole row. Answers the height used.
int flow(const QList<QSize>& sizes, int width, QList<QRect>* placed);

}  // namespace row_paint
}  // namespace brumora
