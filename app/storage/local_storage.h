#pragma once

#include "models/discipline_teams.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"
#include "storage/cached_list.h"
#include "storage/deletion_records.h"
#include "storage/game_store.h"
#include "storage/lineup_codec.h"
#include "storage/store_core.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace brumora {

struct ExportSnapshot;

class DateTime;
class LocalStorageDm;
class PreferenceStore;
struct ImportResult;

// The classic-curling store: list files in the data folder and lists held as preference values.
// Every operation finishes before it returns (UI thread only). Loads take `strict`: a strict
// load raises on a damaged list instead of reading it as empty. Every successful save of
// synchronised data is announced once on changes(); a failed one throws (StorageError,
// PreferenceError, json::JsonError) and announces nothing. It also keeps the deletion
// records that both disciplines share.
class LocalStorage : public GameStore {
 public:
  LocalStorage(DataPaths paths, PreferenceStore& preferences);
  LocalStorage(const LocalStorage&) = delete;
  LocalStorage& operator=(const LocalStorage&) = delete;

  // The application's store, over DataPaths::standard() and appPreferences().
  static LocalStorage& instance();

  // Reads the shots and stone positions ahead on a thread of their own (see StoreCore::preload).
  void preload() { _core.preload(); }
  // Calls that reading off without waiting (see StoreCore::stopPreload).
  void stopPreload() { _core.stopPreload(); }
  // The store's list files (tests watch their reads).
  [[nodiscard]] ListFiles& listFiles() { return _core.files(); }

  [[nodiscard]] const DataPaths& paths() const { return _core.paths(); }
  [[nodiscard]] PreferenceStore& preferences() const { return _core.preferences(); }
  // Announces every successful write of this store's lists (see store_changes.h).
  [[nodiscard]] StoreChanges& changes() override { return _core.changes(); }
  [[nodiscard]] GameDiscipline discipline() const override { return GameDiscipline::classic; }

  // Teams ("teams.json"). Loading gives every team an id and writes the repaired ids back.
  std::vector<Team> loadTeams(bool strict = false);
  // Records the teams it drops or renames as deleted, then writes the list.
  void saveTeams(const std::vector<Team>& teams);
  // One team against the stored list, by its id (stored, else legacy): `saveTeam` replaces the
  // stored team with that id or appends it, `removeTeam` drops it and records its deletion.
  // Teams stored meanwhile by anyone else (an import, a sync run) stay.
  void saveTeam(const Team& team);
  void removeTeam(const QString& id);
  DisciplineTeams loadDisciplineTeams(bool strict = false) override;

  // Games ("games.json") with a process-wide cache.
  std::vector<Game> loadGames(bool strict = false) override { return _core.loadGames(strict); }
  void saveGames(std::vector<Game> games) { _core.saveGames(std::move(games)); }
  [[nodiscard]] std::optional<std::vector<Game>> getCachedGames() const override {
    return _core.cachedGames();
  }
  void addGame(const Game& game) override { _core.addGame(game); }
  void updateGame(const Game& game) override { _core.updateGame(game); }
  // Games without a tournament, or whose tournament is no longer stored.
  std::vector<Game> loadStandaloneGames();

  // Shots ("shots.json"), de-duplicated by shot key on load.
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
  // Removes that delivery's shots, then its stone positions (two writes).
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override {
    _core.deleteShot(gameId, endNumber, shotNumber);
  }

  // Stone positions ("stones.json").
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

  // Tactics boards ("tactic_boards.json").
  std::vector<TacticBoard> loadTacticBoards(bool strict = false);
  void saveTacticBoards(std::vector<TacticBoard> boards);
  void addTacticBoard(const TacticBoard& board);
  // Records the deletion, then removes the board.
  void deleteTacticBoard(const QString& boardId);

  // Game id to its parsed "createdAt" (nothing when it does not parse), read straight from
  // "games.json" without building records. Never throws.
  std::map<QString, std::optional<DateTime>> loadRawGameCreatedAt() {
    return _core.loadRawGameCreatedAt();
  }

  // Tournaments (preference "tournaments"). Leniently, any damage reads as an empty list.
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
  // Records the deletion and removes the tournament; its games stay.
  void deleteTournament(const QString& tournamentId) override {
    _core.deleteTournament(tournamentId);
  }
  // Deletes its games one by one (as deleteGame), then the tournament.
  void deleteTournamentWithGames(const QString& tournamentId) override {
    _core.deleteTournamentWithGames(tournamentId);
  }

  // End scores (preference "end_scores"); every damage raises.
  std::vector<EndScore> loadEndScores() override { return _core.loadEndScores(); }
  void saveEndScores(const std::vector<EndScore>& scores) { _core.saveEndScores(scores); }
  void upsertEndScore(const EndScore& score) override { _core.upsertEndScore(score); }
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override {
    _core.deleteEndScore(gameId, endNumber);
  }
  void deleteEndScoresForGame(const QString& gameId) { _core.deleteEndScoresForGame(gameId); }

  // Active lineups of a game (preference "game_active_lineups_<id>"); damage reads as nothing.
  std::optional<ClassicLineups> loadGameActiveLineups(const QString& gameId);
  void saveGameActiveLineups(const QString& gameId, const ClassicLineups& lineups);
  void deleteGameActiveLineups(const QString& gameId) { _core.deleteLineup(gameId); }

  // Records the deletion, then removes the game, its shots, stone positions, end scores and
  // lineups, saving each list in turn; stops at the first failure.
  void deleteGame(const QString& gameId) override { _core.deleteGame(gameId); }

  // Settings; these are not announced.
  void saveLocale(const QString& code);
  [[nodiscard]] QString loadLocale() const;  // "ru" when none is stored
  void saveOnboardingDone();
  [[nodiscard]] bool loadOnboardingDone() const;

  // Deletion records, shared with the mixed-doubles store; none is announced.
  void markGameDeleted(const QString& gameId);
  void unmarkGameDeleted(const QString& gameId);
  void markTournamentDeleted(const QString& tournamentId);
  void unmarkTournamentDeleted(const QString& tournamentId);
  void markTacticDeleted(const QString& boardId);
  void unmarkTacticDeleted(const QString& boardId);
  void markTeamDeleted(const QString& name, const std::optional<QString>& teamId);
  void unmarkTeamDeleted(const QString& name, const std::optional<QString>& teamId);
  void markTeamListChanges(const std::vector<TeamPair>& newPairs,
                           const std::vector<TeamPair>& oldPairs);
  [[nodiscard]] QStringList getPendingDeletedGameIds() const;
  [[nodiscard]] QStringList getPendingDeletedTournamentIds() const;
  [[nodiscard]] QStringList getPendingDeletedTeamNames() const;
  [[nodiscard]] QStringList getPendingDeletedTacticIds() const;
  // Pending entries first, then tombstone entries not among them.
  [[nodiscard]] QStringList getTombstoneDeletedGameIds() const;
  [[nodiscard]] QStringList getTombstoneDeletedTournamentIds() const;
  [[nodiscard]] QStringList getTombstoneDeletedTeamNames() const;
  [[nodiscard]] QStringList getTombstoneDeletedTacticIds() const;
  [[nodiscard]] QStringList getTombstoneDeletedTeamIds() const;
  void clearPendingDeletions(const PendingDeletions& uploaded);
  void clearAllTombstones();

  // Empties every classic list synchronisation carries (files, tournaments, end scores, every
  // game's lineups) as writes of the synchronisation; the deletion records and settings stay.
  void clearSyncableData();

  // Writes every classic team, game, shot, stone position, end score and tournament, read
  // strictly, as one exchange document into the private export folder; returns the file.
  // A damaged list fails the export.
  QString exportAllDataToFile();
  // The same export in two steps, so that the big lists can be read away from the window:
  // `exportDocumentWithoutRecords` reads the small lists (teams, games, end scores, tournaments);
  // `finishExport` adds the shots and stone positions, read under their lists' own locks, and
  // writes the file. `finishExport` may run on any thread.
  [[nodiscard]] ExportSnapshot exportDocumentWithoutRecords();
  QString finishExport(ExportSnapshot document);
  // Adds what is new of an exchange document to the store of its discipline: a "double_mixed"
  // document goes to `doubleMixed`, any other to this store. Text that holds no JSON object adds
  // nothing; a record its reader rejects raises before anything is stored.
  ImportResult importAllDataFromJsonString(const QString& text, LocalStorageDm& doubleMixed);

  // The shared lineup operations: lineups in the classic form; the mixed-doubles form is
  // neither stored nor found here.
  std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override {
    return loadGameActiveLineups(gameId);
  }
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override {
    saveGameActiveLineups(gameId, lineups);
  }
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString&) override;
  void saveDmActiveLineup(const QString&, const DmActiveLineup&) override {}
  void deleteActiveLineups(const QString& gameId) override { deleteGameActiveLineups(gameId); }
  // Classic games have no power plays.
  void deletePowerPlayMarker(const QString&, std::int64_t) override {}

 private:
  [[nodiscard]] DeletionRecords& deletions() const { return _core.deletions(); }

  StoreCore _core;
  CachedList<TacticBoard> _boardsFile;
};

}  // namespace brumora
