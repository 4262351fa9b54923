/*
 * Holds which end, shot and record are selected and works out from the game's stored positions
 * which stones to show after that shot, before it, and as pre-placed stones. selectShot ends in
 * applySelection, as does selectEnd when the end has a shot; step combines the two. open and
 * setGamePositions only store their part, so applySelection has to follow them before the shown
 * stones match the selection. The shot list is shared with its other holders, while the selected
 * record is a copy that replaceShot keeps in step.
 */
#include "screens/review/core/review_selection.h"

#include "models/dm_power_play.h"
#include "models/game_bounds.h"
#include "screens/review/core/dm_default_static_stones.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace brumora {

namespace {

constexpr double kSpacerMin = 8;
constexpr double kSpacerMax = 48;
constexpr double kSpacerSlack = 0.5;

// The missing number is the only sign used here. It is asked only on the pairs path, so an
// unnumbered stone in another discipline is not taken for a pre-placed one.
bool isPreplaced(const StonePosition& p) { return !p.stoneNumber.has_value(); }

// The stable sort groups the sides and keeps the stored order within each side.
void sortByTeam(std::vector<StonePosition>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const StonePosition& a, const StonePosition& b) { return a.team < b.team; });
}

// Leaves the stone number empty on purpose: that is what makes isPreplaced recognise these entries
// later.
std::vector<StonePosition> asPositions(const std::vector<DmStaticStone>& stones,
                                       const QString& gameId, std::int64_t end,
                                       std::int64_t shot) {
  std::vector<StonePosition> list;
  list.reserve(stones.size());
  for (const DmStaticStone& s : stones) {
    list.push_back({.gameId = gameId,
                    .endNumber = end,
                    .shotNumber = shot,
                    .team = s.team,
                    .x = s.x,
                    .y = s.y,
                    .stoneNumber = std::nullopt,
                    .xm = s.xm,
                    .ym = s.ym});
  }
  return list;
}

}  // namespace

// A null list becomes an empty one, because the other methods dereference the pointer without
// checking it.
ReviewSelection::ReviewSelection(DisciplineRules rules, Game game,
                                 std::shared_ptr<std::vector<ShotRecord>> shots)
    : _rules(rules),
      _game(std::move(game)),
      _shots(shots ? std::move(shots) : std::make_shared<std::vector<ShotRecord>>()) {}

void ReviewSelection::open(bool openAtLastShot) {
  if (_shots->empty()) return;
  sortReviewShots(*_shots);
  _selectedRecord = reviewInitialShot(*_shots, openAtLastShot);
  _selectedEnd = _selectedRecord->endNumber;
  _selectedShot = _selectedRecord->shotNumber;
}

void ReviewSelection::setGamePositions(const std::vector<StonePosition>& all) {
  _gamePositions.clear();
  for (const StonePosition& p : all) {
    if (p.gameId == _game.id) _gamePositions.push_back(p);
  }
}

std::vector<StonePosition> ReviewSelection::positionsAfter(std::int64_t end,
                                                           std::int64_t shot) const {
  std::vector<StonePosition> list;
  for (const StonePosition& p : _gamePositions) {
    if (p.endNumber == end && p.shotNumber == shot) list.push_back(p);
  }
  sortByTeam(list);
  return list;
}

void ReviewSelection::applySelection(std::optional<QSizeF> board) {
  if (!_selectedEnd || !_selectedShot) return;
  // The pairs' end begins with two pre-placed stones, which the positions list without a number.
  if (_rules.pairs) {
    applyWithPrePlacedStones(board);
  } else {
    applyNumberedStones();
  }
}

void ReviewSelection::applyNumberedStones() {
  const std::int64_t end = *_selectedEnd;
  const std::int64_t shot = *_selectedShot;
  _shown = positionsAfter(end, shot);
  // Shots 0 and 1 start from an empty sheet here; shot 5 is compared with the stones stored after
  // shot 4.
  _previous = shot < 2 ? std::vector<StonePosition>{} : positionsAfter(end, shot - 1);
  _staticStones.clear();
}

void ReviewSelection::applyWithPrePlacedStones(std::optional<QSizeF> board) {
  const std::int64_t end = *_selectedEnd;
  const std::int64_t shot = *_selectedShot;
  // The defaults serve twice: as the stones before the first delivery, and as the last resort when
  // the previous positions hold no pre-placed stone to carry over.
  const std::vector<DmStaticStone> defaults =
      buildDefaultStaticStones(*_shots, end, _game, board, _gamePositions);
  if (shot < 2) {
    _previous = asPositions(defaults, _game.id, end, 0);
    sortByTeam(_previous);
  } else {
    _previous = positionsAfter(end, shot - 1);
  }
  _shown = positionsAfter(end, shot);
  // A stored snapshot without pre-placed stones means they left play; only data stored before
  // the board kept them (no snapshot of the end holds one) needs them filled in. A delivery
  // stores every stone in play, so one that stored none left an empty sheet: the stones are
  // filled in only where nothing was stored for the end at all, and for its power-play marker,
  // which is no delivery.
  bool endStored = false;
  bool storedPreplaced = false;
  for (const StonePosition& p : _gamePositions) {
    if (p.endNumber != end) continue;
    endStored = true;
    storedPreplaced = storedPreplaced || isPreplaced(p);
  }
  const bool shownHasPreplaced = std::any_of(_shown.begin(), _shown.end(), isPreplaced);
  const bool emptySheet = _shown.empty() && endStored && shot >= 1;
  // Say shots 1 to 3 of an end were stored with pre-placed stones. If shot 4 stored nothing, the
  // sheet stays empty; if it stored only numbered stones, nothing is added either. Shot 0 without
  // positions is filled, since the empty-sheet test needs shot 1 or later.
  if (!shownHasPreplaced && !emptySheet && (_shown.empty() || !storedPreplaced)) {
    std::vector<StonePosition> fill;
    for (const StonePosition& p : _previous) {
      // The stones carried over are restamped with the selected shot, so every entry in the shown
      // list belongs to the same shot.
      if (isPreplaced(p)) fill.push_back(p.copyWith({.shotNumber = shot}));
    }
    if (fill.empty()) fill = asPositions(defaults, _game.id, end, shot);
    _shown.insert(_shown.end(), fill.begin(), fill.end());
    // The fill was appended behind both sides, so the list has to be grouped again.
    sortByTeam(_shown);
  }
  // Derived only after the fill, so that filled-in stones are included.
  _staticStones.clear();
  for (const StonePosition& p : _shown) {
    if (isPreplaced(p)) _staticStones.push_back(DmStaticStone::fromPosition(p));
  }
}

void ReviewSelection::selectEnd(std::int64_t end, std::optional<QSizeF> board) {
  // Looks for the lowest shot number itself and so does not depend on the list being sorted; of
  // two records with the same number the earlier one wins.
  const ShotRecord* first = nullptr;
  for (const ShotRecord& s : *_shots) {
    if (s.endNumber == end && (!first || s.shotNumber < first->shotNumber)) first = &s;
  }
  _selectedEnd = end;
  if (!first) {
    // The board stays as it was; its arrows belonged to the shot no longer selected.
    _selectedShot.reset();
    _selectedRecord.reset();
    _previous.clear();
    return;
  }
  _selectedShot = first->shotNumber;
  _selectedRecord = *first;
  applySelection(board);
}

void ReviewSelection::selectShot(std::int64_t number, std::optional<QSizeF> board) {
  if (!_selectedEnd) return;
  const ShotRecord* record = findShot(*_selectedEnd, number);
  // The number is selected even when no record has it: the stones still come from the stored
  // positions, and only the record is empty.
  _selectedShot = number;
  _selectedRecord = record ? std::optional(*record) : std::nullopt;
  applySelection(board);
}

bool ReviewSelection::step(int delta, std::optional<QSizeF> board) {
  const std::optional<ReviewShotKey> target =
      stepReviewShot(*_shots, delta, _selectedEnd, _selectedShot);
  if (!target) return false;
  // The end must change first, because selectShot looks up its record in the selected end.
  // selectEnd lands on the end's first shot, and selectShot then moves on to the target, for
  // example the last shot when stepping back into an end.
  if (target->end != _selectedEnd) selectEnd(target->end, board);
  selectShot(target->shot, board);
  return true;
}

// End and shot number are the key, so an edit has to keep both. The shown stones are not worked
// out again here.
bool ReviewSelection::replaceShot(const ShotRecord& record) {
  for (ShotRecord& s : *_shots) {
    if (s.endNumber == record.endNumber && s.shotNumber == record.shotNumber) {
      s = record;
      if (_selectedRecord && _selectedRecord->endNumber == record.endNumber &&
          _selectedRecord->shotNumber == record.shotNumber) {
        _selectedRecord = record;
      }
      return true;
    }
  }
  return false;
}

// The pointer leads into the shared list and is valid only until that list is resized; sorting may
// put another record behind it.
const ShotRecord* ReviewSelection::findShot(std::int64_t end, std::int64_t shot) const {
  for (const ShotRecord& s : *_shots) {
    if (s.endNumber == end && s.shotNumber == shot) return &s;
  }
  return nullptr;
}

std::set<std::int64_t> ReviewSelection::availableEnds() const {
  std::set<std::int64_t> ends;
  for (const ShotRecord& s : *_shots) ends.insert(s.endNumber);
  // An end counts even if it has stored positions but no shot record, unlike the shots below,
  // which come from records alone.
  for (const StonePosition& p : _gamePositions) ends.insert(p.endNumber);
  return ends;
}

std::set<std::int64_t> ReviewSelection::availableShotsInSelectedEnd() const {
  std::set<std::int64_t> shots;
  if (!_selectedEnd) return shots;
  for (const ShotRecord& s : *_shots) {
    if (s.endNumber == *_selectedEnd) shots.insert(s.shotNumber);
  }
  return shots;
}

bool ReviewSelection::shotHasNote(std::int64_t end, std::int64_t shot) const {
  const ShotRecord* s = findShot(end, shot);
  return s && s->hasAnyNote();
}

bool ReviewSelection::endHasNote(std::int64_t end) const {
  return std::any_of(_shots->begin(), _shots->end(), [end](const ShotRecord& s) {
    return s.endNumber == end && s.hasAnyNote();
  });
}

std::map<std::int64_t, QString> ReviewSelection::powerPlayEnds() const {
  if (!_rules.pairs) return {};
  return dmPowerPlayEnds(*_shots);
}

std::int64_t ReviewSelection::endCellCount() const {
  // The highest end with a record that a game can hold: one beyond is kept, never drawn.
  const std::set<std::int64_t> ends = availableEnds();
  // Points at the first end above the limit, so the one before it is the highest that fits. With
  // ends 1, 2 and 3 all within the limit this is the set's end and 3 is passed on; if it is the
  // first element, no end fits.
  const auto beyond = ends.upper_bound(kMaxGameEnds);
  return reviewEndCellCount(_game.ends,
                            beyond == ends.begin() ? std::nullopt : std::optional(*std::prev(beyond)));
}

std::optional<double> reviewBottomSpacer(double current, double target, double boardBottom) {
  // With a band of 20, a target of 690 and a board bottom at 700, the result is 20 + 10 = 30. A
  // target of 740 would give -20, which is raised to 8. The slack is tested after clamping, so a
  // band already at its limit gives none.
  const double next = std::clamp(current - (target - boardBottom), kSpacerMin, kSpacerMax);
  if (std::abs(next - current) <= kSpacerSlack) return std::nullopt;
  return next;
}

}  // namespace brumora
