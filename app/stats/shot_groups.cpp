/*
 * Splits a shots list by game in two passes and measures how far its end and shot numbers spread.
 * The first pass numbers the games by first appearance, counts their shots and widens the grid;
 * the second drops pointers into one array cut up by those counts. The grid answers with a cell
 * count or refuses, and only after an answer may pairs be turned into cell numbers. Groups point
 * into the caller's list through this object's array, so both must outlive their use.
 */
#include "stats/shot_groups.h"

#include "models/game_bounds.h"
#include "models/shot_record.h"
#include "stats/shot_categories.h"

#include <QHash>

#include <algorithm>

namespace brumora {

void EndShotGrid::include(std::int64_t endNumber, std::int64_t shotNumber) {
  if (_empty) {
    _empty = false;
    _minEnd = _maxEnd = endNumber;
    _minShot = _maxShot = shotNumber;
    return;
  }
  _minEnd = std::min(_minEnd, endNumber);
  _maxEnd = std::max(_maxEnd, endNumber);
  _minShot = std::min(_minShot, shotNumber);
  _maxShot = std::max(_maxShot, shotNumber);
}

std::optional<std::size_t> EndShotGrid::cells(std::size_t itemCount) const {
  if (_empty) return 0;
  // Every (end, shot) pair a game can hold fits; wider ranges hold numbers no game does.
  const std::int64_t maxCells =
      std::min<std::int64_t>(kMaxGameCells, 4 * std::int64_t(itemCount) + 64);
  std::int64_t endSpan = 0, shotSpan = 0, cells = 0;
  // Both spans are held below the limit before 1 is added, so no step can overflow unnoticed. With
  // 10 items the limit is at most 4 * 10 + 64 = 104, so 8 ends by 16 shots, 128 cells, is refused.
  const bool fits = !__builtin_sub_overflow(_maxEnd, _minEnd, &endSpan) &&
                    !__builtin_sub_overflow(_maxShot, _minShot, &shotSpan) &&
                    endSpan < maxCells && shotSpan < maxCells &&
                    !__builtin_mul_overflow(endSpan + 1, shotSpan + 1, &cells) &&
                    cells <= maxCells;
  if (!fits) return std::nullopt;
  return std::size_t(cells);
}

std::size_t EndShotGrid::cellOf(std::int64_t endNumber, std::int64_t shotNumber) const {
  // The end counts for more than the shot, so cell numbers ascend by end, then by shot. With ends
  // from 1 and shots 1 to 16, end 2 shot 3 lands in (2 - 1) * 16 + (3 - 1) = 18.
  return std::size_t((endNumber - _minEnd) * (_maxShot - _minShot + 1) + (shotNumber - _minShot));
}

ShotKey shotKeyOf(const ShotRecord& shot) {
  ShotKey key;
  key.endNumber = shot.endNumber;
  key.shotNumber = shot.shotNumber;
  key.red = isRedSide(shot.team);
  key.scored = shot.scorePercent.has_value();
  return key;
}

void fillShotKeys(std::span<const ShotRecord* const> shots, std::vector<ShotKey>& keys) {
  keys.resize(shots.size());
  for (std::size_t i = 0; i < shots.size(); ++i) keys[i] = shotKeyOf(*shots[i]);
}

void ShotsByGame::assign(std::span<const ShotRecord> shots) {
  _groups.clear();
  _groupOfShot.clear();
  _grid = {};
  QHash<QString, int> groupById;
  std::vector<std::size_t> sizes;
  _groupOfShot.reserve(shots.size());
  int last = -1;
  for (const ShotRecord& s : shots) {
    // Stored shots come game by game, so the previous group nearly always answers.
    if (last < 0 || _groups[std::size_t(last)].gameId != s.gameId) {
      auto it = groupById.find(s.gameId);
      if (it == groupById.end()) {
        it = groupById.insert(s.gameId, int(_groups.size()));
        _groups.push_back({s.gameId, {}});
        sizes.push_back(0);
      }
      last = *it;
    }
    ++sizes[std::size_t(last)];
    _groupOfShot.push_back(last);
    _grid.include(s.endNumber, s.shotNumber);
  }

  // Each group's shots side by side in one array, in list order.
  _byGroup.resize(shots.size());
  std::vector<std::size_t> next(_groups.size());
  std::size_t start = 0;
  for (std::size_t g = 0; g < _groups.size(); ++g) {
    next[g] = start;
    // The view is taken after the resize above, since growing the array later would leave it
    // dangling; its pointers are filled in by the next loop.
    _groups[g].shots = std::span<const ShotRecord* const>(_byGroup.data() + start, sizes[g]);
    start += sizes[g];
  }
  for (std::size_t i = 0; i < shots.size(); ++i) {
    // Each group has its own write cursor: shots of groups 0, 1, 0 start the cursors at 0 and 2
    // and end up in the order first, third, second.
    _byGroup[next[std::size_t(_groupOfShot[i])]++] = &shots[i];
  }
}

}  // namespace brumora
