/*
 * Orders the shots of a game and answers the review's navigation questions: where to open, where a
 * step leads, which ends and shots are marked for difficulty, and how the end cells are counted
 * and labelled. The functions hold no state, and only sortReviewShots changes the list it is
 * given. Shot numbers of 0 or less take part in sorting but are not counted as deliveries.
 */
#include "screens/review/core/review_navigation.h"

#include "models/game_bounds.h"
#include "models/shot_record.h"

#include <algorithm>
#include <set>
#include <utility>

namespace brumora {

namespace {

// Pairs compare by end first, so end 2 shot 8 comes before end 3 shot 1.
bool byEndThenShot(const ShotRecord& a, const ShotRecord& b) {
  return std::pair(a.endNumber, a.shotNumber) < std::pair(b.endNumber, b.shotNumber);
}

constexpr std::int64_t kMaxDifficulty = 4;

}  // namespace

void sortReviewShots(std::vector<ShotRecord>& shots) {
  std::stable_sort(shots.begin(), shots.end(), byEndThenShot);
}

std::optional<ShotRecord> reviewInitialShot(const std::vector<ShotRecord>& shots,
                                            bool openAtLastShot) {
  if (shots.empty()) return std::nullopt;
  // Sorting a copy leaves the caller's order untouched.
  std::vector<ShotRecord> sorted = shots;
  sortReviewShots(sorted);
  if (!openAtLastShot) return sorted.front();
  // For end 1 shots 0 and 1 followed by end 2 shot 0, the backward search passes the marker and
  // returns end 1 shot 1.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    if (it->shotNumber > 0) return *it;
  }
  return sorted.back();
}

std::optional<ReviewShotKey> stepReviewShot(const std::vector<ShotRecord>& shots, int delta,
                                            std::optional<std::int64_t> currentEnd,
                                            std::optional<std::int64_t> currentShot) {
  // The set sorts the keys and drops duplicates, so the list may come unsorted and a shot stored
  // twice is one step.
  std::set<std::pair<std::int64_t, std::int64_t>> keys;
  for (const ShotRecord& s : shots) {
    if (s.shotNumber > 0) keys.emplace(s.endNumber, s.shotNumber);
  }
  if (keys.empty()) return std::nullopt;
  const auto keyOf = [](const std::pair<std::int64_t, std::int64_t>& k) {
    return ReviewShotKey{.end = k.first, .shot = k.second};
  };
  if (!currentEnd || !currentShot) return keyOf(delta <= 0 ? *keys.rbegin() : *keys.begin());
  const std::pair current(*currentEnd, *currentShot);
  if (delta <= 0) {
    // The current position need not be in the set. With (1,1), (1,2) and (2,1) stored and (2,0)
    // current, lower_bound finds (2,1) and the key before it is (1,2); the upper_bound used for a
    // forward step finds (2,1).
    auto it = keys.lower_bound(current);
    if (it == keys.begin()) return std::nullopt;
    return keyOf(*std::prev(it));
  }
  auto it = keys.upper_bound(current);
  if (it == keys.end()) return std::nullopt;
  return keyOf(*it);
}

bool shotIsMaxDifficulty(const std::vector<ShotRecord>& shots, std::int64_t endNumber,
                         std::int64_t shotNumber) {
  if (shotNumber <= 0) return false;
  return std::any_of(shots.begin(), shots.end(), [&](const ShotRecord& s) {
    return s.endNumber == endNumber && s.shotNumber == shotNumber &&
           s.difficulty == kMaxDifficulty;
  });
}

bool endHasMaxDifficultyShot(const std::vector<ShotRecord>& shots, std::int64_t endNumber) {
  return std::any_of(shots.begin(), shots.end(), [&](const ShotRecord& s) {
    return s.endNumber == endNumber && s.shotNumber > 0 && s.difficulty == kMaxDifficulty;
  });
}

std::int64_t reviewEndCellCount(std::int64_t gameEnds, std::optional<std::int64_t> highestEnd) {
  // With 8 game ends, a highest end of 10 asks for 10 cells and one of 6 still for 8, before
  // drawnEndCount has its say.
  return drawnEndCount(std::max(gameEnds, highestEnd.value_or(gameEnds)));
}

QString reviewEndLabel(std::int64_t end, std::int64_t gameEnds, std::int64_t cellCount,
                       const QString& extraEnd) {
  // With 8 game ends and "EE", end 9 is "EE" in a row of 9 cells but "EE1" in a row of 10, where
  // end 10 is "EE2".
  if (end <= gameEnds) return QString::number(end);
  if (cellCount - gameEnds <= 1) return extraEnd;
  return extraEnd + QString::number(end - gameEnds);
}

}  // namespace brumora
