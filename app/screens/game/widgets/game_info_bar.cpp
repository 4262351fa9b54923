#include "screens/game/widgets/game_info_bar.h"

#include "screens/game/widgets/curling_hammer_icon.h"
#include "screens/game/widgets/game_bar_button.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace brumora {

namespace {

struct InfoBarStyle {
  int height = 64;
  int preferredWidth = 360;
  qreal radius = 12;
  int padH = 12;
  int padV = 8;
  int partGap = 8;
  int leftParts = 3;  // of 5
  int lineGap = 4;
  int hammerSymbol = 14;
  int hammerDot = 9;
  int symbolGap = 6;
  int pillHeight = 24;
  int pillPad = 10;
  int pillDot = 10;
  qreal pillTint = 0.15;
  const char* endSpacer = "   ";
};
constexpr InfoBarStyle kStyle;

QFont firstLineFont() { return appFont(TextStyle::titleSmall); }
QFont secondLineFont() { return appFont(TextStyle::bodyMedium); }

}  // namespace

InfoBarBox::InfoBarBox(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kStyle.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  followLanguageAndTheme(this, [this] { refresh(); });
}

void InfoBarBox::setStrings(std::optional<AppStrings> strings) {
  _strings = std::move(strings);
  refresh();
}

const AppStrings& InfoBarBox::strings() const { return barStrings(_strings); }

void InfoBarBox::setContent(InfoBarContent content) {
  _content = std::move(content);
  update();
}

QSize InfoBarBox::sizeHint() const { return {kStyle.preferredWidth, kStyle.height}; }

QRect InfoBarBox::pillRect() const {
  const int inner = width() - 2 * kStyle.padH - kStyle.partGap;
  const int rightWidth = inner - inner * kStyle.leftParts / 5;
  const QFontMetrics fm(secondLineFont());
  const int natural = kStyle.pillPad + kStyle.pillDot + kStyle.symbolGap +
                      fm.horizontalAdvance(_content.sideName) + kStyle.pillPad;
  const int w = std::min(natural, rightWidth);
  return {width() - kStyle.padH - w, kStyle.padV, w, kStyle.pillHeight};
}

void InfoBarBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(AppTheme::color(&ColorRoles::outlineVariant), 1));
  p.setBrush(AppTheme::color(&ColorRoles::surfaceContainerLow));
  p.drawRoundedRect(box, kStyle.radius, kStyle.radius);

  const int inner = width() - 2 * kStyle.padH - kStyle.partGap;
  const int leftWidth = inner * kStyle.leftParts / 5;
  const int lineHeight = kStyle.pillHeight;
  const QRect firstLine(kStyle.padH, kStyle.padV, leftWidth, lineHeight);
  const QRect secondLine(kStyle.padH, kStyle.padV + lineHeight + kStyle.lineGap, leftWidth,
                         height() - 2 * kStyle.padV - lineHeight - kStyle.lineGap);

  // End, three spaces, delivery: one line, cut at its end.
  p.setFont(firstLineFont());
  const QFontMetrics fm1 = p.fontMetrics();
  const QString endPart = _content.endText + QLatin1String(kStyle.endSpacer);
  p.setPen(_content.endAccent ? AppTheme::color(&ColorRoles::tertiary)
                              : AppTheme::color(&ColorRoles::onSurface));
  const QString endShown = fm1.elidedText(endPart, Qt::ElideRight, firstLine.width());
  p.drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, endShown);
  const int used = fm1.horizontalAdvance(endShown);
  if (endShown == endPart && used < firstLine.width()) {
    p.setPen(AppTheme::color(&ColorRoles::onSurfaceVariant));
    p.drawText(firstLine.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               fm1.elidedText(_content.deliveryText, Qt::ElideRight, firstLine.width() - used));
  }

  // Hammer line.
  p.setFont(secondLineFont());
  const QFontMetrics fm2 = p.fontMetrics();
  qreal x = secondLine.left();
  const qreal cy = secondLine.center().y() + 0.5;
  paintCurlingHammer(p, QRectF(x, cy - kStyle.hammerSymbol / 2.0, kStyle.hammerSymbol, kStyle.hammerSymbol),
                     AppTheme::color(&ColorRoles::primary));
  x += kStyle.hammerSymbol + kStyle.symbolGap;
  p.setPen(Qt::NoPen);
  p.setBrush(_content.hammerColor);
  p.drawEllipse(QRectF(x, cy - kStyle.hammerDot / 2.0, kStyle.hammerDot, kStyle.hammerDot));
  x += kStyle.hammerDot + kStyle.symbolGap;
  p.setPen(AppTheme::color(&ColorRoles::onSurfaceVariant));
  const QRectF hammerName(x, secondLine.top(), secondLine.right() + 1 - x, secondLine.height());
  p.drawText(hammerName, Qt::AlignLeft | Qt::AlignVCenter,
             fm2.elidedText(_content.hammerTeamName, Qt::ElideRight, int(hammerName.width())));

  // The throwing side's pill, at the right edge.
  const QRect pill = pillRect();
  QColor tint = _content.sideColor;
  tint.setAlphaF(kStyle.pillTint);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
  p.setBrush(_content.sideColor);
  const qreal dotX = pill.left() + kStyle.pillPad;
  p.drawEllipse(QRectF(dotX, pill.center().y() + 0.5 - kStyle.pillDot / 2.0, kStyle.pillDot, kStyle.pillDot));
  const QRect sideName = pill.adjusted(kStyle.pillPad + kStyle.pillDot + kStyle.symbolGap, 0, -kStyle.pillPad, 0);
  QFont pillFont = secondLineFont();
  pillFont.setWeight(QFont::Medium);
  p.setFont(pillFont);
  p.setPen(AppTheme::color(&ColorRoles::onSurface));
  p.drawText(sideName, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(_content.sideName, Qt::ElideRight, sideName.width()));

  // The thrower, under the pill.
  p.setFont(secondLineFont());
  p.setPen(AppTheme::color(&ColorRoles::onSurfaceVariant));
  const int rightWidth = inner - leftWidth;
  const QRect thrower(width() - kStyle.padH - rightWidth, secondLine.top(), rightWidth, secondLine.height());
  p.drawText(thrower, Qt::AlignRight | Qt::AlignVCenter,
             fm2.elidedText(_content.playerName, Qt::ElideRight, thrower.width()));
}

GameInfoBar::GameInfoBar(GameInfoBarValues values, QWidget* parent)
    : InfoBarBox(parent), _values(std::move(values)) {
  refresh();
}

void GameInfoBar::setValues(GameInfoBarValues values) {
  _values = std::move(values);
  refresh();
}

void GameInfoBar::refresh() {
  const GameInfoBarValues& v = _values;
  const InfoBarEndText end =
      infoBarEndText(strings(), v.currentEnd, v.totalEnds, v.isExtraEnd, v.extraEndNumber);
  const GameSide side = throwingSide(v.currentTeam);
  const bool red = side == GameSide::red;
  setContent({.endText = end.text,
              .endAccent = end.accent,
              .deliveryText = deliveryText(strings(), v.currentShot, kClassicDeliveriesPerEnd),
              .hammerTeamName = v.hammerTeamName,
              .hammerColor = v.hammerStoneColor,
              .throwingSide = side,
              .sideName = red ? v.redTeamName : v.yellowTeamName,
              .sideColor = red ? v.redColor : v.yellowColor,
              .playerName = v.playerName});
}

DmGameInfoBar::DmGameInfoBar(DmGameInfoBarValues values, QWidget* parent)
    : InfoBarBox(parent), _values(std::move(values)) {
  refresh();
}

void DmGameInfoBar::setValues(DmGameInfoBarValues values) {
  _values = std::move(values);
  refresh();
}

void DmGameInfoBar::refresh() {
  const DmGameInfoBarValues& v = _values;
  const InfoBarEndText end =
      infoBarEndText(strings(), v.currentEnd, v.totalEnds, v.isExtraEnd, v.extraEndNumber);
  const GameSide side = throwingSide(v.currentTeam);
  const DmTeam& pair = side == GameSide::red ? v.redTeam : v.yellowTeam;
  setContent({.endText = end.text,
              .endAccent = end.accent,
              .deliveryText = deliveryText(strings(), v.currentShot, kDmDeliveriesPerEnd),
              .hammerTeamName = v.hammerTeamName,
              .hammerColor = v.hammerStoneColor,
              .throwingSide = side,
              .sideName = pair.name,
              .sideColor = side == GameSide::red ? v.redColor : v.yellowColor,
              .playerName = dmThrower(pair, v.currentShot).shortName()});
}

}  // namespace brumora
