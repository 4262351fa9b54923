#pragma once

#include "json/json_fwd.h"
#include "sheet/recording_frame.h"

#include <QPointF>

#include <optional>

namespace brumora {

struct ShotRecord;
struct StoneShift;

// A shot's stored points on the review's board. Each operation takes the record or none (nullptr)
// and gives a board pixel point, or none where the record does not have it; a point that would not
// be finite counts as missing.
class ReviewShotPoints {
 public:
  explicit ReviewShotPoints(RecordingFrame frame) : _frame(frame) {}

  [[nodiscard]] const RecordingFrame& frame() const { return _frame; }

  [[nodiscard]] std::optional<QPointF> targetOf(const ShotRecord* record) const;
  [[nodiscard]] std::optional<QPointF> broomOf(const ShotRecord* record) const;
  // Where the thrown stone stopped.
  [[nodiscard]] std::optional<QPointF> stoneEndOf(const ShotRecord* record) const;
  // Where the thrown stone was dragged out of play: the first stones-out element of the shooting
  // side that is not a pre-placed stone.
  [[nodiscard]] std::optional<QPointF> throwerOutOf(const ShotRecord* record) const;
  // throwerOutOf, else stoneEndOf, else `fallback`.
  [[nodiscard]] std::optional<QPointF> restingPointOf(const ShotRecord* record,
                                                      std::optional<QPointF> fallback) const;
  // The stored first contact, else the start of the first movement (with `throwerFirst`, the first
  // of the shooting side when there is one).
  [[nodiscard]] std::optional<QPointF> firstContactOf(const ShotRecord* record,
                                                      bool throwerFirst = false) const;
  // One movements element on this board. Throws json::TypeError on a value of the wrong kind.
  [[nodiscard]] StoneShift shiftOf(const json::Object& map) const;

 private:
  [[nodiscard]] std::optional<QPointF> point(std::optional<double> x, std::optional<double> xm,
                                             std::optional<double> y,
                                             std::optional<double> ym) const;

  RecordingFrame _frame;
};

[[nodiscard]] bool isFinitePoint(QPointF p);

}  // namespace brumora
