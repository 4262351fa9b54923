#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

struct ShotRecord;

// An end and a shot number of the review.
struct ReviewShotKey {
  std::int64_t end = 1;
  std::int64_t shot = 1;

  friend bool operator==(const ReviewShotKey&, const ReviewShotKey&) = default;
};

// Sorts by end number, then shot number, both ascending; equal keys keep their order.
void sortReviewShots(std::vector<ShotRecord>& shots);

// The shot a review opens on: the first by end and shot, or with `openAtLastShot` the last one
// that is a delivery (shot number above 0), else the very last; none for no shots.
[[nodiscard]] std::optional<ShotRecord> reviewInitialShot(const std::vector<ShotRecord>& shots,
                                                          bool openAtLastShot);

// The delivery before (`delta` <= 0) or after the current position; power-play markers (shot 0)
// are never a target. Without a current end or shot: the last delivery backwards, the first
// forwards. None when there is nowhere to go.
[[nodiscard]] std::optional<ReviewShotKey> stepReviewShot(const std::vector<ShotRecord>& shots,
                                                          int delta,
                                                          std::optional<std::int64_t> currentEnd,
                                                          std::optional<std::int64_t> currentShot);

[[nodiscard]] bool shotIsMaxDifficulty(const std::vector<ShotRecord>& shots, std::int64_t endNumber,
                                       std::int64_t shotNumber);
[[nodiscard]] bool endHasMaxDifficultyShot(const std::vector<ShotRecord>& shots,
                                           std::int64_t endNumber);

// The end row's cell count: the game's ends, or the highest available end when larger, at
// most the ends a game can hold.
[[nodiscard]] std::int64_t reviewEndCellCount(std::int64_t gameEnds,
                                              std::optional<std::int64_t> highestEnd);
// The label of end cell `end` in a row of `cellCount` cells: its number up to the game's ends;
// beyond them `extraEnd` alone when the row has one extra cell, else `extraEnd` + the extra
// end's number (EE1, EE2).
[[nodiscard]] QString reviewEndLabel(std::int64_t end, std::int64_t gameEnds,
                                     std::int64_t cellCount, const QString& extraEnd);

}  // namespace brumora
