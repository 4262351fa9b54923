#pragma once

#include "json/json_fwd.h"
#include "sheet/stone_shift.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

struct RecordingFrame;
struct ShotRecord;

// One element of a shot's movements document, read for the review's board.
struct ReviewMovement {
  StoneShift shift;                    // StoneShift::fromMap through the frame's point mapping
  std::optional<std::int64_t> number;  // "number", else "stoneNumber" (fromMap reads the reverse)
  bool hasShiftPoints = false;         // "fromX", "fromY", "toX" and "toY" are all numbers
  bool hasFromPoint = false;           // "fromX" and "fromY" are numbers
};

// The object elements of the movements document in order. Nothing when the text is absent,
// blank, not JSON or not an array; an element holding a value of the wrong kind is skipped with a
// diagnostic line naming the key, the others are kept.
[[nodiscard]] std::vector<ReviewMovement> readReviewMovements(const std::optional<QString>& text,
                                                              const RecordingFrame& frame);

// One element of a shot's stones-out document.
struct ReviewStoneOut {
  StoneOut stored;                     // as stored; its number is 0 when the element names none
  std::optional<std::int64_t> number;  // "number", else "stoneNumber"; none when neither is given
};

// The elements with numeric "x" and "y", with the same leniency as readReviewMovements.
[[nodiscard]] std::vector<ReviewStoneOut> readReviewStoneOuts(const std::optional<QString>& text);

// The object items of the record's movements document, in document order; empty when the text is
// absent, blank, not JSON or not an array.
[[nodiscard]] std::vector<json::Object> contactShiftMaps(const ShotRecord& record);

}  // namespace brumora
