/*
 * Turns a tournament game into the texts and flags of its card, then lays out and paints the card
 * and its buttons. tournamentGameRow does the wording ahead of time, and TournamentGamePainter
 * reads the finished rows, measures them and draws them. The layout has one source: boxesOf splits
 * the card's rectangle, and buttons and paintRow both start from it, so the button rectangles and
 * the drawing agree. actions, buttons and the paint loop share one index order, whose length
 * depends on hasSummary, so a change to one must be carried into the others.
 */
#include "screens/tournament/tournament_game_list.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "ui/icons.h"
#include "ui/one_line.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace brumora {

namespace {

// Pixel sizes of the card, which have to fit into kRowHeight. From the top: 12 + 24 for the header
// + 6 puts the red side at 42, 32 + 2 puts yellow at 76, 32 + 6 puts the divider at 114, and 1 + 3
// puts the actions at 118. With 36 for the actions the content ends at 154 of 164.
struct CardStyle {
  int padding = 16;
  int top = 12;
  int headerHeight = 24;
  int gap = 6;
  int sideHeight = 32;
  int sideGap = 2;
  int dot = 12;
  int scoreChipWidth = 36;
  int scoreChipHeight = 26;
  qreal scoreChipRadius = 8;
  int smallIcon = 16;
  int pillPadX = 8;
  int actionHeight = 36;
  int actionIcon = 18;
  int actionPadX = 6;
  int actionIconGap = 6;
  int deleteButton = 36;
  int deleteIcon = 20;
  int chevron = 20;
  qreal tint = 0.15;
};
constexpr CardStyle kCard;

QFont cardFont(TextStyle style, QFont::Weight weight) {
  QFont font = appFont(style);
  font.setWeight(weight);
  return font;
}

QColor tinted(QColor c, qreal opacity) {
  c.setAlphaF(opacity);
  return c;
}

// A missing score becomes a dash, while a score of 0 is printed as "0"; the optional tells them
// apart.
QString scoreText(const std::optional<std::int64_t>& points) {
  return points ? QString::number(*points) : QStringLiteral("—");
}

// A rounded pill holding one line of text, its left or right edge at `x`.
QRect pillRect(const QString& text, const QFont& font, int x, int centreY, bool fromRight) {
  const QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(text) + 2 * kCard.pillPadX;
  const int height = fm.height() + 6;
  // With fromRight, x is the first pixel past the pill: for x = 344 and a width of 60 the pill
  // covers 284 to 343. The caller therefore passes QRect::right() + 1, as right() is the last
  // pixel inside.
  return {fromRight ? x - width : x, centreY - height / 2, width, height};
}

void paintPill(QPainter& p, const QRect& box, const QString& text, const QFont& font, const QColor& background,
               const QColor& foreground) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  p.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
  p.setFont(font);
  p.setPen(foreground);
  p.drawText(box, Qt::AlignCenter, text);
  p.restore();
}

// Draws one side from both ends inwards: the stone's dot at the left, the score chip at the right,
// then the name and the hammer icon in what remains. The chip must be placed before the name,
// since its left edge limits the name's room.
void paintSide(QPainter& p, const ColorRoles& roles, const TournamentSideRow& side, const QRect& box) {
  const int mid = box.center().y();
  const QColor color = QColor::fromRgba(side.color);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QRect(box.left(), mid - kCard.dot / 2, kCard.dot, kCard.dot));
  const QRect chip(box.right() + 1 - kCard.scoreChipWidth, mid - kCard.scoreChipHeight / 2, kCard.scoreChipWidth,
                   kCard.scoreChipHeight);
  if (!side.hasScore) {
    p.setFont(appFont(TextStyle::titleMedium));
    p.setPen(roleColor(roles, &ColorRoles::onSurfaceVariant));
    p.drawText(chip, Qt::AlignCenter, side.score);
  } else {
    p.setBrush(side.isWinner ? tinted(color, kCard.tint) : roleColor(roles, &ColorRoles::surfaceContainerHighest));
    p.drawRoundedRect(QRectF(chip), kCard.scoreChipRadius, kCard.scoreChipRadius);
    p.setFont(cardFont(TextStyle::titleMedium, side.isWinner ? QFont::Black : QFont::Bold));
    p.setPen(side.isWinner ? color : roleColor(roles, &ColorRoles::onSurface));
    p.drawText(chip, Qt::AlignCenter, side.score);
  }
  // Winning outranks being tracked for the weight, so a tracked winner is ExtraBold; the name's
  // colour depends on tracking alone.
  const QFont nameFont = cardFont(TextStyle::bodyLarge, side.isWinner    ? QFont::ExtraBold
                                                        : side.isTracked ? QFont::Bold
                                                                         : QFont::Medium);
  const int left = box.left() + kCard.dot + 10;
  const int hammer = side.hasHammer ? kCard.smallIcon + 6 : 0;
  // On a card 360 wide the side box runs from 16 to 343, the chip starts at 308 and the name at
  // 38, which leaves 308 - 12 - 38 = 258 pixels, or 236 with the hammer. max keeps a very narrow
  // card from giving a negative width.
  const int room = std::max(0, chip.left() - 12 - left - hammer);
  const QFontMetrics fm(nameFont);
  const QString name = elidedOneLine(fm, side.name, room);
  // The hammer is placed by the width of the shortened name, so it follows a short name closely
  // and still clears the chip beside a long one.
  const int nameWidth = fm.horizontalAdvance(name);
  p.setFont(nameFont);
  p.setPen(roleColor(roles, side.isTracked ? &ColorRoles::primary : &ColorRoles::onSurface));
  p.drawText(QRect(left, box.top(), nameWidth + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  if (side.hasHammer) {
    materialIcon(QStringLiteral("gavel"), &ColorRoles::onSurfaceVariant)
        .paint(&p, QRect(left + nameWidth + 6, mid - kCard.smallIcon / 2, kCard.smallIcon, kCard.smallIcon));
  }
  p.restore();
}

// Where the card's parts lie.
struct CardBoxes {
  QRect header;
  QRect red;
  QRect yellow;
  int divider = 0;
  QRect actions;
};

CardBoxes boxesOf(const QRect& rect) {
  CardBoxes b;
  const int left = rect.left() + kCard.padding;
  const int right = rect.right() - kCard.padding;
  b.header = QRect(QPoint(left, rect.top() + kCard.top), QPoint(right, rect.top() + kCard.top + kCard.headerHeight - 1));
  b.red = QRect(left, b.header.bottom() + 1 + kCard.gap, right - left + 1, kCard.sideHeight);
  b.yellow = b.red.translated(0, kCard.sideHeight + kCard.sideGap);
  b.divider = b.yellow.bottom() + 1 + kCard.gap;
  // The box starts actionPadX left of the text edge, so the first button's icon, inset by the same
  // 6 pixels, lines up with the content at 16. Its width leaves 8 pixels at the right: for a card
  // 360 wide it runs from 10 to 351.
  b.actions = QRect(rect.left() + kCard.padding - kCard.actionPadX, b.divider + 1 + kCard.gap / 2,
                    rect.width() - kCard.padding + kCard.actionPadX - 8, kCard.actionHeight);
  return b;
}

// A compact button is 2 * 6 + 18 = 30 wide; otherwise the 6 pixel gap and the label are added, so
// a label of 60 makes 96.
int actionWidth(const QString& label, bool compact) {
  const int text = compact ? 0 : QFontMetrics(appFont(TextStyle::labelLarge)).horizontalAdvance(label) + kCard.actionIconGap;
  return 2 * kCard.actionPadX + kCard.actionIcon + text;
}

}  // namespace

QString tournamentGameKey(const TournamentGameCardParams& card) { return card.game.id; }

// Builds all that the card shows, so painting does not need the game itself. The outcome comes
// from tournamentGameResult; where it has no result for a tracked team, the game's own status
// picks the chip.
TournamentGameRow tournamentGameRow(const TournamentGameCardParams& params, const AppStrings& s) {
  const Game& game = params.game;
  const std::optional<QString>& tracked = params.trackedTeamName;
  const TournamentGameResult result = tournamentGameResult(params);
  TournamentGameRow row;
  row.number = QLatin1Char('#') + QString::number(params.number);
  // The last two texts go in with one arg call, so a % sign followed by a digit in the first is
  // not taken for a placeholder.
  row.info = QStringLiteral("%1 %2 • %3").arg(game.ends).arg(s.endsCount().toLower(), tournamentDateText(game.createdAt));
  switch (result.tracked) {
    case TrackedOutcome::win:
      row.look = TournamentStatusLook::win;
      row.status = QStringLiteral("🏆 ") + s.win();
      break;
    case TrackedOutcome::loss:
      row.look = TournamentStatusLook::loss;
      row.status = s.loss();
      break;
    case TrackedOutcome::none:
      row.look = game.status == GameStatus::completed ? TournamentStatusLook::completed : TournamentStatusLook::ongoing;
      row.status = game.status == GameStatus::completed ? s.completed() : s.ongoing();
      break;
  }
  const auto isTracked = [&](const QString& name) { return tracked && name == *tracked; };
  // Red is the first team and yellow the second, whatever stone colours they play with: the drawn
  // colour comes from team1Color or team2Color, while the hammer is matched against the side names
  // "red" and "yellow".
  row.red = {.name = game.redTeamName,
             .color = CurlingStoneColors::getColor(game.team1Color, CurlingStoneColors::kRed),
             .score = scoreText(params.redScore),
             .hasScore = params.redScore.has_value(),
             .isWinner = result.redWon,
             .isTracked = isTracked(game.redTeamName),
             .hasHammer = game.hammerTeamColor == u"red"};
  row.yellow = {.name = game.yellowTeamName,
                .color = CurlingStoneColors::getColor(game.team2Color, CurlingStoneColors::kYellow),
                .score = scoreText(params.yellowScore),
                .hasScore = params.yellowScore.has_value(),
                .isWinner = result.yellowWon,
                .isTracked = isTracked(game.yellowTeamName),
                .hasHammer = game.hammerTeamColor == u"yellow"};
  row.hasSummary = game.status == GameStatus::completed;
  return row;
}

// Measures the labels in full and compares the sum with the card. The fixed part is 16 + 8 + 20 +
// 36 = 80; with labels of 60 a completed game adds 3 * 96 and goes compact below 368, an ongoing
// one below 272. Rows of one list can therefore differ.
bool TournamentGamePainter::compactActions(int row, int width) const {
  const TournamentGameRow& r = rows[static_cast<std::size_t>(row)];
  int needed = kCard.padding + 8 + kCard.chevron + kCard.deleteButton + actionWidth(replayLabel, false) +
               actionWidth(statsLabel, false);
  if (r.hasSummary) needed += actionWidth(summaryLabel, false);
  return width < needed;
}

QList<TournamentGameAction> TournamentGamePainter::actions(int row) const {
  if (rows[static_cast<std::size_t>(row)].hasSummary) {
    return {TournamentGameAction::replay, TournamentGameAction::stats, TournamentGameAction::summary,
            TournamentGameAction::remove};
  }
  return {TournamentGameAction::replay, TournamentGameAction::stats, TournamentGameAction::remove};
}

// Text buttons are set side by side from the left, and the delete button is placed from the right
// edge, before the chevron. The result has one entry for each entry of actions, in the same order,
// because the two are matched by index.
QList<RowButton> TournamentGamePainter::buttons(int row, const QRect& rect) const {
  const bool compact = compactActions(row, rect.width());
  const QRect actionsBox = boxesOf(rect).actions;
  QList<RowButton> out;
  int x = actionsBox.left();
  for (const TournamentGameAction action : actions(row)) {
    if (action == TournamentGameAction::remove) {
      const QRect del(actionsBox.right() + 1 - kCard.chevron - kCard.deleteButton,
                      actionsBox.center().y() - kCard.deleteButton / 2, kCard.deleteButton, kCard.deleteButton);
      out << RowButton{.rect = del, .tooltip = deleteTooltip};
      continue;
    }
    const QString& label = action == TournamentGameAction::replay ? replayLabel
                           : action == TournamentGameAction::stats ? statsLabel
                                                                   : summaryLabel;
    const int w = actionWidth(label, compact);
    out << RowButton{.rect = QRect(x, actionsBox.top(), w, actionsBox.height()), .tooltip = compact ? label : QString()};
    x += w;
  }
  return out;
}

void TournamentGamePainter::paintRow(QPainter& p, int row, const QRect& rect, const RowPaintState& state) const {
  const ColorRoles& roles = state.theme->roles();
  const TournamentGameRow& r = rows[static_cast<std::size_t>(row)];
  const CardBoxes b = boxesOf(rect);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The card lights up only while the pointer is on the card itself; over a button, that button
  // gets the highlight instead.
  p.setBrush(roleColor(roles, state.hovered && state.hoveredButton < 0 ? &ColorRoles::surfaceContainer
                                                                       : &ColorRoles::surfaceContainerLow));
  p.setPen(QPen(roleColor(roles, &ColorRoles::outlineVariant), 1));
  // Moved in by half a pixel, the one-pixel outline falls on whole pixels; on the bare edge
  // antialiasing would spread it over two.
  p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

  // Header: number, ends and date, the status chip at the right.
  const QFont pillFont = cardFont(TextStyle::labelMedium, QFont::Bold);
  const int mid = b.header.center().y();
  const QRect number = pillRect(r.number, pillFont, b.header.left(), mid, false);
  paintPill(p, number, r.number, pillFont, roleColor(roles, &ColorRoles::primary, 0.12),
            roleColor(roles, &ColorRoles::primary));
  const QRect status = pillRect(r.status, pillFont, b.header.right() + 1, mid, true);
  QColor background;
  QColor foreground;
  switch (r.look) {
    case TournamentStatusLook::win:
      background = tinted(accentColors().win, kCard.tint);
      foreground = accentColors().winText;
      break;
    case TournamentStatusLook::loss:
      background = tinted(accentColors().loss, kCard.tint);
      foreground = accentColors().lossText;
      break;
    case TournamentStatusLook::completed:
      background = roleColor(roles, &ColorRoles::surfaceContainerHighest);
      foreground = roleColor(roles, &ColorRoles::onSurfaceVariant);
      break;
    case TournamentStatusLook::ongoing:
      background = roleColor(roles, &ColorRoles::primaryContainer);
      foreground = roleColor(roles, &ColorRoles::onPrimaryContainer);
      break;
  }
  paintPill(p, status, r.status, pillFont, background, foreground);
  const QFont infoFont = appFont(TextStyle::bodySmall);
  // Keeps 8 clear pixels on both sides: with number.right() at 65 and status.left() at 300 the
  // text box starts at 74, is 218 wide and ends at 291. When the chips meet, max makes it 0 wide.
  const QRect info(number.right() + 9, b.header.top(), std::max(0, status.left() - 8 - number.right() - 9),
                   b.header.height());
  p.setFont(infoFont);
  p.setPen(roleColor(roles, &ColorRoles::onSurfaceVariant));
  p.drawText(info, Qt::AlignLeft | Qt::AlignVCenter, elidedOneLine(QFontMetrics(infoFont), r.info, info.width()));

  paintSide(p, roles, r.red, b.red);
  paintSide(p, roles, r.yellow, b.yellow);

  p.setPen(QPen(roleColor(roles, &ColorRoles::outlineVariant), 1));
  p.drawLine(QPointF(b.red.left(), b.divider + 0.5), QPointF(b.red.right(), b.divider + 0.5));

  // Actions: Replay, Stats (and Summary) as text buttons, then the delete button and a chevron.
  const QList<RowButton> all = buttons(row, rect);
  // Must be asked with the same width that buttons used, or labels would be drawn into boxes
  // measured without them.
  const bool compact = compactActions(row, rect.width());
  const QFont labelFont = appFont(TextStyle::labelLarge);
  const QList<TournamentGameAction> kinds = actions(row);
  for (int index = 0; index < kinds.size(); ++index) {
    const QRect box = all[index].rect;
    if (kinds[index] == TournamentGameAction::remove) {
      if (state.hoveredButton == index) {
        p.setPen(Qt::NoPen);
        p.setBrush(roleColor(roles, &ColorRoles::onSurface, 0.08));
        p.drawEllipse(box);
      }
      // The + 1 makes up for QRect::center() rounding down on an even size: in a button from 117
      // to 152 the centre is 134, and the icon covers 125 to 144 with 8 pixels on either side.
      const QRect icon(box.center().x() - kCard.deleteIcon / 2 + 1, box.center().y() - kCard.deleteIcon / 2 + 1,
                       kCard.deleteIcon, kCard.deleteIcon);
      materialIcon(QStringLiteral("delete_outline"), &ColorRoles::error).paint(&p, icon);
      continue;
    }
    const bool replay = kinds[index] == TournamentGameAction::replay;
    const bool stats = kinds[index] == TournamentGameAction::stats;
    if (state.hoveredButton == index) {
      p.setPen(Qt::NoPen);
      p.setBrush(roleColor(roles, &ColorRoles::primary, 0.08));
      p.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    }
    const QRect iconBox(box.left() + kCard.actionPadX, box.center().y() - kCard.actionIcon / 2 + 1, kCard.actionIcon,
                        kCard.actionIcon);
    materialIcon(replay ? QStringLiteral("replay") : stats ? QStringLiteral("bar_chart") : QStringLiteral("emoji_events"),
                 &ColorRoles::primary)
        .paint(&p, iconBox);
    if (compact) continue;
    p.setFont(labelFont);
    p.setPen(roleColor(roles, &ColorRoles::primary));
    p.drawText(QRect(iconBox.right() + 1 + kCard.actionIconGap, box.top(), box.right() - iconBox.right(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, replay ? replayLabel : stats ? statsLabel : summaryLabel);
  }
  const QRect chevron(b.actions.right() + 1 - kCard.chevron, b.actions.center().y() - kCard.chevron / 2 + 1,
                      kCard.chevron, kCard.chevron);
  materialIcon(QStringLiteral("chevron_right"), &ColorRoles::onSurfaceVariant).paint(&p, chevron);
  p.restore();
}

}  // namespace brumora
