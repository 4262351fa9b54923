/*
 * Each override makes one call on the wrapped store and returns its result, so data, exceptions
 * and coroutine tasks pass through unchanged. The wrapper holds no state besides the reference. A
 * subclass overrides the operations it wants to disturb and calls the base version for the normal
 * path. The wrapped store never calls back into the wrapper, so an override sees what callers ask
 * for, not the steps the wrapped store takes inside a larger operation.
 */
#pragma once

// A GameStore that hands every operation to another one: the base of test stores that fail or
// count some operations and leave the rest to a real store.

#include "models/discipline_teams.h"
#include "models/dm_active_lineup.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"
#include "storage/game_store.h"

namespace brumora::testing {

class ForwardingGameStore : public GameStore {
 public:
  // Keeps a reference and takes no ownership: the wrapped store must outlive this object.
  explicit ForwardingGameStore(GameStore& inner) : _inner(inner) {}

  [[nodiscard]] GameDiscipline discipline() const override { return _inner.discipline(); }
  // This is the wrapped store's own object, so listeners registered through the wrapper and
  // directly on the wrapped store share one source.
  [[nodiscard]] StoreChanges& changes() override { return _inner.changes(); }

  // The default for `strict` is repeated because C++ takes default arguments from the static type
  // of the call, not from the overridden method.
  std::vector<Game> loadGames(bool strict = false) override { return _inner.loadGames(strict); }
  void addGame(const Game& game) override { _inner.addGame(game); }
  void updateGame(const Game& game) override { _inner.updateGame(game); }
  void deleteGame(const QString& gameId) override { _inner.deleteGame(gameId); }
  // Not a coroutine itself: it calls the wrapped store at once and returns that store's task. An
  // override of deleteGame is not reached from here, so a subclass that fails deletions must
  // override both.
  [[nodiscard]] QCoro::Task<> deleteGameInBackground(QString gameId) override {
    return _inner.deleteGameInBackground(std::move(gameId));
  }

  std::vector<ShotRecord> loadShots(bool strict = false) override {
    return _inner.loadShots(strict);
  }
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override {
    return _inner.loadShotsOfGames(gameIds);
  }
  void addShot(const ShotRecord& shot) override { _inner.addShot(shot); }
  void deleteShot(const QString& g, std::int64_t e, std::int64_t s) override {
    _inner.deleteShot(g, e, s);
  }
  void deletePowerPlayMarker(const QString& g, std::int64_t e) override {
    _inner.deletePowerPlayMarker(g, e);
  }

  std::vector<StonePosition> loadStonePositions(bool strict = false) override {
    return _inner.loadStonePositions(strict);
  }
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override {
    return _inner.loadStonePositionsOfGame(gameId);
  }
  void addStonePositions(const std::vector<StonePosition>& p) override {
    _inner.addStonePositions(p);
  }
  void replaceStonePositions(const QString& g, std::int64_t e, std::int64_t s,
                             const std::vector<StonePosition>& p) override {
    _inner.replaceStonePositions(g, e, s, p);
  }
  // Forwarded as one operation: overrides of addShot or addStonePositions in a subclass are not
  // run by it.
  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& p) override {
    _inner.recordDelivery(shot, p);
  }

  std::vector<EndScore> loadEndScores() override { return _inner.loadEndScores(); }
  void upsertEndScore(const EndScore& s) override { _inner.upsertEndScore(s); }
  void deleteEndScore(const QString& g, std::int64_t e) override { _inner.deleteEndScore(g, e); }
  void undoDelivery(const QString& g, std::int64_t e, std::int64_t s, bool withEndScore) override {
    _inner.undoDelivery(g, e, s, withEndScore);
  }

  std::optional<ClassicLineups> loadActiveLineups(const QString& g) override {
    return _inner.loadActiveLineups(g);
  }
  void saveActiveLineups(const QString& g, const ClassicLineups& l) override {
    _inner.saveActiveLineups(g, l);
  }
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& g) override {
    return _inner.loadDmActiveLineup(g);
  }
  void saveDmActiveLineup(const QString& g, const DmActiveLineup& l) override {
    _inner.saveDmActiveLineup(g, l);
  }
  void deleteActiveLineups(const QString& g) override { _inner.deleteActiveLineups(g); }

  std::vector<Tournament> loadTournaments(bool strict = false) override {
    return _inner.loadTournaments(strict);
  }
  void addTournament(const Tournament& t) override { _inner.addTournament(t); }
  void updateTournament(const Tournament& t) override { _inner.updateTournament(t); }
  void deleteTournament(const QString& id) override { _inner.deleteTournament(id); }
  // The games go within the wrapped store, without passing through this class's deleteGame.
  void deleteTournamentWithGames(const QString& id) override { _inner.deleteTournamentWithGames(id); }
  [[nodiscard]] QCoro::Task<> deleteTournamentWithGamesInBackground(QString id) override {
    return _inner.deleteTournamentWithGamesInBackground(std::move(id));
  }
  DisciplineTeams loadDisciplineTeams(bool strict = false) override { return _inner.loadDisciplineTeams(strict); }

 private:
  GameStore& _inner;
};

}  // namespace brumora::testing
