#pragma once

#include "models/end_score.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"
#include "storage/cached_list.h"
#include "storage/list_files.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace brumora {

class DateTime;
class PreferenceStore;

// A classic lineup map: side ("red", "yellow") to that side's active players, in order.
using ClassicLineups = std::map<QString, QList<Player>>;

// A team as deletion records know it: its effective id (stored or legacy) and its name.
struct TeamPair {
  QString id;
  QString name;
};

// The classic-curling store: list files in the data folder and lists held as preference values.
// Every operation finishes before it returns (UI thread only). Loads take `strict`: a strict
// load raises on a damaged list instead of reading it as empty. Every successful save of
// synchronised data asks CloudSyncService for an automatic upload once; a failed one throws
// (StorageError, PreferenceError, json::JsonError) and asks nothing.
class LocalStorage {
 public:
  LocalStorage(DataPaths paths, PreferenceStore& preferences);
  LocalStorage(const LocalStorage&) = delete;
  LocalStorage& operator=(const LocalStorage&) = delete;

  // The application's store, over DataPaths::standard() and appPreferences().
  static LocalStorage& instance();

  [[nodiscard]] const DataPaths& paths() const { return _files.paths(); }
  [[nodiscard]] PreferenceStore& preferences() const { return _prefs; }

  // Teams ("teams.json"). Loading gives every team an id and writes the repaired ids back.
  std::vector<Team> loadTeams(bool strict = false);
  void saveTeams(const std::vector<Team>& teams);

  // Games ("games.json") with a process-wide cache.
  std::vector<Game> loadGames(bool strict = false);
  void saveGames(std::vector<Game> games);
  [[nodiscard]] std::optional<std::vector<Game>> getCachedGames() const { return _gamesCache; }
  void addGame(const Game& game);
  void updateGame(const Game& game);
  // Games without a tournament, or whose tournament is no longer stored.
  std::vector<Game> loadStandaloneGames();

  // Shots ("shots.json"), de-duplicated by shot key on load.
  std::vector<ShotRecord> loadShots(bool strict = false);
  void saveShots(std::vector<ShotRecord> shots);
  void addShot(const ShotRecord& shot);
  // Removes that delivery's shots, then its stone positions (two writes).
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber);

  // Stone positions ("stones.json").
  std::vector<StonePosition> loadStonePositions(bool strict = false);
  void saveStonePositions(std::vector<StonePosition> positions);
  void addStonePositions(const std::vector<StonePosition>& positions);

  // Tactics boards ("tactic_boards.json").
  std::vector<TacticBoard> loadTacticBoards(bool strict = false);
  void saveTacticBoards(std::vector<TacticBoard> boards);
  void addTacticBoard(const TacticBoard& board);

  // Game id to its parsed "createdAt" (nothing when it does not parse), read straight from
  // "games.json" without building records. Never throws.
  std::map<QString, std::optional<DateTime>> loadRawGameCreatedAt();

  // Tournaments (preference "tournaments"). Leniently, any damage reads as an empty list.
  std::vector<Tournament> loadTournaments(bool strict = false);
  void saveTournaments(const std::vector<Tournament>& tournaments);
  void addTournament(const Tournament& tournament);
  void updateTournament(const Tournament& tournament);

  // End scores (preference "end_scores"); every damage raises.
  std::vector<EndScore> loadEndScores();
  void saveEndScores(const std::vector<EndScore>& scores);
  void upsertEndScore(const EndScore& score);
  void deleteEndScore(const QString& gameId, std::int64_t endNumber);
  void deleteEndScoresForGame(const QString& gameId);

  // Active lineups of a game (preference "game_active_lineups_<id>"); damage reads as nothing.
  std::optional<ClassicLineups> loadGameActiveLineups(const QString& gameId);
  void saveGameActiveLineups(const QString& gameId, const ClassicLineups& lineups);
  void deleteGameActiveLineups(const QString& gameId);

  // Settings; these never ask for an upload.
  void saveLocale(const QString& code);
  [[nodiscard]] QString loadLocale() const;  // "ru" when none is stored
  void saveOnboardingDone();
  [[nodiscard]] bool loadOnboardingDone() const;

  // Deletion records touched by the operations above.
  void unmarkGameDeleted(const QString& gameId);
  void unmarkTournamentDeleted(const QString& tournamentId);
  void unmarkTacticDeleted(const QString& boardId);
  void markTeamListChanges(const std::vector<TeamPair>& newPairs,
                           const std::vector<TeamPair>& oldPairs);

 private:
  void writePreferenceList(const QString& key, const std::string& text);
  // Keeps an unreadable "tournaments" value as "tournaments.damaged" before it is replaced.
  void setDamagedTournamentsAside(const QString& key);

  ListFiles _files;
  PreferenceStore& _prefs;
  CachedList<Game> _gamesFile;
  CachedList<ShotRecord> _shotsFile;
  CachedList<StonePosition> _stonesFile;
  CachedList<TacticBoard> _boardsFile;
  std::optional<std::vector<Game>> _gamesCache;
  // The last "tournaments" text known to be readable (written or read by this store).
  std::optional<QString> _readableTournaments;
};

}  // namespace brumora
