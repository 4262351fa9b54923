/*
 * Lays out and paints a two-line box whose texts share each line by need. GameInfoBar turns its
 * values into an InfoBarContent, and setContent() stores it and asks for a repaint. No widths are
 * stored: paintEvent(), shown() and pillRect() work them out again from the content, the fonts and
 * the current width, through the same splitLine(). A change to a text's measuring therefore has to
 * be made wherever that text is measured, or the painted parts stop fitting their places.
 */
#include "screens/game/widgets/game_info_bar.h"

#include "board/curling_hammer_icon.h"
#include "screens/game/widgets/game_bar_button.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace brumora {

namespace {

struct InfoBarStyle {
  // The second line gets what the other heights leave: 64 - 2 * 8 - 24 - 4 = 20 pixels. Raising
  // the padding, the pill height or the line gap alone shrinks it.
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
  // refresh() is pure virtual here, so it can't be called from this constructor. The lambda only
  // runs on a later change, and the derived constructor makes the first call itself.
  followLanguageAndTheme(this, [this] { refresh(); });
}

void InfoBarBox::setStrings(std::optional<AppStrings> strings) {
  _strings = std::move(strings);
  // The content holds finished strings, so the derived class has to build it again from the new
  // table; a repaint alone would show the old language.
  refresh();
}

const AppStrings& InfoBarBox::strings() const { return barStrings(_strings); }

void InfoBarBox::setContent(InfoBarContent content) {
  _content = std::move(content);
  // Names from a file or another device may hold line breaks: the bar shows each on one line.
  for (QString* text : {&_content.hammerTeamName, &_content.sideName, &_content.playerName}) *text = oneLine(*text);
  // A repaint is enough, since neither the fixed height nor sizeHint() depends on the texts.
  update();
}

QSize InfoBarBox::sizeHint() const { return {kStyle.preferredWidth, kStyle.height}; }

namespace {

QFont pillFont() {
  QFont f = secondLineFont();
  f.setWeight(QFont::Medium);
  return f;
}

// The widths of a line's two parts out of `inner` (the gap between them already taken off).
struct LineSplit {
  int left = 0;
  int right = 0;
};

// The two results add up to `inner`. At a bar width of 360, `inner` is 360 - 24 - 8 = 328 and the
// shares are 196 and 132. Wishes of 100 and 120 fit and give 100 and 228; 150 and 200 give 150 and
// 178, cutting only the right; 250 and 100 give 228 and 100, cutting only the left; 250 and 200
// both get cut, to 196 and 132.
LineSplit splitLine(int inner, int leftWanted, int rightWanted) {
  // A bar narrower than its padding would otherwise hand negative widths to the eliding and the
  // rectangles.
  inner = std::max(0, inner);
  if (leftWanted + rightWanted <= inner) return {leftWanted, inner - leftWanted};
  const int leftShare = inner * kStyle.leftParts / 5;
  const int rightShare = inner - leftShare;
  if (leftWanted <= leftShare) return {leftWanted, inner - leftWanted};
  if (rightWanted <= rightShare) return {inner - rightWanted, rightWanted};
  return {leftShare, rightShare};
}

// The room in the pill besides its text: 10 + 10 + 6 + 10 = 36 pixels. The sum has to match the
// offsets used in paintEvent(), as does the hammer line's 14 + 6 + 9 + 6 = 35 below.
int pillChrome() { return kStyle.pillPad + kStyle.pillDot + kStyle.symbolGap + kStyle.pillPad; }
int hammerChrome() { return kStyle.hammerSymbol + kStyle.symbolGap + kStyle.hammerDot + kStyle.symbolGap; }

}  // namespace

int InfoBarBox::innerWidth() const { return width() - 2 * kStyle.padH - kStyle.partGap; }

int InfoBarBox::firstLineLeftWidth() const {
  const QFontMetrics first(firstLineFont());
  const QFontMetrics pill(pillFont());
  // One pixel over the measured advance keeps rounding from cutting a text that fits.
  const int endWanted = first.horizontalAdvance(_content.endText + QLatin1String(kStyle.endSpacer) +
                                                _content.deliveryText) + 1;
  // pillRect() measures the pill by the same sum; if the two differed, a name could be cut
  // although the line has room for it.
  const int pillWanted = pillChrome() + pill.horizontalAdvance(_content.sideName) + 1;
  return splitLine(innerWidth(), endWanted, pillWanted).left;
}

int InfoBarBox::secondLineLeftWidth() const {
  const QFontMetrics second(secondLineFont());
  const int hammerWanted = hammerChrome() + second.horizontalAdvance(_content.hammerTeamName) + 1;
  const int throwerWanted = second.horizontalAdvance(_content.playerName) + 1;
  return splitLine(innerWidth(), hammerWanted, throwerWanted).left;
}

// The right part may be wider than the pill needs, so the pill takes only its natural width and
// sits against the right padding. In a bar 360 wide, a name of 60 pixels gives 36 + 60 + 1 = 97,
// so the pill starts at x = 360 - 12 - 97 = 251.
QRect InfoBarBox::pillRect() const {
  const int rightWidth = std::max(0, innerWidth() - firstLineLeftWidth());
  const QFontMetrics fm(pillFont());
  const int natural = pillChrome() + fm.horizontalAdvance(_content.sideName) + 1;
  const int w = std::min(natural, rightWidth);
  return {width() - kStyle.padH - w, kStyle.padV, w, kStyle.pillHeight};
}

InfoBarBox::Shown InfoBarBox::shown() const {
  Shown out;
  const QFontMetrics fm1(firstLineFont());
  const QFontMetrics fm2(secondLineFont());
  const int firstLeft = firstLineLeftWidth();
  const QString endPart = _content.endText + QLatin1String(kStyle.endSpacer);
  out.end = elidedOneLine(fm1, endPart, firstLeft);
  const int used = fm1.horizontalAdvance(out.end);
  // The delivery follows only an uncut end text, so nothing is drawn after an ellipsis, and it
  // gets just the pixels left over.
  if (out.end == endPart && used < firstLeft) {
    out.delivery = elidedOneLine(fm1, _content.deliveryText, firstLeft - used);
  }
  const int secondLeft = secondLineLeftWidth();
  out.hammerTeamName =
      elidedOneLine(fm2, _content.hammerTeamName, std::max(0, secondLeft - hammerChrome()));
  const QRect pill = pillRect();
  out.sideName = elidedOneLine(QFontMetrics(pillFont()), _content.sideName,
                                                     std::max(0, pill.width() - pillChrome()));
  out.playerName =
      elidedOneLine(fm2, _content.playerName, std::max(0, innerWidth() - secondLeft));
  return out;
}

void InfoBarBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1 pixel outline on whole pixels, which keeps it sharp and
  // inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), 1));
  p.setBrush(themeColor(this, &ColorRoles::surfaceContainerLow));
  p.drawRoundedRect(box, kStyle.radius, kStyle.radius);

  const Shown texts = shown();
  const int lineHeight = kStyle.pillHeight;
  const QRect firstLine(kStyle.padH, kStyle.padV, firstLineLeftWidth(), lineHeight);
  const int secondLeft = secondLineLeftWidth();
  const QRect secondLine(kStyle.padH, kStyle.padV + lineHeight + kStyle.lineGap, secondLeft,
                         height() - 2 * kStyle.padV - lineHeight - kStyle.lineGap);

  // End, three spaces, delivery: one line, cut at its end.
  p.setFont(firstLineFont());
  p.setPen(_content.endAccent ? themeColor(this, &ColorRoles::tertiary)
                              : themeColor(this, &ColorRoles::onSurface));
  p.drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, texts.end);
  if (!texts.delivery.isEmpty()) {
    // Measured with the same font as in shown(), so the delivery starts exactly where its room was
    // reckoned from.
    const int used = p.fontMetrics().horizontalAdvance(texts.end);
    p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
    p.drawText(firstLine.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, texts.delivery);
  }

  // Hammer line.
  p.setFont(secondLineFont());
  qreal x = secondLine.left();
  const qreal cy = secondLine.center().y() + 0.5;
  paintCurlingHammer(p, QRectF(x, cy - kStyle.hammerSymbol / 2.0, kStyle.hammerSymbol, kStyle.hammerSymbol),
                     themeColor(this, &ColorRoles::primary));
  x += kStyle.hammerSymbol + kStyle.symbolGap;
  p.setPen(Qt::NoPen);
  p.setBrush(_content.hammerColor);
  p.drawEllipse(QRectF(x, cy - kStyle.hammerDot / 2.0, kStyle.hammerDot, kStyle.hammerDot));
  x += kStyle.hammerDot + kStyle.symbolGap;
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  // QRect::right() is the last pixel inside, one less than the edge, hence the + 1.
  const QRectF hammerName(x, secondLine.top(), std::max(0.0, secondLine.right() + 1 - x),
                          secondLine.height());
  p.drawText(hammerName, Qt::AlignLeft | Qt::AlignVCenter, texts.hammerTeamName);

  // The throwing side's pill, at the right edge.
  const QRect pill = pillRect();
  // The tint is a copy, so the dot further down still gets the side's colour at its own opacity.
  QColor tint = _content.sideColor;
  tint.setAlphaF(kStyle.pillTint);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
  p.setBrush(_content.sideColor);
  const qreal dotX = pill.left() + kStyle.pillPad;
  p.drawEllipse(QRectF(dotX, pill.center().y() + 0.5 - kStyle.pillDot / 2.0, kStyle.pillDot, kStyle.pillDot));
  const QRect sideName = pill.adjusted(kStyle.pillPad + kStyle.pillDot + kStyle.symbolGap, 0, -kStyle.pillPad, 0);
  p.setFont(pillFont());
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  p.drawText(sideName, Qt::AlignLeft | Qt::AlignVCenter, texts.sideName);

  // The thrower, under the pill.
  p.setFont(secondLineFont());
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  const int rightWidth = std::max(0, innerWidth() - secondLeft);
  const QRect thrower(width() - kStyle.padH - rightWidth, secondLine.top(), rightWidth, secondLine.height());
  p.drawText(thrower, Qt::AlignRight | Qt::AlignVCenter, texts.playerName);
}

GameInfoBar::GameInfoBar(GameInfoBarValues values, QWidget* parent)
    : InfoBarBox(parent), _values(std::move(values)) {
  // At this point the object is already a GameInfoBar with its values set, so the virtual call
  // reaches the override below.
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
  // Points into _values and stays null without pairs; the name and the thrower then come from the
  // plain team fields. With pairs, both come from the pair of the throwing side.
  const DmTeam* pair = !v.pairs ? nullptr : red ? &v.pairs->red : &v.pairs->yellow;
  setContent({.endText = end.text,
              .endAccent = end.accent,
              .deliveryText = deliveryText(strings(), v.currentShot, v.deliveriesPerEnd),
              .hammerTeamName = v.hammerTeamName,
              .hammerColor = v.hammerStoneColor,
              .throwingSide = side,
              .sideName = pair ? pair->name : red ? v.redTeamName : v.yellowTeamName,
              .sideColor = red ? v.redColor : v.yellowColor,
              .playerName = pair ? dmThrower(*pair, v.currentShot).shortName() : v.playerName});
}

}  // namespace brumora
