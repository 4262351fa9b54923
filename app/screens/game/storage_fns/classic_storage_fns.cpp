/*
 * Passes each storage call straight to the LocalStorage the object points to and hands back
 * whatever that returns. Nothing is cached, filtered or caught here, so results and exceptions are
 * the store's own. Two instances on the same store therefore work on the same data.
 */
#include "screens/game/storage_fns/classic_storage_fns.h"

#include "storage/local_storage.h"

namespace brumora {

// Keeps the address of the shared instance; the object neither creates nor deletes it.
ClassicStorageFns::ClassicStorageFns() : _store(&LocalStorage::instance()) {}

std::vector<ShotRecord> ClassicStorageFns::loadShots() { return _store->loadShots(); }

std::vector<StonePosition> ClassicStorageFns::loadStonePositions() {
  return _store->loadStonePositions();
}

// Replaces the base class's filtering of the full list, so the choice of the game's positions is
// left to the store.
std::vector<StonePosition> ClassicStorageFns::loadStonePositionsOfGame(const QString& gameId) {
  return _store->loadStonePositionsOfGame(gameId);
}

std::vector<EndScore> ClassicStorageFns::loadEndScores() { return _store->loadEndScores(); }

void ClassicStorageFns::addShot(const ShotRecord& shot) { _store->addShot(shot); }

void ClassicStorageFns::deleteShot(const QString& gameId, std::int64_t endNumber,
                                   std::int64_t shotNumber) {
  _store->deleteShot(gameId, endNumber, shotNumber);
}

void ClassicStorageFns::addStonePositions(const std::vector<StonePosition>& positions) {
  _store->addStonePositions(positions);
}

// Goes down as a single store call rather than a delete and an add, so the one-write rule of the
// interface rests on the store.
void ClassicStorageFns::replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                 std::int64_t shotNumber,
                                 const std::vector<StonePosition>& positions) {
  _store->replaceStonePositions(gameId, endNumber, shotNumber, positions);
}

void ClassicStorageFns::upsertEndScore(const EndScore& score) { _store->upsertEndScore(score); }

void ClassicStorageFns::deleteEndScore(const QString& gameId, std::int64_t endNumber) {
  _store->deleteEndScore(gameId, endNumber);
}

void ClassicStorageFns::updateGame(const Game& game) { _store->updateGame(game); }

// The store's lineup methods carry "Game" in their names; the arguments pass through unchanged.
void ClassicStorageFns::saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) {
  _store->saveGameActiveLineups(gameId, lineups);
}

std::optional<ClassicLineups> ClassicStorageFns::loadActiveLineups(const QString& gameId) {
  return _store->loadGameActiveLineups(gameId);
}

}  // namespace brumora
