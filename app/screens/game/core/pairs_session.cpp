/*
 * Keeps the pairs of a mixed-doubles game and its power-play calls in step with the game store.
 * Pairs come from the store, the shots or the team cards, and change by an exchange, at the start
 * of an end or by an undo. Each change is noted with the last delivery known then, so that undoing
 * that delivery can bring the earlier pairs back. After an undo, deliveryUndone has to run before
 * returnToEnd, which consumes the flag it sets, and shotsLoaded makes the last delivery known
 * again. Some methods return a store failure as text, while others, such as exchange and
 * callPowerPlay, let the exception through.
 */
#include "screens/game/core/pairs_session.h"

#include "models/dm_power_play.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "screens/game/core/dm_lineups.h"
#include "screens/game/core/power_play_check.h"
#include "storage/game_store.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <utility>

namespace brumora {

// Only stones without a number count, and of those only the snapshot with the lowest shot number,
// because later deliveries may have moved them. Gives no side when there is no such stone or the
// stones balance out.
std::optional<DmPowerPlaySide> dmPowerPlaySideShownBy(
    const std::vector<StonePosition>& endPositions, DmGuardPlacement placement) {
  std::optional<std::int64_t> earliest;
  for (const StonePosition& p : endPositions) {
    if (!p.stoneNumber && (!earliest || p.shotNumber < *earliest)) earliest = p.shotNumber;
  }
  if (!earliest) return std::nullopt;
  std::vector<StonePosition> snapshot;
  double lean = 0;
  for (const StonePosition& p : endPositions) {
    if (p.stoneNumber || p.shotNumber != *earliest) continue;
    snapshot.push_back(p);
    // Metres from the centre line, positive to the right; else the board's width fraction.
    lean += p.xm ? *p.xm : p.x - 0.5;
  }
  // An exact match with the known spots decides first; the lean is the fallback for stones that
  // stand elsewhere.
  if (const std::optional<DmPowerPlaySide> side = dmPowerPlaySideOnItsSpots(snapshot, placement)) {
    return side;
  }
  // Rounding can leave a tiny remainder where stones mirror each other, which must not be read as
  // a side.
  constexpr double kNoLean = 1e-6;
  if (lean < -kNoLean) return DmPowerPlaySide::left;
  if (lean > kNoLean) return DmPowerPlaySide::right;
  return std::nullopt;
}

// The lineup is copied from the card members because the parameters have been moved from by then.
// Members are initialized in declaration order, so both cards must be declared before _lineup.
PairsSession::PairsSession(std::shared_ptr<GameStore> store, QString gameId, DmTeam cardRed,
                           DmTeam cardYellow, DmGuardPlacement placement)
    : _store(std::move(store)),
      _gameId(std::move(gameId)),
      _placement(placement),
      _cardRed(std::move(cardRed)),
      _cardYellow(std::move(cardYellow)),
      _lineup{.red = _cardRed, .yellow = _cardYellow} {}

// Prefers the stored lineup when it matches the cards and otherwise derives one from the shots. If
// a read fails, the cards' pairs are used, and the lineup still counts as ready while the error is
// returned.
std::optional<QString> PairsSession::restoreLineup() {
  std::optional<QString> error;
  DmActiveLineup lineup{.red = _cardRed, .yellow = _cardYellow};
  try {
    const std::optional<DmActiveLineup> stored = _store->loadDmActiveLineup(_gameId);
    if (stored && dmStoredLineupMatchesCard(stored, _cardRed, _cardYellow)) {
      lineup = *stored;
    } else {
      const std::vector<ShotRecord> shots = _store->loadShotsOfGames({_gameId});
      lineup = resolveInitialDmLineup(shots, _cardRed, stored, _cardYellow);
    }
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  _lineup = std::move(lineup);
  _lineupReady = true;
  return error;
}

QString PairsSession::playerName(const QString& team, std::int64_t shotNumber) const {
  return dmPlayerNameForShot(team == QLatin1String("red") ? _lineup.red : _lineup.yellow,
                             shotNumber);
}

QStringList PairsSession::swappedTeamNames() const {
  return dmSwappedTeamNames(_lineup.red, _cardRed, _lineup.yellow, _cardYellow);
}

// Works on a copy and saves it first: if the save throws, the held pairs and the undo notes stay
// as they were. The old pairs are noted before they are replaced.
void PairsSession::exchange(const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
  DmActiveLineup lineup = _lineup;
  applyDmExchange(lineup, newRed, newYellow, immediate);
  _store->saveDmActiveLineup(_gameId, lineup);
  noteChange(_lineup);
  _lineup = std::move(lineup);
}

std::optional<QString> PairsSession::returnToEnd(const std::vector<ShotRecord>& shots) {
  // When the undone delivery was recorded here, deliveryUndone has already dealt with the pairs,
  // and deriving them from the shots could override that. The flag is cleared as it is read, so it
  // covers one call.
  if (std::exchange(_givenBack, false)) return std::nullopt;
  DmActiveLineup lineup = _lineup;
  lineup.red = restoreDmLineupFromShots(shots, _lineup.red, QStringLiteral("red"));
  lineup.yellow = restoreDmLineupFromShots(shots, _lineup.yellow, QStringLiteral("yellow"));
  const bool swapped =
      dmRolesSwapped(lineup.red, _lineup.red) || dmRolesSwapped(lineup.yellow, _lineup.yellow);
  const bool scheduled = _lineup.pendingRed || _lineup.pendingYellow;
  if (!swapped && !scheduled) return std::nullopt;
  // Pairs scheduled now were scheduled during the later end, after the undone delivery.
  lineup.pendingRed.reset();
  lineup.pendingYellow.reset();
  if (swapped) {
    // Both sides are scheduled even if only one swapped; for the other, the scheduled pair repeats
    // its present roles.
    lineup.pendingRed = _lineup.red;
    lineup.pendingYellow = _lineup.yellow;
  }
  return store(std::move(lineup));
}

void PairsSession::deliveryRecorded(std::int64_t end, std::int64_t shot) {
  _lastDelivery = DeliveryKey{end, shot};
  _recordedHere.insert({end, shot});
}

std::optional<QString> PairsSession::deliveryUndone(std::int64_t end, std::int64_t shot) {
  // A power-play marker is no delivery: its undo changes no pairs.
  if (shot <= 0) return std::nullopt;
  // Keys compare by end first and then by shot, so {4, 1} comes after {3, 8}.
  const DeliveryKey undone{end, shot};
  // Known again when the shots are read.
  _lastDelivery.reset();
  // Set even when no change of pairs followed the delivery: that too means there is nothing for
  // returnToEnd to work out.
  _givenBack = _recordedHere.erase(undone) > 0;
  std::optional<DmActiveLineup> before;
  // Changes lie in order, newest last, so the final value of before comes from the oldest change
  // removed. With two changes after {3, 5}, undoing {3, 5} brings back the pairs from before the
  // first.
  while (!_changes.empty() && _changes.back().after >= undone) {
    before = std::move(_changes.back().before);
    _changes.pop_back();
  }
  if (!before) return std::nullopt;
  return store(std::move(*before));
}

// With no delivery known there is nothing to tie the change to, so no undo takes it back.
void PairsSession::noteChange(const DmActiveLineup& before) {
  if (_lastDelivery) _changes.push_back({*_lastDelivery, before});
}

// Unlike exchange, this takes the lineup over even when the save fails; the returned message is
// then the only sign that the store holds something else.
std::optional<QString> PairsSession::store(DmActiveLineup lineup) {
  _lineup = std::move(lineup);
  try {
    _store->saveDmActiveLineup(_gameId, _lineup);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

DmEndSteps PairsSession::onPosition(std::int64_t end, std::int64_t shot) {
  const DmEndSteps steps = _ends.onPosition(end, shot);
  // The side belonged to the end left; the end taken over shows its own call.
  if (steps.tookOver) {
    // A call made on this screen is known as called; the stones stored tell only of another.
    const auto called = _calledSides.find(end);
    _powerPlaySide = called != _calledSides.end() && _powerPlayByEnd.contains(end)
                         ? std::optional(called->second)
                         : storedPowerPlaySide(end);
  }
  return steps;
}

// Gives no side for an end without a call and, after a logged warning, when the stones can't be
// read.
std::optional<DmPowerPlaySide> PairsSession::storedPowerPlaySide(std::int64_t end) const {
  if (!_powerPlayByEnd.contains(end)) return std::nullopt;
  std::vector<StonePosition> positions;
  try {
    positions = _store->loadStonePositionsOfGame(_gameId);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[GameScreen] the stones of a power-play end could not be read:"
                         << QString::fromUtf8(e.what());
    return std::nullopt;
  }
  // The lowest shot number is searched across whatever is passed on, so stones of other ends have
  // to go first.
  std::erase_if(positions, [end](const StonePosition& p) { return p.endNumber != end; });
  return dmPowerPlaySideShownBy(positions, _placement);
}

PairsSession::EndBegun PairsSession::beginEnd(std::int64_t end) {
  // Two changes before the first step ran: the end has begun already.
  if (!_ends.beginEnd(end)) return {};
  // The side held belongs to the end before this one.
  _powerPlaySide.reset();
  DmActiveLineup lineup = _lineup;
  if (!applyPendingDmPairs(lineup)) return {.begun = true, .pairsApplied = false};
  try {
    _store->saveDmActiveLineup(_gameId, lineup);
  } catch (const std::exception& e) {
    // The held lineup still has its scheduled pairs here, since only the copy was changed.
    return {.begun = true, .pairsApplied = false, .saveError = QString::fromUtf8(e.what())};
  }
  noteChange(_lineup);
  _lineup = std::move(lineup);
  return {.begun = true, .pairsApplied = true};
}

// Finds the last delivery by the highest key, whatever order the shots come in, then rebuilds the
// calls by end. The side maps are pruned after that, because they are checked against the new
// calls.
void PairsSession::shotsLoaded(const std::vector<ShotRecord>& shots) {
  _lastDelivery.reset();
  for (const ShotRecord& s : shots) {
    if (s.shotNumber <= 0) continue;
    const DeliveryKey key{s.endNumber, s.shotNumber};
    if (!_lastDelivery || key > *_lastDelivery) _lastDelivery = key;
  }
  _powerPlayByEnd = dmPowerPlayEnds(shots);
  std::erase_if(_calledSides, [this](const auto& call) { return !_powerPlayByEnd.contains(call.first); });
  if (_powerPlaySide && !_powerPlayByEnd.contains(_ends.trackedEnd())) _powerPlaySide.reset();
}

PowerPlayQuestion PairsSession::powerPlayQuestion(std::int64_t end, const QString& hammerTeam,
                                                  std::int64_t regularEnds) const {
  // Read from the store rather than from the held calls, so a failing read throws to the caller.
  const std::vector<ShotRecord> shots = _store->loadShotsOfGames({_gameId});
  return {.ask = dmPowerPlayAvailable(end, shots, hammerTeam, regularEnds),
          .markerStored = std::any_of(shots.begin(), shots.end(), [end](const ShotRecord& r) {
            return isDmPowerPlayMarker(r) && r.endNumber == end;
          })};
}

// The marker is stored first, so a failed write leaves the held call untouched. It is built
// without the side, which is why _calledSides remembers it for a return to this end.
void PairsSession::callPowerPlay(std::int64_t end, const QString& hammerTeam,
                                 DmPowerPlaySide side) {
  _store->addShot(dmPowerPlayMarker(_gameId, end, hammerTeam));
  _powerPlaySide = side;
  _calledSides[end] = side;
  _powerPlayByEnd[end] = hammerTeam;
}

// Without a stored marker only the held side is cleared; with one, the deletion comes first and a
// failure keeps the call.
void PairsSession::declinePowerPlay(std::int64_t end, bool markerStored) {
  if (markerStored) {
    _store->deletePowerPlayMarker(_gameId, end);
    _powerPlayByEnd.erase(end);
  }
  _calledSides.erase(end);
  _powerPlaySide.reset();
}

// Conflicts are settled one at a time: if the store throws midway, those already handled stay
// settled. Moving a call changes its team and keeps the called side, while removing it also drops
// the side, including the one shown if that end is being tracked.
void PairsSession::settleCalls(const std::vector<PowerPlayConflict>& conflicts, bool move) {
  for (const PowerPlayConflict& c : conflicts) {
    if (move) {
      // A marker is stored under its game, end and shot 0: this one replaces the call.
      _store->addShot(dmPowerPlayMarker(_gameId, c.end, c.hammerNow));
      _powerPlayByEnd[c.end] = c.hammerNow;
    } else {
      _store->deletePowerPlayMarker(_gameId, c.end);
      _powerPlayByEnd.erase(c.end);
      _calledSides.erase(c.end);
      if (c.end == _ends.trackedEnd()) _powerPlaySide.reset();
    }
  }
}

}  // namespace brumora
