/*
 * Lays out the numbered stones of both sides in their banks and moves them to stored positions.
 * For a new size, layout sets the old stones aside, rebuilds the banks, then takes review
 * positions, carries the old stones over or applies the saved list. _stones and _startSpots are
 * filled in step, so one index serves both. _positionsApplied stops the saved list from being
 * applied again until the next rebuild clears it.
 */
#include "board/core/classic_board_model.h"

#include <algorithm>

namespace brumora {
namespace {

constexpr BankLayout kBank = BankLayout::classic;
const QString kRed = QStringLiteral("red");
const QString kYellow = QStringLiteral("yellow");

}  // namespace

bool ClassicBoardModel::layout(QSizeF size) {
  if (!_stones.empty() && size == _layout.size) return false;

  // Has to be settled while the old stones are still in _stones, because the next statement
  // empties it.
  const bool putActiveBack = !_stones.empty() && _inputs.isLive && !hasActiveStoneMoved();
  const std::vector<BoardStone> oldStones = std::move(_stones);
  const BoardLayout old = _layout;
  const bool hadStones = !oldStones.empty();

  setLayoutValues(size);
  _stones.clear();
  _startSpots.clear();
  clearDrags();
  _positionsApplied = false;
  buildBanks();

  if (!_inputs.isLive) {
    applyReviewPositions();
  } else if (!hadStones) {
    applySavedStonePositions();
  } else if (old.size.width() > 0 && old.size.height() > 0) {
    carryOver(oldStones, old);
    if (putActiveBack) putActiveStoneOnHogSpot();
    // The carried stones now stand for the saved list; with the flag unset, a later
    // applySavedStonePositions would move them back to the stored points.
    _positionsApplied = true;
  } else {
    applySavedStonePositions();
  }
  return !hadStones && _inputs.activeStoneNumber.has_value();
}

void ClassicBoardModel::buildBanks() {
  const int rowCount = firstRowCount(kBank);
  const int perTeam = stonesPerTeam(kBank);
  for (const QString& team : {kRed, kYellow}) {
    // Stepping by rowCount goes from a first-row stone to the one below it: with four in a row and
    // eight a side, k = 2 gives 2, then 6. Unnumbered records fill the stones in this order.
    for (int k = 1; k <= rowCount; ++k) {
      for (int number = k; number <= perTeam; number += rowCount) {
        const QPointF spot = _layout.geometry.bankSpot(kBank, team, number).value_or(QPointF());
        _stones.push_back({.team = team, .number = number, .position = spot});
        _startSpots.push_back(spot);
      }
    }
  }
}

void ClassicBoardModel::applySavedStonePositions() {
  // An empty list leaves the bank visible and the flag unset, so a list that arrives later can
  // still be applied.
  if (_positionsApplied || _inputs.positions.list.empty() || _stones.empty()) return;
  for (std::size_t i = 0; i < _stones.size(); ++i) {
    _stones[i].position = _startSpots[i];
    _stones[i].hidden = true;
  }
  for (const StonePosition& p : _inputs.positions.list) {
    const QPointF point = toOffset(p);
    if (p.stoneNumber) {
      const int i = findStone(p.team, static_cast<int>(*p.stoneNumber));
      if (i < 0) continue;
      _stones[i].position = point;
      _stones[i].hidden = false;
      continue;
    }
    // Older records carry no number: fill the side's stones in bank order.
    std::vector<int> side;
    for (int i = 0; i < static_cast<int>(_stones.size()); ++i) {
      if (_stones[i].team.compare(p.team, Qt::CaseInsensitive) == 0) side.push_back(i);
    }
    // The number of stones already shown serves as the index of the next one. In a list without
    // numbers, the first red record finds 0 shown and takes red 1, the second finds 1 and takes
    // red 5. Records beyond the side's stones are dropped.
    const auto shown = std::count_if(side.begin(), side.end(),
                                     [&](int i) { return !_stones[i].hidden; });
    if (shown < static_cast<std::ptrdiff_t>(side.size())) {
      _stones[side[shown]].position = point;
      _stones[side[shown]].hidden = false;
    }
  }
  if (!isActiveStoneOnIce()) putActiveStoneOnHogSpot();
  _positionsApplied = true;
}

// Unlike the saved list, this neither checks _positionsApplied nor touches the active stone, and
// an empty list hides every stone.
void ClassicBoardModel::placePositions(const std::vector<StonePosition>& positions) {
  for (BoardStone& s : _stones) s.hidden = true;
  for (const StonePosition& p : positions) {
    int i = -1;
    if (p.stoneNumber) {
      i = findStone(p.team, static_cast<int>(*p.stoneNumber));
    } else {
      for (int j = 0; j < static_cast<int>(_stones.size()) && i < 0; ++j) {
        if (_stones[j].hidden && _stones[j].team.compare(p.team, Qt::CaseInsensitive) == 0) i = j;
      }
    }
    if (i < 0) continue;
    _stones[i].position = toOffset(p);
    _stones[i].hidden = false;
  }
}

void ClassicBoardModel::applyReviewPositions() { placePositions(_inputs.positions.list); }

int ClassicBoardModel::stonesPerSide() const { return stonesPerTeam(kBank); }

}  // namespace brumora
