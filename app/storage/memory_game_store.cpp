/*
 * Holds the records of one discipline in vectors and maps, and the load methods return copies, so
 * changing a loaded list does not touch the store. A change is made in the container first and
 * then announced through the shared `_changes`, with the ids concerned. Records are tied together
 * only by id texts, which nothing here checks. Deleting one game and deleting a tournament with
 * its games both go through removeGames, which clears what belongs to a game. Lineups and teams
 * also depend on the discipline given at construction.
 */
#include "storage/memory_game_store.h"

#include <algorithm>
#include <stdexcept>

namespace brumora {

namespace {

const QString kPowerPlayCategory = QStringLiteral("power_play");

// Tells whether two records belong to the same delivery, which game id, end and shot number
// identify together. The numbers are compared first, so the texts are compared only when both
// numbers match.
bool isDelivery(const QString& gameId, std::int64_t end, std::int64_t shot, const QString& g,
                std::int64_t e, std::int64_t s) {
  return e == end && s == shot && g == gameId;
}

}  // namespace

// The empty roster already has the kind of the discipline, so a load before the first save returns
// teams of the right kind, the same kind saveDisciplineTeams insists on.
MemoryGameStore::MemoryGameStore(GameDiscipline discipline)
    : _changes(discipline),
      _roster(discipline == GameDiscipline::doubleMixed ? DisciplineTeams(std::vector<DmTeam>{})
                                                        : DisciplineTeams(std::vector<Team>{})) {}

std::vector<Game> MemoryGameStore::loadGames(bool) { return _games; }

void MemoryGameStore::addGame(const Game& game) {
  // Appended without looking for the id: of two games with one id, updateGame would change the
  // first only, while removeGames would drop both.
  _games.push_back(game);
  _changes.announce(StoreList::games, {game.id});
}

void MemoryGameStore::updateGame(const Game& game) {
  const auto it =
      std::find_if(_games.begin(), _games.end(), [&](const Game& g) { return g.id == game.id; });
  // An unknown id changes nothing and sends no notice; the game is not added.
  if (it == _games.end()) return;
  *it = game;
  _changes.announce(StoreList::games, {game.id});
}

// Works list by list, each notice following its own erasure: when the games are announced, their
// shots, stones, end scores and lineups are still held. Every notice carries all the ids, even
// where a list had nothing for them.
void MemoryGameStore::removeGames(const QSet<QString>& ids) {
  const QStringList keys(ids.begin(), ids.end());
  std::erase_if(_games, [&](const Game& g) { return ids.contains(g.id); });
  _changes.announce(StoreList::games, keys);
  std::erase_if(_shots, [&](const ShotRecord& s) { return ids.contains(s.gameId); });
  _changes.announce(StoreList::shots, keys);
  std::erase_if(_stones, [&](const StonePosition& p) { return ids.contains(p.gameId); });
  _changes.announce(StoreList::stonePositions, keys);
  std::erase_if(_endScores, [&](const EndScore& e) { return ids.contains(e.gameId); });
  _changes.announce(StoreList::endScores, keys);
  for (const QString& id : ids) {
    _classicLineups.erase(id);
    _dmLineups.erase(id);
  }
  _changes.announce(StoreList::lineups, keys);
}

void MemoryGameStore::deleteGame(const QString& gameId) { removeGames({gameId}); }

std::vector<ShotRecord> MemoryGameStore::loadShots(bool) { return _shots; }

std::vector<ShotRecord> MemoryGameStore::loadShotsOfGames(const QSet<QString>& gameIds) {
  std::vector<ShotRecord> out;
  for (const ShotRecord& s : _shots) {
    if (gameIds.contains(s.gameId)) out.push_back(s);
  }
  return out;
}

void MemoryGameStore::addShot(const ShotRecord& shot) {
  // Recording a delivery again replaces its record in place: shot 5 of end 3 added twice leaves
  // one record, the second, at the first one's position. Its stones are not touched.
  const auto it = std::find_if(_shots.begin(), _shots.end(), [&](const ShotRecord& s) {
    return isDelivery(shot.gameId, shot.endNumber, shot.shotNumber, s.gameId, s.endNumber,
                      s.shotNumber);
  });
  if (it != _shots.end()) {
    *it = shot;
  } else {
    _shots.push_back(shot);
  }
  _changes.announce(StoreList::shots, {shot.gameId});
}

void MemoryGameStore::deleteShot(const QString& gameId, std::int64_t endNumber,
                                 std::int64_t shotNumber) {
  std::erase_if(_shots, [&](const ShotRecord& s) {
    return isDelivery(gameId, endNumber, shotNumber, s.gameId, s.endNumber, s.shotNumber);
  });
  _changes.announce(StoreList::shots, {gameId});
  // The stones go with the shot; left behind, they would belong to the next shot recorded under
  // the same numbers.
  std::erase_if(_stones, [&](const StonePosition& p) {
    return isDelivery(gameId, endNumber, shotNumber, p.gameId, p.endNumber, p.shotNumber);
  });
  _changes.announce(StoreList::stonePositions, {gameId});
}

void MemoryGameStore::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  // The marker is kept among the shots under number 0. The category is compared as well, so
  // another record numbered 0 in that end stays.
  std::erase_if(_shots, [&](const ShotRecord& s) {
    return s.shotNumber == 0 && s.endNumber == endNumber && s.gameId == gameId &&
           s.shotCategory == kPowerPlayCategory;
  });
  _changes.announce(StoreList::shots, {gameId});
}

std::vector<StonePosition> MemoryGameStore::loadStonePositions(bool) { return _stones; }

std::vector<StonePosition> MemoryGameStore::loadStonePositionsOfGame(const QString& gameId) {
  std::vector<StonePosition> out;
  for (const StonePosition& p : _stones) {
    if (p.gameId == gameId) out.push_back(p);
  }
  return out;
}

void MemoryGameStore::addStonePositions(const std::vector<StonePosition>& positions) {
  // Adds to the stones a delivery already has; replaceStonePositions is the one that drops them
  // first.
  _stones.insert(_stones.end(), positions.begin(), positions.end());
  QStringList keys;
  for (const StonePosition& p : positions) {
    // Names each game once, in order of first appearance: positions of games A, A, B give the keys
    // A, B.
    if (!keys.contains(p.gameId)) keys.append(p.gameId);
  }
  _changes.announce(StoreList::stonePositions, keys);
}

void MemoryGameStore::replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                            std::int64_t shotNumber,
                                            const std::vector<StonePosition>& positions) {
  // Erasing comes before inserting, or the new stones would be erased too. An empty `positions`
  // just clears the delivery. The new stones are stored with the ids they carry, so these must
  // match the arguments, which alone decide what is erased and announced.
  std::erase_if(_stones, [&](const StonePosition& p) {
    return isDelivery(gameId, endNumber, shotNumber, p.gameId, p.endNumber, p.shotNumber);
  });
  _stones.insert(_stones.end(), positions.begin(), positions.end());
  _changes.announce(StoreList::stonePositions, {gameId});
}

std::vector<EndScore> MemoryGameStore::loadEndScores() { return _endScores; }

void MemoryGameStore::upsertEndScore(const EndScore& score) {
  // Keeps one score per game and end, as long as scores come in through here: a second one
  // overwrites the first in place.
  const auto it = std::find_if(_endScores.begin(), _endScores.end(), [&](const EndScore& s) {
    return s.gameId == score.gameId && s.endNumber == score.endNumber;
  });
  if (it != _endScores.end()) {
    *it = score;
  } else {
    _endScores.push_back(score);
  }
  _changes.announce(StoreList::endScores, {score.gameId});
}

void MemoryGameStore::deleteEndScore(const QString& gameId, std::int64_t endNumber) {
  std::erase_if(_endScores,
                [&](const EndScore& s) { return s.gameId == gameId && s.endNumber == endNumber; });
  _changes.announce(StoreList::endScores, {gameId});
}

std::optional<ClassicLineups> MemoryGameStore::loadActiveLineups(const QString& gameId) {
  const auto it = _classicLineups.find(gameId);
  if (it == _classicLineups.end()) return std::nullopt;
  return it->second;
}

void MemoryGameStore::saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) {
  // A lineup of the other discipline is dropped without an error or a notice, unlike a roster,
  // which throws.
  if (discipline() != GameDiscipline::classic) return;
  _classicLineups[gameId] = lineups;
  _changes.announce(StoreList::lineups, {gameId});
}

std::optional<DmActiveLineup> MemoryGameStore::loadDmActiveLineup(const QString& gameId) {
  const auto it = _dmLineups.find(gameId);
  if (it == _dmLineups.end()) return std::nullopt;
  return it->second;
}

void MemoryGameStore::saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) {
  if (discipline() != GameDiscipline::doubleMixed) return;
  // Unlike operator[], this does not require DmActiveLineup to have a default constructor.
  _dmLineups.insert_or_assign(gameId, lineup);
  _changes.announce(StoreList::lineups, {gameId});
}

void MemoryGameStore::deleteActiveLineups(const QString& gameId) {
  // Erasing a missing key does nothing, so both maps are cleared without asking for the
  // discipline.
  _classicLineups.erase(gameId);
  _dmLineups.erase(gameId);
  _changes.announce(StoreList::lineups, {gameId});
}

std::vector<Tournament> MemoryGameStore::loadTournaments(bool) { return _tournaments; }

void MemoryGameStore::addTournament(const Tournament& tournament) {
  _tournaments.push_back(tournament);
  _changes.announce(StoreList::tournaments, {tournament.id});
}

void MemoryGameStore::updateTournament(const Tournament& tournament) {
  const auto it = std::find_if(_tournaments.begin(), _tournaments.end(),
                               [&](const Tournament& t) { return t.id == tournament.id; });
  if (it == _tournaments.end()) return;
  *it = tournament;
  _changes.announce(StoreList::tournaments, {tournament.id});
}

void MemoryGameStore::deleteTournament(const QString& tournamentId) {
  // Games of the tournament stay and keep its id; deleteTournamentWithGames removes them too.
  std::erase_if(_tournaments, [&](const Tournament& t) { return t.id == tournamentId; });
  _changes.announce(StoreList::tournaments, {tournamentId});
}

void MemoryGameStore::deleteTournamentWithGames(const QString& tournamentId) {
  // The ids are collected first because removeGames erases from `_games`, which must not happen
  // while the loop walks it.
  QSet<QString> ids;
  for (const Game& g : _games) {
    if (g.tournamentId == tournamentId) ids.insert(g.id);
  }
  // Without games the five notices, which would carry no ids, are left out. Otherwise the games
  // are gone before the tournament is.
  if (!ids.isEmpty()) removeGames(ids);
  deleteTournament(tournamentId);
}

DisciplineTeams MemoryGameStore::loadDisciplineTeams(bool) { return _roster; }

void MemoryGameStore::saveDisciplineTeams(DisciplineTeams roster) {
  // Checked before anything is assigned, so a refused roster leaves the old one in place:
  // mixed-doubles teams in a classic store compare true with false and throw.
  if (roster.isDm() != (discipline() == GameDiscipline::doubleMixed)) {
    throw std::invalid_argument("MemoryGameStore: teams of the other discipline");
  }
  _roster = std::move(roster);
  _changes.announce(StoreList::teams);
}

}  // namespace brumora
