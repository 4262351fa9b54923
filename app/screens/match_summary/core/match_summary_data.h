#pragma once

// The figures of one finished game, as the match summary shows and shares them. Pure: no store,
// no widget.

#include "models/game.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace brumora {

class AppStrings;
struct EndScore;
struct ShotRecord;

struct MatchSummaryData {
  using Argb = std::uint32_t;  // 0xAARRGGBB

  Game game;
  std::int64_t redScore = 0;
  std::int64_t yellowScore = 0;
  std::optional<QString> winnerColor;  // "red", "yellow"; none for a draw
  std::optional<QString> winnerName;
  Argb redColor = 0;
  Argb yellowColor = 0;
  std::optional<double> redAccuracy;
  std::optional<double> yellowAccuracy;
  std::optional<double> redDrawAccuracy;
  std::optional<double> yellowDrawAccuracy;
  std::optional<double> redTakeoutAccuracy;
  std::optional<double> yellowTakeoutAccuracy;
  std::int64_t redHammerConverted = 0;
  std::int64_t redHammerEnds = 0;
  std::int64_t yellowHammerConverted = 0;
  std::int64_t yellowHammerEnds = 0;
  std::int64_t redStolenEnds = 0;
  std::int64_t yellowStolenEnds = 0;

  // Every end score given counts towards the sums (the list is not filtered by game); final
  // scores stored on the game take precedence. Hammer figures are counted by side, so two sides
  // of one name keep their own; `blankTransfersHammer` is the discipline's rule.
  [[nodiscard]] static MatchSummaryData compute(bool blankTransfersHammer,
                                                std::span<const EndScore> endScores,
                                                const Game& game,
                                                std::span<const ShotRecord> shots);

  // The plain text shared with the summary; every line ends with a line feed.
  [[nodiscard]] QString buildShareText(std::span<const EndScore> endScores,
                                       const AppStrings& strings) const;

  // "—" for none, else the whole percent, halves rounded up: "63%".
  [[nodiscard]] static QString percentText(std::optional<double> percent);
  // "—" without hammer ends, else "50% (1/2)".
  [[nodiscard]] static QString hammerText(std::int64_t converted, std::int64_t ends);
  // Converted ends over hammer ends in percent; none without hammer ends.
  [[nodiscard]] static std::optional<double> hammerPercent(std::int64_t converted,
                                                           std::int64_t ends);
};

}  // namespace brumora
