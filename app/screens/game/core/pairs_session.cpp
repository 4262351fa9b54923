#include "screens/game/core/pairs_session.h"

#include "models/dm_power_play.h"
#include "models/shot_record.h"
#include "screens/game/core/dm_lineups.h"
#include "storage/game_store.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace brumora {

PairsSession::PairsSession(std::shared_ptr<GameStore> store, QString gameId, DmTeam cardRed,
                           DmTeam cardYellow)
    : _store(std::move(store)),
      _gameId(std::move(gameId)),
      _cardRed(std::move(cardRed)),
      _cardYellow(std::move(cardYellow)),
      _lineup{.red = _cardRed, .yellow = _cardYellow} {}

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

void PairsSession::exchange(const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
  DmActiveLineup lineup = _lineup;
  applyDmExchange(lineup, newRed, newYellow, immediate);
  _store->saveDmActiveLineup(_gameId, lineup);
  _lineup = std::move(lineup);
}

DmEndSteps PairsSession::onPosition(std::int64_t end, std::int64_t shot) {
  const DmEndSteps steps = _ends.onPosition(end, shot);
  // The side belonged to the end left; the stored positions now place the stones.
  if (steps.tookOver) _powerPlaySide.reset();
  return steps;
}

PairsSession::EndBegun PairsSession::beginEnd(std::int64_t end) {
  // Two changes before the first step ran: the end has begun already.
  if (!_ends.beginEnd(end)) return {};
  _powerPlaySide.reset();
  DmActiveLineup lineup = _lineup;
  if (!applyPendingDmPairs(lineup)) return {.begun = true, .pairsApplied = false};
  try {
    _store->saveDmActiveLineup(_gameId, lineup);
  } catch (const std::exception& e) {
    return {.begun = true, .pairsApplied = false, .saveError = QString::fromUtf8(e.what())};
  }
  _lineup = std::move(lineup);
  return {.begun = true, .pairsApplied = true};
}

void PairsSession::shotsLoaded(const std::vector<ShotRecord>& shots) {
  _powerPlayByEnd = dmPowerPlayEnds(shots);
  if (_powerPlaySide && !_powerPlayByEnd.contains(_ends.trackedEnd())) _powerPlaySide.reset();
}

PowerPlayQuestion PairsSession::powerPlayQuestion(std::int64_t end, const QString& hammerTeam,
                                                  std::int64_t regularEnds) const {
  const std::vector<ShotRecord> shots = _store->loadShotsOfGames({_gameId});
  return {.ask = dmPowerPlayAvailable(end, shots, hammerTeam, regularEnds),
          .markerStored = std::any_of(shots.begin(), shots.end(), [end](const ShotRecord& r) {
            return isDmPowerPlayMarker(r) && r.endNumber == end;
          })};
}

void PairsSession::callPowerPlay(std::int64_t end, const QString& hammerTeam,
                                 DmPowerPlaySide side) {
  _store->addShot(dmPowerPlayMarker(_gameId, end, hammerTeam));
  _powerPlaySide = side;
  _powerPlayByEnd[end] = hammerTeam;
}

void PairsSession::declinePowerPlay(std::int64_t end, bool markerStored) {
  if (markerStored) {
    _store->deletePowerPlayMarker(_gameId, end);
    _powerPlayByEnd.erase(end);
  }
  _powerPlaySide.reset();
}

}  // namespace brumora
