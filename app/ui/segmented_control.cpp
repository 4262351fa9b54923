/*
 * Draws a row of equal segments in a pill and turns clicks and arrow keys into a choice.
 * segmentRect is the one source of geometry: painting and hit testing both use it, so what is
 * drawn is what can be clicked. User input goes through setSelected and then emits activated,
 * while code that calls setSelected directly stays silent.
 */
#include "ui/segmented_control.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace brumora {
namespace {

struct SegmentMetrics {
  int height = 40;
  int padding = 12;
  int dot = 10;
  int gap = 6;
  int check = 16;
};
constexpr SegmentMetrics kSeg;

}  // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
  setFont(appFont(TextStyle::labelLarge));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedControl::addSegment(const QString& label, const QColor& dot) {
  _segments.push_back({label, dot});
  updateGeometry();
  update();
}

void SegmentedControl::setSegment(int index, const QString& label, const QColor& dot) {
  if (index < 0 || index >= count()) return;
  _segments[static_cast<std::size_t>(index)] = {label, dot};
  update();
}

void SegmentedControl::setSelected(int index) {
  if (index == _selected) return;
  _selected = index;
  update();
}

// Both edges are rounded from the exact fraction, so neighbours share an edge and the last one
// ends at the full width. With width 100 and three segments the edges are 0, 33, 67 and 100,
// giving widths of 33, 34 and 33.
QRect SegmentedControl::segmentRect(int index) const {
  if (count() == 0) return {};
  const qreal w = static_cast<qreal>(width()) / count();
  const int x0 = qRound(w * index);
  const int x1 = qRound(w * (index + 1));
  return {x0, 0, x1 - x0, height()};
}

// Room for the check mark is counted for every segment, selected or not, so the hint does not
// change with the selection. A 60 px label with a dot needs 60 + 24 + 16 + 6 + 10 + 6 = 122 px,
// and the widest segment sets the width of all.
QSize SegmentedControl::sizeHint() const {
  const QFontMetrics fm(font());
  int widest = 0;
  for (const Segment& s : _segments)
    widest = qMax(widest, fm.horizontalAdvance(s.label) + 2 * kSeg.padding + kSeg.check + kSeg.gap +
                              (s.dot.isValid() ? kSeg.dot + kSeg.gap : 0));
  return {widest * qMax(1, count()), kSeg.height};
}

QSize SegmentedControl::minimumSizeHint() const { return {qMax(1, count()) * 48, kSeg.height}; }

void SegmentedControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the widget.
  const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = outer.height() / 2;
  QPainterPath pill;
  pill.addRoundedRect(outer, radius, radius);
  p.save();
  // The clip rounds the outer corners of the tint when the first or last segment is selected.
  p.setClipPath(pill);
  if (_selected >= 0 && _selected < count()) {
    p.fillRect(segmentRect(_selected), themeColor(this, &ColorRoles::secondaryContainer));
  }
  p.restore();
  p.setPen(QPen(themeColor(this, &ColorRoles::outline), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(pill);
  for (int i = 1; i < count(); ++i) {
    const int x = segmentRect(i).left();
    p.drawLine(QPointF(x + 0.5, outer.top()), QPointF(x + 0.5, outer.bottom()));
  }
  const QFontMetrics fm(font());
  for (int i = 0; i < count(); ++i) {
    const Segment& seg = _segments[static_cast<std::size_t>(i)];
    const bool on = i == _selected;
    const QRect r = segmentRect(i).adjusted(kSeg.padding / 2, 0, -kSeg.padding / 2, 0);
    const int extra = (on ? kSeg.check + kSeg.gap : 0) + (seg.dot.isValid() ? kSeg.dot + kSeg.gap : 0);
    // The label gets what the check mark and dot leave over, and is shortened with an ellipsis
    // beyond that.
    const QString text = fm.elidedText(seg.label, Qt::ElideRight, qMax(0, r.width() - extra));
    const int total = extra + fm.horizontalAdvance(text);
    int x = r.left() + qMax(0, (r.width() - total) / 2);
    const int cy = r.center().y();
    const QColor ink = themeColor(this, on ? &ColorRoles::onSecondaryContainer : &ColorRoles::onSurface);
    if (on) {
      p.setFont(materialIconFont(kSeg.check));
      p.setPen(ink);
      const char32_t glyph = materialGlyph(QStringLiteral("check"));
      p.drawText(QRect(x, cy - kSeg.check / 2, kSeg.check, kSeg.check), Qt::AlignCenter,
                 QString::fromUcs4(&glyph, 1));
      x += kSeg.check + kSeg.gap;
    }
    if (seg.dot.isValid()) {
      p.setPen(Qt::NoPen);
      p.setBrush(seg.dot);
      p.drawEllipse(QRectF(x, cy - kSeg.dot / 2.0, kSeg.dot, kSeg.dot));
      x += kSeg.dot + kSeg.gap;
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRect(x, r.top(), r.right() - x + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
  }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < count(); ++i) {
    if (!segmentRect(i).contains(event->position().toPoint())) continue;
    setSelected(i);
    // Emitted even when the segment was already selected, unlike the keyboard path.
    Q_EMIT activated(i);
    return;
  }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
  const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
  if (step == 0 || count() == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  // With nothing selected, either arrow picks segment 0. At the ends the bound yields the current
  // index, so there is no wrap and no signal.
  const int next = qBound(0, (_selected < 0 ? 0 : _selected + step), count() - 1);
  if (next == _selected) return;
  setSelected(next);
  Q_EMIT activated(next);
}

}  // namespace brumora
