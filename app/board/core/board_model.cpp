/*
 * Keeps a board's stones and the rules for moving them. layout builds the stones for a size and
 * then fills in recorded positions or carries the old stones over; dragStart, dragUpdate and
 * dragEnd move one stone, push others aside and report the outcome. A stone's index in _stones is
 * its identity in the start spots, drag starts, pushes and moved pre-placed stones, so the build
 * order matters. Several calls return true to ask the owner to call placeDeferredActiveStone
 * later, once the board has been shown.
 */
#include "board/core/board_model.h"

#include <QLineF>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <numbers>

namespace brumora {
namespace {

// Parting one pair can make a stone overlap a third, so the pairs are gone through repeatedly. The
// fixed count also ends the work when stones held at the edge cannot be parted.
constexpr int kCollisionPasses = 8;
// How far past the side lines and the top a stone can be dragged, and how far right of the sheet
// an out stone is parked.
constexpr double kDragBeyondSheetInRadii = 3.0;
// In pixels: a stone this close to its start spot still counts as lying on it.
constexpr double kBankSpotTolerance = 2.0;
constexpr double kShiftMinSquared = 64.0;  // 8 px
// A double tap sets the active stone this many pixels clear of touching its neighbour; it may
// overlap other stones by up to the next constant.
constexpr double kSnugGap = 0.2;
constexpr double kSnugOverlapTolerance = 0.5;
constexpr double kLegacyPixelShare = 0.85;
// Coordinates up to this value are read as shares of the board, not pixels. Reaching past 1 leaves
// room for stones stored beyond the edge.
constexpr double kStoredFractionMax = 2.0;
// A waiting mixed-doubles active stone lies this close to the centre line, in metres.
constexpr double kHogSpotReachMeters = 0.5;
const QString kRed = QStringLiteral("red");
const QString kYellow = QStringLiteral("yellow");

// Each discipline's board, in the order of GameDiscipline.
constexpr BoardRules kBoardRules[] = {
    // Classic: sixteen numbered stones, red 1, 5, 2, 6, 3, 7, 4, 8, then yellow alike.
    {},
    // Mixed doubles: five numbered stones a side in a three-plus-two bank (red 1-5, then yellow
    // 1-5), then the end's pre-placed stones in the order given. A dragged stone pushes others
    // away by twice the overlap, so a gap opens between them.
    {.bank = BankLayout::doubleMixed,
     .stonesInBankRows = false,
     .prePlacedStones = true,
     .undeliveredStonesGoHome = true,
     .replaySidesExact = true,
     .moverPushFactor = 4.0,
     .hogSpotReachMeters = kHogSpotReachMeters},
};
static_assert(std::size(kBoardRules) == 2, "one board per discipline");

// Unlike std::clamp, tolerates lo > hi (a degenerate board): lo wins.
double bound(double lo, double v, double hi) { return std::max(lo, std::min(v, hi)); }

double squaredDistance(QPointF a, QPointF b) {
  const QPointF d = b - a;
  return QPointF::dotProduct(d, d);
}

double distance(QPointF a, QPointF b) { return std::sqrt(squaredDistance(a, b)); }

}  // namespace

BoardLayout BoardLayout::of(QSizeF size) {
  BoardLayout l;
  l.size = size;
  l.geometry = SheetGeometry::fromSize(size);
  l.r = l.geometry.stoneRadius();
  l.left = l.geometry.leftSideLine();
  l.right = l.geometry.rightSideLine();
  l.dragFloor = l.geometry.dragFloor(size.height());
  return l;
}

const BoardRules& BoardRules::of(GameDiscipline discipline) {
  return kBoardRules[static_cast<int>(discipline)];
}

// No stones exist until the first layout, so the other methods have to cope with an empty list.
BoardModel::BoardModel(BoardRules rules, BoardInputs inputs, BoardReports reports,
                       std::vector<DmStaticStone> staticStones)
    : _rules(rules),
      _inputs(std::move(inputs)),
      _reports(std::move(reports)),
      _staticStones(std::move(staticStones)) {}

void BoardModel::setStaticStones(std::vector<DmStaticStone> staticStones) {
  _staticStones = std::move(staticStones);
}

// Recording the list as already laid out keeps needsRebuild false at the present size. The size
// change that follows then carries the stones over, where a changed list at the same size would
// start afresh.
void BoardModel::followResize(std::vector<DmStaticStone> staticStones) {
  _staticStones = std::move(staticStones);
  if (!_stones.empty()) _lastStatics = _staticStones;
}

bool BoardModel::needsRebuild(QSizeF size) const {
  return _stones.empty() || size != _layout.size || _staticStones != _lastStatics;
}

// Returns true when the board was built afresh with an active stone number set, so that the stone
// is placed after the next frame. A resize that carried the stones over returns false, as does a
// call that had nothing to rebuild.
bool BoardModel::layout(QSizeF size) {
  if (!needsRebuild(size)) return false;

  // Without a reach near the centre line, a waiting active stone goes back to its hog spot.
  const bool putActiveBack = !_rules.hogSpotReachMeters && !_stones.empty() && _inputs.isLive &&
                             !hasActiveStoneMoved();
  // Only a new size carries the stones over; new pre-placed stones start the board afresh.
  std::vector<BoardStone> oldStones;
  // putActiveBack has to be worked out before this, since hasActiveStoneMoved reads both the
  // stones moved out here and the layout replaced below.
  if (!_stones.empty() && size != _layout.size) oldStones = std::move(_stones);
  const BoardLayout old = _layout;
  const bool keptCopy = !oldStones.empty();

  // The new layout must be in place before buildStones, which takes the bank spots from it. The
  // marks cleared in between hold indices or pixels of the old stones.
  _layout = BoardLayout::of(size);
  _lastStatics = _staticStones;
  _stones.clear();
  _startSpots.clear();
  clearDrags();
  _movedStatics.clear();
  _positionsApplied = false;
  buildStones();

  // A board under review takes its stones from the recorded positions at any size, so nothing is
  // carried over there.
  if (!_inputs.isLive) {
    applyReviewPositions();
  } else if (keptCopy && old.size.width() > 0 && old.size.height() > 0) {
    carryOver(oldStones, old);
    if (putActiveBack) putActiveStoneOnHogSpot();
    // Marks the saved positions as done; otherwise they could later be laid over stones the user
    // has moved since.
    _positionsApplied = true;
  } else {
    applySavedStonePositions();
  }
  return !keptCopy && _inputs.activeStoneNumber.has_value();
}

void BoardModel::buildStones() {
  const int perTeam = stonesPerTeam(_rules.bank);
  // Taking numbers in steps of the row length gives bank columns: with 4 in the first row and 8 a
  // side the order is 1, 5, 2, 6, 3, 7, 4, 8. Without bank rows the step equals the side's count,
  // which gives plain 1 to 5. Records without a number are matched in this order.
  const int rowCount = _rules.stonesInBankRows ? firstRowCount(_rules.bank) : perTeam;
  for (const QString& team : {kRed, kYellow}) {
    for (int k = 1; k <= rowCount; ++k) {
      for (int number = k; number <= perTeam; number += rowCount) {
        const QPointF spot =
            _layout.geometry.bankSpot(_rules.bank, team, number).value_or(QPointF());
        _stones.push_back({.team = team, .number = number, .position = spot});
        // _startSpots runs parallel to _stones; resets and the start spot test depend on equal
        // indices.
        _startSpots.push_back(spot);
      }
    }
  }
  for (const DmStaticStone& st : _staticStones) {
    const QPointF at = sheetPointOn(_layout.size, st.xm, st.ym, st.x, st.y);
    _stones.push_back({.team = st.team, .isStatic = true, .position = at});
    _startSpots.push_back(at);
  }
}

bool BoardModel::isBelowBankLine(QPointF point) const {
  // y grows downwards, so the bank lies at larger y than the hog line. A stone counts as below
  // only when its centre is more than half a radius past the line; without a hog line none does.
  return _layout.geometry.hogY > 0 && point.y() > _layout.geometry.hogY + _layout.r / 2;
}

// Puts one recorded position on a stone and shows it. A numbered record goes to that stone. One
// without a number goes to a pre-placed stone on boards that have them, and elsewhere to the
// side's next stone in bank order. A record that finds no stone is dropped.
void BoardModel::place(const StonePosition& position, PlaceMode mode, std::set<int>& taken) {
  const Qt::CaseSensitivity cs = mode.cs;
  const QPointF point = toOffset(position);
  int i = -1;
  if (position.stoneNumber) {
    const std::int64_t number = *position.stoneNumber;
    // Checked while still 64 bits wide, so that a huge stored number cannot wrap into a valid one
    // when narrowed to int.
    if (number < 1 || number > stonesPerSide()) return;
    i = findStone(position.team, static_cast<int>(number), cs == Qt::CaseSensitive);
    if (i < 0) return;
    // Where undelivered stones go home, a record below the bank line only says the stone was
    // waiting, so it takes its start spot at the current size.
    _stones[i].position =
        _rules.undeliveredStonesGoHome && isBelowBankLine(point) ? _startSpots[i] : point;
  } else if (_rules.prePlacedStones) {
    for (int j = 0; j < static_cast<int>(_stones.size()) && i < 0; ++j) {
      const BoardStone& s = _stones[j];
      // taken keeps two records of one side from landing on the same stone. With consultMoved,
      // stones the user has dragged are passed over, so an older record does not undo the drag.
      if (s.isStatic && s.team.compare(position.team, cs) == 0 && !taken.contains(j) &&
          !(mode.consultMoved && _movedStatics.contains(j))) {
        i = j;
      }
    }
    if (i < 0) return;
    taken.insert(i);
    _stones[i].position = point;
  } else {
    // Older records carry no number: the side's stones fill in bank order.
    std::vector<int> side;
    for (int j = 0; j < static_cast<int>(_stones.size()); ++j) {
      if (!_stones[j].isStatic && _stones[j].team.compare(position.team, cs) == 0) side.push_back(j);
    }
    if (mode.legacyByShownCount) {
      // The place in bank order that the count of the side's stones shown so far gives.
      const auto shown = std::count_if(side.begin(), side.end(),
                                       [&](int j) { return !_stones[j].hidden; });
      // With three red stones shown the record goes to the fourth in bank order, number 6 on the
      // classic board. When the whole side is shown, no stone is left for it.
      if (shown < static_cast<std::ptrdiff_t>(side.size())) i = side[shown];
    } else {
      const auto hidden =
          std::find_if(side.begin(), side.end(), [&](int j) { return _stones[j].hidden; });
      if (hidden != side.end()) i = *hidden;
    }
    if (i < 0) return;
    _stones[i].position = point;
  }
  _stones[i].hidden = false;
}

void BoardModel::applySavedStonePositions() {
  // Runs once until something clears _positionsApplied, so repeated calls do not undo later moves.
  // An empty list leaves the stones as they were built.
  if (_positionsApplied || _inputs.positions.list.empty() || _stones.empty()) return;
  for (std::size_t i = 0; i < _stones.size(); ++i) {
    // Pre-placed stones stay visible: one without a record keeps its place, while a numbered stone
    // without a record counts as not on the board.
    if (_stones[i].isStatic) continue;
    _stones[i].position = _startSpots[i];
    _stones[i].hidden = true;
  }
  std::set<int> taken;
  for (const StonePosition& p : _inputs.positions.list) {
    place(p, {.cs = Qt::CaseInsensitive, .consultMoved = true, .legacyByShownCount = true},
          taken);
  }
  // A record below the hog line, or none at all, means the active stone is still to be delivered.
  if (!isActiveStoneOnIce()) putActiveStoneOnHogSpot();
  _positionsApplied = true;
}

void BoardModel::applyReviewPositions() {
  for (BoardStone& s : _stones) {
    if (!s.isStatic) s.hidden = true;
  }
  // Whether "Red" matches "red" in a replay depends on the discipline; live positions ignore case.
  const Qt::CaseSensitivity cs = _rules.replaySidesExact ? Qt::CaseSensitive : Qt::CaseInsensitive;
  std::set<int> taken;
  for (const StonePosition& p : _inputs.positions.list) {
    place(p, {.cs = cs, .consultMoved = true}, taken);
  }
}

void BoardModel::placePositions(const std::vector<StonePosition>& positions) {
  for (BoardStone& s : _stones) {
    // Given some positions, a pre-placed stone missing from them is out, so it is hidden first. An
    // empty list says nothing about those stones and leaves them visible.
    if (!s.isStatic || !positions.empty()) s.hidden = true;
  }
  std::set<int> taken;
  for (const StonePosition& p : positions) {
    // Moved pre-placed stones are not passed over here: a reset puts them back as recorded.
    place(p, {.cs = Qt::CaseInsensitive, .consultMoved = false}, taken);
  }
}

int BoardModel::stonesPerSide() const { return stonesPerTeam(_rules.bank); }

int BoardModel::staticStone(const QString& team, int k, Qt::CaseSensitivity cs) const {
  if (k < 0) return -1;
  int seen = 0;
  for (int i = 0; i < static_cast<int>(_stones.size()); ++i) {
    const BoardStone& s = _stones[i];
    // seen goes up only on a match, because the tests before it cut the expression short. With k =
    // 1 the first match makes it 1 and the second is returned.
    if (s.isStatic && s.team.compare(team, cs) == 0 && seen++ == k) return i;
  }
  return -1;
}

void BoardModel::setStaticStonePosition(const QString& team, int k, QPointF point) {
  const int i = staticStone(team, k, Qt::CaseSensitive);
  if (i < 0) return;
  _stones[i].position = point;
  _stones[i].hidden = false;
}

void BoardModel::markStaticStoneOut(const QString& team, int k) {
  const int i = staticStone(team, k, Qt::CaseSensitive);
  if (i >= 0) _stones[i].hidden = true;
}

void BoardModel::returnStoneFromOut(const QString& team, int number, bool isStatic,
                                    QPointF point) {
  if (!isStatic) return returnStoneFromOut(team, number, point);
  const int i = staticStone(team, 0, Qt::CaseInsensitive);
  if (i < 0) return;
  const double floor = _layout.dragFloor > 0 ? _layout.dragFloor : _layout.size.height();
  _stones[i].position = clampStone(point, floor);
  _stones[i].hidden = false;
}

void BoardModel::invalidatePositionsForUndo() {
  // Lets the saved positions be applied again, and lets them move pre-placed stones the user has
  // dragged since.
  _positionsApplied = false;
  _movedStatics.clear();
}

// Takes over the inputs and applies changed positions. Returns true when the active stone should
// be put on its hog spot after the next frame.
bool BoardModel::update(BoardInputs inputs) {
  // Compared before _inputs is overwritten. The lists are not compared item by item, so a change
  // that keeps the count needs a new revision to be noticed.
  const bool positionsChanged = inputs.positions.revision != _inputs.positions.revision ||
                                inputs.positions.list.size() != _inputs.positions.list.size();
  const bool activeChanged = inputs.activeStoneNumber != _inputs.activeStoneNumber ||
                             inputs.activeTeam != _inputs.activeTeam;
  _inputs = std::move(inputs);

  if (positionsChanged) {
    if (!_inputs.isLive) {
      applyReviewPositions();
    } else if (_inputs.positions.list.empty()) {
      _movedStatics.clear();
      // An emptied list on a live board means the start of the end: the stones return to their
      // start spots and are shown, once they have been built.
      if (!_stones.empty() && _stones.size() == _startSpots.size()) {
        for (std::size_t i = 0; i < _stones.size(); ++i) {
          _stones[i].position = _startSpots[i];
          _stones[i].hidden = false;
        }
        _positionsApplied = true;
      }
    } else {
      _positionsApplied = false;
      applySavedStonePositions();
    }
  }
  // Noted pushes belong to the delivery of one active stone and must not be reported against the
  // next.
  if (activeChanged) forgetPushes();

  const bool laidOut = _layout.size.width() > 0 || _layout.size.height() > 0;
  // Without a layout there is no hog spot yet; the first layout then asks for the placement
  // itself.
  if (!_inputs.isLive || !_inputs.activeStoneNumber || !laidOut) return false;
  return activeChanged || (positionsChanged && !isActiveStoneOnIce());
}

void BoardModel::placeDeferredActiveStone() {
  if (_layout.geometry.hogY > 0 && _layout.r > 0) {
    placeActiveStoneAtHog(_layout.geometry.centerX, _layout.geometry.hogY, _layout.r);
  }
}

std::optional<int> BoardModel::activeStoneIndex() const {
  if (!_inputs.activeStoneNumber) return std::nullopt;
  // Without a team of its own the active stone belongs to the side whose turn it is.
  const QString team = _inputs.activeTeam.value_or(_inputs.currentTeam);
  for (std::size_t i = 0; i < _stones.size(); ++i) {
    const BoardStone& s = _stones[i];
    if (!s.isStatic && s.number == _inputs.activeStoneNumber &&
        s.team.compare(team, Qt::CaseInsensitive) == 0) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

std::optional<int> BoardModel::stoneAt(QPointF point) const {
  // Searched from the end because later stones are painted over earlier ones, so the press takes
  // the one on top.
  for (int i = static_cast<int>(_stones.size()) - 1; i >= 0; --i) {
    const BoardStone& s = _stones[i];
    if (s.hidden) continue;
    // The hit area is the square around the stone, so its corners count: with a radius of 10, a
    // press 9 right and 9 below the centre hits although it is nearly 13 away.
    if (std::abs(point.x() - s.position.x()) <= _layout.r &&
        std::abs(point.y() - s.position.y()) <= _layout.r) {
      return i;
    }
  }
  return std::nullopt;
}

bool BoardModel::hasActiveStoneMoved() const {
  const auto active = activeStoneIndex();
  if (!active || _stones.empty() || _layout.r <= 0) return false;
  const BoardStone& s = _stones[*active];
  // A hidden stone has left its spot by definition. Otherwise it must lie more than half a radius
  // from the hog spot to count as moved.
  return s.hidden || distance(s.position, _layout.hogSpot()) > _layout.r / 2;
}

std::optional<QPointF> BoardModel::getStonePosition(const QString& team, int index) const {
  // index counts from 0 and stone numbers from 1. A hidden stone's position is returned too.
  const int i = findStone(team, index + 1, /*exactTeam=*/true);
  if (i < 0) return std::nullopt;
  return _stones[i].position;
}

void BoardModel::moveActiveStoneTo(QPointF point) {
  if (!_inputs.isLive) return;
  const auto active = activeStoneIndex();
  if (!active || _layout.r <= 0) return;
  const QPointF spot = resolveDoubleTapPosition(point);
  BoardStone& s = _stones[*active];
  s.position = spot;
  s.hidden = false;
  if (_reports.onStoneMoved) _reports.onStoneMoved(spot, s.team);
}

// Finds where the active stone goes for a tap. Near another stone it is set snugly against that
// one, on the side of the tap; elsewhere it goes to the tap itself, kept inside the sheet.
QPointF BoardModel::resolveDoubleTapPosition(QPointF tap) const {
  const double d = _layout.diameter();
  const double r = _layout.r;
  const double bottom = _layout.size.height();
  const double floor = _layout.dragFloor > 0 ? _layout.dragFloor : bottom - 0.4 * d;
  const auto fits = [&](QPointF p) {
    return p.x() >= _layout.left + r && p.x() <= _layout.right - r && p.y() >= r && p.y() <= floor;
  };

  std::vector<int> candidates;
  for (int i = 0; i < static_cast<int>(_stones.size()); ++i) {
    if (isDoubleTapCandidate(i)) candidates.push_back(i);
  }
  int anchor = -1;
  double best = 0;
  for (int i : candidates) {
    const double e = distance(_stones[i].position, tap);
    // Within one diameter of a stone's centre, a stone set down at the tap would touch or overlap
    // it. The nearest such stone becomes the anchor.
    if (e <= d && (anchor < 0 || e < best)) {
      anchor = i;
      best = e;
    }
  }
  if (anchor < 0) {
    return {bound(_layout.left + r, tap.x(), _layout.right - r), bound(r, tap.y(), floor)};
  }

  const QPointF a = _stones[anchor].position;
  // A tap within half a pixel of the anchor's centre gives no usable direction, so straight down
  // is taken, as y grows downwards.
  const QPointF toTap = tap - a;
  const double a0 = std::hypot(toTap.x(), toTap.y()) > 0.5 ? std::atan2(toTap.y(), toTap.x())
                                                            : std::numbers::pi / 2;
  const double rho = d + kSnugGap;
  const auto around = [&](double angle) {
    return a + QPointF(std::cos(angle), std::sin(angle)) * rho;
  };
  // The anchor needs no test, since the spots tried lie a full diameter plus the gap from it.
  const auto isFree = [&](QPointF p) {
    for (int i : candidates) {
      if (i != anchor && distance(_stones[i].position, p) < d - kSnugOverlapTolerance) return false;
    }
    return true;
  };
  // Tries the tap's own direction, then 1 degree to either side, then 2, and so on, so the first
  // free spot is the one turned least. With a diameter of 20, an anchor at (100, 100) and a tap at
  // (110, 100), the first spot is (120.2, 100).
  for (int deg = 0; deg <= 180; ++deg) {
    for (int sign : {1, -1}) {
      if (deg == 0 && sign < 0) continue;
      const QPointF p = around(a0 + sign * deg * std::numbers::pi / 180.0);
      if (fits(p) && isFree(p)) return p;
    }
  }
  // With no free spot around the anchor, the tap's direction is used even if it overlaps a stone
  // or leaves the sheet.
  return around(a0);
}

bool BoardModel::resetToPositions(const std::vector<StonePosition>& positions) {
  if (_stones.empty()) return false;
  placePositions(positions);
  const bool placeActive = _inputs.isLive && _inputs.activeStoneNumber.has_value();
  if (placeActive) putActiveStoneOnHogSpot();
  clearDrags();
  _positionsApplied = true;
  // The active stone has been placed already, so a later placement is asked for only where the
  // layout has no hog line.
  return placeActive && _layout.geometry.hogY <= 0;
}

bool BoardModel::resetToStart() {
  if (_stones.size() != _startSpots.size()) return false;
  // The active stone goes to its start spot like the others; the true result asks the owner to
  // bring it to the hog spot afterwards.
  for (std::size_t i = 0; i < _stones.size(); ++i) {
    _stones[i].position = _startSpots[i];
    _stones[i].hidden = false;
  }
  clearDrags();
  forgetPushes();
  return activeStoneIndex().has_value() && _layout.r > 0;
}

void BoardModel::setStonePosition(const QString& team, int number, QPointF point, bool revive) {
  const int i = findStone(team, number);
  if (i < 0) return;
  _stones[i].position = point;
  // Without revive a stone that is out gets its new place but stays hidden.
  if (revive) _stones[i].hidden = false;
}

void BoardModel::markStoneOut(const QString& team, int number) {
  const int i = findStone(team, number);
  if (i >= 0) _stones[i].hidden = true;
}

void BoardModel::returnStoneFromOut(const QString& team, int number, QPointF point) {
  const int i = findStone(team, number);
  if (i < 0) return;
  const double floor = _layout.dragFloor > 0 ? _layout.dragFloor : _layout.size.height();
  _stones[i].position = clampStone(point, floor);
  _stones[i].hidden = false;
}

void BoardModel::placeActiveStoneAtHog(double x, double hogY, double r) {
  if (_stones.empty()) return;
  const auto active = activeStoneIndex();
  if (!active) return;
  // The centre lies 1.3 radii below the hog line, so the stone is wholly clear of it: with hogY at
  // 400 and a radius of 10, y is 413.
  _stones[*active].position = QPointF(x, hogY + 1.3 * r);
  _stones[*active].hidden = false;
}

// Keeps the dragged stone's start for the reports in dragEnd, and where each stone lay, so that
// moveStone can tell which ones were pushed.
void BoardModel::noteDragStart(int index) {
  _dragStarts[index] = _stones[index].position;
  _positionsAtDragStart.clear();
  for (const BoardStone& s : _stones) _positionsAtDragStart.push_back(s.position);
}

void BoardModel::dragStart(int index) {
  if (!_inputs.isLive || index < 0 || index >= static_cast<int>(_stones.size())) return;
  noteDragStart(index);
  const BoardStone& s = _stones[index];
  const QString activeTeam = _inputs.activeTeam.value_or(_inputs.currentTeam);
  const bool isActive = !s.isStatic && s.team == activeTeam && s.number == _inputs.activeStoneNumber;
  // Reported before the stone has moved, while the positions are still those from before the drag.
  if (!isActive && _reports.onNonActiveStonePanStarted) _reports.onNonActiveStonePanStarted();
}

void BoardModel::dragUpdate(int index, QPointF delta) {
  if (!_inputs.isLive || index < 0 || index >= static_cast<int>(_stones.size())) return;
  // An update without a dragStart makes the present place the start, so dragEnd still has
  // something to measure from.
  if (!_dragStarts.contains(index)) noteDragStart(index);
  moveStone(index, delta);
}

void BoardModel::moveStone(int index, QPointF delta) {
  const double r = _layout.r;
  BoardStone& s = _stones[index];
  // Stones may be dragged past the sides and the top so that dragEnd can recognise them as out:
  // with the left side line at 50 and a radius of 10, x can go down to 20. At the bottom the drag
  // floor stops them.
  s.position = QPointF(
      bound(_layout.left - kDragBeyondSheetInRadii * r, s.position.x() + delta.x(),
            _layout.right + kDragBeyondSheetInRadii * r),
      bound(-kDragBeyondSheetInRadii * r, s.position.y() + delta.y(), _layout.dragFloor - r));
  resolveCollisions(index);

  // Only the active stone's drag records pushes. The size check makes sure the snapshot matches
  // the present stones before it is indexed.
  if (activeStoneIndex() != index || _positionsAtDragStart.size() != _stones.size()) return;
  for (int j = 0; j < static_cast<int>(_stones.size()); ++j) {
    if (j == index) continue;
    if (distance(_stones[j].position, _positionsAtDragStart[j]) > r / 2) {
      // try_emplace keeps the first origin, so a stone pushed again in a later drag is still
      // reported from where it first lay. _pushOrder remembers the order, which the map does not
      // give.
      if (_pushedFrom.try_emplace(j, _positionsAtDragStart[j]).second) _pushOrder.push_back(j);
      _contactSeen = true;
    }
  }
}

// Parts overlapping stones pair by pair. The mover stays where the pointer put it and the other
// stone gives way; two stones that are both pushed share the overlap.
void BoardModel::resolveCollisions(int mover) {
  const double d = _layout.diameter();
  const double factor = _rules.moverPushFactor;
  const int n = static_cast<int>(_stones.size());
  for (int pass = 0; pass < kCollisionPasses; ++pass) {
    for (int j = 0; j < n; ++j) {
      if (_stones[j].hidden) continue;
      for (int k = j + 1; k < n; ++k) {
        if (_stones[k].hidden) continue;
        QPointF& pj = _stones[j].position;
        QPointF& pk = _stones[k].position;
        const double e = distance(pj, pk);
        // Stones with the same centre have no direction to part in. One is nudged diagonally, and
        // a later pass can then push them apart.
        if (e == 0) {
          pk = clampStone(pk + QPointF(1, 1));
          continue;
        }
        if (e >= d) continue;
        // g is half the overlap, directed from j to k. With a diameter of 20 and centres 16 apart
        // it is 2 long; a push factor of 4 moves the other stone 8, to 24 apart, which leaves a
        // gap of 4.
        const QPointF g = (pk - pj) / e * ((d - e) / 2);
        if (j == mover) {
          pk = clampStone(pk + factor * g);
        } else if (k == mover) {
          pj = clampStone(pj - factor * g);
        } else {
          pj = clampStone(pj - g);
          pk = clampStone(pk + g);
        }
      }
    }
  }
}

void BoardModel::dragEnd(int index) {
  if (!_inputs.isLive || index < 0 || index >= static_cast<int>(_stones.size())) return;
  std::optional<QPointF> start;
  if (auto it = _dragStarts.find(index); it != _dragStarts.end()) {
    start = it->second;
    // The start is copied and forgotten at once, before any of the returns below, so the next drag
    // of this stone begins with a new one.
    _dragStarts.erase(it);
  }
  _positionsAtDragStart.clear();
  BoardStone& s = _stones[index];
  const QPointF p = s.position;
  const double r = _layout.r;
  const int number = s.number.value_or(0);
  const bool isActive = activeStoneIndex() == index;

  // Out means the centre is less than half a radius inside a side line, or above the top edge:
  // with the left line at 50 and a radius of 10, x below 55. Pushed stones are held a full radius
  // inside, so pushing does not take them out.
  const bool beyondEdge = p.x() < _layout.left + r / 2 || p.x() > _layout.right - r / 2 || p.y() < 0;
  // A stone dropped on its own start spot is not out, wherever that spot lies.
  if (beyondEdge && !isAtStartSpot(index)) {
    if (!isActive) _contactSeen = true;
    s.hidden = true;
    // Parked right of the sheet. The report below still gets p, the place where the stone was let
    // go, and no move or shift is reported for an out stone.
    s.position = QPointF(_layout.right + kDragBeyondSheetInRadii * r, _layout.geometry.hogY);
    if (_reports.onStoneOut) _reports.onStoneOut(s.team, number, start.value_or(p), p, s.isStatic);
    return;
  }

  // Compared as squares to save the root: a shift of (6, 5) gives 61 and is ignored, (6, 6) gives
  // 72 and counts.
  const bool shifted = start && squaredDistance(*start, p) >= kShiftMinSquared;
  if (isActive) {
    // After contact the active stone's shift goes to its own report, if one is set; otherwise it
    // is an ordinary shift.
    if (_contactSeen && _reports.onActiveStoneAfterContact && start) {
      if (shifted) _reports.onActiveStoneAfterContact(*start, p, s.team, number);
    } else if (start && _reports.onStoneShift && shifted) {
      _reports.onStoneShift(*start, p, s.team, number, s.isStatic);
    }
  } else {
    // Pushes made by the active stone wait until another stone's drag ends, and are then reported
    // from where each first lay to where it lies now. Stones that have gone out since are skipped.
    if (_reports.onStonePushed) {
      // In the order the stones were first pushed, as their shifts are kept.
      for (const int j : _pushOrder) {
        const BoardStone& pushed = _stones[j];
        if (!pushed.hidden) {
          _reports.onStonePushed(_pushedFrom.at(j), pushed.position, pushed.team,
                                 pushed.number.value_or(0));
        }
      }
    }
    _pushedFrom.clear();
    _pushOrder.clear();
    if (start && _reports.onStoneShift && shifted) {
      _reports.onStoneShift(*start, p, s.team, number, s.isStatic);
    }
  }
  // From now on saved positions pass over this stone; see place.
  if (s.isStatic) _movedStatics.insert(index);
  if (_reports.onStoneMoved) _reports.onStoneMoved(_stones[index].position, _stones[index].team);
}

// Turns a stored position into board pixels. Metres are preferred, since they do not depend on the
// size of the board that stored them; otherwise the size of x and y tells shares from pixels.
QPointF BoardModel::toOffset(const StonePosition& position) const {
  const QSizeF size = _layout.size;
  if (hasMeters(position) && _layout.geometry.isValid()) {
    return _layout.geometry.toPixels(*position.xm, *position.ym);
  }
  const double w = size.width();
  const double h = size.height();
  const bool positive = w > 0 && h > 0;
  const double x = position.x;
  const double y = position.y;
  // Both must be small enough: (0.5, 0.25) on a 300 by 600 board becomes (150, 150).
  if (positive && x <= kStoredFractionMax && y <= kStoredFractionMax) return {x * w, y * h};
  // Pixels from a larger board: both axes shrink by the same factor, so that the one furthest over
  // lands at 85% of the board. On 300 by 600, (600, 400) has f = 600 / 255 and becomes (255, 170).
  if (positive && (x > w || y > h)) {
    const double fx = x > w ? x / (kLegacyPixelShare * w) : 1.0;
    const double fy = y > h ? y / (kLegacyPixelShare * h) : 1.0;
    const double f = std::max(fx, fy);
    if (f > 1) return {bound(0, x / f, w), bound(0, y / f, h)};
  }
  return {x, y};
}

int BoardModel::findStone(const QString& team, int number, bool exactTeam) const {
  const auto cs = exactTeam ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (std::size_t i = 0; i < _stones.size(); ++i) {
    const BoardStone& s = _stones[i];
    if (!s.isStatic && s.number == number && s.team.compare(team, cs) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

QPointF BoardModel::clampStone(QPointF point, double floor) const {
  const double r = _layout.r;
  // Keeps the whole stone inside, not just its centre, so a radius comes off the floor as well.
  return {bound(_layout.left + r, point.x(), _layout.right - r), bound(r, point.y(), floor - r)};
}

bool BoardModel::isActiveStoneOnIce() const {
  const auto active = activeStoneIndex();
  if (!active) return false;
  const BoardStone& s = _stones[*active];
  // In play means above the hog line, at smaller y. A stone waiting on the hog spot below it does
  // not count.
  return !s.hidden && _layout.geometry.hogY > 0 && s.position.y() < _layout.geometry.hogY;
}

void BoardModel::putActiveStoneOnHogSpot() {
  const auto active = activeStoneIndex();
  if (!active) return;
  BoardStone& s = _stones[*active];
  const bool hasHog = _layout.geometry.hogY > 0 && _layout.r > 0;
  // Without a usable hog line the stone goes back to its own start spot.
  s.position = hasHog || std::size_t(*active) >= _startSpots.size() ? _layout.hogSpot()
                                                                    : _startSpots[*active];
  s.hidden = false;
}

bool BoardModel::isAtStartSpot(int index) const {
  return std::size_t(index) < _startSpots.size() &&
         distance(_stones[index].position, _startSpots[index]) <= kBankSpotTolerance;
}

bool BoardModel::isBankStone(int index) const {
  // Pre-placed stones are never bank stones: even on their start spots they are in play, so a
  // double tap may set the active stone against them.
  return !_stones[index].isStatic && isAtStartSpot(index);
}

bool BoardModel::isDoubleTapCandidate(int index) const {
  const BoardStone& s = _stones[index];
  return !s.hidden && activeStoneIndex() != index && !isBankStone(index);
}

QPointF BoardModel::carriedAcross(QPointF oldPoint, const BoardLayout& old) const {
  const double oldScale = old.geometry.pxPerMeter;
  const double scale = _layout.geometry.pxPerMeter;
  // Keeps the distance in metres from the centre line and the tee: 50 pixels right of the centre
  // at 50 pixels per metre is 1 metre, which becomes 100 pixels at 100 per metre. The old scale
  // must not be zero.
  return {_layout.geometry.centerX + (oldPoint.x() - old.geometry.centerX) / oldScale * scale,
          (oldPoint.y() - old.geometry.teeY) / oldScale * scale + _layout.geometry.teeY};
}

// Gives the new stones the places of the old ones after a resize. Numbered stones pair up by side
// and number. A stone without a counterpart keeps the place it was built with.
void BoardModel::carryOver(const std::vector<BoardStone>& oldStones, const BoardLayout& old) {
  // Without a usable old scale the metre conversion would divide by zero, so positions are then
  // stretched in proportion to the board instead.
  const bool keepOnIce = old.geometry.pxPerMeter > 0 && old.geometry.teeY > 0;
  const std::optional<double> hogReach = _rules.hogSpotReachMeters;
  // Looked up only where the rules give a reach; other boards handle their waiting stone after
  // this call, in layout.
  const std::optional<int> active = hogReach ? activeStoneIndex() : std::nullopt;
  // Pre-placed stones pair up by their order within their side.
  const auto nthStatic = [](const std::vector<BoardStone>& stones, const BoardStone& stone,
                            int until) {
    int k = 0;
    for (int i = 0; i < until; ++i) {
      if (stones[i].isStatic && stones[i].team == stone.team) ++k;
    }
    return k;
  };
  for (int i = 0; i < static_cast<int>(_stones.size()); ++i) {
    BoardStone& stone = _stones[i];
    const BoardStone* o = nullptr;
    if (stone.isStatic) {
      const int k = nthStatic(_stones, stone, i);
      int seen = 0;
      for (const BoardStone& candidate : oldStones) {
        if (candidate.isStatic && candidate.team == stone.team && seen++ == k) {
          o = &candidate;
          break;
        }
      }
    } else {
      const auto it = std::find_if(oldStones.begin(), oldStones.end(), [&](const BoardStone& c) {
        return !c.isStatic && c.team == stone.team && c.number == stone.number;
      });
      if (it != oldStones.end()) o = &*it;
    }
    if (!o) continue;
    if (o->hidden) {
      stone.hidden = true;
      // The old pixels are kept unscaled, which does not show while the stone is hidden.
      stone.position = o->position;
      continue;
    }
    stone.hidden = false;
    const QPointF p = o->position;
    if (!keepOnIce) {
      stone.position = QPointF(_layout.size.width() / old.size.width() * p.x(),
                               _layout.size.height() / old.size.height() * p.y());
    } else if (active == i && std::abs(p.x() - old.geometry.centerX) <= *hogReach * old.geometry.pxPerMeter &&
               p.y() > old.geometry.hogY) {
      stone.position = _layout.hogSpot();  // still waiting to be delivered
    } else if (!stone.isStatic && p.y() > old.geometry.hogY + _layout.r / 2) {
      stone.position = _startSpots[i];  // back to the bank
    } else {
      stone.position = carriedAcross(p, old);
    }
  }
}

void BoardModel::clearDrags() {
  _dragStarts.clear();
  _positionsAtDragStart.clear();
}

// Also clears the contact mark, so the next shift of the active stone is reported as an ordinary
// one.
void BoardModel::forgetPushes() {
  _pushedFrom.clear();
  _pushOrder.clear();
  _contactSeen = false;
}

std::vector<StonePosition> BoardModel::exportPositionsForShot(const QString& gameId,
                                                              int endNumber,
                                                              int shotNumber) const {
  std::vector<StonePosition> out;
  const double w = _layout.size.width();
  const double h = _layout.size.height();
  // Positions are stored as shares of the board, which a board without a size cannot give.
  if (w == 0 || h == 0) return out;
  const auto add = [&](const BoardStone& s, std::optional<int> number) {
    const QPointF p = s.position;
    // The metres are left unset when the geometry cannot give them; toOffset then falls back on
    // the shares.
    const auto m = _layout.geometry.tryToMeters(p);
    StonePosition position{.gameId = gameId,
                           .endNumber = endNumber,
                           .shotNumber = shotNumber,
                           .team = s.team,
                           .x = p.x() / w,
                           .y = p.y() / h,
                           .xm = m ? std::optional(m->x()) : std::nullopt,
                           .ym = m ? std::optional(m->y()) : std::nullopt};
    if (number) position.stoneNumber = *number;
    out.push_back(std::move(position));
  };
  for (const QString& team : {QStringLiteral("red"), QStringLiteral("yellow")}) {
    for (int number = 1; number <= stonesPerSide(); ++number) {
      // Out stones are left out of the list, and their absence is what marks them as out when it
      // is applied again.
      const int i = findStone(team, number, /*exactTeam=*/true);
      if (i >= 0 && !_stones[i].hidden) add(_stones[i], number);
    }
  }
  for (const BoardStone& s : _stones) {
    // Exported without a number, in list order, which is how place recognises pre-placed stones
    // and pairs them up again.
    if (s.isStatic && !s.hidden) add(s, std::nullopt);
  }
  return out;
}

}  // namespace brumora
