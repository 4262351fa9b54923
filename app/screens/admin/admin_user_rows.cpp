/*
 * Draws the cards of the users list and works out their heights. Texts are measured once per user
 * without regard to width, and the height for a given width is then plain arithmetic on those
 * numbers. Painting walks the same lines with the same fonts and gaps as measuring, so a change to
 * one has to be made in the other. The row painter maps a list row to a user index and keeps
 * measurements by that index. Users are set before rows, because setting users empties the rows.
 */
#include "screens/admin/admin_user_rows.h"

#include "screens/admin/core/admin_user_filter.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/one_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace brumora {

namespace {

struct CardStyle {
  int padding = 14;
  int markSize = 40;
  int gap = 12;
  int arrowSize = 22;
  int lineGap = 3;
  int badgeGap = 10;
  int badgeHeight = 24;
  int badgePadding = 10;
  int badgeSpacing = 8;
  int rowGap = 8;
  int sidePadding = 16;
  qreal radius = 12;
  qreal badgeRadius = 8;
};
constexpr CardStyle kCard;

}  // namespace

QFont withEmojiFallback(QFont font) {
  QStringList families = font.families();
  // setFamilies replaces the whole list, so a font that reports a single family gets it put back
  // ahead of the emoji families.
  if (families.isEmpty()) families << font.family();
  families << QStringLiteral("Noto Color Emoji") << QStringLiteral("Segoe UI Emoji") << QStringLiteral("Apple Color Emoji");
  font.setFamilies(families);
  return font;
}

namespace {

QFont titleFont() {
  QFont font = appFont(TextStyle::titleMedium);
  font.setBold(true);
  return font;
}
QFont lineFont() { return appFont(TextStyle::bodyMedium); }
QFont idFont() { return appFont(TextStyle::bodySmall); }
QFont badgeFont() { return withEmojiFallback(appFont(TextStyle::labelMedium)); }

// The card's text lines under the title, each with the most lines it may take.
struct CardLine {
  QString text;
  int maxLines;
  bool dimmed;
};

// The id line is appended for every user, so the list is never empty; the others appear when there
// is something to show. Both measure and paint call this, which keeps their line counts equal.
QList<CardLine> linesOf(const AdminUser& user) {
  QList<CardLine> lines;
  if (!user.teamNames.isEmpty())
    lines.append({QStringLiteral("Команды: ") + user.teamNames.join(QStringLiteral(", ")), 2, false});
  if (!user.tournamentNames.isEmpty())
    lines.append({QStringLiteral("Турниры: ") + user.tournamentNames.join(QStringLiteral(", ")), 2, false});
  if (user.recentMatch && !user.recentMatch->isEmpty())
    lines.append({QStringLiteral("Матч: ") + *user.recentMatch, 1, false});
  lines.append({user.isApple() ? QStringLiteral("Apple ID") : QStringLiteral("ID: ") + user.tgUserId, 1, true});
  return lines;
}

// What the paddings, the mark, two gaps and the arrow leave over: 400 - 28 - 40 - 24 - 22 = 286
// for a card 400 wide. The floor of 1 keeps a very narrow card from giving a zero or negative
// width.
int textWidthFor(int cardWidth) {
  return std::max(1, cardWidth - 2 * kCard.padding - kCard.markSize - 2 * kCard.gap - kCard.arrowSize);
}

// Draws `text` wrapped at `width` from `top`, in at most `maxLines` lines, the last one cut
// with an ellipsis; answers the height used.
int drawClamped(QPainter& p, const QString& text, const QFont& font, int left, int top, int width,
                int maxLines) {
  const QFontMetrics metrics(font);
  // Matches the test in AdminUserCardPainter::height, which adds a line when the natural width
  // exceeds the text width: text exactly as wide as the column stays on one line in both.
  if (maxLines <= 1 || metrics.horizontalAdvance(text) <= width) {
    p.setFont(font);
    p.drawText(QRect(left, top, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(metrics, text, width));
    return metrics.height();
  }
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int y = 0;
  int drawnUpTo = 0;
  QList<QTextLine> lines;
  // The layout supplies the lines before the last one; with two allowed, one is laid out here and
  // the remainder goes to the elided line below.
  for (int i = 0; i < maxLines - 1; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += metrics.height();
    drawnUpTo = line.textStart() + line.textLength();
    lines << line;
  }
  layout.endLayout();
  for (const QTextLine& line : lines) line.draw(&p, QPointF(left, top));
  const QString rest = text.mid(drawnUpTo);
  p.setFont(font);
  p.drawText(QRect(left, top + y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             elidedOneLine(metrics, rest, width));
  return y + metrics.height();
}

// A simple apple: a round body with a notch at the top and a leaf.
void drawApple(QPainter& p, const QRectF& box, const QColor& color) {
  const qreal w = box.width();
  const QPointF c = box.center();
  QPainterPath body;
  body.addEllipse(QRectF(c.x() - w * 0.36, c.y() - w * 0.22, w * 0.42, w * 0.56));
  body.addEllipse(QRectF(c.x() - w * 0.06, c.y() - w * 0.22, w * 0.42, w * 0.56));
  // The two ellipses overlap by 0.12 of the width; under the default odd-even rule that strip
  // would count as outside the shape.
  body.setFillRule(Qt::WindingFill);
  QPainterPath bite;
  bite.addEllipse(QRectF(c.x() + w * 0.22, c.y() - w * 0.06, w * 0.22, w * 0.22));
  QPainterPath leaf;
  // Centred on the origin, so the rotation turns the leaf about its own middle before the
  // translation moves it into place.
  leaf.addEllipse(QRectF(-w * 0.06, -w * 0.13, w * 0.12, w * 0.26));
  QTransform turn;
  turn.translate(c.x() + w * 0.05, c.y() - w * 0.34);
  turn.rotate(40);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(body.simplified().subtracted(bite));
  p.drawPath(turn.map(leaf));
}

void drawMark(QPainter& p, const QRect& box, const AdminUser& user, const AppTheme& theme) {
  const bool dark = theme.brightness() == Brightness::dark;
  p.setPen(Qt::NoPen);
  if (user.isVk()) {
    p.setBrush(accentColors().vk);
    p.drawEllipse(box);
    QFont font = appFont(TextStyle::labelLarge);
    font.setBold(true);
    p.setFont(font);
    p.setPen(accentColors().onAccent);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("VK"));
    return;
  }
  p.setBrush(roleColor(theme.roles(), &ColorRoles::surfaceContainerHighest));
  p.drawEllipse(box);
  const QRect inner = box.adjusted(box.width() / 5, box.height() / 5, -box.width() / 5, -box.height() / 5);
  if (user.isApple()) {
    drawApple(p, inner, dark ? accentColors().appleOnDark : accentColors().appleOnLight);
    return;
  }
  p.setPen(accentColors().telegram);
  p.setFont(materialIconFont(inner.height()));
  // fromUcs4 without a length reads up to a zero, hence the second array element.
  p.drawText(inner.translated(1, 0), Qt::AlignCenter, QString::fromUcs4(std::array{materialGlyph(QStringLiteral("send")), char32_t(0)}.data()));
}

// A rounded badge at `left`; answers its width.
int drawBadge(QPainter& p, int left, int top, const QString& text, const QColor& fill, const QColor& ink) {
  const QFont font = badgeFont();
  const int width = QFontMetrics(font).horizontalAdvance(text) + 2 * kCard.badgePadding;
  const QRect box(left, top, width, kCard.badgeHeight);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, kCard.badgeRadius, kCard.badgeRadius);
  p.setFont(font);
  p.setPen(ink);
  p.drawText(box, Qt::AlignCenter, text);
  return width;
}

}  // namespace

// Adds up the card as if each text took a single line, in the order paint moves down it. Texts
// allowed more than one line also leave their natural width, from which height() later decides
// whether they wrap.
AdminUserCardMetrics AdminUserCardPainter::measure(const AdminUser& user) const {
  AdminUserCardMetrics metrics;
  metrics.lineHeight = QFontMetrics(lineFont()).height();
  int h = kCard.padding + QFontMetrics(titleFont()).height();
  for (const CardLine& line : linesOf(user)) {
    const QFont font = line.dimmed ? idFont() : lineFont();
    h += kCard.lineGap + QFontMetrics(font).height();
    if (line.maxLines > 1) metrics.wrappingWidths << QFontMetrics(font).horizontalAdvance(line.text);
  }
  metrics.fixedHeight = h + kCard.badgeGap + kCard.badgeHeight + kCard.padding;
  return metrics;
}

// Charges one extra line for each text wider than the column, which fits the limit of two lines
// set in linesOf; a higher limit would need more here. At width 400 the column is 286, so natural
// widths of 300 and 200 add one line.
int AdminUserCardPainter::height(const AdminUserCardMetrics& metrics, int width) const {
  const int textWidth = textWidthFor(width);
  int h = metrics.fixedHeight;
  for (int natural : metrics.wrappingWidths)
    if (natural > textWidth) h += metrics.lineHeight;
  return std::max(h, kCard.markSize + 2 * kCard.padding);
}

void AdminUserCardPainter::paint(QPainter& p, const AppTheme& theme, const QRect& rect, const AdminUser& user,
                                 const QString& displayName, bool hovered, bool current) const {
  const ColorRoles& roles = theme.roles();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(roleColor(roles, &ColorRoles::outlineVariant), 1));
  p.setBrush(roleColor(roles, &ColorRoles::surfaceContainerLow));
  // The half-pixel inset centres the one-pixel outline on whole pixels; without it antialiasing
  // would spread the line over two.
  p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kCard.radius, kCard.radius);
  if (hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(roles, &ColorRoles::onSurface, 0.05));
    p.drawRoundedRect(QRectF(rect), kCard.radius, kCard.radius);
  }
  if (current) {
    p.setPen(QPen(roleColor(roles, &ColorRoles::primary), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), kCard.radius, kCard.radius);
  }
  const int left = rect.left() + kCard.padding;
  drawMark(p, QRect(left, rect.top() + kCard.padding, kCard.markSize, kCard.markSize), user, theme);

  const int textLeft = left + kCard.markSize + kCard.gap;
  const int textWidth = textWidthFor(rect.width());
  int y = rect.top() + kCard.padding;
  p.setPen(roleColor(roles, &ColorRoles::onSurface));
  y += drawClamped(p, displayName, titleFont(), textLeft, y, textWidth, 1);
  for (const CardLine& line : linesOf(user)) {
    y += kCard.lineGap;
    p.setPen(roleColor(roles, line.dimmed ? &ColorRoles::outline : &ColorRoles::onSurfaceVariant));
    y += drawClamped(p, line.text, line.dimmed ? idFont() : lineFont(), textLeft, y, textWidth, line.maxLines);
  }
  y += kCard.badgeGap;
  int x = textLeft;
  x += drawBadge(p, x, y, QStringLiteral("🎮 ") + QString::number(user.gamesCount) + QStringLiteral(" игр"),
                 roleColor(roles, &ColorRoles::secondaryContainer), roleColor(roles, &ColorRoles::onSecondaryContainer));
  x += kCard.badgeSpacing;
  if (user.isApple()) {
    drawBadge(p, x, y, QStringLiteral("🍎 Apple"), roleColor(roles, &ColorRoles::onSurface, 0.08),
              roleColor(roles, &ColorRoles::onSurface));
  } else if (user.isVk()) {
    QColor fill = accentColors().vk;
    fill.setAlphaF(0.14);
    drawBadge(p, x, y, QStringLiteral("VK"), fill, accentColors().vk);
  } else {
    QColor fill = accentColors().telegram;
    fill.setAlphaF(0.14);
    drawBadge(p, x, y, QStringLiteral("✈️ TG"), fill, accentColors().telegram);
  }

  // Placed from the right edge and centred on the card's full height. In a card 400 wide starting
  // at 0 the text covers 66 to 351 and the arrow starts at 363.
  const QRect arrow(rect.right() - kCard.padding - kCard.arrowSize, rect.center().y() - kCard.arrowSize / 2,
                    kCard.arrowSize, kCard.arrowSize);
  p.setPen(roleColor(roles, &ColorRoles::onSurfaceVariant));
  p.setFont(materialIconFont(kCard.arrowSize));
  p.drawText(arrow, Qt::AlignCenter,
             QString::fromUcs4(std::array{materialGlyph(QStringLiteral("chevron_right")), char32_t(0)}.data()));
  p.restore();
}

RowListStyle userListStyle() {
  // The top margin repeats the row gap, so the first card has the same space above it as between
  // cards.
  return {.rowGap = kCard.rowGap,
          .scrolls = true,
          .topMargin = kCard.rowGap,
          .sideMargin = kCard.sidePadding,
          .paintsFocus = true,
          .clickMovesKeyboard = false};
}

// Rows and measurements both refer to positions in the old index, so both are dropped here. A null
// index leaves no rows and no measurements; otherwise there is one empty slot per user, and
// setRows has to follow.
void AdminUserRowPainter::setUsers(const AdminUserIndex* index) {
  _index = index;
  _metrics.assign(index != nullptr ? static_cast<std::size_t>(index->size()) : 0, std::nullopt);
  _rows.clear();
}

void AdminUserRowPainter::setRows(QList<int> rows) { _rows = std::move(rows); }

int AdminUserRowPainter::rowHeight(int row, int width) const {
  const int user = _rows[row];
  // Looked up by user rather than by row, so a measurement stays valid when setRows changes the
  // selection. Texts or fonts that change under the same index keep their old measurement until
  // setUsers is called again.
  std::optional<AdminUserCardMetrics>& metrics = _metrics[static_cast<std::size_t>(user)];
  if (!metrics) metrics = _card.measure(_index->user(user));
  return _card.height(*metrics, width);
}

void AdminUserRowPainter::paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const {
  // The focused row is the one painted with the `current` ring.
  if (_index == nullptr) return;
  const int user = _rows[row];
  _card.paint(painter, *state.theme, rect, _index->user(user), _index->displayName(user), state.hovered,
              state.focused);
}

}  // namespace brumora
