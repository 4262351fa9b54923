#pragma once

#include "json/json_fwd.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brumora {

// One stone's movement during a delivery, in pixels of the board it is shown on.
struct StoneShift {
  QPointF from;
  QPointF to;
  QString team;
  std::optional<std::int64_t> stoneNumber;
  bool isOut = false;
  bool isStatic = false;

  // Maps a stored fraction pair to pixels of the displaying board.
  using PointOf = std::function<QPointF(double x, double y)>;

  // The stored element: pixels of the recording board and the same points as fractions of it.
  [[nodiscard]] json::Object toMap(double height, double width) const;
  // Throws json::TypeError when a key holds a value of the wrong kind.
  [[nodiscard]] static StoneShift fromMap(const json::Object& map, const PointOf& pointOf);
};

// The stored text of a delivery's shifts; none when there are none.
[[nodiscard]] std::optional<QString> liveContactShiftsJson(const std::vector<StoneShift>& shifts,
                                                           QSizeF boardSize);
// Reads a stored shifts text. A missing, blank or non-array text is an empty list; elements that
// are not objects or cannot be read are skipped.
[[nodiscard]] std::vector<StoneShift> readContactShifts(const std::optional<QString>& text,
                                                        const StoneShift::PointOf& pointOf);

// A stone taken out of play during a delivery; points are fractions of the board area.
struct StoneOut {
  QString team = QStringLiteral("red");
  std::int64_t number = 0;  // 0 for a pre-placed stone without a number
  std::optional<bool> isStatic;  // written only by boards that have pre-placed stones
  double x = 0;
  double y = 0;
  std::optional<double> fromX;
  std::optional<double> fromY;

  [[nodiscard]] json::Object toJson() const;
  // None when "x" or "y" is not a number; json::TypeError when another key has the wrong kind.
  [[nodiscard]] static std::optional<StoneOut> fromJson(const json::Object& map);
};

[[nodiscard]] std::optional<QString> stoneOutsJson(const std::vector<StoneOut>& outs);
// Same leniency as readContactShifts; an element without numeric "x" and "y" is skipped.
[[nodiscard]] std::vector<StoneOut> readStoneOuts(const std::optional<QString>& text);

// What the shift painter draws for one shift: a shaft from `from` to `tip` and, when the two are
// far enough apart, a head of two strokes ending at the tip.
struct ShiftArrow {
  QPointF from;
  QPointF tip;
  std::optional<QPointF> headLeft;
  std::optional<QPointF> headRight;
  bool red = false;  // drawn in the red side's colour, else the yellow one's
};

// None when the shift is an out movement or shorter than one pixel.
[[nodiscard]] std::optional<ShiftArrow> shiftArrow(const StoneShift& shift);
// The arrow of a movement from `from` to `to`, whatever kind: the shaft stops 12 pixels short of
// `to` when longer than that, the head is 8 pixels long and 8 wide and is left off when the shaft
// is under one pixel. None when the movement is under one pixel. `red` is left false.
[[nodiscard]] std::optional<ShiftArrow> shiftArrowBetween(QPointF from, QPointF to);

}  // namespace brumora
