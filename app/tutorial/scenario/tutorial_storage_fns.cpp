/*
 * Holds a practice game's records in memory and answers by scanning its lists. Shots and stone
 * positions share one key of game, end and shot number, which lets a delivery and its layout be
 * removed together. Adding a shot or an end score replaces the one with the same key, while stone
 * positions are simply appended, since one delivery has many.
 */
#include "tutorial/scenario/tutorial_storage_fns.h"

#include <algorithm>

namespace brumora {

namespace {

// A template because shots and stone positions are unrelated types that both carry these three
// fields.
template <class Record>
bool sameDelivery(const Record& r, const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) {
  return r.gameId == gameId && r.endNumber == endNumber && r.shotNumber == shotNumber;
}

}  // namespace

TutorialStorageFns::TutorialStorageFns(std::vector<EndScore> endScores, std::vector<ShotRecord> shots,
                                       std::vector<StonePosition> stones)
    : _shots(std::move(shots)), _endScores(std::move(endScores)), _stones(std::move(stones)) {}

void TutorialStorageFns::addShot(const ShotRecord& shot) {
  auto same = [&shot](const ShotRecord& s) {
    return sameDelivery(s, shot.gameId, shot.endNumber, shot.shotNumber);
  };
  const auto first = std::find_if(_shots.begin(), _shots.end(), same);
  if (first == _shots.end()) {
    _shots.push_back(shot);
    return;
  }
  // The shot keeps its place in the list; any older copies of it go.
  *first = shot;
  // Starts after `first`, which also matches `same` and would otherwise be erased with the copies.
  _shots.erase(std::remove_if(std::next(first), _shots.end(), same), _shots.end());
}

// The stones lying after the delivery go with it; the end's score stays.
void TutorialStorageFns::deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) {
  std::erase_if(_shots, [&](const ShotRecord& s) { return sameDelivery(s, gameId, endNumber, shotNumber); });
  std::erase_if(_stones, [&](const StonePosition& p) { return sameDelivery(p, gameId, endNumber, shotNumber); });
}

// Nothing is checked for duplicates, so adding a layout twice stores it twice;
// replaceStonePositions() avoids that.
void TutorialStorageFns::addStonePositions(const std::vector<StonePosition>& positions) {
  _stones.insert(_stones.end(), positions.begin(), positions.end());
}

// Clears by the key passed in, but the new positions keep the keys they carry, so the two should
// agree. An empty list just clears the layout.
void TutorialStorageFns::replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                               std::int64_t shotNumber,
                                               const std::vector<StonePosition>& positions) {
  std::erase_if(_stones, [&](const StonePosition& p) { return sameDelivery(p, gameId, endNumber, shotNumber); });
  addStonePositions(positions);
}

// The new score goes to the back: with ends 1 and 2 stored, rewriting end 1 leaves the list as 2,
// 1.
void TutorialStorageFns::upsertEndScore(const EndScore& score) {
  deleteEndScore(score.gameId, score.endNumber);
  _endScores.push_back(score);
}

void TutorialStorageFns::deleteEndScore(const QString& gameId, std::int64_t endNumber) {
  std::erase_if(_endScores,
                [&](const EndScore& e) { return e.gameId == gameId && e.endNumber == endNumber; });
}

// insert() overwrites the game's earlier entry, so one lineup is held per game.
void TutorialStorageFns::saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) {
  _lineups.insert(gameId, lineups);
}

std::optional<ClassicLineups> TutorialStorageFns::loadActiveLineups(const QString& gameId) {
  const auto it = _lineups.constFind(gameId);
  if (it == _lineups.constEnd()) return std::nullopt;
  return *it;
}

std::optional<DmActiveLineup> TutorialStorageFns::loadDmActiveLineup(const QString& gameId) {
  const auto it = _dmLineups.constFind(gameId);
  if (it == _dmLineups.constEnd()) return std::nullopt;
  return *it;
}

void TutorialStorageFns::saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) {
  _dmLineups.insert(gameId, lineup);
}

// The marker sits among the shots under number 0, so both number and category must match before it
// is erased. Stone positions are left alone, unlike in deleteShot().
void TutorialStorageFns::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  std::erase_if(_shots, [&](const ShotRecord& s) {
    return s.gameId == gameId && s.endNumber == endNumber && s.shotNumber == 0 &&
           s.shotCategory == QLatin1String("power_play");
  });
}

// Keeps the stored order across games; an empty set gives an empty list.
std::vector<ShotRecord> TutorialStorageFns::loadShotsOfGames(const QSet<QString>& gameIds) {
  std::vector<ShotRecord> out;
  for (const ShotRecord& s : _shots) {
    if (gameIds.contains(s.gameId)) out.push_back(s);
  }
  return out;
}

std::vector<StonePosition> TutorialStorageFns::loadStonePositionsOfGame(const QString& gameId) {
  std::vector<StonePosition> out;
  for (const StonePosition& p : _stones) {
    if (p.gameId == gameId) out.push_back(p);
  }
  return out;
}

}  // namespace brumora
