#pragma once

#include "models/discipline_teams.h"
#include "models/dm_active_lineup.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"
#include "storage/game_store.h"
#include "storage/store_core.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace brumora {

struct ExportSnapshot;

class DateTime;
class PreferenceStore;
struct ImportResult;

// The mixed-doubles store: the classic store's design over its own files ("dm_*.json") and
// preference values, with `DmTeam` pairs, one `DmActiveLineup` per game, power-play markers and
// no tactics boards. Deletions go into the lists the classic store keeps, which both share.
// Synchronous, and failing, as LocalStorage.
class LocalStorageDm : public GameStore {
 public:
  LocalStorageDm(DataPaths paths, PreferenceStore& preferences);
  LocalStorageDm(const LocalStorageDm&) = delete;
  LocalStorageDm& operator=(const LocalStorageDm&) = delete;

  // The application's store, over DataPaths::standard() and appPreferences().
  static LocalStorageDm& instance();

  // Reads the shots and stone positions ahead on a thread of their own (see StoreCore::preload).
  void preload() { _core.preload(); }

  [[nodiscard]] const DataPaths& paths() const { return _core.paths(); }
  [[nodiscard]] PreferenceStore& preferences() const { return _core.preferences(); }
  // Announces every successful write of this store's lists (see store_changes.h).
  [[nodiscard]] StoreChanges& changes() override { return _core.changes(); }
  // The store's list files (tests watch their reads).
  [[nodiscard]] ListFiles& listFiles() { return _core.files(); }
  [[nodiscard]] GameDiscipline discipline() const override { return GameDiscipline::doubleMixed; }

  // Pairs ("dm_teams.json"); ids are repaired on load with "dm" as the legacy discipline word.
  std::vector<DmTeam> loadTeams(bool strict = false);
  void saveTeams(const std::vector<DmTeam>& teams);
  // One pair against the stored list, by its id, as LocalStorage::saveTeam and removeTeam.
  void saveTeam(const DmTeam& team);
  void removeTeam(const QString& id);
  DisciplineTeams loadDisciplineTeams(bool strict = false) override;

  std::vector<Game> loadGames(bool strict = false) override { return _core.loadGames(strict); }
  void saveGames(std::vector<Game> games) { _core.saveGames(std::move(games)); }
  [[nodiscard]] std::optional<std::vector<Game>> getCachedGames() const override {
    return _core.cachedGames();
  }
  void addGame(const Game& game) override { _core.addGame(game); }
  void updateGame(const Game& game) override { _core.updateGame(game); }

  // Shots ("dm_shots.json"), power-play markers included.
  std::vector<ShotRecord> loadShots(bool strict = false) override {
    return _core.loadShots(strict);
  }
  // The shots of these games only (read leniently).
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override {
    return _core.loadShotsOfGames(gameIds);
  }
  // The same, read in the mode asked (strict: a damaged list throws).
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds, bool strict) {
    return _core.loadShotsOfGames(gameIds, strict);
  }
  void saveShots(std::vector<ShotRecord> shots) { _core.saveShots(std::move(shots)); }
  void addShot(const ShotRecord& shot) override { _core.addShot(shot); }
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override {
    _core.deleteShot(gameId, endNumber, shotNumber);
  }
  // Removes the game's power-play markers of that end (shot number 0, category "power_play").
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override;

  std::vector<StonePosition> loadStonePositions(bool strict = false) override {
    return _core.loadStonePositions(strict);
  }
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override {
    return _core.loadStonePositionsOfGame(gameId);
  }
  // See StoreCore::firstStonePositionsOfGames.
  std::optional<std::vector<StonePosition>> firstStonePositionsOfGames() {
    return _core.firstStonePositionsOfGames();
  }
  // The positions of these games, read in the mode asked.
  std::vector<StonePosition> loadStonePositionsOfGames(const QSet<QString>& gameIds, bool strict) {
    return _core.loadStonePositionsOfGames(gameIds, strict);
  }
  void saveStonePositions(std::vector<StonePosition> positions) {
    _core.saveStonePositions(std::move(positions));
  }
  void saveStonePositions(std::vector<StonePosition> positions, EncodedList encoded) {
    _core.saveStonePositions(std::move(positions), std::move(encoded));
  }
  [[nodiscard]] static EncodedList encodeStonePositions(
      const std::vector<StonePosition>& positions) {
    return StoreCore::encodeStonePositions(positions);
  }
  void addStonePositions(const std::vector<StonePosition>& positions) override {
    _core.addStonePositions(positions);
  }
  // One delivery's snapshot: drops the positions stored for it and adds these, in one write.
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions) override {
    _core.replaceStonePositions(gameId, endNumber, shotNumber, positions);
  }
  // The shot and its snapshot as one change.
  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) override {
    _core.recordDelivery(shot, positions);
  }

  std::map<QString, std::optional<DateTime>> loadRawGameCreatedAt() {
    return _core.loadRawGameCreatedAt();
  }

  // Tournaments (preference "dm_tournaments").
  std::vector<Tournament> loadTournaments(bool strict = false) override {
    return _core.loadTournaments(strict);
  }
  void saveTournaments(const std::vector<Tournament>& tournaments) {
    _core.saveTournaments(tournaments);
  }
  void addTournament(const Tournament& tournament) override { _core.addTournament(tournament); }
  void updateTournament(const Tournament& tournament) override {
    _core.updateTournament(tournament);
  }
  void deleteTournament(const QString& tournamentId) override {
    _core.deleteTournament(tournamentId);
  }
  void deleteTournamentWithGames(const QString& tournamentId) override {
    _core.deleteTournamentWithGames(tournamentId);
  }

  // End scores (preference "dm_end_scores"); every damage raises.
  std::vector<EndScore> loadEndScores() override { return _core.loadEndScores(); }
  void saveEndScores(const std::vector<EndScore>& scores) { _core.saveEndScores(scores); }
  void upsertEndScore(const EndScore& score) override { _core.upsertEndScore(score); }
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override {
    _core.deleteEndScore(gameId, endNumber);
  }
  void deleteEndScoresForGame(const QString& gameId) { _core.deleteEndScoresForGame(gameId); }

  // The lineup of a game (preference "dm_game_active_lineup_<id>"); damage reads as nothing.
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override;
  void deleteDmActiveLineup(const QString& gameId) { _core.deleteLineup(gameId); }

  // The classic cascade over this store's lists, ending with the game's lineup.
  void deleteGame(const QString& gameId) override { _core.deleteGame(gameId); }

  // Empties every mixed-doubles list synchronisation carries, as writes of the synchronisation.
  void clearSyncableData() { _core.clearSyncableData(); }

  // Every mixed-doubles game, pair, shot, stone position, end score, tournament and lineup, read
  // strictly, as one exchange document in the private export folder; returns the file.
  QString exportAllDataToFile();
  // The same export in two steps, as the classic store's: the small lists (lineups among them)
  // read here, then the shots and stone positions read and the file written, on any thread.
  [[nodiscard]] ExportSnapshot exportDocumentWithoutRecords();
  QString finishExport(ExportSnapshot document);
  // Adds what is new of an exchange document (pairs from "dmTeams"); as the classic import,
  // whose "double_mixed" documents come here.
  ImportResult importAllDataFromJsonString(const QString& text);

  // The shared lineup operations: one DmActiveLineup per game; the classic form is neither
  // stored nor found here.
  std::optional<ClassicLineups> loadActiveLineups(const QString&) override { return std::nullopt; }
  void saveActiveLineups(const QString&, const ClassicLineups&) override {}
  void deleteActiveLineups(const QString& gameId) override { deleteDmActiveLineup(gameId); }

 private:
  StoreCore _core;
};

}  // namespace brumora
