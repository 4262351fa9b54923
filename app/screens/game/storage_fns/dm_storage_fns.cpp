/*
 * Passes storage calls straight to the LocalStorageDm the object points to and returns its results
 * unchanged. The exception is the pair of classic lineup calls, which never reach the store:
 * saving drops its input and loading gives nothing. Lineups go through the DmActiveLineup pair
 * instead, and power-play markers have a delete call of their own.
 */
#include "screens/game/storage_fns/dm_storage_fns.h"

#include "storage/local_storage_dm.h"

namespace brumora {

// Borrows the shared instance; copies of this object point to the same store.
DmStorageFns::DmStorageFns() : _store(&LocalStorageDm::instance()) {}

std::vector<ShotRecord> DmStorageFns::loadShots() { return _store->loadShots(); }

std::vector<StonePosition> DmStorageFns::loadStonePositions() {
  return _store->loadStonePositions();
}

// Asks the store for the one game directly instead of using the base class's load-and-filter.
std::vector<StonePosition> DmStorageFns::loadStonePositionsOfGame(const QString& gameId) {
  return _store->loadStonePositionsOfGame(gameId);
}

std::vector<EndScore> DmStorageFns::loadEndScores() { return _store->loadEndScores(); }

void DmStorageFns::addShot(const ShotRecord& shot) { _store->addShot(shot); }

void DmStorageFns::deleteShot(const QString& gameId, std::int64_t endNumber,
                              std::int64_t shotNumber) {
  _store->deleteShot(gameId, endNumber, shotNumber);
}

void DmStorageFns::addStonePositions(const std::vector<StonePosition>& positions) {
  _store->addStonePositions(positions);
}

void DmStorageFns::replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                 std::int64_t shotNumber,
                                 const std::vector<StonePosition>& positions) {
  _store->replaceStonePositions(gameId, endNumber, shotNumber, positions);
}

void DmStorageFns::upsertEndScore(const EndScore& score) { _store->upsertEndScore(score); }

void DmStorageFns::deleteEndScore(const QString& gameId, std::int64_t endNumber) {
  _store->deleteEndScore(gameId, endNumber);
}

void DmStorageFns::updateGame(const Game& game) { _store->updateGame(game); }

// Has to exist because the interface declares it pure virtual. A call succeeds without storing
// anything, so code shared by both disciplines can make it.
void DmStorageFns::saveActiveLineups(const QString&, const ClassicLineups&) {}

// The result is empty even right after a save, so a caller must be ready for no lineup.
std::optional<ClassicLineups> DmStorageFns::loadActiveLineups(const QString&) {
  return std::nullopt;
}

// An empty optional from the store reaches the caller as it is.
std::optional<DmActiveLineup> DmStorageFns::loadDmActiveLineup(const QString& gameId) {
  return _store->loadDmActiveLineup(gameId);
}

void DmStorageFns::saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) {
  _store->saveDmActiveLineup(gameId, lineup);
}

// Addressed by game and end alone, without a shot number.
void DmStorageFns::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  _store->deletePowerPlayMarker(gameId, endNumber);
}

}  // namespace brumora
