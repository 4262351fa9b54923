/*
 * Collects one delivery from taps and board reports and turns it into a stored shot. A movement
 * reported by the board goes under one id into the list of the delivering side or of the other
 * stones, and also into _contactShifts, the list record() writes out. Once _contactMade is set,
 * restPoint gives way to contactPoint. record() is const and writes what is there, so
 * completeContactPath has to run first if the delivered stone's path is wanted. resetShotCall
 * makes room for the next delivery.
 */
#include "screens/game/core/delivery_tracker.h"

#include "models/shot_record.h"
#include "sheet/sheet_geometry.h"
#include "sheet/shot_point_meters.h"

#include <algorithm>

namespace brumora {

namespace {

constexpr qint64 kTapAfterDoubleTapMs = 450;
// Share of the sheet's width inside each side line where the out-of-play glow comes on.
constexpr double kOutEdgeShare = 0.0652;
// A movement shorter than this (squared pixels) is no arrow.
constexpr double kMinArrowSquared = 4.0;
// The delivered stone's path is already recorded when a movement of its side starts this near
// (squared pixels) the first contact.
constexpr double kSamePathStartSquared = 400.0;

// The distance stays squared, so the limits above are squares too: 4 stands for 2 pixels and 400
// for 20.
double squaredDistance(QPointF a, QPointF b) {
  const QPointF d = a - b;
  return QPointF::dotProduct(d, d);
}

bool hasSize(QSizeF size) { return size.width() > 0 && size.height() > 0; }

double fraction(double value, double extent) { return extent > 0 ? value / extent : value; }

}  // namespace

// shifts[i] and ids[i] belong together, so a change to one vector has to be made at the same index
// in the other.
void DeliveryTracker::ShiftList::add(StoneShift shift, std::uint64_t id) {
  shifts.push_back(std::move(shift));
  ids.push_back(id);
}

void DeliveryTracker::ShiftList::remove(std::uint64_t id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return;
  shifts.erase(shifts.begin() + (it - ids.begin()));
  ids.erase(it);
}

void DeliveryTracker::ShiftList::clear() {
  shifts.clear();
  ids.clear();
}

// Two shots in a row share a number: shots 1 and 2 give 1, shot 3 gives 2 and shot 16 gives 8.
std::int64_t DeliveryTracker::throwingStoneNumber(std::int64_t shotNumber) {
  return (shotNumber - 1) / 2 + 1;
}

bool DeliveryTracker::onSheet(double x, QSizeF boardSize) {
  if (!hasSize(boardSize)) return true;
  const SheetGeometry g = SheetGeometry::fromSize(boardSize);
  return x >= g.leftSideLine() && x <= g.rightSideLine();
}

bool DeliveryTracker::nearOutEdge(double x, QSizeF boardSize) {
  if (!hasSize(boardSize)) return false;
  const SheetGeometry g = SheetGeometry::fromSize(boardSize);
  // With a sheet 400 wide the margin is 26.08; a left line at 50 then gives a glow for x below
  // 76.08, beyond the line included.
  const double margin = kOutEdgeShare * g.sheetWidth();
  return x < g.leftSideLine() + margin || x > g.rightSideLine() - margin;
}

DeliveryTracker::TapResult DeliveryTracker::handleBoardTap(QPointF position, QSizeF boardSize,
                                                           const QDateTime& now) {
  // The limit itself is outside the window: a tap 449 ms after the double tap is ignored, one at
  // 450 ms counts.
  if (_lastDoubleTapAt && _lastDoubleTapAt->msecsTo(now) < kTapAfterDoubleTapMs) {
    return TapResult::ignored;
  }
  if (!onSheet(position.x(), boardSize)) return TapResult::ignored;
  TapResult result;
  // The first tap sets the broom, the second the target, and later ones only move the target; the
  // broom stays until resetShotCall.
  if (!_broom) {
    _broom = position;
    result = TapResult::broomSet;
  } else if (!_target) {
    _target = position;
    result = TapResult::targetSet;
  } else {
    _target = position;
    result = TapResult::targetMoved;
  }
  // An accepted tap changes the call, so the preview has to be asked for again and takes its
  // contact anew. An ignored tap has returned earlier and leaves the preview up.
  _previewShown = false;
  _previewContact.reset();
  return result;
}

bool DeliveryTracker::handleBoardDoubleTap(QPointF position, QSizeF boardSize,
                                           const QDateTime& now) {
  _lastDoubleTapAt = now;
  return onSheet(position.x(), boardSize);
}

bool DeliveryTracker::showPreview() {
  if (!_broom || !_target) return false;
  _previewShown = true;
  // The contact is taken once and kept; when there is none yet it stays empty and a later call can
  // fill it.
  if (!_previewContact) _previewContact = _firstContact;
  return true;
}

void DeliveryTracker::clearMovements() {
  _ownShifts.clear();
  _otherShifts.clear();
  _contactShifts.clear();
  _firstContact.reset();
  _previewContact.reset();
  _contactMade = false;
  _outWithoutContact.reset();
}

// _nextId is not set back, so an event from before the reset cannot match a later record or arrow.
void DeliveryTracker::resetShotCall() {
  _broom.reset();
  _target.reset();
  _previewShown = false;
  _impactAtContact.reset();
  clearMovements();
  _stonesOut.clear();
  _stoneOutIds.clear();
  _frozenStoneEnd.reset();
}

void DeliveryTracker::clearForPositionsReload() { clearMovements(); }

bool DeliveryTracker::hasContactMark() const {
  return _frozenStoneEnd || _contactMade || _impactAtContact;
}

bool DeliveryTracker::isOwn(const QString& team, bool isStatic, const DeliveryContext& ctx) const {
  // A pre-placed stone counts with the others even when it has the delivering side's colour.
  return !isStatic && team == ctx.currentTeam;
}

void DeliveryTracker::noteImpactIfNoContact(const DeliveryContext& ctx) {
  // This works only while _contactMade is still false, so callers must call it before they set the
  // flag.
  if (!_contactMade && !_impactAtContact) _impactAtContact = ctx.activeStone;
}

std::uint64_t DeliveryTracker::addShift(ShiftList& layer, StoneShift shift) {
  const std::uint64_t id = _nextId++;
  layer.add(shift, id);
  _contactShifts.add(std::move(shift), id);
  return id;
}

DeliveryTracker::StoneMovedResult DeliveryTracker::onStoneMoved(QPointF position,
                                                                const QString& team,
                                                                const DeliveryContext& ctx) {
  StoneMovedResult result;
  if (team != ctx.currentTeam) return result;
  result.activeStoneMoved = ctx.activeStoneMoved;
  const bool glow = nearOutEdge(position.x(), ctx.boardSize);
  result.glowChanged = glow != _showOutEdges;
  _showOutEdges = glow;
  result.restPointFollows = _broom && _target && !_contactMade;
  return result;
}

bool DeliveryTracker::onStoneShift(QPointF from, QPointF to, const QString& team, int number,
                                   bool isStatic, const DeliveryContext& ctx) {
  const bool own = isOwn(team, isStatic, ctx);
  // An own stone's drag is a displacement only after a sign of contact; before that it may just be
  // the delivered stone being placed. Other stones count once the active stone has left its start.
  if (own ? !hasContactMark() : !ctx.activeStoneMoved) return false;
  StoneShift shift{.from = from,
                   .to = to,
                   .team = team,
                   .stoneNumber = number > 0 ? std::optional<std::int64_t>(number) : std::nullopt,
                   .isStatic = isStatic};
  addShift(own ? _ownShifts : _otherShifts, std::move(shift));
  return true;
}

void DeliveryTracker::onActiveStoneAfterContact(QPointF from, QPointF to, const QString& team,
                                                int number, const DeliveryContext& ctx) {
  noteImpactIfNoContact(ctx);
  _contactMade = true;
  if (!_firstContact) _firstContact = from;
  // A short movement still counts as contact but gives no arrow: (100,100) to (101,101) is 2,
  // below 4.
  if (squaredDistance(from, to) < kMinArrowSquared) return;
  std::optional<std::int64_t> stoneNumber;
  if (!_hookBuiltBoard && number > 0) stoneNumber = number;
  addShift(_ownShifts, {.from = from, .to = to, .team = team, .stoneNumber = stoneNumber});
}

bool DeliveryTracker::onStonePushed(QPointF from, QPointF to, const QString& team, int number,
                                    const DeliveryContext& ctx) {
  if (!ctx.activeStoneMoved) return false;
  if (!_firstContact) _firstContact = from;
  noteImpactIfNoContact(ctx);
  _contactMade = true;
  addShift(_otherShifts,
           {.from = from,
            .to = to,
            .team = team,
            .stoneNumber = number > 0 ? std::optional<std::int64_t>(number) : std::nullopt});
  return true;
}

void DeliveryTracker::onNonActiveStonePanStarted(const DeliveryContext& ctx) {
  // The first such drag fixes where the active stone stood, if that is known; later ones do not
  // overwrite it.
  if (ctx.activeStoneMoved && !_frozenStoneEnd) _frozenStoneEnd = ctx.activeStone;
}

StoneOutEvent DeliveryTracker::onStoneOut(const QString& team, int number, QPointF from,
                                          QPointF to, bool isStatic, const DeliveryContext& ctx) {
  StoneOutEvent event{.team = team, .number = number, .isStatic = isStatic, .from = from, .to = to};

  // The record holds fractions of the board area, while the event keeps pixels, because the stone
  // is put back on the board from it.
  StoneOut record{.team = team,
                  .number = number,
                  .x = fraction(to.x(), ctx.boardSize.width()),
                  .y = fraction(to.y(), ctx.boardSize.height()),
                  .fromX = fraction(from.x(), ctx.boardSize.width()),
                  .fromY = fraction(from.y(), ctx.boardSize.height())};
  if (_hookBuiltBoard) record.isStatic = isStatic;
  event.recordId = _nextId++;
  _stonesOut.push_back(record);
  _stoneOutIds.push_back(event.recordId);

  const bool moved = squaredDistance(from, to) >= kMinArrowSquared;
  if (isOwn(team, isStatic, ctx)) {
    if (!_contactMade) {
      // Without contact no arrow is added; the exit point is kept for restPoint, and the event
      // notes it so that keepInPlay can take it back.
      _outWithoutContact = to;
      event.setOutWithoutContact = true;
    } else {
      if (!_firstContact) _firstContact = from;
      if (moved) event.shiftId = addShift(_ownShifts, {.from = from, .to = to, .team = team});
    }
  } else if (ctx.activeStoneMoved) {
    _contactMade = true;
    if (moved) event.shiftId = addShift(_otherShifts, {.from = from, .to = to, .team = team});
  }
  return event;
}

void DeliveryTracker::keepInPlay(const StoneOutEvent& event) {
  const auto it = std::find(_stoneOutIds.begin(), _stoneOutIds.end(), event.recordId);
  if (it != _stoneOutIds.end()) {
    _stonesOut.erase(_stonesOut.begin() + (it - _stoneOutIds.begin()));
    _stoneOutIds.erase(it);
  }
  if (event.setOutWithoutContact) _outWithoutContact.reset();
}

void DeliveryTracker::undoStoneOut(const StoneOutEvent& event) {
  keepInPlay(event);
  if (!event.shiftId) return;
  // The arrow is in _contactShifts and in one of the two layers; the list without the id is left
  // unchanged.
  _contactShifts.remove(*event.shiftId);
  _ownShifts.remove(*event.shiftId);
  _otherShifts.remove(*event.shiftId);
}

std::optional<QPointF> DeliveryTracker::contactPoint() const {
  if (!_contactMade) return std::nullopt;
  return _previewContact ? _previewContact : _firstContact;
}

std::optional<QPointF> DeliveryTracker::restPoint(const QString& currentTeam,
                                                  std::optional<QPointF> activeStone) const {
  // The order is the rule: after contact there is no rest point, a frozen end beats an exit point,
  // that beats the impact point, and the live position comes last.
  if (_contactMade) return std::nullopt;
  if (_frozenStoneEnd) return _frozenStoneEnd;
  const bool ownOut = std::any_of(_stonesOut.begin(), _stonesOut.end(), [&](const StoneOut& s) {
    // isStatic is unset on boards not built by a hook; comparing with true lets those records
    // count as well.
    return s.team == currentTeam && s.isStatic != true;
  });
  if (ownOut && _outWithoutContact) return _outWithoutContact;
  if (_impactAtContact) return _impactAtContact;
  return activeStone;
}

std::optional<QPointF> DeliveryTracker::stoneEnd(const QString& currentTeam, QSizeF boardSize,
                                                 std::optional<QPointF> activeStone) const {
  const auto out = std::find_if(_stonesOut.begin(), _stonesOut.end(), [&](const StoneOut& s) {
    return s.team == currentTeam && s.isStatic != true;
  });
  if (out != _stonesOut.end()) return liveStoneEnd(boardSize, &*out, QPointF());
  return activeStone;
}

bool DeliveryTracker::completeContactPath(const QString& currentTeam,
                                          std::optional<QPointF> activeStone) {
  if (!_contactMade || !_firstContact || !activeStone) return false;
  const QPointF contact = *_firstContact;
  const bool recorded =
      std::any_of(_contactShifts.shifts.begin(), _contactShifts.shifts.end(),
                  [&](const StoneShift& s) {
                    // With the contact at (200,300), a start at (212,309) gives 144 + 81 = 225,
                    // below 400, and counts as the same path. A path added here starts at the
                    // contact itself, so a second call adds nothing.
                    return s.team == currentTeam &&
                           squaredDistance(s.from, contact) < kSamePathStartSquared;
                  });
  if (recorded || squaredDistance(*activeStone, contact) < kMinArrowSquared) return false;
  _contactShifts.shifts.insert(_contactShifts.shifts.begin(),
                               StoneShift{.from = contact, .to = *activeStone, .team = currentTeam});
  _contactShifts.ids.insert(_contactShifts.ids.begin(), _nextId++);
  return true;
}

ShotRecord DeliveryTracker::record(const ShotRecord& chosen, QSizeF boardSize,
                                   std::optional<QPointF> stoneEnd) const {
  // The caller passes the stone end in, because the active stone's position is not kept here.
  ShotRecord shot = withLiveShotPoints(chosen, boardSize,
                                       {.broom = _broom,
                                        .firstContact = _contactMade ? _firstContact : std::nullopt,
                                        .hadContact = _contactMade,
                                        .stoneEnd = stoneEnd,
                                        .target = _target});
  shot.contactShiftsJson = liveContactShiftsJson(_contactShifts.shifts, boardSize);
  shot.stoneOutsJson = stoneOutsJson(_stonesOut);
  shot.throwingStoneNumber = throwingStoneNumber(chosen.shotNumber);
  return shot;
}

}  // namespace brumora
