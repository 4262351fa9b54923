#pragma once

#include "models/game_discipline.h"
#include "storage/lineup_codec.h"

#include <QSet>
#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

struct DmActiveLineup;
struct EndScore;
struct Game;
struct ShotRecord;
struct StonePosition;
struct Tournament;
class DisciplineTeams;
class StoreChanges;

// What classic and mixed-doubles data share, reached one way: the games of one discipline with
// their shots, stone positions, end scores and lineups, its tournaments and its teams.
// Implemented by both device stores, by MemoryGameStore and by ReadOnlyGameStore; whoever opens a
// screen chooses the store once.
//
// Every operation finishes before it returns; failures throw (StorageError, PreferenceError,
// json::JsonError) and leave what was stored. Successful writes are announced on changes().
// Loads take `strict`: a strict load raises on a damaged list instead of reading it as empty.
class GameStore {
 public:
  virtual ~GameStore() = default;

  [[nodiscard]] virtual GameDiscipline discipline() const = 0;
  [[nodiscard]] virtual StoreChanges& changes() = 0;
  // Whether loadShots and loadShotsOfGames may be called on another thread while this one writes
  // (the lists are read under their own locks).
  [[nodiscard]] virtual bool loadsOnAnyThread() const { return false; }

  virtual std::vector<Game> loadGames(bool strict = false) = 0;
  // The games as last read or written, without reading; none before the first read (a store that
  // keeps no such copy always answers none).
  [[nodiscard]] virtual std::optional<std::vector<Game>> getCachedGames() const;
  virtual void addGame(const Game& game) = 0;
  // Replaces the stored game with that id; nothing when none is stored.
  virtual void updateGame(const Game& game) = 0;
  // Records the deletion, then removes the game, its shots, stone positions, end scores and
  // lineups.
  virtual void deleteGame(const QString& gameId) = 0;
  // The same deletion with the window answering: what is long of it (the games' and deliveries'
  // lists read, filtered and written ahead) runs on a worker thread and changes nothing; the
  // deletion itself is then made on this thread in one step, with the same result and notices as
  // deleteGame.
  // Here it is deleteGame itself.
  [[nodiscard]] virtual QCoro::Task<> deleteGameInBackground(QString gameId);

  virtual std::vector<ShotRecord> loadShots(bool strict = false) = 0;
  // The shots of these games only (read leniently).
  virtual std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) = 0;
  // The stored shots (read leniently) as a share that nobody changes, for counting over many
  // games without copying them: points of old records may not be converted to metres yet, so
  // what is drawn reads loadShotsOfGames. Default: a copy of loadShots.
  [[nodiscard]] virtual std::shared_ptr<const std::vector<ShotRecord>> shareShots();
  // Replaces the stored shot of the same game, end and number, else appends.
  virtual void addShot(const ShotRecord& shot) = 0;
  // Also removes the stone positions stored after that shot.
  virtual void deleteShot(const QString& gameId, std::int64_t endNumber,
                          std::int64_t shotNumber) = 0;
  // Removes the marker shot a mixed-doubles power play leaves in that end; a classic store holds
  // none and does nothing.
  virtual void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) = 0;

  virtual std::vector<StonePosition> loadStonePositions(bool strict = false) = 0;
  // The positions of one game (read leniently).
  virtual std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) = 0;
  // Appends; positions already stored for the same shot stay.
  virtual void addStonePositions(const std::vector<StonePosition>& positions) = 0;
  // Drops the positions stored for that game, end and shot and adds `positions`, in one write.
  virtual void replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                     std::int64_t shotNumber,
                                     const std::vector<StonePosition>& positions) = 0;

  // A delivery as the live screens record it: the shot as addShot stores it and the delivery's
  // stone positions replaced by `positions` (all of that delivery; none: an empty sheet).
  // The device stores write both as one change, so that a kill leaves both or neither; here the
  // two calls follow each other.
  virtual void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions);

  // The live screens' undo of a delivery: the shot with its stone positions and, with
  // `withEndScore` (the undo of an end's last delivery), that end's score. Either all of it is
  // taken back or, when it throws, nothing: the score goes first and is put back when the shot
  // cannot go. The device stores also complete one that a kill interrupted at their next start.
  virtual void undoDelivery(const QString& gameId, std::int64_t endNumber,
                            std::int64_t shotNumber, bool withEndScore);

  virtual std::vector<EndScore> loadEndScores() = 0;
  // Replaces the score of the same game and end, else appends.
  virtual void upsertEndScore(const EndScore& score) = 0;
  virtual void deleteEndScore(const QString& gameId, std::int64_t endNumber) = 0;

  // A game's lineups in the form of the store's discipline; the other form is neither stored
  // nor found (saving it does nothing). Damaged lineups read as nothing.
  virtual std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) = 0;
  virtual void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) = 0;
  virtual std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) = 0;
  virtual void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) = 0;
  virtual void deleteActiveLineups(const QString& gameId) = 0;

  virtual std::vector<Tournament> loadTournaments(bool strict = false) = 0;
  virtual void addTournament(const Tournament& tournament) = 0;
  // Replaces the stored tournament with that id; nothing when none is stored.
  virtual void updateTournament(const Tournament& tournament) = 0;
  // Records the deletion and removes the tournament; its games stay.
  virtual void deleteTournament(const QString& tournamentId) = 0;
  // Removes the tournament and every game of it, as deleteGame does, in one pass.
  virtual void deleteTournamentWithGames(const QString& tournamentId) = 0;
  // The same with the window answering, as deleteGameInBackground does (by default at once).
  [[nodiscard]] virtual QCoro::Task<> deleteTournamentWithGamesInBackground(QString tournamentId);

  // The discipline's stored teams: classic teams or mixed-doubles pairs, as its own team list
  // reads them (ids repaired). Teams are written through the stores' own operations.
  virtual DisciplineTeams loadDisciplineTeams(bool strict = false) = 0;

  // A screen's change of one record, made on the record as stored now (read, change and write
  // in one call, never a copy read earlier): `change` is applied to the stored record, which is
  // written back and returned. Nothing is written and none is returned when the record is no
  // longer stored (deleted by a run, another device, an account change); the lists are read
  // strictly, so a damaged list raises instead of reading as a removal.
  std::optional<Game> changeGame(const QString& gameId, const std::function<void(Game&)>& change);
  std::optional<Tournament> changeTournament(const QString& tournamentId,
                                             const std::function<void(Tournament&)>& change);
  // The shot of that game, end and number (its game's shots read leniently); none also when its
  // game is gone, since the game's shots go with it.
  std::optional<ShotRecord> changeShot(const QString& gameId, std::int64_t endNumber,
                                       std::int64_t shotNumber,
                                       const std::function<void(ShotRecord&)>& change);
  // Whether a game with that id is stored (strict read).
  [[nodiscard]] bool holdsGame(const QString& gameId);
};

// A handle on a store that lives elsewhere (the device stores): for screens that keep a shared
// handle, which then owns nothing.
[[nodiscard]] inline std::shared_ptr<GameStore> borrowedStore(GameStore& store) {
  return std::shared_ptr<GameStore>(&store, [](GameStore*) {});
}

}  // namespace brumora
