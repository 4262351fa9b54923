/*
 * Keeps the stones of a mixed-doubles board, numbered ones first and pre-placed ones after them,
 * with _startSpots parallel to _stones. layout rebuilds them when the size or the pre-placed list
 * changes, then shows review positions, carries the old stones over or applies the saved list.
 * Stored positions go through place, which sends a numbered record to its own stone and an
 * unnumbered one to a pre-placed stone. _movedStatics holds indices into _stones, so it is valid
 * for one build only.
 */
#include "board/core/dm_board_model.h"

#include <algorithm>
#include <cmath>

namespace brumora {
namespace {

constexpr BankLayout kBank = BankLayout::doubleMixed;
// A waiting active stone lies this close to the centre line, in metres.
constexpr double kHogSpotReachMeters = 0.5;
const QString kRed = QStringLiteral("red");
const QString kYellow = QStringLiteral("yellow");

}  // namespace

DmBoardModel::DmBoardModel(BoardInputs inputs, BoardReports reports,
                           std::vector<DmStaticStone> staticStones)
    : BoardModel(std::move(inputs), std::move(reports)), _staticStones(std::move(staticStones)) {}

void DmBoardModel::setStaticStones(std::vector<DmStaticStone> staticStones) {
  _staticStones = std::move(staticStones);
}

void DmBoardModel::followResize(std::vector<DmStaticStone> staticStones) {
  _staticStones = std::move(staticStones);
  // Recording the list as already built makes needsRebuild see no difference, which leaves the
  // size as the only reason to rebuild. Before the first build there is nothing to match, since
  // empty _stones force a rebuild anyway.
  if (!_stones.empty()) _lastStatics = _staticStones;
}

bool DmBoardModel::needsRebuild(QSizeF size) const {
  return _stones.empty() || size != _layout.size || _staticStones != _lastStatics;
}

bool DmBoardModel::layout(QSizeF size) {
  if (!needsRebuild(size)) return false;

  // Only a new size carries the stones over; new pre-placed stones start the board afresh.
  std::vector<BoardStone> oldStones;
  if (!_stones.empty() && size != _layout.size) oldStones = std::move(_stones);
  // Copied before setLayoutValues replaces it, because carryOver needs the layout the old stones
  // were placed in.
  const BoardLayout old = _layout;
  const bool keptCopy = !oldStones.empty();

  setLayoutValues(size);
  _lastStatics = _staticStones;
  _stones.clear();
  _startSpots.clear();
  clearDrags();
  // The indices belong to the previous build, and a new pre-placed list may differ in length or
  // order.
  _movedStatics.clear();
  _positionsApplied = false;
  buildStones();

  if (!_inputs.isLive) {
    for (BoardStone& s : _stones) {
      if (!s.isStatic) s.hidden = true;
    }
    applyReviewPositions();
  } else if (keptCopy && old.size.width() > 0 && old.size.height() > 0) {
    carryOver(oldStones, old);
    _positionsApplied = true;
  } else {
    applySavedStonePositions();
  }
  // True for a first build and also for new pre-placed stones at the same size, provided an active
  // number is set; a resize that keeps the stones gives false.
  return !keptCopy && _inputs.activeStoneNumber.has_value();
}

// The order fixes the indices: with five a side, red 3 is at index 2, yellow 3 at index 7, and the
// first pre-placed stone at index 10. Pre-placed stones get no number here, so they are found by
// side and order instead.
void DmBoardModel::buildStones() {
  for (const QString& team : {kRed, kYellow}) {
    for (int number = 1; number <= stonesPerTeam(kBank); ++number) {
      const QPointF spot = _layout.geometry.bankSpot(kBank, team, number).value_or(QPointF());
      _stones.push_back({.team = team, .number = number, .position = spot});
      _startSpots.push_back(spot);
    }
  }
  for (const DmStaticStone& st : _staticStones) {
    const QPointF at = sheetPointOn(_layout.size, st.xm, st.ym, st.x, st.y);
    _stones.push_back({.team = st.team, .isStatic = true, .position = at});
    _startSpots.push_back(at);
  }
}

std::optional<double> DmBoardModel::hogSpotReachMeters() const { return kHogSpotReachMeters; }

// Pixel y grows downward, and the line is passed only by more than half of r: with hogY 600 and r
// 20, y 610 is not below and 611 is. Without a positive hogY no point counts as below.
bool DmBoardModel::isBelowBankLine(QPointF point) const {
  return _layout.geometry.hogY > 0 && point.y() > _layout.geometry.hogY + _layout.r / 2;
}

void DmBoardModel::place(const StonePosition& position, Qt::CaseSensitivity cs,
                         std::set<int>& taken, bool consultMoved) {
  const QPointF point = toOffset(position);
  int i = -1;
  if (position.stoneNumber) {
    const std::int64_t number = *position.stoneNumber;
    // The range is checked in 64 bits, before the cast to int, which would turn 4294967297 into 1.
    if (number < 1 || number > stonesPerTeam(kBank)) return;
    i = findStone(position.team, static_cast<int>(number), cs == Qt::CaseSensitive);
    if (i < 0) return;
    // A numbered stone stored below the hog line was never delivered.
    _stones[i].position = isBelowBankLine(point) ? _startSpots[i] : point;
  } else {
    // Taking the first free stone in list order keeps two unnumbered records of one side off the
    // same stone. When none is left, the record is ignored.
    for (int j = 0; j < static_cast<int>(_stones.size()) && i < 0; ++j) {
      const BoardStone& s = _stones[j];
      if (s.isStatic && s.team.compare(position.team, cs) == 0 && !taken.contains(j) &&
          !(consultMoved && _movedStatics.contains(j))) {
        i = j;
      }
    }
    if (i < 0) return;
    taken.insert(i);
    _stones[i].position = point;
  }
  _stones[i].hidden = false;
}

void DmBoardModel::applySavedStonePositions() {
  if (_positionsApplied || _inputs.positions.list.empty() || _stones.empty()) return;
  // Pre-placed stones are skipped, so one without a record stays visible where it is, and one the
  // user dragged is not pulled back by the list.
  for (std::size_t i = 0; i < _stones.size(); ++i) {
    if (_stones[i].isStatic) continue;
    _stones[i].position = _startSpots[i];
    _stones[i].hidden = true;
  }
  std::set<int> taken;
  for (const StonePosition& p : _inputs.positions.list) {
    place(p, Qt::CaseInsensitive, taken, /*consultMoved=*/true);
  }
  if (!isActiveStoneOnIce()) putActiveStoneOnHogSpot();
  _positionsApplied = true;
}

// Side names must match in case here, while the other two ways of placing a list ignore case.
void DmBoardModel::applyReviewPositions() {
  for (BoardStone& s : _stones) {
    if (!s.isStatic) s.hidden = true;
  }
  std::set<int> taken;
  for (const StonePosition& p : _inputs.positions.list) {
    place(p, Qt::CaseSensitive, taken, /*consultMoved=*/true);
  }
}

void DmBoardModel::placePositions(const std::vector<StonePosition>& positions) {
  for (BoardStone& s : _stones) {
    // With a non-empty list, a pre-placed stone that gets no record stays hidden. Dragged ones can
    // be placed again, because this path does not consult _movedStatics.
    if (!s.isStatic || !positions.empty()) s.hidden = true;
  }
  std::set<int> taken;
  for (const StonePosition& p : positions) {
    place(p, Qt::CaseInsensitive, taken, /*consultMoved=*/false);
  }
}

int DmBoardModel::stonesPerSide() const { return stonesPerTeam(kBank); }

int DmBoardModel::staticStone(const QString& team, int k, Qt::CaseSensitivity cs) const {
  if (k < 0) return -1;
  int seen = 0;
  for (int i = 0; i < static_cast<int>(_stones.size()); ++i) {
    const BoardStone& s = _stones[i];
    // The counter must come last: short-circuiting lets it advance only on pre-placed stones of
    // this side. For k = 1 the first match compares 0 and the second compares 1 and is returned.
    if (s.isStatic && s.team.compare(team, cs) == 0 && seen++ == k) return i;
  }
  return -1;
}

// The point is used as given, without the clamping in returnStoneFromOut, and a stone marked out
// becomes visible again.
void DmBoardModel::setStaticStonePosition(const QString& team, int k, QPointF point) {
  const int i = staticStone(team, k, Qt::CaseSensitive);
  if (i < 0) return;
  _stones[i].position = point;
  _stones[i].hidden = false;
}

void DmBoardModel::markStaticStoneOut(const QString& team, int k) {
  const int i = staticStone(team, k, Qt::CaseSensitive);
  if (i >= 0) _stones[i].hidden = true;
}

void DmBoardModel::returnStoneFromOut(const QString& team, int number, bool isStatic,
                                      QPointF point) {
  if (!isStatic) return BoardModel::returnStoneFromOut(team, number, point);
  const int i = staticStone(team, 0, Qt::CaseInsensitive);
  if (i < 0) return;
  // Until a positive drag floor is set, the full board height is the limit.
  const double floor = _layout.dragFloor > 0 ? _layout.dragFloor : _layout.size.height();
  _stones[i].position = clampStone(point, floor);
  _stones[i].hidden = false;
}

void DmBoardModel::onDragEndedInPlay(int index) {
  if (_stones[index].isStatic) _movedStatics.insert(index);
}

}  // namespace brumora
