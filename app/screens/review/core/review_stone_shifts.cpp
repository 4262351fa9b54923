/*
 * Turns a shot's stored movements, its stones-out elements and the positions before and after it
 * into stone shifts in board pixels. Separate builders give the shooting side's movements, the
 * struck stones, the stones taken out and the changes between two position lists, while
 * buildOrderedShifts joins movements and outs into one list for the replay. They share the same
 * frame and the same rules for filling in a missing stone number: the thrower's number, the
 * nearest stone's number, or a number from the pre-placed range. Nothing is cached, so each call
 * reads the record's JSON again.
 */
#include "screens/review/core/review_stone_shifts.h"

#include "models/game_bounds.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"
#include "screens/review/core/review_documents.h"

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// Movements shorter than this are not drawn or replayed.
constexpr double kMinMovement = 2;
// A struck stone of the shooting side starting this close to the first contact on both axes is
// the thrown stone itself.
constexpr double kThrowerBox = 5;
// In board pixels, like the other minimum lengths here.
constexpr double kMinOutArrow = 4;
constexpr double kMinHistoricArrow = 4;
// Share of the board width within which a previous stone and a shown one are the same stone.
constexpr double kHistoricReach = 0.08;
// Share of the board within which a movement's end is the place a stone was dragged out.
constexpr double kOutReach = 0.08;
// Stricter than the limit for out arrows: a stone taken out 5 pixels from its start gets an arrow,
// but no replay movement of its own.
constexpr double kMinReplayOut = 8;
// A movement or out element this close to a stone stands for that stone.
constexpr double kSameStone = 35;
// An active movement starting lower than this share of the board height began below the board.
constexpr double kBelowBoard = 1.1;

double squared(QPointF d) { return d.x() * d.x() + d.y() * d.y(); }

double squaredDistance(QPointF a, QPointF b) { return squared(b - a); }

// atLeast includes the limit and within excludes it, so stones exactly 35 pixels apart are not the
// same stone. Comparing squares avoids the root, and a NaN coordinate makes both tests false.
bool atLeast(QPointF a, QPointF b, double d) { return squaredDistance(a, b) >= d * d; }

bool within(QPointF a, QPointF b, double d) { return squaredDistance(a, b) < d * d; }

bool finite(const StoneShift& s) { return isFinitePoint(s.from) && isFinitePoint(s.to); }

StoneShift shiftOf(QPointF from, QPointF to, const QString& team,
                   std::optional<std::int64_t> number, bool isOut, bool isStatic) {
  return {.from = from,
          .to = to,
          .team = team,
          .stoneNumber = number,
          .isOut = isOut,
          .isStatic = isStatic};
}

const QString& red() {
  static const QString value = QStringLiteral("red");
  return value;
}

const QString& yellow() {
  static const QString value = QStringLiteral("yellow");
  return value;
}

}  // namespace

std::optional<int> replayStoneNumber(std::int64_t number) {
  if (const std::optional<int> delivered = drawnStoneNumber(number)) return delivered;
  // Pre-placed stones are numbered from kStaticStoneBase upwards, as assignStaticStoneNumber hands
  // them out. Checking the range first also keeps the cast to int from cutting off a large value.
  if (number >= kStaticStoneBase && number < kStaticStoneBase + kMaxSideStones) {
    return static_cast<int>(number);
  }
  return std::nullopt;
}

ReviewStoneShifts::ReviewStoneShifts(ReviewShotStones stones)
    : _stones(stones), _points(stones.frame) {}

ReviewStoneShifts ReviewStoneShifts::on(QSizeF size, const std::vector<StonePosition>& shown,
                                        const std::vector<StonePosition>& previous,
                                        bool prePlacedStones) {
  return ReviewStoneShifts({.shown = shown,
                            .previous = previous,
                            .frame = RecordingFrame::forShot(size, shown, previous),
                            .prePlacedStones = prePlacedStones});
}

QPointF ReviewStoneShifts::pixelsOf(const StonePosition& position) const {
  return pixelsOn(position, _stones.frame.size);
}

// The pointers lead into the given positions and must not outlive them. The order is kept, because
// an index in this list can become a stone number.
std::vector<const StonePosition*> ReviewStoneShifts::ofTeam(
    std::span<const StonePosition> positions, const QString& team) const {
  std::vector<const StonePosition*> result;
  for (const StonePosition& p : positions) {
    if (p.team == team) result.push_back(&p);
  }
  return result;
}

std::optional<std::size_t> ReviewStoneShifts::nearest(
    const std::vector<const StonePosition*>& candidates, QPointF p) const {
  std::optional<std::size_t> best;
  double bestDistance = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const QPointF c = pixelsOf(*candidates[i]);
    // A stone without a finite place is skipped but keeps its slot, so the returned index still
    // counts it. On equal distances the earlier candidate wins.
    if (!isFinitePoint(c)) continue;
    const double d = squaredDistance(c, p);
    if (!best || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Without a stored number this is an estimate from the stones listed before the shot: three of the
// shooting side give 4. In pairs the unnumbered stones are left out, since they were not
// delivered. The result is held between 1 and kMaxSideStones.
std::int64_t ReviewStoneShifts::throwingStoneNumber(const ShotRecord& record) const {
  if (record.throwingStoneNumber) return *record.throwingStoneNumber;
  std::int64_t count = 0;
  for (const StonePosition& p : _stones.previous) {
    if (p.team != record.team) continue;
    if (_stones.prePlacedStones && !p.stoneNumber) continue;
    ++count;
  }
  return std::clamp<std::int64_t>(count + 1, 1, kMaxSideStones);
}

std::optional<std::int64_t> ReviewStoneShifts::findStoneNumberByPosition(const QString& team,
                                                                         QPointF p) const {
  std::vector<const StonePosition*> candidates =
      ofTeam(_stones.previous.empty() ? _stones.shown : _stones.previous, team);
  if (_stones.prePlacedStones) {
    std::erase_if(candidates, [](const StonePosition* c) { return !c->stoneNumber; });
  }
  const std::optional<std::size_t> i = nearest(candidates, p);
  if (!i) return std::nullopt;
  const StonePosition& found = *candidates[*i];
  if (found.stoneNumber || _stones.prePlacedStones) return found.stoneNumber;
  // Outside pairs an unnumbered stone is named by its place in its side's list: the second one
  // becomes 2. There is no distance limit, so the nearest stone counts however far away it is.
  return static_cast<std::int64_t>(*i) + 1;
}

// The number is the base plus the stone's index among its side's unnumbered previous stones, so
// the same stone gets the same number from each builder. Without a candidate the base itself is
// returned.
std::int64_t ReviewStoneShifts::assignStaticStoneNumber(const QString& team, QPointF p) const {
  std::vector<const StonePosition*> candidates = ofTeam(_stones.previous, team);
  std::erase_if(candidates, [](const StonePosition* c) { return c->stoneNumber.has_value(); });
  return kStaticStoneBase + static_cast<std::int64_t>(nearest(candidates, p).value_or(0));
}

std::optional<QPointF> ReviewStoneShifts::findFinalPositionOfActiveStone(
    const QString& team, std::int64_t number) const {
  for (const StonePosition& p : _stones.shown) {
    if (p.team != team || p.stoneNumber != number) continue;
    const QPointF point = pixelsOf(p);
    if (!isFinitePoint(point)) return std::nullopt;
    return point;
  }
  return std::nullopt;
}

std::optional<QPointF> ReviewStoneShifts::contactPointFromShot(const ShotRecord& record) const {
  // In pairs the shooting side's first movement is preferred as the fallback contact; otherwise it
  // is the first movement of either side.
  return _points.firstContactOf(&record, _stones.prePlacedStones);
}

std::vector<StoneShift> ReviewStoneShifts::buildActiveShifts(const ShotRecord& record) const {
  std::vector<StoneShift> result;
  const std::vector<ReviewMovement> movements =
      readReviewMovements(record.contactShiftsJson, frame());
  if (movements.empty()) return result;
  const std::optional<QPointF> contact = contactPointFromShot(record);
  const std::int64_t number = throwingStoneNumber(record);
  for (const ReviewMovement& m : movements) {
    const StoneShift& s = m.shift;
    if (s.team != record.team || !m.hasShiftPoints || !finite(s)) continue;
    QPointF from = s.from;
    // A start recorded below the board or above it is where the stone was picked up, not where
    // it moved from: the movement is drawn from the first contact instead.
    if (s.from.y() > kBelowBoard * height() || s.from.y() < 0) {
      if (!contact) continue;
      from = *contact;
    }
    // Measured after the start may have been replaced, because the contact can lie almost on the
    // end point.
    if (!atLeast(from, s.to, kMinMovement)) continue;
    result.push_back(shiftOf(from, s.to, s.team, number, false, false));
  }
  return result;
}

std::vector<StoneShift> ReviewStoneShifts::buildContactShifts(const ShotRecord& record) const {
  std::vector<StoneShift> result;
  const std::vector<ReviewMovement> movements =
      readReviewMovements(record.contactShiftsJson, frame());
  if (movements.empty()) return result;
  const std::int64_t thrower = throwingStoneNumber(record);
  const std::optional<QPointF> contact = contactPointFromShot(record);
  for (const ReviewMovement& m : movements) {
    const StoneShift& s = m.shift;
    if (!m.hasShiftPoints || !finite(s)) continue;
    if (s.team == record.team) {
      // The thrower's own movement belongs to buildActiveShifts and would otherwise be drawn
      // twice.
      if (m.number == thrower) continue;
      // An unnumbered stone is recognised by its place: with the contact at (200, 300), a start at
      // (204, 297) is the thrower and is skipped, while one at (206, 300) is kept as a struck
      // stone.
      if (!m.number && contact && std::abs(s.from.x() - contact->x()) < kThrowerBox &&
          std::abs(s.from.y() - contact->y()) < kThrowerBox) {
        continue;
      }
    }
    if (!atLeast(s.from, s.to, kMinMovement)) continue;
    const std::optional<std::int64_t> number =
        m.number ? m.number : findStoneNumberByPosition(s.team, s.from);
    result.push_back(shiftOf(s.from, s.to, s.team, number, false, false));
  }
  return result;
}

std::vector<StoneShift> ReviewStoneShifts::buildOutShifts(const ShotRecord& record) const {
  std::vector<StoneShift> result;
  const std::vector<ReviewStoneOut> outs = readReviewStoneOuts(record.stoneOutsJson);
  if (outs.empty()) return result;
  const std::int64_t thrower = throwingStoneNumber(record);
  const std::optional<QPointF> contact = contactPointFromShot(record);
  for (const ReviewStoneOut& out : outs) {
    const QString& team = out.stored.team;
    const std::optional<std::int64_t>& n = out.number;
    const QPointF q = frame().point(out.stored.x, out.stored.y);
    if (!isFinitePoint(q)) continue;
    // The thrown stone gets no out arrow here. An unnumbered stone of the shooting side is also
    // skipped when there is no contact, since nothing then tells it apart from the thrower.
    if (team == record.team && (n == thrower || (!n && !contact))) continue;
    QPointF start;
    // The stored start is used only when both coordinates exist; otherwise the side's stone
    // nearest to the out place is taken as the one that left.
    if (out.stored.fromX && out.stored.fromY) {
      start = frame().point(*out.stored.fromX, *out.stored.fromY);
    } else {
      const std::vector<const StonePosition*> candidates =
          ofTeam(_stones.previous.empty() ? _stones.shown : _stones.previous, team);
      const std::optional<std::size_t> i = nearest(candidates, q);
      if (!i) continue;
      start = pixelsOf(*candidates[*i]);
    }
    if (!isFinitePoint(start) || !atLeast(start, q, kMinOutArrow)) continue;
    // Looked up from the start and not from the out place, because the start is where the stone
    // lay among the previous positions.
    const std::optional<std::int64_t> number = n ? n : findStoneNumberByPosition(team, start);
    result.push_back(shiftOf(start, q, team, number, true, false));
  }
  return result;
}

std::vector<StoneShift> ReviewStoneShifts::buildHistoricShifts() const {
  std::vector<StoneShift> result;
  // On a board 500 wide this is 40 pixels: a stone that moved 30 gets an arrow, one that moved 45
  // does not.
  const double reach = kHistoricReach * width();
  for (const QString& team : {red(), yellow()}) {
    const std::vector<const StonePosition*> before = ofTeam(_stones.previous, team);
    const std::vector<const StonePosition*> after = ofTeam(_stones.shown, team);
    // Marks shown stones that already have a partner, so that two previous stones cannot both
    // claim the same one.
    std::vector<bool> taken(after.size(), false);
    for (const StonePosition* p : before) {
      const QPointF a = pixelsOf(*p);
      if (!isFinitePoint(a)) continue;
      std::optional<std::size_t> partner;
      if (p->stoneNumber) {
        // A numbered stone is the shown stone of the same number: matching by place alone pairs a
        // stone that left the bank with its neighbour's bank spot.
        for (std::size_t i = 0; i < after.size(); ++i) {
          if (!taken[i] && after[i]->stoneNumber == p->stoneNumber) {
            partner = i;
            break;
          }
        }
        // A numbered stone missing from the shown list has left it; it gets no arrow and is not
        // matched by place instead.
        if (!partner) continue;
        taken[*partner] = true;
      } else {
        double best = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
          // Numbered shown stones are left for their own numbers, so an unnumbered stone can pair
          // only with another unnumbered one.
          if (taken[i] || after[i]->stoneNumber) continue;
          const QPointF b = pixelsOf(*after[i]);
          if (!isFinitePoint(b)) continue;
          const double d = squaredDistance(a, b);
          if (!partner || d < best) {
            partner = i;
            best = d;
          }
        }
        if (!partner || best > reach * reach) continue;
        taken[*partner] = true;
      }
      // The reach is tested again for numbered pairs, which were matched without looking at
      // distance. Their shown stone stays taken even when no arrow results.
      const QPointF b = pixelsOf(*after[*partner]);
      if (!isFinitePoint(b) || !atLeast(a, b, kMinHistoricArrow) ||
          squaredDistance(a, b) > reach * reach) {
        continue;
      }
      std::optional<std::int64_t> number;
      bool isStatic = false;
      if (_stones.prePlacedStones) {
        number = p->stoneNumber;
        if (!number) {
          number = assignStaticStoneNumber(team, a);
          isStatic = true;
        }
      }
      result.push_back(shiftOf(a, b, team, number, false, isStatic));
    }
  }
  return result;
}

bool ReviewStoneShifts::nearPreviousStaticStone(const QString& team, QPointF p) const {
  return std::any_of(_stones.previous.begin(), _stones.previous.end(), [&](const StonePosition& s) {
    return s.team == team && !s.stoneNumber && within(pixelsOf(s), p, kSameStone);
  });
}

bool ReviewStoneShifts::checkIsOut(std::span<const ReviewStoneOut> outs, const QString& team,
                                   std::optional<std::int64_t> number, QPointF p) const {
  // The tests run from the surest to the loosest: off the recording screen, same number, then near
  // an out place of the same side. The last is a box per axis: on a board of 500 by 1000 it
  // reaches 40 pixels sideways and 80 up or down. Differing numbers do not rule it out.
  if (frame().isOffRecordingScreen(p)) return true;
  for (const ReviewStoneOut& out : outs) {
    if (out.stored.team != team) continue;
    if (number && out.number && *number == *out.number) return true;
    const QPointF q = frame().point(out.stored.x, out.stored.y);
    if (std::abs(q.x() - p.x()) < kOutReach * width() &&
        std::abs(q.y() - p.y()) < kOutReach * height()) {
      return true;
    }
  }
  return false;
}

std::vector<StoneShift> ReviewStoneShifts::buildOrderedShifts(const ShotRecord& record) const {
  std::vector<StoneShift> result;
  // Written as a negated comparison so that a NaN size is rejected along with zero and negative
  // ones.
  if (!(width() > 0) || !(height() > 0)) return result;
  const std::vector<ReviewStoneOut> outs = readReviewStoneOuts(record.stoneOutsJson);
  const bool prePlaced = _stones.prePlacedStones;

  // Movement phase.
  const std::vector<ReviewMovement> movements =
      readReviewMovements(record.contactShiftsJson, frame());
  const std::int64_t thrower = throwingStoneNumber(record);
  for (const ReviewMovement& m : movements) {
    const StoneShift& s = m.shift;
    if (!finite(s) || !atLeast(s.from, s.to, kMinMovement)) continue;
    std::optional<std::int64_t> number;
    bool isStatic = false;
    // Must come before the thrower test: an unnumbered pre-placed stone of the shooting side would
    // otherwise be given the thrower's number.
    if (prePlaced && (s.isStatic || (!s.stoneNumber && nearPreviousStaticStone(s.team, s.from)))) {
      number = assignStaticStoneNumber(s.team, s.from);
      isStatic = true;
    } else {
      if (s.team == record.team && (!s.stoneNumber || *s.stoneNumber == thrower)) {
        number = thrower;
      } else {
        number = s.stoneNumber ? s.stoneNumber : findStoneNumberByPosition(s.team, s.from);
      }
      isStatic = prePlaced ? false : s.isStatic;
    }
    // Needs the number settled above, since checkIsOut compares it with the numbers of the stones
    // taken out.
    const bool isOut = s.isOut || checkIsOut(outs, s.team, number, s.to);
    result.push_back(shiftOf(s.from, s.to, s.team, number, isOut, isStatic));
  }

  // Out phase: each stone taken out turns its movement out, or adds one of its own.
  for (const ReviewStoneOut& out : outs) {
    const QString& team = out.stored.team;
    const std::optional<std::int64_t>& n = out.number;
    const QPointF q = frame().point(out.stored.x, out.stored.y);
    if (!isFinitePoint(q)) continue;
    // The search also covers shifts added earlier in this loop, so a second out element for the
    // same stone finds the first and adds nothing. A match needs the same side and either an equal
    // number or an end less than 35 pixels from the out place.
    const auto matched = std::find_if(result.begin(), result.end(), [&](const StoneShift& s) {
      return s.team == team && ((n && s.stoneNumber == n) || within(s.to, q, kSameStone));
    });
    if (matched != result.end()) {
      if (!matched->isOut) {
        matched->isOut = true;
        if (!matched->stoneNumber) matched->stoneNumber = n;
      }
      continue;
    }
    QPointF start;
    bool isStatic = false;
    if (out.stored.fromX && out.stored.fromY) {
      start = frame().point(*out.stored.fromX, *out.stored.fromY);
      isStatic = prePlaced && nearPreviousStaticStone(team, start);
    } else {
      // Only the previous positions are searched here, with no fallback to the shown ones: without
      // a stone of that side before the shot, the out element is skipped.
      const std::vector<const StonePosition*> candidates = ofTeam(_stones.previous, team);
      const std::optional<std::size_t> i = nearest(candidates, q);
      if (!i) continue;
      start = pixelsOf(*candidates[*i]);
      isStatic = prePlaced && !candidates[*i]->stoneNumber;
    }
    if (!isFinitePoint(start) || !atLeast(start, q, kMinReplayOut)) continue;
    std::optional<std::int64_t> number = n;
    if (!number) {
      // A pre-placed stone takes its number from the separate range, so the replay does not mix it
      // up with a delivered stone.
      number =
          isStatic ? assignStaticStoneNumber(team, start) : findStoneNumberByPosition(team, start);
    }
    result.push_back(shiftOf(start, q, team, number, true, isStatic));
  }
  return result;
}

}  // namespace brumora
