/*
 * Builds and paints the sections of the match summary. The section widgets read the match data in
 * their constructors and have no way to take new figures, so fresh figures need fresh widgets; the
 * sharing state of BottomActions is what changes afterwards. The scoreboard and the team
 * comparison get their values from summaryScoreboardEnds and comparisonRows, while the widgets
 * here deal with fonts, colours and space. Several paint themselves, and there the size hints and
 * the painting measure with the same fonts and kStyle numbers, so a change to one side has to be
 * made on the other.
 */
#include "screens/match_summary/match_summary_sections.h"

#include "l10n/app_locale.h"
#include "models/end_score.h"
#include "models/game_bounds.h"
#include "board/curling_scoreboard.h"
#include "widgets/stats_card.h"
#include "tutorial/tutorial_target.h"
#include "ui/one_line.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// The int members are pixels, except nameLines, which counts lines. The members for fills and the
// chip's outline are opacities from 0 to 1, handed to setAlphaF.
struct SectionsStyle {
  // Header
  int trophyDisc = 72;
  int trophyIcon = 40;
  qreal trophyRing = 2.5;
  QColor gold{0xD4, 0xA0, 0x17};
  qreal trophyFillLight = 0.16;
  qreal trophyFillDark = 0.22;
  int headerSpacing = 12;
  int chipHeight = 32;
  int chipPadH = 12;
  int chipIcon = 18;
  int chipGap = 6;
  qreal chipFill = 0.15;
  qreal chipOutline = 0.40;
  int scoreGap = 16;
  int scorePixelSize = 44;
  int nameDot = 12;
  int nameDotGap = 8;
  int nameLines = 2;
  // Cards
  int sectionHeaderIcon = 20;
  int sectionHeaderGap = 8;
  int scoreboardRadius = 10;
  int teamDot = 10;
  int teamRowGap = 8;
  // Comparison
  int barHeight = 6;
  int barGap = 2;
  int textToBar = 6;
  int labelGap = 8;
  int rowSpacing = 14;
  // Actions
  int actionSpacing = 10;
  int buttonIcon = 18;
  int buttonPadding = 16;
  int shareProgress = 18;
  qreal shareProgressStroke = 2.5;
};
const SectionsStyle kStyle;

QFont weighted(TextStyle style, QFont::Weight weight) {
  QFont font = appFont(style);
  font.setWeight(weight);
  return font;
}

QColor muted(const QWidget* widget) { return themeColor(widget, &ColorRoles::onSurfaceVariant); }

// An icon glyph in a colour fixed by the caller or a colour role.
class GlyphLabel : public QWidget {
 public:
  GlyphLabel(const QString& icon, int size, ColorRole role, std::optional<QColor> color = {})
      : _glyph(materialGlyph(icon)), _size(size), _role(role), _color(color) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(materialIconFont(_size));
    // A fixed colour wins over the role. The role is looked up at each paint, so the glyph takes a
    // new theme's colour with its next repaint.
    p.setPen(_color ? *_color : themeColor(this, _role));
    // The glyph is held as a 32-bit code point because icon fonts may go beyond 16 bits; fromUcs4
    // then makes the surrogate pair.
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&_glyph, 1));
  }

 private:
  char32_t _glyph;
  int _size;
  ColorRole _role;
  std::optional<QColor> _color;
};

// The gold trophy in a pale gold disc with a gold ring.
class TrophyBadge : public QWidget {
 public:
  TrophyBadge() { setFixedSize(kStyle.trophyDisc, kStyle.trophyDisc); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = kStyle.gold;
    fill.setAlphaF(isDarkTheme(this) ? kStyle.trophyFillDark : kStyle.trophyFillLight);
    // A pen is centred on the shape's edge, so half of the 2.5 ring would fall outside the widget
    // and be clipped. Moving the circle in by 1.25 keeps the whole ring inside the 72 pixel
    // square.
    const qreal inset = kStyle.trophyRing / 2;
    p.setPen(QPen(kStyle.gold, kStyle.trophyRing));
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    const char32_t glyph = materialGlyph(QStringLiteral("emoji_events"));
    p.setFont(materialIconFont(kStyle.trophyIcon));
    p.setPen(kStyle.gold);
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
  }
};

// A card's heading: an icon and a bold title.
QHBoxLayout* sectionHeader(const QString& icon, const QString& title) {
  auto* row = new QHBoxLayout;
  row->setSpacing(kStyle.sectionHeaderGap);
  row->addWidget(new GlyphLabel(icon, kStyle.sectionHeaderIcon, &ColorRoles::primary));
  auto* label = new QLabel(title);
  label->setTextFormat(Qt::PlainText);  // may name a team
  label->setFont(weighted(TextStyle::titleMedium, QFont::Bold));
  row->addWidget(label, 1);
  return row;
}

// fromRgba keeps the alpha part, which the plain QColor constructor for such a number ignores.
QColor colorOf(MatchSummaryData::Argb argb) { return QColor::fromRgba(argb); }

// A thin horizontal rule in the outline colour.
class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), themeColor(this, &ColorRoles::outlineVariant));
  }
};

// One line cut with an ellipsis, at the left or the right edge.
class EdgeLabel : public QWidget {
 public:
  EdgeLabel(const QString& text, const QFont& font, Qt::Alignment edge) : _text(oneLine(text)), _edge(edge) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  [[nodiscard]] QSize sizeHint() const override {
    // The extra pixel allows for rounding in the measured width, so a text given its preferred
    // width isn't cut.
    return {QFontMetrics(font()).horizontalAdvance(_text) + 1, QFontMetrics(font()).height()};
  }
  [[nodiscard]] QSize minimumSizeHint() const override {
    // A minimum width of 0 lets a long name shrink with the window instead of widening the card;
    // paintEvent then cuts it with an ellipsis.
    return {0, QFontMetrics(font()).height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(themeColor(this, &ColorRoles::onSurface));
    // AlignAbsolute keeps left as left in a right-to-left layout, where the painter would
    // otherwise swap the edges.
    p.drawText(rect(), _edge | Qt::AlignVCenter | Qt::AlignAbsolute,
               elidedOneLine(p.fontMetrics(), _text, width()));
  }

 private:
  QString _text;
  Qt::Alignment _edge;
};

}  // namespace

// ---- TeamScoreColumn ----

TeamScoreColumn::TeamScoreColumn(const QString& name, QColor color, bool isWinner,
                                 bool dotAfterName, QWidget* parent)
    : QWidget(parent),
      _name(name),
      _color(color),
      _isWinner(isWinner),
      _dotAfterName(dotAfterName) {
  // The winner's heavier font is wider. Setting it on the widget means that wrapping, height and
  // painting all measure with it through font().
  setFont(weighted(TextStyle::titleMedium, isWinner ? QFont::ExtraBold : QFont::DemiBold));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag a layout wouldn't ask heightForWidth, and a name that wraps would be given
  // the height of one line.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Keeps 20 pixels for the dot and its gap: a width of 200 leaves 180 for text. A column of 20 or
// less leaves 0, for which lines returns nothing.
int TeamScoreColumn::textWidthFor(int width) const {
  return std::max(0, width - kStyle.nameDot - kStyle.nameDotGap);
}

// Breaks the name into at most nameLines lines. heightForWidth and paintEvent both go through here
// with the same text width, so the reserved height matches what is drawn.
QStringList TeamScoreColumn::lines(int textWidth) const {
  QStringList out;
  if (textWidth <= 0) return out;
  // A name from a file may hold line breaks: they read as spaces, the lines are this column's own.
  const QString name = oneLine(_name);
  QTextLayout layout(name, font());
  const QFontMetrics fm(font());
  layout.beginLayout();
  int start = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The line covers no text until its width is set, so textStart and textLength can be read only
    // after this call.
    line.setLineWidth(textWidth);
    // With nameLines at 2, the first pass finds 0 + 1 and adds a wrapped line; the second finds 1
    // + 1 and takes everything from start on. A name that fits in one line ends at the isValid
    // check instead.
    if (out.size() + 1 == kStyle.nameLines) {
      // The last line takes the rest, cut with an ellipsis.
      out << fm.elidedText(name.mid(start).trimmed(), Qt::ElideRight, textWidth);
      break;
    }
    // A word longer than the line is cut too.
    out << fm.elidedText(name.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight,
                         textWidth);
    // Remembers where the next line begins, so that the last line can take the whole remainder and
    // not just its own wrapped part.
    start = line.textStart() + line.textLength();
  }
  layout.endLayout();
  return out;
}

int TeamScoreColumn::heightForWidth(int width) const {
  // An empty name or a column too narrow for text still counts as one line, so the row doesn't
  // collapse.
  const int n = std::max<qsizetype>(1, lines(textWidthFor(width)).size());
  return std::max(kStyle.nameDot, int(n * QFontMetrics(font()).lineSpacing()));
}

QSize TeamScoreColumn::sizeHint() const {
  // Measures the name unwrapped on one line. A narrower column gets its height from
  // heightForWidth.
  const int text = QFontMetrics(font()).horizontalAdvance(_name) + 1;
  return {text + kStyle.nameDot + kStyle.nameDotGap, QFontMetrics(font()).lineSpacing()};
}

QSize TeamScoreColumn::minimumSizeHint() const {
  // Room for the dot, the gap and about three characters; below its full width the name wraps and
  // is cut.
  return {kStyle.nameDot + kStyle.nameDotGap + QFontMetrics(font()).averageCharWidth() * 3,
          QFontMetrics(font()).lineSpacing()};
}

void TeamScoreColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int textWidth = textWidthFor(width());
  const QStringList textLines = lines(textWidth);
  const QFontMetrics fm(font());
  const int lineHeight = fm.lineSpacing();
  const int blockHeight = int(textLines.size()) * lineHeight;
  const int top = (height() - blockHeight) / 2;
  // The widest drawn line places the dot, so it stands beside the text and not at the far edge of
  // the column.
  int widest = 0;
  for (const QString& l : textLines) widest = std::max(widest, fm.horizontalAdvance(l));

  // Red keeps its name at the right edge, next to the score; yellow at the left edge.
  const int dotX = _dotAfterName ? std::min(widest, textWidth) + kStyle.nameDotGap
                                 : width() - widest - kStyle.nameDotGap - kStyle.nameDot;
  // The lower limit of 0 keeps the dot in view in a column too narrow for dot and gap. It is
  // centred on the full height, so with two lines it stands between them.
  const QRectF dot(std::max(0, dotX), (height() - kStyle.nameDot) / 2.0, kStyle.nameDot,
                   kStyle.nameDot);
  p.setPen(QPen(themeColor(this, &ColorRoles::outline), 1));
  p.setBrush(_color);
  // Half a pixel in on each side keeps the outline, one pixel wide, inside the dot's box.
  p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));

  p.setFont(font());
  p.setPen(_isWinner ? themeColor(this, &ColorRoles::onSurface) : muted(this));
  const QRect textArea = _dotAfterName ? QRect(0, top, textWidth, blockHeight)
                                       : QRect(width() - textWidth, top, textWidth, blockHeight);
  for (int i = 0; i < textLines.size(); ++i) {
    const QRect lineRect(textArea.left(), textArea.top() + i * lineHeight, textArea.width(),
                         lineHeight);
    p.drawText(lineRect, (_dotAfterName ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
               textLines[i]);
  }
}

// ---- WinnerChip ----

WinnerChip::WinnerChip(const QString& text, std::optional<QColor> winnerColor, QWidget* parent)
    : QWidget(parent), _text(text), _color(winnerColor) {
  setFont(weighted(TextStyle::labelLarge, QFont::DemiBold));
  // Maximum makes the size hint the upper limit: the chip doesn't stretch across the card but may
  // shrink, and paintEvent then cuts the text.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize WinnerChip::sizeHint() const {
  // The icon takes space only when there is a winner's colour. A text 100 wide gives 24 + 24 + 100
  // + 1 = 149 with it and 125 for a draw.
  const int icon = _color ? kStyle.chipIcon + kStyle.chipGap : 0;
  return {2 * kStyle.chipPadH + icon + QFontMetrics(font()).horizontalAdvance(_text) + 1,
          kStyle.chipHeight};
}

QSize WinnerChip::minimumSizeHint() const {
  return {2 * kStyle.chipPadH + kStyle.chipIcon, kStyle.chipHeight};
}

void WinnerChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Half the height as radius turns both ends into half circles.
  const qreal radius = pill.height() / 2;
  QColor textColor;
  if (_color) {
    QColor fill = *_color;
    // The fill is a faint tint through which the card still shows, so the text below uses the
    // colour for plain surfaces. A draw has a solid fill and takes the text colour that belongs to
    // it.
    fill.setAlphaF(kStyle.chipFill);
    QColor outline = *_color;
    outline.setAlphaF(kStyle.chipOutline);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    textColor = themeColor(this, &ColorRoles::onSurface);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::secondaryContainer));
    textColor = themeColor(this, &ColorRoles::onSecondaryContainer);
  }
  p.drawRoundedRect(pill, radius, radius);

  int x = kStyle.chipPadH;
  const int right = width() - kStyle.chipPadH;
  if (_color) {
    const char32_t glyph = materialGlyph(QStringLiteral("military_tech"));
    p.setFont(materialIconFont(kStyle.chipIcon));
    p.setPen(*_color);
    p.drawText(QRect(x, 0, kStyle.chipIcon, height()), Qt::AlignCenter,
               QString::fromUcs4(&glyph, 1));
    // Moves the text's start past the icon: from 12 to 12 + 18 + 6 = 36. Without an icon the text
    // is centred between the two paddings.
    x += kStyle.chipIcon + kStyle.chipGap;
  }
  p.setFont(font());
  p.setPen(textColor);
  // In a chip narrower than its paddings and icon the difference is negative; the limit makes it
  // an empty area.
  const QRect textRect(x, 0, std::max(0, right - x), height());
  const QString shown = elidedOneLine(p.fontMetrics(), _text, textRect.width());
  p.drawText(textRect, (_color ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, shown);
}

// ---- VictoryHeader ----

VictoryHeader::VictoryHeader(const MatchSummaryData& data, QWidget* parent) : QWidget(parent) {
  const AppStrings& s = AppLocale::s();
  auto* card = new StatsCard;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  QVBoxLayout* column = card->column();
  column->setSpacing(kStyle.headerSpacing);

  column->addWidget(new TrophyBadge, 0, Qt::AlignHCenter);

  // A draw is told from the scores alone. The tint then stays empty, which is what makes the chip
  // leave out its icon and use neutral colours.
  const bool draw = data.redScore == data.yellowScore;
  std::optional<QColor> tint;
  QString chipText = s.matchDraw();
  if (!draw) {
    // A winner colour other than "red" is shown as yellow, and a missing winner name leaves the
    // text ending after the colon.
    tint = colorOf(data.winnerColor == u"red" ? data.redColor : data.yellowColor);
    chipText = s.matchWinner() + QStringLiteral(": ") + data.winnerName.value_or(QString());
  }
  _chip = new WinnerChip(chipText, tint);
  column->addWidget(_chip, 0, Qt::AlignHCenter);

  auto* scoreRow = new QHBoxLayout;
  scoreRow->setSpacing(kStyle.scoreGap);
  // The last argument puts red's dot before the name and yellow's after it, so both dots lie on
  // the outer side and both names face the score.
  _red = new TeamScoreColumn(data.game.redTeamName, colorOf(data.redColor),
                             data.winnerColor == u"red", false);
  _yellow = new TeamScoreColumn(data.game.yellowTeamName, colorOf(data.yellowColor),
                                data.winnerColor == u"yellow", true);
  _score = new QLabel(QStringLiteral("%1 : %2").arg(data.redScore).arg(data.yellowScore));
  QFont scoreFont = weighted(TextStyle::headlineSmall, QFont::Black);
  // Set after weighted, because the pixel size replaces the size that came with the text style.
  scoreFont.setPixelSize(kStyle.scorePixelSize);
  _score->setFont(scoreFont);
  _score->setAlignment(Qt::AlignCenter);
  // Equal stretch on both columns, and none on the score, keeps the score in the middle even when
  // one name is much longer.
  scoreRow->addWidget(_red, 1);
  scoreRow->addWidget(_score, 0);
  scoreRow->addWidget(_yellow, 1);
  column->addLayout(scoreRow);

  _ends = new QLabel(s.endsWithCount(data.game.ends));
  _ends->setFont(appFont(TextStyle::bodySmall));
  _ends->setProperty("textRole", QStringLiteral("variant"));
  _ends->setAlignment(Qt::AlignCenter);
  column->addWidget(_ends);
}

QString VictoryHeader::scoreText() const { return _score->text(); }
QString VictoryHeader::endsText() const { return _ends->text(); }

// ---- ScoreboardSection ----

ScoreboardSection::ScoreboardSection(const MatchSummaryData& data,
                                     const std::vector<EndScore>& endScores,
                                     const std::map<std::int64_t, QString>& powerPlayEnds,
                                     QWidget* parent)
    : QWidget(parent) {
  auto* card = new StatsCard;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  card->column()->addLayout(sectionHeader(QStringLiteral("grid_on"), AppLocale::s().scoreboard()));

  const SummaryScoreboardEnds ends = summaryScoreboardEnds(data.game.ends, endScores);
  // The first score of each end, looked up once.
  auto byEnd = std::make_shared<std::map<int, EndScore>>();
  for (const EndScore& e : endScores) {
    // try_emplace leaves an existing entry alone, so when an end occurs twice the earlier score in
    // the list stays. Ends for which drawnEnd gives no number are left out of the lookup.
    if (const std::optional<int> end = drawnEnd(e.endNumber)) byEnd->try_emplace(*end, e);
  }
  CurlingScoreboardValues values;
  values.totalEnds = ends.plannedEnds;
  values.currentEnd = ends.currentEnd;
  values.extraEnds = ends.extraEnds;
  for (const auto& [end, side] : powerPlayEnds) {
    if (const std::optional<int> drawn = drawnEnd(end)) values.powerPlayEnds[*drawn] = side;
  }
  values.redName = data.game.redTeamName;
  values.yellowName = data.game.yellowTeamName;
  values.redColor = colorOf(data.redColor);
  values.yellowColor = colorOf(data.yellowColor);
  values.hammerTeamColor = data.game.hammerTeamColor;
  values.currentHammer = QStringLiteral("yellow");
  values.redTotal = int(data.redScore);
  values.yellowTotal = int(data.yellowScore);
  // The callback outlives this constructor, so it holds the map through a shared pointer, and
  // copies of it share one map. An end without a score gives nullopt, which differs from an end
  // that was scored 0.
  values.scoreForEnd = [byEnd](int end) -> std::optional<EndScore> {
    const auto found = byEnd->find(end);
    if (found == byEnd->end()) return std::nullopt;
    return found->second;
  };
  values.onEndTap = {};
  _scoreboard = new CurlingScoreboard(std::move(values));
  card->column()->addWidget(_scoreboard);
}

// ---- StatComparisonItem ----

StatComparisonItem::StatComparisonItem(ComparisonRow row, QColor redColor, QColor yellowColor,
                                       QWidget* parent)
    : QWidget(parent), _row(std::move(row)), _redColor(redColor), _yellowColor(yellowColor) {
  // The height is fixed to the hint, as paintEvent lays text and bar out from the top and has no
  // use for extra height.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StatComparisonItem::sizeHint() const {
  const QFontMetrics values(weighted(TextStyle::bodyLarge, QFont::Bold));
  const QFontMetrics label(appFont(TextStyle::bodySmall));
  const int width = values.horizontalAdvance(_row.redText) +
                    values.horizontalAdvance(_row.yellowText) +
                    label.horizontalAdvance(_row.label) + 2 * kStyle.labelGap;
  // The same sum paintEvent uses: the bar starts at text height + 6 and is 6 high, so it ends
  // exactly at the widget's lower edge.
  return {width, values.height() + kStyle.textToBar + kStyle.barHeight};
}

// The row may become narrower than its texts; the label gives way first, as paintEvent shortens it
// to the space between the values.
QSize StatComparisonItem::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StatComparisonItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont valueFont = weighted(TextStyle::bodyLarge, QFont::Bold);
  const QFontMetrics vm(valueFont);
  const int lineHeight = vm.height();
  const QRect line(0, 0, width(), lineHeight);

  p.setFont(valueFont);
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, _row.redText);
  p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, _row.yellowText);
  // The label is centred and cut where it would run into either value.
  const int side =
      std::max(vm.horizontalAdvance(_row.redText), vm.horizontalAdvance(_row.yellowText)) +
      kStyle.labelGap;
  // The wider value is reserved on both sides so that the label stays centred. Values 40 and 60
  // wide give a side of 68, and a row of 300 leaves 164 for the label; in a very narrow row the
  // width stops at 0.
  const QRect labelRect(side, 0, std::max(0, width() - 2 * side), lineHeight);
  p.setFont(appFont(TextStyle::bodySmall));
  p.setPen(muted(this));
  p.drawText(labelRect, Qt::AlignCenter,
             p.fontMetrics().elidedText(_row.label, Qt::ElideRight, labelRect.width()));

  const ComparisonSplit s = split();
  const qreal top = lineHeight + kStyle.textToBar;
  const qreal h = kStyle.barHeight;
  // The gap is taken off before the split. A width of 302 leaves 300; at a red share of 75 the red
  // part is 225 wide, and the yellow part starts at 227 with the remaining 75.
  const qreal available = std::max(0, width() - kStyle.barGap);
  const qreal redWidth = available * s.redShare / 100.0;
  const QColor track = themeColor(this, &ColorRoles::surfaceContainerHighest);
  p.setPen(Qt::NoPen);
  // A side without a positive value keeps its part of the bar, but in the neutral track colour.
  p.setBrush(s.redColored ? _redColor : track);
  p.drawRoundedRect(QRectF(0, top, redWidth, h), h / 2, h / 2);
  p.setBrush(s.yellowColored ? _yellowColor : track);
  p.drawRoundedRect(QRectF(redWidth + kStyle.barGap, top, available - redWidth, h), h / 2, h / 2);
}

// ---- TeamStatsSection ----

TeamStatsSection::TeamStatsSection(const MatchSummaryData& data, QWidget* parent)
    : QWidget(parent) {
  const AppStrings& s = AppLocale::s();
  auto* card = new StatsCard;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  QVBoxLayout* column = card->column();
  column->addLayout(sectionHeader(QStringLiteral("bar_chart"), s.teamStats()));

  auto* teams = new QHBoxLayout;
  teams->setSpacing(kStyle.teamRowGap);
  const QFont nameFont = weighted(TextStyle::titleSmall, QFont::DemiBold);
  auto* redName = new EdgeLabel(data.game.redTeamName, nameFont, Qt::AlignLeft);
  auto* yellowName = new EdgeLabel(data.game.yellowTeamName, nameFont, Qt::AlignRight);
  // Dot and name are mirrored for the two sides, and equal stretch gives each name half of the
  // row, where EdgeLabel cuts it if needed.
  teams->addWidget(new ColorDot(colorOf(data.redColor), kStyle.teamDot));
  teams->addWidget(redName, 1);
  teams->addSpacing(kStyle.teamRowGap);
  teams->addWidget(yellowName, 1);
  teams->addWidget(new ColorDot(colorOf(data.yellowColor), kStyle.teamDot));
  column->addLayout(teams);
  column->addWidget(new Divider);

  auto* rows = new QVBoxLayout;
  rows->setSpacing(kStyle.rowSpacing);
  // The loop runs over a temporary list that lives until the loop ends, so each row can be moved
  // into its item instead of copied.
  for (ComparisonRow& row : comparisonRows(data, s)) {
    auto* item =
        new StatComparisonItem(std::move(row), colorOf(data.redColor), colorOf(data.yellowColor));
    // _items follows the order of comparisonRows, so an index means the same row in both.
    _items << item;
    rows->addWidget(item);
  }
  column->addLayout(rows);
}

// ---- BottomActions ----

namespace {

QPushButton* actionButton(const QString& text, const QString& icon, ButtonVariant variant,
                          ColorRole iconColor, const std::function<void()>& action) {
  // A lone "&" would be taken as a shortcut mark ("Finish & Exit").
  auto* button = new QPushButton(escapeMnemonics(text));
  setButtonVariant(button, variant);
  button->setIcon(materialIcon(icon, iconColor));
  button->setIconSize({kStyle.buttonIcon, kStyle.buttonIcon});
  QFont font = button->font();
  font.setWeight(QFont::Bold);
  button->setFont(font);
  // setSharing uses the same padding to place the progress indicator, so the two have to change
  // together.
  button->setStyleSheet(
      QStringLiteral("font-weight: 700; padding: 0 %1px;").arg(kStyle.buttonPadding));
  button->setCursor(Qt::PointingHandCursor);
  // The lambda holds its own copy of the action, so the callbacks passed to BottomActions needn't
  // outlive its constructor. Calling an empty std::function would throw, hence the test.
  QObject::connect(button, &QPushButton::clicked, button, [action] {
    if (action) action();
  });
  return button;
}

}  // namespace

BottomActions::BottomActions(BottomActionsCallbacks callbacks, bool isSharing, QWidget* parent)
    : QWidget(parent) {
  const AppStrings& s = AppLocale::s();
  _review = actionButton(s.reviewShots(), QStringLiteral("play_arrow"), ButtonVariant::tonal,
                         &ColorRoles::onSecondaryContainer, callbacks.onReview);
  _stats = actionButton(s.fullStatistics(), QStringLiteral("insights"), ButtonVariant::tonal,
                        &ColorRoles::onSecondaryContainer, callbacks.onStats);
  _edit = actionButton(s.editGame(), QStringLiteral("edit"), ButtonVariant::tonal,
                       &ColorRoles::onSecondaryContainer, callbacks.onEdit);
  _share = actionButton(s.shareSummary(), QStringLiteral("share"), ButtonVariant::outlined,
                        &ColorRoles::primary, callbacks.onShare);
  _finish = actionButton(s.finishAndExit(), QStringLiteral("check"), ButtonVariant::filled,
                         &ColorRoles::onPrimary, callbacks.onFinish);
  // A child of the share button that belongs to no layout: setSharing and resizeEvent have to
  // position it by hand.
  _shareProgress = new BusyIndicator(kStyle.shareProgress, kStyle.shareProgressStroke, _share);
  _shareProgress->hide();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kStyle.actionSpacing);
  // A plain QBoxLayout because arrangePairs switches its direction later on.
  _topPair = new QBoxLayout(QBoxLayout::LeftToRight);
  _topPair->setSpacing(kStyle.actionSpacing);
  _topPair->addWidget(_review, 1);
  _topPair->addWidget(_stats, 1);
  _bottomPair = new QBoxLayout(QBoxLayout::LeftToRight);
  _bottomPair->setSpacing(kStyle.actionSpacing);
  _bottomPair->addWidget(_share, 1);
  _bottomPair->addWidget(_finish, 1);
  column->addLayout(_topPair);
  column->addWidget(_edit);
  column->addLayout(_bottomPair);

  TutorialTarget::mark(this, TutorialAnchor::summaryButtons);
  // Comes last as it needs both the share button and the indicator. A widget created during a
  // share starts out busy through this call.
  setSharing(isSharing);
}

// Switches the share button between its icon and the progress indicator. The disabled button takes
// no further clicks, and _sharing tells resizeEvent whether the indicator has to be moved along.
void BottomActions::setSharing(bool sharing) {
  _sharing = sharing;
  _share->setEnabled(!sharing);
  if (sharing) {
    _share->setIcon(QIcon());
    _share->setIconSize({kStyle.buttonIcon, kStyle.buttonIcon});
    // Centres the indicator vertically: in a button 40 high it sits at (40 - 18) / 2 = 11. Before
    // the first layout the height is provisional, and resizeEvent corrects the place.
    _shareProgress->move(kStyle.buttonPadding, (_share->height() - kStyle.shareProgress) / 2);
    _shareProgress->show();
  } else {
    _shareProgress->hide();
    _share->setIcon(materialIcon(QStringLiteral("share"), &ColorRoles::primary));
  }
}

void BottomActions::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangePairs();
  if (_sharing) {
    // The button's height may have changed, and no layout moves the indicator with it.
    _shareProgress->move(kStyle.buttonPadding, (_share->height() - kStyle.shareProgress) / 2);
  }
}

void BottomActions::arrangePairs() {
  // A width of 410 gives (410 - 10) / 2 = 200 per button. Buttons that want 180 and 200 stay side
  // by side, while one that wants 201 has its pair stacked.
  const int half = (width() - kStyle.actionSpacing) / 2;
  for (auto [pair, a, b] :
       {std::tuple{_topPair, _review, _stats}, std::tuple{_bottomPair, _share, _finish}}) {
    // Each pair is judged on its own, so one can be stacked while the other stays in a row. The
    // test rests on width alone, so the extra height of a stacked pair doesn't flip the decision
    // back.
    const bool fits = a->sizeHint().width() <= half && b->sizeHint().width() <= half;
    const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (pair->direction() != direction) pair->setDirection(direction);
  }
}

}  // namespace brumora
