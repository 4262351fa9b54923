/*
 * Draws a captioned row of numbered cells in a list that scrolls sideways, and turns mouse and
 * keyboard input on them into selection and long-press calls. Data comes in through the row's
 * setOptions: the row asks the option callbacks about each number, builds plain cell specs and
 * hands them to the strip, which measures, animates and paints them. Input goes the other way, as
 * a cell number counted from 1 that the strip reports and the row passes to the current options.
 * The strip never changes the selection itself; the highlight moves when new options arrive. Its
 * cells, boxes and highlight values are parallel vectors, so they must change together.
 */
#include "screens/review/review_selector_row.h"

#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

const ReviewSelectorStyle& st() { return kReviewSelectorStyle; }

constexpr char32_t kNoteGlyph = 0x1F4A1;  // 💡
const QColor kNoteIconColor{0xFF, 0xB3, 0x00};

// Sizes are in pixels, not points, so text keeps to the pixel measures of the style.
QFont cellFont(int px, int weight) {
  QFont f(QString::fromLatin1(kAppFontFamily));
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// The family that draws the note mark's emoji, when this machine has one.
const std::optional<QString>& noteEmojiFamily() {
  // The search runs once, on the first call, and its answer, found or not, is kept for the life of
  // the process.
  static const std::optional<QString> family = []() -> std::optional<QString> {
    for (const char* name : {"Noto Color Emoji", "Segoe UI Emoji", "Apple Color Emoji",
                             "Twemoji", "EmojiOne Color", "Symbola"}) {
      const QString f = QString::fromLatin1(name);
      // A missing family is skipped by name, because QFont would quietly stand in another one for
      // it.
      if (!QFontDatabase::hasFamily(f)) continue;
      QFont font(f);
      font.setPixelSize(st().markPx);
      // Having the family is not enough: the glyph itself must be in the font. The first match in
      // list order wins.
      if (QRawFont::fromFont(font).supportsCharacter(kNoteGlyph)) return f;
    }
    return std::nullopt;
  }();
  return family;
}

// Leaves its font, and in the fallback its pen, set on the painter, so the caller must set its own
// before drawing further text.
void paintNoteMark(QPainter& p, QRectF box) {
  if (const auto& family = noteEmojiFamily()) {
    QFont f(*family);
    f.setPixelSize(st().markPx);
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&kNoteGlyph, 1));
    return;
  }
  // No emoji font: the bulb from the icon font.
  p.setFont(materialIconFont(st().markPx + 2));
  p.setPen(kNoteIconColor);
  const char32_t glyph = materialGlyph(QStringLiteral("lightbulb"));
  p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

// Straight blend of each channel, alpha included: t 0 gives a, 1 gives b. A red of 0.2 going to
// 0.8 is 0.35 at t 0.25.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A list that scrolls sideways with the ordinary wheel too.
class SidewaysScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    const QPoint d = event->angleDelta();
    // The axis that moved more decides, so a plain wheel and a sideways one both scroll. A usual
    // notch of 120 moves the list 30 pixels, and the scroll bar keeps the value within its range.
    const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() - delta / 4);
    // Accepted even at either end of the list, so a surrounding scroller does not take over the
    // movement.
    event->accept();
  }
};

}  // namespace

// ---- Strip --------------------------------------------------------------------------------

ReviewSelectorStrip::ReviewSelectorStrip(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFocusPolicy(Qt::StrongFocus);
  _longPressTimer.setSingleShot(true);
  connect(&_longPressTimer, &QTimer::timeout, this, [this] { onLongPressTimeout(); });
  _animation.setStartValue(0.0);
  _animation.setEndValue(1.0);
  _animation.setDuration(st().animationMs);
  // Each cell goes from its value at the start of the run to its own target: from 0.4 to selected,
  // halfway through, gives 0.7. This needs _from to be as long as _cells, which setCells sees to
  // before each start.
  connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    for (std::size_t i = 0; i < _cells.size(); ++i) {
      const double target = _cells[i].selected ? 1.0 : 0.0;
      _selectedness[i] = _from[i] + (target - _from[i]) * t;
    }
    update();
  });
}

// An empty onLongPress keeps the timer from starting, so a press held for any time still ends as a
// tap.
void ReviewSelectorStrip::setCallbacks(std::function<void(int)> onTap,
                                       std::function<void(int)> onLongPress,
                                       ReviewPressTiming timing) {
  _onTap = std::move(onTap);
  _onLongPress = std::move(onLongPress);
  _longPressTimer.setInterval(timing.longPress);
}

void ReviewSelectorStrip::setCells(std::vector<ReviewSelectorCellSpec> cells) {
  const bool sameCount = cells.size() == _cells.size();
  // Equal cells end here, so a refresh that changes nothing neither lays out again nor restarts a
  // running animation.
  if (sameCount && cells == _cells) return;
  _cells = std::move(cells);
  // With another count the old highlight values no longer match the cells, so they jump to the new
  // state without animation.
  if (!sameCount) {
    _selectedness.assign(_cells.size(), 0.0);
    for (std::size_t i = 0; i < _cells.size(); ++i) _selectedness[i] = _cells[i].selected;
  }
  layoutCells();
  const bool moving = std::any_of(_cells.begin(), _cells.end(), [&](const auto& c) {
    // The index comes from the element's address, which works only while the lambda takes the cell
    // by reference.
    return std::abs(_selectedness[std::size_t(&c - _cells.data())] - (c.selected ? 1 : 0)) > 1e-9;
  });
  if (moving && motion::animationsEnabled() && isVisible()) {
    // Starts from the values now on screen, so a selection changed in mid-animation goes on from
    // there without a jump.
    _from = _selectedness;
    _animation.stop();
    _animation.start();
  } else {
    // Nothing to animate, or nobody to see it: the values are set to their end state at once.
    _animation.stop();
    for (std::size_t i = 0; i < _cells.size(); ++i) _selectedness[i] = _cells[i].selected;
  }
  update();
  notifyFocusRingShapeChanged(this);
}

int ReviewSelectorStrip::keyboardCell() const {
  int first = 0;
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    // A selected cell wins even after enabled ones: with 2, 3 and 4 enabled and 4 selected the
    // answer is 4, with none selected it is 2.
    if (_cells[i].selected) return int(i) + 1;
    if (first == 0 && _cells[i].enabled) first = int(i) + 1;
  }
  return first;
}

QRectF ReviewSelectorStrip::focusRingRect() const {
  const int n = keyboardCell();
  return n == 0 ? QRectF(rect()) : QRectF(cellRect(n));
}

qreal ReviewSelectorStrip::focusRingRadius() const { return st().cellRadius; }

bool ReviewSelectorStrip::event(QEvent* event) {
  // Left and Right move along this row, before any shortcut of the screen takes them.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored, since arrow keys can carry it; with another modifier the key
    // stays free for shortcuts.
    if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      // Accepting the override makes Qt send the key on as an ordinary press, which keyPressEvent
      // then handles.
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void ReviewSelectorStrip::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The ring's cell in view: the strip is wider than its row.
  const int n = keyboardCell();
  // The direct parent is the scroll area's viewport, so the walk goes up until it meets the area
  // itself.
  for (QWidget* w = parentWidget(); n != 0 && w != nullptr; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      const QRect r = cellRect(n);
      area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + st().cellGap, 0);
      break;
    }
  }
  notifyFocusRingShapeChanged(this);
}

void ReviewSelectorStrip::keyPressEvent(QKeyEvent* event) {
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  const int current = keyboardCell();
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int step = event->key() == Qt::Key_Left ? -1 : 1;
      // Disabled cells are stepped over and the ends do not wrap: with only 2 and 5 enabled, Right
      // goes from 2 to 5, and Right on 5 does nothing.
      for (int n = current + step; current != 0 && n >= 1 && n <= int(_cells.size()); n += step) {
        if (!_cells[std::size_t(n - 1)].enabled) continue;
        if (const auto onTap = _onTap) onTap(n);  // a copy: the call may replace it
        break;
      }
      return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (current != 0 && _onLongPress) {
        const auto onLongPress = _onLongPress;
        onLongPress(current);
      }
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void ReviewSelectorStrip::layoutCells() {
  // Measured in the bold weight of a selected label, though the others are painted lighter, so
  // selecting a cell does not change its width.
  const QFontMetricsF label(cellFont(st().labelPx, 700));
  const QFontMetricsF badge(cellFont(st().badgePx, 800));
  _rects.clear();
  int x = st().listLeft;
  for (const ReviewSelectorCellSpec& c : _cells) {
    double content = label.horizontalAdvance(c.label);
    if (c.badge) content += st().badgeGap + badge.horizontalAdvance(*c.badge);
    // Content 30.5 wide gives 31 + 2 * 3 = 37; content 11.2 would give 18 and is raised to the
    // minimum of 28.
    const int w = std::max(st().cellMinWidth, int(std::ceil(content)) + 2 * st().cellPadding);
    _rects.emplace_back(x, st().listTop, w, st().cellHeight);
    x += w + st().cellGap;
  }
  // The scroll area does not resize the strip, so the strip must take its own size. sizeHint reads
  // _rects, hence only after the loop.
  setFixedSize(sizeHint());
}

QSize ReviewSelectorStrip::sizeHint() const {
  // QRect::right() is the last pixel inside, hence the + 1: a single cell 28 wide at 3 ends at 31,
  // and the strip is 39 wide.
  const int right = _rects.empty() ? st().listLeft : _rects.back().right() + 1;
  return {right + st().listRight, st().rowHeight};
}

// A number out of range gives an empty rectangle, which revealSelected checks for.
QRect ReviewSelectorStrip::cellRect(int number) const {
  if (number < 1 || number > int(_rects.size())) return {};
  return _rects[std::size_t(number - 1)];
}

// Returns 0 for the gaps between cells and the margins around them.
int ReviewSelectorStrip::cellAt(QPoint p) const {
  for (std::size_t i = 0; i < _rects.size(); ++i) {
    if (_rects[i].contains(p)) return int(i) + 1;
  }
  return 0;
}

void ReviewSelectorStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (std::size_t i = 0; i < _cells.size(); ++i) paintCell(p, int(i), _selectedness[i]);
}

// t blends only the fill and border; the text colour and weight switch at once with the selected
// flag.
void ReviewSelectorStrip::paintCell(QPainter& p, int index, double t) const {
  const ReviewSelectorCellSpec& c = _cells[std::size_t(index)];
  // Half a pixel inward puts the one-pixel border on whole pixels, inside the cell's box.
  const QRectF box = QRectF(_rects[std::size_t(index)]).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor restFill = themeColor(this, c.enabled ? &ColorRoles::surfaceContainerLow
                                                    : &ColorRoles::surfaceContainerLowest);
  const QColor restBorder = themeColor(this, &ColorRoles::outlineVariant,
                                            c.enabled ? 1.0 : st().disabledBorderOpacity);
  const QColor primary = themeColor(this, &ColorRoles::primary);
  p.setPen(QPen(mix(restBorder, primary, t), 1));
  p.setBrush(mix(restFill, primary, t));
  p.drawRoundedRect(box, st().cellRadius, st().cellRadius);

  const bool selected = c.selected;
  const QColor textColor = themeColor(this, selected ? &ColorRoles::onPrimary : &ColorRoles::onSurface);
  // The saved state confines the faded opacity to label and badge, so the marks of a disabled cell
  // are painted in full.
  p.save();
  p.setOpacity(c.enabled ? 1.0 : st().disabledTextOpacity);
  const QFont labelFont = cellFont(st().labelPx, selected ? 700 : 600);
  const QFont badgeFont = cellFont(st().badgePx, 800);
  const QFontMetricsF lm(labelFont);
  const QFontMetricsF bm(badgeFont);
  double width = lm.horizontalAdvance(c.label);
  if (c.badge) width += st().badgeGap + bm.horizontalAdvance(*c.badge);
  double x = box.center().x() - width / 2;
  // Centres the text's height on the box: ascent 10 and descent 3 put the baseline 3.5 below the
  // middle.
  const double baseline = box.center().y() + (lm.ascent() - lm.descent()) / 2;
  p.setFont(labelFont);
  p.setPen(textColor);
  p.drawText(QPointF(x, baseline), c.label);
  if (c.badge) {
    x += lm.horizontalAdvance(c.label) + st().badgeGap;
    p.setFont(badgeFont);
    p.setPen(c.badgeColor.value_or(textColor));
    p.drawText(QPointF(x, baseline), *c.badge);
  }
  p.restore();

  const int m = st().markPx + 2;
  if (c.hasNote) {
    // For a cell 28 wide at 3 the mark spans 22.5 to 34.5, just short of the next cell at 35,
    // which is painted later and would cover it. The top is held at 0, as the strip clips anything
    // above.
    const QRectF mark(box.right() + st().markOverhang - m + 1,
                      std::max(0.0, box.top() - st().markRise), m, m);
    paintNoteMark(p, mark);
  }
  if (c.isMaxDifficulty) {
    const QRectF mark(box.left() - st().markOverhang, std::max(0.0, box.top() - st().markRise), m,
                      m);
    p.setFont(cellFont(st().markPx, 900));
    p.setPen(st().starColor);
    p.drawText(mark, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("★"));
  }
}

void ReviewSelectorStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int n = cellAt(event->position().toPoint());
  _longPressed = false;
  // A press on a gap or a disabled cell is forgotten, so its release does nothing.
  if (n == 0 || !_cells[std::size_t(n - 1)].enabled) {
    _pressed.reset();
    return;
  }
  _pressed = n;
  _pressPoint = event->position().toPoint();
  if (_onLongPress) _longPressTimer.start();
}

void ReviewSelectorStrip::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) return;
  // Too much movement cancels tap and long press alike. The distance is the sum of both axes: 5
  // across and 4 down make 9, over the limit of 8.
  if ((event->position().toPoint() - _pressPoint).manhattanLength() > st().longPressSlop) {
    _longPressTimer.stop();
    _pressed.reset();
  }
}

void ReviewSelectorStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  _longPressTimer.stop();
  // Cleared before the callback runs, so the press is over whatever the callback does.
  const std::optional<int> pressed = std::exchange(_pressed, std::nullopt);
  if (!pressed || _longPressed) return;
  // Sliding off to another cell before letting go is no tap.
  if (cellAt(event->position().toPoint()) != *pressed) return;
  if (const auto onTap = _onTap) onTap(*pressed);  // a copy: the call may replace it
}

void ReviewSelectorStrip::onLongPressTimeout() {
  if (!_pressed || !_onLongPress) return;
  _longPressed = true;
  const int n = *_pressed;
  // With the press cleared, the release that follows a long press does not also count as a tap.
  _pressed.reset();
  const auto onLongPress = _onLongPress;  // a copy: the call may replace it
  onLongPress(n);
}

// ---- Row ----------------------------------------------------------------------------------

ReviewSelectorRow::ReviewSelectorRow(ReviewSelectorRowOptions options, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(st().rowHeight);
  auto* layout = new QHBoxLayout(this);
  // The left margin keeps the list clear of the caption, which paintEvent draws there directly.
  layout->setContentsMargins(st().captionWidth, 0, 0, 0);
  layout->setSpacing(0);
  _scroll = new SidewaysScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(false);
  _scroll->viewport()->setAutoFillBackground(false);
  _scroll->setAutoFillBackground(false);
  _strip = new ReviewSelectorStrip;
  _scroll->setWidget(_strip);
  layout->addWidget(_scroll, 1);
  // Comes last, because it already uses both the strip and the scroll area.
  setOptions(std::move(options));
}

void ReviewSelectorRow::setOptions(ReviewSelectorRowOptions options) {
  // Compared before the move below overwrites the old options.
  const bool selectionMoved = options.selected != _options.selected;
  _options = std::move(options);
  // Called through copies: a callback may hand this row new options, replacing the originals.
  _strip->setCallbacks(
      [this](int n) {
        if (const auto onSelect = _options.onSelect) onSelect(n);
      },
      _options.onLongPress ? std::function<void(int)>([this](int n) {
        if (const auto onLongPress = _options.onLongPress) onLongPress(n);
      })
                           : std::function<void(int)>(),
      _options.timing);
  _strip->setCells(buildCells());
  update();
  // Only after setCells, which computes the boxes. With the selection unchanged the list stays
  // where the user scrolled it.
  if (selectionMoved) revealSelected();
}

std::vector<ReviewSelectorCellSpec> ReviewSelectorRow::buildCells() const {
  std::vector<ReviewSelectorCellSpec> cells;
  // A negative count would turn into a huge size, so it is taken as 0; the loop then adds nothing.
  cells.reserve(std::size_t(std::max(0, _options.count)));
  for (int n = 1; n <= _options.count; ++n) {
    ReviewSelectorCellSpec c;
    // Without an isEnabled callback every cell is disabled.
    c.enabled = _options.isEnabled && _options.isEnabled(n);
    std::optional<QString> label = _options.labelFor ? _options.labelFor(n) : std::nullopt;
    c.label = label.value_or(QString::number(n));
    if (_options.badgeFor) c.badge = _options.badgeFor(n);
    if (_options.badgeColorFor) c.badgeColor = _options.badgeColorFor(n);
    // A selected number that is disabled is not shown as selected, so the keyboard starts from the
    // first enabled cell instead.
    c.selected = c.enabled && _options.selected == n;
    c.hasNote = _options.hasNote && _options.hasNote(n);
    c.isMaxDifficulty = _options.hasMaxDifficulty && _options.hasMaxDifficulty(n);
    cells.push_back(std::move(c));
  }
  return cells;
}

const ReviewSelectorCellSpec& ReviewSelectorRow::cell(int number) const {
  // at() throws for a number out of range; 0 wraps to a huge index and throws too.
  return _strip->cells().at(std::size_t(number - 1));
}

QPoint ReviewSelectorRow::cellCenter(int number) const {
  // The mapping includes the scroll position, so the point of a cell scrolled out of view lies
  // outside the visible list.
  return _strip->mapTo(this, _strip->cellRect(number).center());
}

void ReviewSelectorRow::revealSelected() {
  if (!_options.selected) return;
  const QRect r = _strip->cellRect(*_options.selected);
  if (r.isEmpty()) return;
  // The margin is half the cell plus the gap, so the whole cell comes into view and not just its
  // centre: 14 + 4 = 18 for a cell 28 wide.
  _scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + st().cellGap, 0);
}

void ReviewSelectorRow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Repeated here because the list may not have had its final width when the options were set.
  revealSelected();
}

void ReviewSelectorRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f = cellFont(st().captionPx, 600);
  const QRectF box(st().captionInset, 0, st().captionWidth - st().captionInset, height());
  const double w = QFontMetricsF(f).horizontalAdvance(_options.label);
  // A caption too wide for its 46 pixels is shrunk in proportion, down to 6 at the least: one 60
  // wide gets int(11 * 46 / 60) = 8.
  if (w > box.width() && w > 0) f.setPixelSize(std::max(6, int(st().captionPx * box.width() / w)));
  p.setFont(f);
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, _options.label);
}

}  // namespace brumora
