/*
 * Wraps a GameStore so that code expecting that interface can look at it but not write to it.
 * Reads go on to the wrapped store with their arguments, and results or exceptions come back as
 * they are. Writes end in refuse, which logs and throws before the wrapped store is reached. The
 * wrapper keeps no records itself, so a later read shows whatever the wrapped store gives by then.
 */
#pragma once

#include "models/discipline_teams.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"
#include "storage/game_store.h"
#include "storage/storage_error.h"

namespace brumora {

// Raised by ReadOnlyGameStore for every write; the message names the operation.
class ReadOnlyStoreError : public StorageError {
 public:
  using StorageError::StorageError;
};

// Shows another GameStore without letting anything change it: reads go through, every write
// throws ReadOnlyStoreError (a StorageError, so screens report it as a failed save) and logs a
// warning, and the store behind is left untouched.
class ReadOnlyGameStore : public GameStore {
 public:
  // Keeps a reference only, so the wrapped store must outlive this object.
  explicit ReadOnlyGameStore(GameStore& store) : _store(store) {}

  [[nodiscard]] GameDiscipline discipline() const override { return _store.discipline(); }
  // This is the wrapped store's own object, not a separate one, and the reference is not const:
  // whatever is done through it is done to the object both stores share.
  [[nodiscard]] StoreChanges& changes() override { return _store.changes(); }

  // The flag is handed on; leaving it out would lose the caller's choice.
  std::vector<Game> loadGames(bool strict = false) override { return _store.loadGames(strict); }
  [[nodiscard]] std::optional<std::vector<Game>> getCachedGames() const override {
    return _store.getCachedGames();
  }
  // The argument stays unnamed because it is not looked at: even a write that would change nothing
  // is refused.
  void addGame(const Game&) override { refuse("addGame"); }
  void updateGame(const Game&) override { refuse("updateGame"); }
  void deleteGame(const QString&) override { refuse("deleteGame"); }

  std::vector<ShotRecord> loadShots(bool strict = false) override {
    return _store.loadShots(strict);
  }
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override {
    return _store.loadShotsOfGames(gameIds);
  }
  // The records are const behind this pointer, so sharing the list instead of copying it gives the
  // caller no way to alter it.
  [[nodiscard]] std::shared_ptr<const std::vector<ShotRecord>> shareShots() override { return _store.shareShots(); }
  void addShot(const ShotRecord&) override { refuse("addShot"); }
  void deleteShot(const QString&, std::int64_t, std::int64_t) override { refuse("deleteShot"); }
  void deletePowerPlayMarker(const QString&, std::int64_t) override {
    refuse("deletePowerPlayMarker");
  }

  std::vector<StonePosition> loadStonePositions(bool strict = false) override {
    return _store.loadStonePositions(strict);
  }
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override {
    return _store.loadStonePositionsOfGame(gameId);
  }
  void addStonePositions(const std::vector<StonePosition>&) override {
    refuse("addStonePositions");
  }
  void replaceStonePositions(const QString&, std::int64_t, std::int64_t,
                             const std::vector<StonePosition>&) override {
    refuse("replaceStonePositions");
  }

  std::vector<EndScore> loadEndScores() override { return _store.loadEndScores(); }
  void upsertEndScore(const EndScore&) override { refuse("upsertEndScore"); }
  void deleteEndScore(const QString&, std::int64_t) override { refuse("deleteEndScore"); }
  void undoDelivery(const QString&, std::int64_t, std::int64_t, bool) override {
    refuse("undoDelivery");
  }

  std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override {
    return _store.loadActiveLineups(gameId);
  }
  void saveActiveLineups(const QString&, const ClassicLineups&) override {
    refuse("saveActiveLineups");
  }
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString&, const DmActiveLineup&) override {
    refuse("saveDmActiveLineup");
  }
  void deleteActiveLineups(const QString&) override { refuse("deleteActiveLineups"); }

  std::vector<Tournament> loadTournaments(bool strict = false) override {
    return _store.loadTournaments(strict);
  }
  void addTournament(const Tournament&) override { refuse("addTournament"); }
  void updateTournament(const Tournament&) override { refuse("updateTournament"); }
  void deleteTournament(const QString&) override { refuse("deleteTournament"); }
  void deleteTournamentWithGames(const QString&) override {
    refuse("deleteTournamentWithGames");
  }

  DisciplineTeams loadDisciplineTeams(bool strict = false) override { return _store.loadDisciplineTeams(strict); }

 private:
  // Does not return, so no write method can carry on after calling it. The name goes into the log
  // and the exception text and must not be null.
  [[noreturn]] static void refuse(const char* operation);

  // Not const, because the load methods forwarded to are themselves non-const.
  GameStore& _store;
};

}  // namespace brumora
