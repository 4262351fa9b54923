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
  struct Keys {
    std::int64_t end;
    std::int64_t shot;
  };
  std::vector<int> scored;
  std::vector<Keys> keys;  // read once: the records are large and visited out of order later
  scored.reserve(shots.size());
  keys.reserve(shots.size());
  std::int64_t minEnd = std::numeric_limits<std::int64_t>::max(), maxEnd = 0;
  std::int64_t minShot = std::numeric_limits<std::int64_t>::max(), maxShot = 0;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotRecord& s = shots[i];
    if (!s.scorePercent) continue;
    scored.push_back(int(i));
    keys.push_back({s.endNumber, s.shotNumber});
    minEnd = std::min<std::int64_t>(minEnd, s.endNumber);
    maxEnd = std::max<std::int64_t>(maxEnd, s.endNumber);
    minShot = std::min<std::int64_t>(minShot, s.shotNumber);
    maxShot = std::max<std::int64_t>(maxShot, s.shotNumber);
  }
  if (scored.size() < 2) return scored;

  // Real games have a few dozen ends and at most 16 shots an end: a counting sort over the
  // (end, shot) grid keeps this linear. Odd stored numbers fall back to a stable sort.
  const std::int64_t maxBuckets =
      std::min<std::int64_t>(1 << 16, 4 * std::int64_t(scored.size()) + 64);
  std::int64_t endSpan = 0, shotSpan = 0, buckets = 0;
  const bool gridFits = !__builtin_sub_overflow(maxEnd, minEnd, &endSpan) &&
                        !__builtin_sub_overflow(maxShot, minShot, &shotSpan) &&
                        endSpan < maxBuckets && shotSpan < maxBuckets &&
                        !__builtin_mul_overflow(endSpan + 1, shotSpan + 1, &buckets) &&
                        buckets <= maxBuckets;
  if (!gridFits) {
    std::vector<int> positions(scored.size());
    for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = int(k);
    std::stable_sort(positions.begin(), positions.end(), [&keys](int a, int b) {
      if (keys[a].end != keys[b].end) return keys[a].end < keys[b].end;
      return keys[a].shot < keys[b].shot;
    });
    std::vector<int> ordered(scored.size());
    for (std::size_t k = 0; k < positions.size(); ++k) ordered[k] = scored[positions[k]];
    return ordered;
  }
  const std::int64_t columns = shotSpan + 1;
  std::vector<std::uint32_t> bucketOf(scored.size());
  std::vector<int> starts(std::size_t(buckets) + 1, 0);
  for (std::size_t k = 0; k < scored.size(); ++k) {
    bucketOf[k] = std::uint32_t((keys[k].end - minEnd) * columns + (keys[k].shot - minShot));
    ++starts[bucketOf[k] + 1];
  }
  for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  std::vector<int> ordered(scored.size());
  for (std::size_t k = 0; k < scored.size(); ++k) ordered[std::size_t(starts[bucketOf[k]]++)] = scored[k];
  return ordered;
}

}  // namespace brumora
