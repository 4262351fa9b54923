/*
 * Shows a curling game's score by end, with totals, hammer and power plays, and reports taps on an
 * end. New values pass through rebuild(), which prepares the cells that painting later reads. The
 * form is worked out from the current width whenever it is asked for: a narrow board has a fixed
 * team column beside a strip that scrolls by _scroll, a wide one is a table showing all ends at
 * once. Painting and hit testing share the same rectangle methods, so a tap meets what was drawn.
 */
#include "board/curling_scoreboard.h"

#include "board/curling_hammer_icon.h"
#include "models/game_bounds.h"
#include "ui/after_next_frame.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/theme_sheet.h"
#include "ui/one_line.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace brumora {

namespace {

// The measures that painting, size hints and hit testing share, in logical pixels unless they are
// shares, opacities or times. A change here moves them together.
struct ScoreboardStyle {
  int header = 36;
  int row = 39;
  int line = 1;
  int teamColumn = 136;
  int endColumn = kNarrowEndColumnWidth;
  int totalColumn = 54;
  qreal narrowRadius = 12;
  qreal wideRadius = 14;
  int narrowDot = 10;
  int wideDot = 12;
  int markGap = 5;
  int starGap = 3;
  int pad = 10;
  int widePad = 12;
  qreal wideFirstMaxShare = 0.4;
  double wideMinEndColumn = 20;  // narrower, the labels run into each other
  int hammer = 15;
  QSizeF powerPlayBox{30, 31};
  qreal powerPlayBorder = 2;
  qreal powerPlayRadius = 4;
  qreal inPlayLine = 1.5;
  qreal inPlayTintDark = 0.08;
  qreal inPlayTintLight = 0.05;
  qreal extraLabelOpacity = 0.6;
  qreal mediumOpacity = 0.8;
  qreal weakOpacity = 0.5;
  qreal columnLineOpacity = 0.5;
  int totalBoxMinWidth = 28;
  int totalBoxHeight = 24;
  int totalBoxPad = 6;
  int totalBoxRight = 8;  // from the column's divider
  qreal totalBoxRadius = 4;
  int fallbackWidth = 320;
  int scrollSlop = 4;
  int wheelNotch = 120;
  std::chrono::milliseconds firstScroll{300};
};
constexpr ScoreboardStyle kStyle;

const QString kStar = QStringLiteral("★");

// The red row starts at 36 + 1 = 37 and the yellow one at 37 + 39 + 1 = 77; the pixel row above
// either is its divider.
int rowTop(GameSide side) {
  const int red = kStyle.header + kStyle.line;
  return side == GameSide::red ? red : red + kStyle.row + kStyle.line;
}

// 36 + 2 × (1 + 39) = 116 pixels, the same in both forms.
int boardHeight() { return kStyle.header + 2 * (kStyle.line + kStyle.row); }

QFont headerFont() { return appFont(TextStyle::labelMedium); }
QFont nameFont() { return appFont(TextStyle::bodyMedium); }
// A team's name is written a weight above the marks beside it: measured in the same font.
QFont teamNameFont() {
  QFont f = nameFont();
  f.setWeight(QFont::Medium);
  return f;
}
QFont pointsFont(ScoreEmphasis emphasis) {
  QFont f = appFont(TextStyle::titleMedium);
  f.setWeight(emphasis == ScoreEmphasis::strong ? QFont::Black : QFont::Normal);
  return f;
}
QFont totalFont() {
  QFont f = appFont(TextStyle::titleSmall);
  f.setWeight(QFont::Bold);
  return f;
}

// Flutter's ease-out: a cubic through (0.0, 0.0) and (0.58, 1.0).
QEasingCurve easeOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // Qt takes two control points and then the end point; the start at (0, 0) is implied. The curve
  // has to end at (1, 1) for the scroll to arrive at its target.
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

}  // namespace

CurlingScoreboard::CurlingScoreboard(CurlingScoreboardValues values, QWidget* parent)
    : QWidget(parent), _values(std::move(values)) {
  setFixedHeight(boardHeight());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without tracking, move events arrive only while a button is held, and the hand cursor over an
  // end would not appear.
  setMouseTracking(true);
  _scrollAnimation.setEasingCurve(easeOut());
  _scrollAnimation.setDuration(int(kStyle.firstScroll.count()));
  // Going through setScroll keeps a running animation within the limits, even if the strip gets
  // shorter meanwhile.
  connect(&_scrollAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setScroll(v.toInt()); });
  connect(&AppTheme::of(this), &AppTheme::changed, this, qOverload<>(&QWidget::update));
  // The widget is still hidden here, so formMaybeChanged() does nothing yet; showEvent makes up
  // for it.
  rebuild();
}

void CurlingScoreboard::setValues(CurlingScoreboardValues values) {
  _values = std::move(values);
  rebuild();
}

// Prepares both cells of each end once per change of values, so painting need not ask for scores.
// Negative counts are taken as zero, and the sum is made in 64 bits so that two large counts
// cannot overflow before they are limited.
void CurlingScoreboard::rebuild() {
  // However many ends the values name, no more columns than a game can hold.
  const int count = drawnEndCount(std::int64_t{std::max(0, _values.totalEnds)} + std::max(0, _values.extraEnds));
  _cells.assign(count, {});
  for (int end = 1; end <= count; ++end) {
    // Without a score callback the ends have no score, but their columns are still there.
    const std::optional<EndScore> score =
        _values.scoreForEnd ? _values.scoreForEnd(end) : std::nullopt;
    // The inputs hold the addresses of score and of the power play ends, so both must outlive the
    // two scoreCellContent calls. Between those calls only the side changes.
    ScoreCellInputs in{.end = end,
                       .currentEnd = _values.currentEnd,
                       .currentHammer = _values.currentHammer,
                       .score = &score,
                       .powerPlayEnds = &_values.powerPlayEnds};
    EndCells& cells = _cells[end - 1];
    in.side = GameSide::red;
    cells.red = scoreCellContent(in);
    in.side = GameSide::yellow;
    cells.yellow = scoreCellContent(in);
  }
  // Fewer ends make the strip shorter, so the old offset may now lie beyond its end.
  setScroll(_scroll);
  formMaybeChanged();  // more ends may not fit the table
  updateGeometry();
  update();
}

// The width alone suggests a form, but a table whose end columns would be under 20 pixels falls
// back to the strip. With 446 pixels left for the ends, 22 ends get 20.3 each and stay a table,
// while 23 get 19.4 and do not. wideColumns() is called from here, so it must not ask for form()
// itself.
ScoreboardForm CurlingScoreboard::form() const {
  const ScoreboardForm byWidth = scoreboardForm(width());
  if (byWidth == ScoreboardForm::wide && endCount() > 0 && wideColumns().end < kStyle.wideMinEndColumn) {
    return ScoreboardForm::narrow;
  }
  return byWidth;
}

void CurlingScoreboard::setUnboundedParent(bool unbounded) {
  _unbounded = unbounded;
  if (!unbounded) {
    // setFixedWidth in followWindow() set both limits; both must be lifted before a layout can
    // size the board again. An event filter left on the window does no harm, as followWindow()
    // returns at once while the parent is bounded.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
  followWindow();
}

void CurlingScoreboard::followWindow() {
  if (!_unbounded) return;
  QWidget* w = window();
  // The board may have been moved to another window since the last call, so the filter moves along
  // with it.
  if (w != _watchedWindow) {
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    // A board that is its own window has no other window to follow and uses the fallback width of
    // 320.
    _watchedWindow = w != this ? w : nullptr;
    if (_watchedWindow) _watchedWindow->installEventFilter(this);
  }
  const int windowWidth = _watchedWindow ? _watchedWindow->width() : kStyle.fallbackWidth;
  setFixedWidth(scoreboardWidth(true, width(), windowWidth));
}

bool CurlingScoreboard::eventFilter(QObject* watched, QEvent* event) {
  // The window's event is observed, not consumed: the base class result lets the window handle its
  // own resize.
  if (watched == _watchedWindow && event->type() == QEvent::Resize) followWindow();
  return QWidget::eventFilter(watched, event);
}

void CurlingScoreboard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The board may have been put into its window since the last call. The form is checked
  // afterwards, because the width set here can decide it.
  followWindow();
  formMaybeChanged();
}

void CurlingScoreboard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A wider board has a longer visible strip and less to scroll, so the offset is limited again.
  setScroll(_scroll);
  formMaybeChanged();
}

// Resets the scrolling when the form on show differs from the last one shown. While hidden it
// leaves _shownForm alone, so the comparison is made when the board appears.
void CurlingScoreboard::formMaybeChanged() {
  if (!isVisible()) return;
  const ScoreboardForm now = form();
  if (_shownForm == now) return;
  _shownForm = now;
  // A narrow form shown anew starts at the left and makes its one scroll again.
  _scrollAnimation.stop();
  _scroll = 0;
  _firstScrollDone = false;
  if (now == ScoreboardForm::narrow) scheduleFirstScroll();
}

// Brings the end in play into view once per showing of the narrow form. The work runs later, so it
// checks the form again: the board may have become wide in between, or an earlier scheduled call
// may have done the scroll already.
void CurlingScoreboard::scheduleFirstScroll() {
  afterNextFrame(this, [this] {
    if (_firstScrollDone || form() != ScoreboardForm::narrow) return;
    // Set before looking for a target, so a board with nothing to scroll has used up its one
    // attempt too.
    _firstScrollDone = true;
    const std::optional<int> target = narrowInitialScroll(_values.currentEnd);
    if (!target || maxScrollOffset() <= 0) return;
    // Limited beforehand, so the animation eases to a stop at the real end instead of being cut
    // off there by setScroll.
    const int to = std::min(*target, maxScrollOffset());
    if (!motion::animationsEnabled()) {
      setScroll(to);
      return;
    }
    _scrollAnimation.setStartValue(_scroll);
    _scrollAnimation.setEndValue(to);
    _scrollAnimation.start();
  });
}

// The part of the strip that does not fit. A board 320 wide has 183 pixels for the strip; ten
// columns of 40, say, would need 400 and could scroll by 217. The table does not scroll, so its
// limit is 0.
int CurlingScoreboard::maxScrollOffset() const {
  if (form() != ScoreboardForm::narrow) return 0;
  return std::max(0, endCount() * kStyle.endColumn - stripRect().width());
}

// Keeps the offset between 0 and the current limit and repaints only on a real change. Drag, wheel
// and animation may therefore pass values outside the range.
void CurlingScoreboard::setScroll(int offset) {
  const int clamped = std::clamp(offset, 0, maxScrollOffset());
  if (clamped == _scroll) return;
  _scroll = clamped;
  update();
}

QString CurlingScoreboard::endLabel(int end) const {
  return form() == ScoreboardForm::narrow ? narrowEndLabel(end, _values.totalEnds)
                                          : wideEndLabel(end, _values.totalEnds);
}

// Ends count from 1. An end outside the board makes at() throw instead of reading past the cells.
const ScoreCellContent& CurlingScoreboard::cell(int end, GameSide side) const {
  const EndCells& cells = _cells.at(end - 1);
  return side == GameSide::red ? cells.red : cells.yellow;
}

ScoreCellContent CurlingScoreboard::cellContent(int end, GameSide side) const {
  return cell(end, side);
}

QSize CurlingScoreboard::sizeHint() const { return {kStyle.fallbackWidth, boardHeight()}; }
// The team column, its divider and one end column: the least width at which an end can still be
// seen.
QSize CurlingScoreboard::minimumSizeHint() const {
  return {kStyle.teamColumn + kStyle.line + kStyle.endColumn, boardHeight()};
}

// Geometry -------------------------------------------------------------------------------------

CurlingScoreboard::WideColumns CurlingScoreboard::wideColumns() const {
  // The first column takes what its content needs, up to 40 % of the width; the ends share what
  // the total column leaves. Both names count, so the rows share one column width.
  const QFontMetrics header(headerFont());
  const QFontMetricsF names(teamNameFont());
  // The star's room is counted even when neither team has the hammer, so the column keeps its
  // width when the hammer changes hands.
  const int marks =
      kStyle.wideDot + kStyle.markGap + QFontMetrics(nameFont()).horizontalAdvance(kStar + u' ');
  // The unrounded advance: a name whose fractional width does not fit is cut.
  const int name = int(std::ceil(std::max(names.horizontalAdvance(_values.redName),
                                          names.horizontalAdvance(_values.yellowName)))) + 1;
  const int content =
      std::max(header.horizontalAdvance(QStringLiteral("END / TEAMS")) + 2 * kStyle.widePad,
               kStyle.widePad + marks + name + kStyle.pad);
  WideColumns c;
  c.first = std::min(content, int(width() * kStyle.wideFirstMaxShare));
  c.total = kStyle.totalColumn;
  // Kept as a fraction: rounding here would add up over the ends and leave a gap or an overlap at
  // the total column.
  c.end = endCount() > 0 ? double(width() - c.first - c.total) / endCount() : 0;
  return c;
}

// Begins after the team column and its divider, at 136 + 1 = 137. A board narrower than that gets
// an empty strip, not a negative one.
QRect CurlingScoreboard::stripRect() const {
  const int left = kStyle.teamColumn + kStyle.line;
  return {left, 0, std::max(0, width() - left), height()};
}

// In the narrow form the rectangle moves with _scroll and may lie partly or wholly under the team
// column, so painting clips it and endAt() checks the strip as well.
QRect CurlingScoreboard::endColumnRect(int end) const {
  if (form() == ScoreboardForm::narrow) {
    return {stripRect().left() + (end - 1) * kStyle.endColumn - _scroll, 0, kStyle.endColumn,
            height()};
  }
  const WideColumns c = wideColumns();
  // Both edges are rounded from the same product, so neighbours meet exactly. With c.first = 100
  // and c.end = 20.4 the left edges are 100, 120 and 141, and the widths 20, 21 and 20.
  const int left = c.first + int(std::lround((end - 1) * c.end));
  const int right = c.first + int(std::lround(end * c.end));
  return {left, 0, right - left, height()};
}

QRect CurlingScoreboard::endLabelRect(int end) const {
  QRect r = endColumnRect(end);
  r.setHeight(kStyle.header);
  return r;
}

QRect CurlingScoreboard::cellRect(int end, GameSide side) const {
  const QRect column = endColumnRect(end);
  return {column.left(), rowTop(side), column.width(), kStyle.row};
}

QRect CurlingScoreboard::totalRect(GameSide side) const {
  if (form() == ScoreboardForm::wide) {
    return {width() - kStyle.totalColumn, rowTop(side), kStyle.totalColumn, kStyle.row};
  }
  // In the narrow form the total sits in a box inside the team column. Its right edge stays at 136
  // − 8 = 128, and longer totals make it grow to the left.
  const QFontMetrics fm(totalFont());
  const int total = side == GameSide::red ? _values.redTotal : _values.yellowTotal;
  const int w = std::max(kStyle.totalBoxMinWidth,
                         fm.horizontalAdvance(QString::number(total)) + 2 * kStyle.totalBoxPad);
  return {kStyle.teamColumn - kStyle.totalBoxRight - w,
          rowTop(side) + (kStyle.row - kStyle.totalBoxHeight) / 2, w, kStyle.totalBoxHeight};
}

QRect CurlingScoreboard::nameRect(GameSide side) const {
  if (form() == ScoreboardForm::wide) return {0, rowTop(side), wideColumns().first, kStyle.row};
  // The name area ends where the total's box begins, so a longer total leaves less room for the
  // name.
  return {0, rowTop(side), totalRect(side).left(), kStyle.row};
}

// Finds the end under a point by the rectangles used for painting, so scrolling and rounding are
// already accounted for. None is given for the team column, the total column and points off the
// board.
std::optional<int> CurlingScoreboard::endAt(QPoint point) const {
  if (!rect().contains(point)) return std::nullopt;
  for (int end = 1; end <= endCount(); ++end) {
    const QRect column = endColumnRect(end);
    // QRect::right() is the last pixel inside the column, so a point on it still belongs to this
    // end.
    if (point.x() < column.left() || point.x() > column.right()) continue;
    if (form() == ScoreboardForm::narrow) {
      // A column scrolled partly under the team column is hidden there, and a tap on the hidden
      // part does not count.
      if (!stripRect().contains(point)) return std::nullopt;
      return end;
    }
    // The table: an end's label and its two score cells.
    const bool onLabel = point.y() < kStyle.header;
    const bool onCell = cellRect(end, GameSide::red).contains(point) ||
                        cellRect(end, GameSide::yellow).contains(point);
    // The one-pixel lines at y = 36 and y = 76 belong to neither the label nor a cell, so they
    // give no end.
    if (onLabel || onCell) return end;
    return std::nullopt;
  }
  return std::nullopt;
}

// Input ----------------------------------------------------------------------------------------

void CurlingScoreboard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The press is neither a tap nor a drag yet. The point and the offset are kept so that later
  // moves can be measured from here.
  _pressPoint = event->position().toPoint();
  _pressScroll = _scroll;
  _dragging = false;
}

void CurlingScoreboard::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // With no press under way a move only updates the cursor: a hand where a tap would find an end.
  if (!_pressPoint) {
    setCursor(endAt(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return;
  }
  const int dx = at.x() - _pressPoint->x();
  // A drag must start on the strip, go more than 4 pixels sideways and have something to scroll.
  // Any other press stays a tap, so in the table it remains one however far the pointer moves.
  if (!_dragging && form() == ScoreboardForm::narrow && stripRect().contains(*_pressPoint) &&
      std::abs(dx) > kStyle.scrollSlop && maxScrollOffset() > 0) {
    _dragging = true;
    _scrollAnimation.stop();
  }
  // Measured from the press, not from the last move: pressed at offset 30 and pulled 50 to the
  // left, the strip stands at 80. After overshooting a limit the strip stays put until the pointer
  // is back where it reached that limit.
  if (_dragging) setScroll(_pressScroll - dx);
}

void CurlingScoreboard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressPoint) return QWidget::mouseReleaseEvent(event);
  // Read before the press state is cleared below, as clearing it also resets _dragging.
  const bool tap = !_dragging;
  _pressPoint.reset();
  _dragging = false;
  if (!tap) return;
  // The end is taken where the button is released, not where it was pressed.
  const std::optional<int> end = endAt(event->position().toPoint());
  if (end && _values.onEndTap) _values.onEndTap(*end);
}

void CurlingScoreboard::wheelEvent(QWheelEvent* event) {
  // With nothing to scroll the event goes to the base class, which leaves it for a parent that can
  // scroll.
  if (form() != ScoreboardForm::narrow || maxScrollOffset() <= 0) return QWidget::wheelEvent(event);
  _scrollAnimation.stop();
  // Touchpads may report exact pixels, which are used as they are; otherwise the wheel's angle is
  // converted. In both cases a sideways movement takes precedence over a vertical one.
  if (!event->pixelDelta().isNull()) {
    const QPoint d = event->pixelDelta();
    setScroll(_scroll - (d.x() != 0 ? d.x() : d.y()));
  } else {
    const QPoint d = event->angleDelta();
    // One notch of 120 units moves the strip by one end column, and 60 units move it by half a
    // column. Multiplying before dividing keeps such part steps from being lost to integer
    // division.
    setScroll(_scroll - (d.x() != 0 ? d.x() : d.y()) * kStyle.endColumn / kStyle.wheelNotch);
  }
  event->accept();
}

// Painting -------------------------------------------------------------------------------------

void CurlingScoreboard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool narrow = form() == ScoreboardForm::narrow;
  const qreal radius = narrow ? kStyle.narrowRadius : kStyle.wideRadius;
  // Inset by half a pixel so that the outline, one pixel wide and centred on its path, covers
  // whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(box, radius, radius);
  p.save();
  // Cuts the fills and columns off at the rounded corners. The outline is drawn after the clip is
  // lifted, because the clip runs along the middle of its stroke and would cut away the outer
  // half.
  p.setClipPath(outline);
  p.fillRect(rect(), themeColor(this, &ColorRoles::surface));
  p.fillRect(QRect(0, 0, width(), kStyle.header), themeColor(this, &ColorRoles::surfaceContainer));
  if (narrow) {
    paintNarrow(p);
  } else {
    paintWide(p);
  }
  p.restore();
  p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
}

void CurlingScoreboard::paintTeamMarks(QPainter& p, const QRect& row, GameSide side, int dot,
                                       bool narrow) const {
  const bool red = side == GameSide::red;
  // QRect::center() works in whole pixels: for a row from 37 to 75 it gives 56, and the added half
  // is the true middle, 56.5.
  const qreal cy = row.center().y() + 0.5;
  qreal x = row.left();
  p.setPen(Qt::NoPen);
  p.setBrush(red ? _values.redColor : _values.yellowColor);
  p.drawEllipse(QRectF(x, cy - dot / 2.0, dot, dot));
  x += dot + kStyle.markGap;
  p.setFont(nameFont());
  const QFontMetrics fm = p.fontMetrics();
  // The table writes the star with a space after it; the strip keeps a gap of its own.
  const QString star = narrow ? kStar : kStar + u' ';
  const int starWidth = fm.horizontalAdvance(star) + (narrow ? kStyle.starGap : 0);
  if (isTeamKeyOf(_values.hammerTeamColor, side)) {
    p.setPen(boardInks().hammerStar);
    p.drawText(QRectF(x, row.top(), starWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter, star);
  }
  // The star's room is skipped even when no star was drawn, so both names start at the same place
  // and do not shift when the hammer changes hands.
  x += starWidth;
  // The added 1 makes up for QRect::right() naming the last pixel inside the row, not the edge
  // after it.
  const QRectF nameBox(x, row.top(), row.right() + 1 - x, row.height());
  p.setFont(teamNameFont());
  p.setPen(themeColor(this, &ColorRoles::onSurface));
  p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, fittedName(side, int(nameBox.width())));
}

QString CurlingScoreboard::fittedName(GameSide side, int room) const {
  const QString name = side == GameSide::red ? _values.redName : _values.yellowName;
  return elidedOneLine(QFontMetrics(teamNameFont()), name, room);
}

// Repeats the arithmetic of paintTeamMarks and of the rows handed to it, without painting. The two
// must be changed together, or shownName() reports another text than the one on screen.
int CurlingScoreboard::nameRoom(GameSide side) const {
  const bool narrow = form() == ScoreboardForm::narrow;
  const QRect row = narrow ? QRect(kStyle.pad, 0, totalRect(side).left() - kStyle.markGap - kStyle.pad, 1)
                           : nameRect(side).adjusted(kStyle.widePad, 0, -kStyle.pad, 0);
  const QFontMetrics fm(nameFont());
  const int dot = narrow ? kStyle.narrowDot : kStyle.wideDot;
  const int star = narrow ? fm.horizontalAdvance(kStar) + kStyle.starGap : fm.horizontalAdvance(kStar + u' ');
  return row.width() - dot - kStyle.markGap - star;
}

QString CurlingScoreboard::shownName(GameSide side) const { return fittedName(side, nameRoom(side)); }

// Draws one score cell: the power play box first, as it can surround either content, then the
// hammer or the points. A cell with a hammer returns before its points are looked at, and one
// without points stays empty.
void CurlingScoreboard::paintCell(QPainter& p, const QRect& area, const ScoreCellContent& c,
                                  GameSide side) const {
  const QPointF centre = QRectF(area).center();
  if (c.powerPlayBox) {
    const QSizeF s = kStyle.powerPlayBox;
    // The pen is centred on its path, so the rectangle shrinks by half the border and the box
    // measures 30 × 31 on the outside.
    const qreal half = kStyle.powerPlayBorder / 2;
    p.setPen(QPen(side == GameSide::red ? _values.redColor : _values.yellowColor,
                  kStyle.powerPlayBorder));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(),
                             s.height())
                          .adjusted(half, half, -half, -half),
                      kStyle.powerPlayRadius, kStyle.powerPlayRadius);
  }
  if (c.showsHammer) {
    const qreal h = kStyle.hammer;
    paintCurlingHammer(p, QRectF(centre.x() - h / 2, centre.y() - h / 2, h, h),
                       themeColor(this, &ColorRoles::primary));
    return;
  }
  if (!c.points) return;
  // This colour serves strong emphasis and whatever is neither medium nor weak.
  QColor color = themeColor(this, &ColorRoles::onSurface);
  if (c.emphasis == ScoreEmphasis::medium) {
    color = themeColor(this, &ColorRoles::onSurfaceVariant, kStyle.mediumOpacity);
  } else if (c.emphasis == ScoreEmphasis::weak) {
    color = themeColor(this, &ColorRoles::onSurfaceVariant, kStyle.weakOpacity);
  }
  p.setFont(pointsFont(c.emphasis));
  p.setPen(color);
  p.drawText(area, Qt::AlignCenter, QString::number(*c.points));
}

void CurlingScoreboard::paintNarrow(QPainter& p) const {
  const QColor divider = themeColor(this, &ColorRoles::outlineVariant);
  const bool dark = isDarkTheme(this);

  // The strip of ends, clipped to its place beside the team column.
  p.save();
  // Intersecting keeps the clip of the rounded outline, which replacing the clip would lose.
  p.setClipRect(stripRect(), Qt::IntersectClip);
  for (int end = 1; end <= endCount(); ++end) {
    const QRect column = endColumnRect(end);
    // Columns scrolled out of view on either side are skipped; the clip would hide them anyway.
    if (column.right() < stripRect().left() || column.left() > width()) continue;
    const QRect label = endLabelRect(end);
    const bool inPlay = end == _values.currentEnd;
    // The end in play takes precedence, so an extra end being played gets the primary colour.
    if (inPlay) {
      p.fillRect(label, themeColor(this, &ColorRoles::primaryContainer));
    } else if (isExtraEnd(end, _values.totalEnds)) {
      p.fillRect(label, themeColor(this, &ColorRoles::tertiaryContainer, kStyle.extraLabelOpacity));
    }
    QFont font = headerFont();
    if (inPlay) font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(themeColor(this, inPlay ? &ColorRoles::onPrimaryContainer : &ColorRoles::onSurfaceVariant));
    p.drawText(label, Qt::AlignCenter, narrowEndLabel(end, _values.totalEnds));
    paintCell(p, cellRect(end, GameSide::red), cell(end, GameSide::red), GameSide::red);
    paintCell(p, cellRect(end, GameSide::yellow), cell(end, GameSide::yellow), GameSide::yellow);
    // The first end needs no line of its own: the divider of the team column stands beside it.
    if (end > 1) {
      p.fillRect(QRect(column.left(), 0, kStyle.line, height()),
                 themeColor(this, &ColorRoles::outlineVariant, kStyle.columnLineOpacity));
    }
    // Painted after the cells, so the tint lies over the points as well and has to stay faint
    // (0.05 or 0.08).
    if (inPlay) {
      p.fillRect(column, themeColor(this, &ColorRoles::primary,
                                         dark ? kStyle.inPlayTintDark : kStyle.inPlayTintLight));
      p.fillRect(QRectF(column.left(), 0, kStyle.inPlayLine, height()),
                 themeColor(this, &ColorRoles::primary));
    }
  }
  p.restore();

  // Row dividers across both parts, then the fixed column and its divider.
  for (GameSide side : {GameSide::red, GameSide::yellow}) {
    p.fillRect(QRect(0, rowTop(side) - kStyle.line, width(), kStyle.line), divider);
  }
  p.fillRect(QRect(kStyle.teamColumn, 0, kStyle.line, height()), divider);
  p.setFont(headerFont());
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  const QRect header(kStyle.pad, 0, kStyle.teamColumn - kStyle.pad - kStyle.totalBoxRight,
                     kStyle.header);
  p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TEAMS"));
  p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("TOT"));
  for (GameSide side : {GameSide::red, GameSide::yellow}) {
    const QRect total = totalRect(side);
    // The same area that nameRoom() measures: it stops 5 pixels short of the total's box.
    const QRect marks(kStyle.pad, rowTop(side), total.left() - kStyle.markGap - kStyle.pad, kStyle.row);
    paintTeamMarks(p, marks, side, kStyle.narrowDot, true);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::surfaceContainerHighest));
    p.drawRoundedRect(total, kStyle.totalBoxRadius, kStyle.totalBoxRadius);
    p.setFont(totalFont());
    p.setPen(themeColor(this, &ColorRoles::onSurface));
    p.drawText(total, Qt::AlignCenter,
               QString::number(side == GameSide::red ? _values.redTotal : _values.yellowTotal));
  }
}

// Paints the table from the header down, with the lines last so that the fills of the header and
// of the total column do not cover them.
void CurlingScoreboard::paintWide(QPainter& p) const {
  const WideColumns c = wideColumns();
  const QColor divider = themeColor(this, &ColorRoles::outlineVariant);
  const QColor columnLine = themeColor(this, &ColorRoles::outlineVariant, kStyle.columnLineOpacity);

  // Header row.
  p.setFont(headerFont());
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  // The first column is capped at a share of the width, so the heading may not fit and is
  // shortened to it.
  p.drawText(QRect(kStyle.widePad, 0, c.first - kStyle.widePad, kStyle.header),
             Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(QStringLiteral("END / TEAMS"), Qt::ElideRight,
                                        c.first - kStyle.widePad));
  for (int end = 1; end <= endCount(); ++end) {
    const QRect label = endLabelRect(end);
    const bool inPlay = end == _values.currentEnd;
    if (inPlay) p.fillRect(label, themeColor(this, &ColorRoles::primaryContainer));
    QFont font = headerFont();
    if (inPlay) font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(themeColor(this, inPlay ? &ColorRoles::onPrimaryContainer : &ColorRoles::onSurfaceVariant));
    p.drawText(label, Qt::AlignCenter, wideEndLabel(end, _values.totalEnds));
  }
  p.setFont(headerFont());
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  p.drawText(QRect(width() - c.total, 0, c.total, kStyle.header), Qt::AlignCenter,
             QStringLiteral("TOTAL"));

  // The two rows.
  for (GameSide side : {GameSide::red, GameSide::yellow}) {
    const QRect name = nameRect(side);
    paintTeamMarks(p, name.adjusted(kStyle.widePad, 0, -kStyle.pad, 0), side, kStyle.wideDot, false);
    for (int end = 1; end <= endCount(); ++end) paintCell(p, cellRect(end, side), cell(end, side), side);
    const QRect total = totalRect(side);
    p.fillRect(total, themeColor(this, &ColorRoles::surfaceContainerHigh));
    p.setFont(totalFont());
    p.setPen(themeColor(this, &ColorRoles::onSurface));
    p.drawText(total, Qt::AlignCenter,
               QString::number(side == GameSide::red ? _values.redTotal : _values.yellowTotal));
  }

  // Lines: between rows in full, between columns at half.
  for (GameSide side : {GameSide::red, GameSide::yellow}) {
    p.fillRect(QRect(0, rowTop(side) - kStyle.line, width(), kStyle.line), divider);
  }
  for (int end = 1; end <= endCount(); ++end) {
    // Takes the rounded left edge from endColumnRect(), so the line falls exactly where the
    // column's fill and hit area begin.
    p.fillRect(QRect(endColumnRect(end).left(), 0, kStyle.line, height()), columnLine);
  }
  p.fillRect(QRect(width() - c.total, 0, kStyle.line, height()), columnLine);
}

// Wraps the board with 4 pixels of space below it. The board is created as a child, so Qt's
// ownership deletes it together with the card.
ScoreboardCard::ScoreboardCard(CurlingScoreboardValues values, QWidget* parent)
    : QWidget(parent), _scoreboard(new CurlingScoreboard(std::move(values), this)) {
  constexpr int kSpaceBelow = 4;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, kSpaceBelow);
  column->setSpacing(0);
  column->addWidget(_scoreboard);
  // The height stays at that of the board plus the margin, 116 + 4 = 120, while the width follows
  // the parent.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScoreboardCard::setValues(CurlingScoreboardValues values) {
  _scoreboard->setValues(std::move(values));
}

}  // namespace brumora
