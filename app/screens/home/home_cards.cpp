/*
 * Paints the game rows of the home screen and of the saved games list, and the card background
 * they share with `HomeCard`. Positions are worked out from the row's rectangle by plain
 * arithmetic, without layouts or child widgets. Each painter's `buttons` gives the button
 * rectangles, and its `paintRow` draws and places text from that same result, so the two cannot
 * drift apart. Colours come from the theme handed in with each paint.
 */
#include "screens/home/home_cards.h"

#include "ui/card.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/one_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace brumora {

// The game's id identifies its row, which is why a deletion can remove a card by id after rows
// have shifted.
QString gameKey(const Game& game) { return game.id; }

namespace {
constexpr qreal kBorderWidth = 1.2;

constexpr int kPadding = 16;
constexpr int kButtonSize = 40;
constexpr int kChevronSize = 24;
constexpr int kIconSize = 22;
constexpr int kSquare = 48;
constexpr qreal kSquareRadius = 14;
constexpr qreal kGameCardRadius = 16;
constexpr qreal kTileRadius = HomeGameTilePainter::kRadius;

QFont font(int pixelSize, QFont::Weight weight) {
  QFont f = appFont(TextStyle::bodyMedium);
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

// Text is cut to the width of its box, so a long team name cannot run into the buttons beside it.
void drawElided(QPainter& painter, const QRect& box, const QString& text, const QFont& f,
                const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  painter.setFont(f);
  painter.setPen(color);
  painter.drawText(box, align, elidedOneLine(QFontMetrics(f), text, box.width()));
}

void drawIcon(QPainter& painter, const QString& name, const QRect& box, ColorRole role,
              IconStyle style = IconStyle::filled) {
  materialIcon(name, role, style).paint(&painter, box);
}

// The added 1 makes up for `QRect::center()` rounding down. For a 22 px icon in a 40 px button
// starting at 0, the centre is 19 and the icon starts at 19 - 11 + 1 = 9, leaving 9 px on both
// sides.
QRect centredSquare(const QRect& around, int size) {
  return {around.center().x() - size / 2 + 1, around.center().y() - size / 2 + 1, size, size};
}

// Saves and restores the painter so that its pen and brush do not reach the drawing that follows.
void hoverCircle(QPainter& painter, const ColorRoles& roles, const QRect& button) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(roleColor(roles, &ColorRoles::onSurface, 0.08));
  painter.drawEllipse(button);
  painter.restore();
}
}  // namespace

void paintCardDecoration(QPainter& painter, const AppTheme& theme, const QRectF& rect, qreal radius) {
  const bool dark = theme.brightness() == Brightness::dark;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen paints half its width on either side of the path. Moving the path in by 0.6 keeps the
  // 1.2 px border inside `rect`, where it is not clipped.
  const qreal half = kBorderWidth / 2;
  const QRectF inner = rect.adjusted(half, half, -half, -half);
  painter.setPen(QPen(tournamentCardColorsFor(dark ? Brightness::dark : Brightness::light).border, kBorderWidth));
  painter.setBrush(tournamentCardColorsFor(dark ? Brightness::dark : Brightness::light).fill);
  painter.drawRoundedRect(inner, radius, radius);
  painter.restore();
}

HomeCard::HomeCard(qreal radius, QWidget* parent) : QWidget(parent), _radius(radius) {
  markAsCard(this);
}

// The theme is looked up on each paint, so a repaint is enough to follow a theme change.
void HomeCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCardDecoration(painter, AppTheme::of(this), QRectF(rect()), _radius);
}

// `row` must be a valid index into `rows`; it is not checked here.
void HomeGameTilePainter::paintRow(QPainter& painter, int row, const QRect& rect,
                                   const RowPaintState& state) const {
  const ColorRoles& roles = state.theme->roles();
  const HomeGameRow& r = rows[static_cast<size_t>(row)];
  paintCardDecoration(painter, *state.theme, QRectF(rect), kTileRadius);
  const QList<RowButton> b = buttons(row, rect);
  const QRect chevron(rect.right() - kPadding / 2 - kChevronSize, rect.center().y() - kChevronSize / 2,
                      kChevronSize, kChevronSize);
  // The text ends 4 px before the delete button. In a row from 0 to 399 the button starts at 399 -
  // 8 - 24 - 40 = 327, so the text stops at 323.
  const int textRight = b[kDeleteButton].rect.left() - 4;
  const QRect title(rect.left() + kPadding, rect.top() + 10, textRight - rect.left() - kPadding, 22);
  const QRect subtitle(title.left(), title.bottom() + 2, title.width(), 20);
  drawElided(painter, title, r.title, font(16, QFont::Normal), roleColor(roles, &ColorRoles::onSurface));
  drawElided(painter, subtitle, r.subtitle, font(14, QFont::Normal),
             roleColor(roles, &ColorRoles::onSurfaceVariant));
  // The hover circle goes first so that the icon lies on top of it.
  if (state.hoveredButton == kDeleteButton) hoverCircle(painter, roles, b[kDeleteButton].rect);
  drawIcon(painter, QStringLiteral("delete"), centredSquare(b[kDeleteButton].rect, kIconSize),
           &ColorRoles::error, IconStyle::outlined);
  drawIcon(painter, QStringLiteral("chevron_right"), chevron, &ColorRoles::onSurfaceVariant);
}

// The row number is ignored because each tile has its delete button.
QList<RowButton> HomeGameTilePainter::buttons(int, const QRect& rect) const {
  const QRect del(rect.right() - kPadding / 2 - kChevronSize - kButtonSize,
                  rect.center().y() - kButtonSize / 2, kButtonSize, kButtonSize);
  return {RowButton{.rect = del, .tooltip = deleteTooltip}};
}

void GameCardPainter::paintRow(QPainter& painter, int row, const QRect& rect,
                               const RowPaintState& state) const {
  const ColorRoles& roles = state.theme->roles();
  const GameCardRow& r = rows[static_cast<size_t>(row)];
  painter.save();
  painter.setPen(QPen(roleColor(roles, &ColorRoles::outlineVariant), 1));
  painter.setBrush(roleColor(roles, &ColorRoles::surfaceContainerLow));
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kGameCardRadius, kGameCardRadius);
  const QRect square(rect.left() + 12, rect.center().y() - kSquare / 2 + 1, kSquare, kSquare);
  painter.setPen(Qt::NoPen);
  painter.setBrush(roleColor(roles, r.completed ? &ColorRoles::primaryContainer
                                               : &ColorRoles::secondaryContainer));
  painter.drawRoundedRect(QRectF(square), kSquareRadius, kSquareRadius);
  painter.restore();
  if (r.completed) {
    QFont f = font(14, QFont::Black);
    QFontMetrics fm(f);
    // A score wider than 42 px is set at 11 px instead of 14; if it is still too wide,
    // `drawElided` shortens it.
    if (fm.horizontalAdvance(r.score) > kSquare - 6) f.setPixelSize(11);
    drawElided(painter, square, r.score, f, roleColor(roles, &ColorRoles::onPrimaryContainer),
               Qt::AlignCenter);
  } else {
    drawIcon(painter, QStringLiteral("play_arrow"), centredSquare(square, 26),
             &ColorRoles::onSecondaryContainer);
  }

  const QList<RowButton> b = buttons(row, rect);
  const QRect chevron(rect.right() - 8 - kChevronSize, rect.center().y() - kChevronSize / 2 + 1,
                      kChevronSize, kChevronSize);
  // Without a summary button the text may run on to the chevron. In a row from 0 to 399 it ends at
  // 323 - 6 = 317 for a completed game and at 367 - 6 = 361 for an unfinished one.
  const int textRight = (b.isEmpty() ? chevron.left() : b[kSummaryButton].rect.left()) - 6;
  const int left = square.right() + 13;
  const int lines = r.winner.isEmpty() ? 2 : 3;
  // Half the height of the text block, to centre it in the row: 22 + 18 = 40 gives 20 for two
  // lines, and 17 more for the winner makes 57, rounded up to 29.
  const int top = rect.center().y() - (lines == 3 ? 29 : 20);
  const QRect title(left, top, textRight - left, 22);
  drawElided(painter, title, r.title, font(16, QFont::Bold), roleColor(roles, &ColorRoles::onSurface));
  const QRect meta(left, title.bottom() + 1, title.width(), 18);
  drawElided(painter, meta, r.meta, font(13, QFont::Normal), roleColor(roles, &ColorRoles::onSurfaceVariant));
  if (!r.winner.isEmpty()) {
    const QRect winner(left, meta.bottom() + 1, title.width(), 17);
    drawElided(painter, winner, r.winner, font(12, QFont::DemiBold), roleColor(roles, &ColorRoles::primary));
  }
  // The list is empty for an unfinished game, so it must be tested before it is indexed.
  if (!b.isEmpty()) {
    const QRect button = b[kSummaryButton].rect;
    painter.save();
    painter.setPen(QPen(roleColor(roles, &ColorRoles::outline), 1));
    painter.setBrush(state.hoveredButton == kSummaryButton ? roleColor(roles, &ColorRoles::onSurface, 0.08)
                                                           : QColor(Qt::transparent));
    painter.drawEllipse(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
    drawIcon(painter, QStringLiteral("bar_chart"), centredSquare(button, 20), &ColorRoles::onSurfaceVariant);
  }
  drawIcon(painter, QStringLiteral("chevron_right"), chevron, &ColorRoles::onSurfaceVariant);
}

QList<RowButton> GameCardPainter::buttons(int row, const QRect& rect) const {
  // Only a completed game has a summary to open. An empty list also tells `paintRow` to give the
  // space to the text.
  if (!rows[static_cast<size_t>(row)].completed) return {};
  const QRect button(rect.right() - 8 - kChevronSize - 4 - kButtonSize,
                     rect.center().y() - kButtonSize / 2, kButtonSize, kButtonSize);
  return {RowButton{.rect = button, .tooltip = summaryTooltip}};
}

}  // namespace brumora
