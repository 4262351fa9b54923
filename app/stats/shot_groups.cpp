#include "stats/shot_groups.h"

#include "models/shot_record.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brumora {

ShotsByGame::ShotsByGame(std::span<const ShotRecord> shots) {
  QHash<QString, int> groupById;
  _groupOfShot.reserve(std::size_t(shots.size()));
  int last = -1;
  for (const ShotRecord& s : shots) {
    // Stored shots come game by game, so the previous group nearly always answers.
    if (last < 0 || _groups[std::size_t(last)].gameId != s.gameId) {
      auto it = groupById.find(s.gameId);
      if (it == groupById.end()) {
        it = groupById.insert(s.gameId, int(_groups.size()));
        _groups.push_back({s.gameId, {}});
      }
      last = *it;
    }
    _groups[std::size_t(last)].shots.push_back(&s);
    _groupOfShot.push_back(last);
  }
}

std::vector<int> scoredShotsByEndAndShot(std::span<const ShotRecord> shots) {
  std::vector<int> scored;
  scored.reserve(std::size_t(shots.size()));
  std::int64_t minEnd = std::numeric_limits<std::int64_t>::max(), maxEnd = 0;
  std::int64_t minShot = std::numeric_limits<std::int64_t>::max(), maxShot = 0;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotRecord& s = shots[i];
    if (!s.scorePercent) continue;
    scored.push_back(int(i));
    minEnd = std::min<std::int64_t>(minEnd, s.endNumber);
    maxEnd = std::max<std::int64_t>(maxEnd, s.endNumber);
    minShot = std::min<std::int64_t>(minShot, s.shotNumber);
    maxShot = std::max<std::int64_t>(maxShot, s.shotNumber);
  }
  if (scored.size() < 2) return scored;

  const auto byKeys = [&shots](int a, int b) {
    const ShotRecord& x = shots[a];
    const ShotRecord& y = shots[b];
    if (x.endNumber != y.endNumber) return x.endNumber < y.endNumber;
    return x.shotNumber < y.shotNumber;
  };
  // Real games have a few dozen ends and at most 16 shots an end: a counting sort over the
  // (end, shot) grid keeps this linear. Odd stored numbers fall back to a stable sort.
  const std::int64_t maxBuckets = std::min<std::int64_t>(1 << 16, 4 * std::int64_t(scored.size()) + 64);
  std::int64_t endSpan = 0, shotSpan = 0, buckets = 0;
  const bool gridFits = !__builtin_sub_overflow(maxEnd, minEnd, &endSpan) &&
                        !__builtin_sub_overflow(maxShot, minShot, &shotSpan) &&
                        endSpan < maxBuckets && shotSpan < maxBuckets &&
                        !__builtin_mul_overflow(endSpan + 1, shotSpan + 1, &buckets) &&
                        buckets <= maxBuckets;
  if (!gridFits) {
    std::stable_sort(scored.begin(), scored.end(), byKeys);
    return scored;
  }
  ++shotSpan;
  const auto bucketOf = [&](int i) {
    return std::size_t((shots[i].endNumber - minEnd) * shotSpan + (shots[i].shotNumber - minShot));
  };
  std::vector<int> starts(std::size_t(buckets) + 1, 0);
  for (int i : scored) ++starts[bucketOf(i) + 1];
  for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  std::vector<int> ordered(scored.size());
  for (int i : scored) ordered[std::size_t(starts[bucketOf(i)]++)] = i;
  return ordered;
}

}  // namespace brumora
