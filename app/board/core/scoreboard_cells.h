#pragma once

#include "board/core/game_bar_texts.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace brumora {

struct EndScore;

// The scoreboard's two forms: the table from 520 pixels, the scrolling strip below.
enum class ScoreboardForm { narrow, wide };
inline constexpr int kScoreboardWideFrom = 520;
[[nodiscard]] ScoreboardForm scoreboardForm(int width);

// The scoreboard's width. A host whose parent does not bound the width (the live screen's
// scoreboard dialog) says so; the scoreboard then sizes itself after the window.
[[nodiscard]] int scoreboardWidth(bool unboundedParent, int parentWidth, int windowWidth);

// End labels: "5", and for an extra end "E11" in the strip, "EX1" in the table.
[[nodiscard]] bool isExtraEnd(int end, int totalEnds);
[[nodiscard]] QString narrowEndLabel(int end, int totalEnds);
[[nodiscard]] QString wideEndLabel(int end, int totalEnds);

enum class ScoreEmphasis {
  strong,  // the side scored more than the other
  medium,  // a blank end
  weak,    // the side that did not score
};

// One side's cell of one end.
struct ScoreCellContent {
  std::optional<std::int64_t> points;  // none: the end has no stored score
  ScoreEmphasis emphasis = ScoreEmphasis::weak;
  bool showsHammer = false;
  bool powerPlayBox = false;
};

struct ScoreCellInputs {
  int end = 1;
  GameSide side = GameSide::red;
  int currentEnd = 1;
  QString currentHammer;
  const std::optional<EndScore>* score = nullptr;  // the end's stored score
  const std::map<int, QString>* powerPlayEnds = nullptr;
};
[[nodiscard]] ScoreCellContent scoreCellContent(const ScoreCellInputs& in);

// The strip's one-time scroll when first shown: (currentEnd - 1) x 38 - 40 when above 0.
inline constexpr int kNarrowEndColumnWidth = 38;
[[nodiscard]] std::optional<int> narrowInitialScroll(int currentEnd);

}  // namespace brumora
