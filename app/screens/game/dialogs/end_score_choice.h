#pragma once

#include "models/end_score.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace brumora {

// Which side scored in an end; in curling only one side can.
enum class EndScoreSide { red, yellow, blank };

// The end-score dialog's state: the side and the points, kept across a switch to a blank end.
struct EndScoreChoice {
  EndScoreSide side = EndScoreSide::blank;
  std::int64_t points = 1;

  friend bool operator==(const EndScoreChoice&, const EndScoreChoice&) = default;
};

inline constexpr std::int64_t kMinEndPoints = 1;
inline constexpr std::int64_t kMaxEndPoints = 8;

// Red when it has points (also when both sides have, which the dialog never writes), else
// yellow when it has, else a blank end with 1 point. Stored points beyond the 1 to 8 the dialog
// offers (an import, another device) are kept as they are.
[[nodiscard]] EndScoreChoice endScoreStartChoice(const std::optional<EndScore>& stored);

// The end's score: the side's points for the side, 0 for the other; 0:0 for a blank end.
[[nodiscard]] EndScore endScoreFromChoice(const EndScoreChoice& choice, const QString& gameId,
                                          std::int64_t endNumber);

}  // namespace brumora
