#pragma once

#include "models/tactic_board.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace brumora {

enum class DrawTool { pen, arrow, eraser };

// Colours travel as 0xAARRGGBB.
using DrawColor = quint32;
inline constexpr DrawColor kDrawWhite = 0xFFFFFFFFu;

// "#" and eight lower-case hexadecimal digits, alpha first.
[[nodiscard]] QString colorToHex(DrawColor color);
// Six digits (opaque) or eight (alpha first), any "#" ignored; anything else reads as white.
[[nodiscard]] DrawColor hexToColor(const QString& text);

// One stroke on the board, in board pixels.
struct DrawnPath {
  static constexpr double kPenWidth = 3.0;
  static constexpr double kArrowWidth = 2.5;

  DrawTool tool = DrawTool::pen;  // pen or arrow
  DrawColor color = kDrawWhite;
  double width = kPenWidth;
  QList<QPointF> points;
  std::optional<QPointF> arrowEnd;  // an arrow's tip, once the drag has moved

  // Where an arrow is drawn from and to (its first point, its tip or else its last point).
  [[nodiscard]] QPointF arrowStart() const { return points.constFirst(); }
  [[nodiscard]] QPointF arrowTip() const { return arrowEnd ? *arrowEnd : points.constLast(); }
};

// The drawing over the tactics board and the drawing settings. Each operation that changes
// something emits `changed` once; so do setTool, setColor and toggleDrawingMode, even when the
// value stays the same, and `notify` (the end of a drag).
class DrawingController : public QObject {
  Q_OBJECT

 public:
  // A point closer than this (strictly) erases the whole path it belongs to.
  static constexpr double kEraseRadius = 20.0;

  explicit DrawingController(QObject* parent = nullptr) : QObject(parent) {}

  [[nodiscard]] const QList<DrawnPath>& paths() const { return _paths; }
  [[nodiscard]] DrawTool tool() const { return _tool; }
  [[nodiscard]] DrawColor color() const { return _color; }
  [[nodiscard]] bool drawingMode() const { return _drawingMode; }
  // Raised whenever paths are removed or replaced (not when one is added or the last one grows):
  // painters keep what they drew of the earlier paths while it stays the same.
  [[nodiscard]] quint64 structureRevision() const { return _structureRevision; }

  void startPath(QPointF point);
  void addPoint(QPointF point);
  void setTool(DrawTool tool);
  void setColor(DrawColor color);
  void toggleDrawingMode();
  void clear();
  void notify();

  // Moves every point of the drawing by `move` (the board's carry to another box).
  void carryPoints(const std::function<QPointF(QPointF)>& move);

  [[nodiscard]] QList<TacticStroke> exportStrokes(QSizeF size) const;
  void loadStrokes(const QList<TacticStroke>& strokes, QSizeF size);

 Q_SIGNALS:
  void changed();

 private:
  void eraseAt(QPointF point);

  QList<DrawnPath> _paths;
  DrawTool _tool = DrawTool::pen;
  DrawColor _color = kDrawWhite;
  bool _drawingMode = false;
  quint64 _structureRevision = 0;
};

}  // namespace brumora
