#pragma once

#include "models/discipline_teams.h"
#include "models/dm_active_lineup.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"
#include "storage/game_store.h"
#include "storage/store_changes.h"

#include <map>

namespace brumora {

// A GameStore that keeps everything in memory and writes no file: for data that must not reach
// the user's stores (a practice game, a game shown for inspection). Behaves as the device stores
// do, notices included; keeps no deletion records and never fails.
class MemoryGameStore : public GameStore {
 public:
  explicit MemoryGameStore(GameDiscipline discipline);

  [[nodiscard]] GameDiscipline discipline() const override { return _changes.discipline(); }
  [[nodiscard]] StoreChanges& changes() override { return _changes; }

  std::vector<Game> loadGames(bool strict = false) override;
  void addGame(const Game& game) override;
  void updateGame(const Game& game) override;
  void deleteGame(const QString& gameId) override;

  std::vector<ShotRecord> loadShots(bool strict = false) override;
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override;
  void addShot(const ShotRecord& shot) override;
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override;
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override;

  std::vector<StonePosition> loadStonePositions(bool strict = false) override;
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override;
  void addStonePositions(const std::vector<StonePosition>& positions) override;
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions) override;

  std::vector<EndScore> loadEndScores() override;
  void upsertEndScore(const EndScore& score) override;
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override;

  std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override;
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override;
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override;
  void deleteActiveLineups(const QString& gameId) override;

  std::vector<Tournament> loadTournaments(bool strict = false) override;
  void addTournament(const Tournament& tournament) override;
  void updateTournament(const Tournament& tournament) override;
  void deleteTournament(const QString& tournamentId) override;
  void deleteTournamentWithGames(const QString& tournamentId) override;

  // The teams given last (none at first).
  DisciplineTeams loadDisciplineTeams(bool strict = false) override;
  // Replaces the teams; a roster of the other discipline raises std::invalid_argument.
  void saveDisciplineTeams(DisciplineTeams roster);

 private:
  void removeGames(const QSet<QString>& ids);

  StoreChanges _changes;
  std::vector<Game> _games;
  std::vector<ShotRecord> _shots;
  std::vector<StonePosition> _stones;
  std::vector<EndScore> _endScores;
  std::map<QString, ClassicLineups> _classicLineups;
  std::map<QString, DmActiveLineup> _dmLineups;
  std::vector<Tournament> _tournaments;
  DisciplineTeams _roster;
};

}  // namespace brumora
