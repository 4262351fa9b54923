/*
 * Holds the strokes drawn over a board in pixels and converts them to and from stored strokes,
 * whose points are fractions of the board size. A drag enters through startPath and continues
 * through addPoint; the current tool decides whether it adds points, moves an arrow's tip or
 * erases. Where paths are removed or replaced, the structure revision is raised before changed is
 * emitted, so listeners already read the new value.
 */
#include "board/core/drawing_controller.h"

#include <QLineF>

#include <cmath>

namespace brumora {

namespace {

bool isHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool near(QPointF a, QPointF b) { return QLineF(a, b).length() < DrawingController::kEraseRadius; }

QPointF fraction(QPointF p, QSizeF size) { return {p.x() / size.width(), p.y() / size.height()}; }

}  // namespace

QString colorToHex(DrawColor color) {
  // Padding to eight digits keeps the text readable by hexToColor: 0x000000FF becomes #000000ff,
  // whereas a bare #ff would read back as white.
  return QLatin1Char('#') + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0'));
}

DrawColor hexToColor(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char('#'));
  if (digits.size() != 6 && digits.size() != 8) return kDrawWhite;
  // Each character is checked because toUInt in base 16 also accepts a 0x prefix, so 0x12FF would
  // pass as six digits.
  for (QChar c : digits) {
    if (!isHexDigit(c)) return kDrawWhite;
  }
  const DrawColor value = digits.toUInt(nullptr, 16);
  // Six digits carry no alpha, so it is filled in: FF0000 reads as 0x00FF0000 and becomes
  // 0xFFFF0000.
  return digits.size() == 6 ? (0xFF000000u | value) : value;
}

void DrawingController::startPath(QPointF point) {
  if (_tool == DrawTool::eraser) {
    eraseAt(point);
    return;
  }
  DrawnPath path;
  path.tool = _tool;
  path.color = _color;
  path.width = _tool == DrawTool::arrow ? DrawnPath::kArrowWidth : DrawnPath::kPenWidth;
  path.points.append(point);
  _paths.append(std::move(path));
  Q_EMIT changed();
}

void DrawingController::addPoint(QPointF point) {
  // Growth goes to the last path, the one startPath appended for this drag. With no path there is
  // nothing to extend or erase, and no signal is sent.
  if (_paths.isEmpty()) return;
  if (_tool == DrawTool::eraser) {
    eraseAt(point);
    return;
  }
  DrawnPath& last = _paths.last();
  if (_tool == DrawTool::arrow) {
    // An arrow keeps its single start point and only its tip follows the drag.
    last.arrowEnd = point;
  } else {
    last.points.append(point);
  }
  Q_EMIT changed();
}

void DrawingController::eraseAt(QPointF point) {
  const qsizetype removed = _paths.removeIf([point](const DrawnPath& path) {
    // Distance is measured to the recorded points, not to the line between them. An arrow's tip is
    // stored apart from its points and needs its own test.
    for (const QPointF& p : path.points) {
      if (near(p, point)) return true;
    }
    return path.arrowEnd && near(*path.arrowEnd, point);
  });
  if (removed > 0) ++_structureRevision;
  Q_EMIT changed();
}

void DrawingController::setTool(DrawTool tool) {
  _tool = tool;
  Q_EMIT changed();
}

void DrawingController::setColor(DrawColor color) {
  _color = color;
  Q_EMIT changed();
}

void DrawingController::toggleDrawingMode() {
  _drawingMode = !_drawingMode;
  Q_EMIT changed();
}

void DrawingController::clear() {
  _paths.clear();
  ++_structureRevision;
  Q_EMIT changed();
}

void DrawingController::notify() { Q_EMIT changed(); }

void DrawingController::carryPoints(const std::function<QPointF(QPointF)>& move) {
  if (_paths.isEmpty()) return;
  for (DrawnPath& path : _paths) {
    for (QPointF& p : path.points) p = move(p);
    if (path.arrowEnd) path.arrowEnd = move(*path.arrowEnd);
  }
  // Points change in place while the number of paths stays the same, so without a new revision
  // painters would keep showing the old positions.
  ++_structureRevision;
  Q_EMIT changed();
}

QList<TacticStroke> DrawingController::exportStrokes(QSizeF size) const {
  QList<TacticStroke> out;
  // An empty size would mean dividing by zero in fraction.
  if (size.width() <= 0.0 || size.height() <= 0.0) return out;
  out.reserve(_paths.size());
  for (const DrawnPath& path : _paths) {
    TacticStroke stroke;
    stroke.color = colorToHex(path.color);
    stroke.width = path.width;
    if (path.tool == DrawTool::arrow) {
      stroke.isArrow = true;
      const QPointF start = path.points.isEmpty() ? QPointF() : fraction(path.points.constFirst(), size);
      QPointF tip;
      // An arrow is always stored as two points. One that was pressed but never dragged has no tip
      // and a single point, so its start is written twice.
      if (path.arrowEnd) {
        tip = fraction(*path.arrowEnd, size);
      } else if (path.points.size() < 2) {
        tip = start;
      } else {
        tip = fraction(path.points.constLast(), size);
      }
      stroke.pts = {start, tip};
    } else {
      stroke.pts.reserve(path.points.size());
      for (const QPointF& p : path.points) stroke.pts.append(fraction(p, size));
    }
    out.append(std::move(stroke));
  }
  return out;
}

void DrawingController::loadStrokes(const QList<TacticStroke>& strokes, QSizeF size) {
  // Returns before clearing, so a board without a size keeps its present drawing.
  if (size.width() <= 0.0 || size.height() <= 0.0) return;
  _paths.clear();
  for (const TacticStroke& stroke : strokes) {
    DrawnPath path;
    path.tool = stroke.isArrow ? DrawTool::arrow : DrawTool::pen;
    path.color = hexToColor(stroke.color);
    // Strokes arrive by synchronisation too: what is no number is left out rather than painted.
    const double fallbackWidth = stroke.isArrow ? DrawnPath::kArrowWidth : DrawnPath::kPenWidth;
    path.width = std::isfinite(stroke.width) ? stroke.width : fallbackWidth;
    path.points.reserve(stroke.pts.size());
    for (const QPointF& p : stroke.pts) {
      // Reverses the export: x 0.25 on a board 800 wide becomes pixel 200.
      const QPointF point(p.x() * size.width(), p.y() * size.height());
      if (std::isfinite(point.x()) && std::isfinite(point.y())) path.points.append(point);
    }
    // Export writes the tip as the last point, so it is taken back from there; an arrow left
    // without points gets no tip.
    if (path.tool == DrawTool::arrow && !path.points.isEmpty()) path.arrowEnd = path.points.constLast();
    _paths.append(std::move(path));
  }
  ++_structureRevision;
  Q_EMIT changed();
}

}  // namespace brumora
