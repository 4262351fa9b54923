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

#include <QHash>

#include <vector>

namespace brumora {

// The store of a practice game: everything lives in memory, for both disciplines, and goes with
// the adapter. Loads answer copies of the whole lists (the game id is not looked at), so a
// caller never holds the adapter's own lists. The game itself is never stored.
class TutorialStorageFns : public GameStore {
 public:
  // The lists are copied.
  TutorialStorageFns(std::vector<EndScore> endScores, std::vector<ShotRecord> shots,
                     std::vector<StonePosition> stones = {});

  // Nothing here is stored, so nothing is announced; the discipline is never asked.
  [[nodiscard]] GameDiscipline discipline() const override { return GameDiscipline::classic; }
  [[nodiscard]] StoreChanges& changes() override { return _changes; }
  // The practice game and its tournament are never stored.
  std::vector<Game> loadGames(bool = false) override { return {}; }
  void addGame(const Game&) override {}
  void deleteGame(const QString&) override {}
  std::vector<Tournament> loadTournaments(bool = false) override { return {}; }
  void addTournament(const Tournament&) override {}
  void updateTournament(const Tournament&) override {}
  void deleteTournament(const QString&) override {}
  void deleteTournamentWithGames(const QString&) override {}
  DisciplineTeams loadDisciplineTeams(bool = false) override { return DisciplineTeams(std::vector<Team>{}); }

  [[nodiscard]] std::vector<ShotRecord> loadShots(bool = false) override { return _shots; }
  [[nodiscard]] std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override;
  [[nodiscard]] std::vector<StonePosition> loadStonePositions(bool = false) override {
    return _stones;
  }
  [[nodiscard]] std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override;
  [[nodiscard]] std::vector<EndScore> loadEndScores() override { return _endScores; }
  // Replaces a shot with the same game, end and number in its place; else appends.
  void addShot(const ShotRecord& shot) override;
  // Also drops the stone positions recorded for that game, end and shot, as the stores do.
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override;
  void addStonePositions(const std::vector<StonePosition>& positions) override;
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions) override;
  void upsertEndScore(const EndScore& score) override;
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override;
  // Nothing: the practice game is never stored.
  void updateGame(const Game&) override {}
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override;
  [[nodiscard]] std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override;
  [[nodiscard]] std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override;
  void deleteActiveLineups(const QString& gameId) override {
    _lineups.remove(gameId);
    _dmLineups.remove(gameId);
  }
  // Drops the end's power-play marker: its shot number 0 with the category "power_play".
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override;

 private:
  std::vector<ShotRecord> _shots;
  std::vector<EndScore> _endScores;
  std::vector<StonePosition> _stones;
  QHash<QString, ClassicLineups> _lineups;
  QHash<QString, DmActiveLineup> _dmLineups;
  StoreChanges _changes{GameDiscipline::classic};
};

}  // namespace brumora
