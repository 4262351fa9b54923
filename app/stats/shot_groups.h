#pragma once

// Internal to the statistics: one pass over a shots list that splits it by game id and notes the
// range of end and shot numbers, for the ordering by end and shot that the row builders need.
// Shots are held by pointer into the caller's list.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

struct ShotRecord;

// What attribution reads of every shot of a game, copied out of the records in one pass: a
// record is several cache lines wide, and the index and row passes would otherwise fetch them
// again.
struct ShotKey {
  std::int64_t endNumber = 0;
  std::int64_t shotNumber = 0;
  bool red = false;     // isRedSide
  bool scored = false;  // scorePercent is set
};
[[nodiscard]] ShotKey shotKeyOf(const ShotRecord& shot);
// The keys of `shots`, in their order, into `keys` (whose storage is kept for reuse).
void fillShotKeys(std::span<const ShotRecord* const> shots, std::vector<ShotKey>& keys);

// (end, shot) pairs numbered in ascending order within the ranges seen, for a counting sort.
// A game holds at most kMaxGameEnds ends of kMaxEndShots shots (models/game_bounds.h), so the
// grid is small; odd stored numbers make it too large to use, and callers then sort by
// comparison instead.
class EndShotGrid {
 public:
  void include(std::int64_t endNumber, std::int64_t shotNumber);
  // The number of cells, or none when the ranges are too wide for `itemCount` items to be
  // counted into cells cheaply.
  [[nodiscard]] std::optional<std::size_t> cells(std::size_t itemCount) const;
  // Valid once `cells` has answered with a value and for pairs within the ranges included.
  [[nodiscard]] std::size_t cellOf(std::int64_t endNumber, std::int64_t shotNumber) const;

 private:
  bool _empty = true;
  std::int64_t _minEnd = 0, _maxEnd = 0, _minShot = 0, _maxShot = 0;
};

class ShotsByGame {
 public:
  ShotsByGame() = default;
  explicit ShotsByGame(std::span<const ShotRecord> shots) { assign(shots); }
  ShotsByGame(const ShotsByGame&) = delete;  // groups view this object's own array
  ShotsByGame& operator=(const ShotsByGame&) = delete;

  // Splits `shots` afresh, keeping the arrays' storage for reuse.
  void assign(std::span<const ShotRecord> shots);

  struct Group {
    QString gameId;
    std::span<const ShotRecord* const> shots;  // in list order
  };
  // In order of first appearance.
  [[nodiscard]] const std::vector<Group>& groups() const { return _groups; }
  // The group of the shot at each position of the list.
  [[nodiscard]] const std::vector<int>& groupOfShot() const { return _groupOfShot; }
  // The end and shot numbers of every shot in the list.
  [[nodiscard]] const EndShotGrid& grid() const { return _grid; }

 private:
  std::vector<Group> _groups;
  std::vector<int> _groupOfShot;
  std::vector<const ShotRecord*> _byGroup;  // the groups' shots side by side
  EndShotGrid _grid;
};

}  // namespace brumora
