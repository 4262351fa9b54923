/*
 * Keeps games, shots, stone positions, end scores and lineups in public containers that a test can
 * fill and inspect directly. A logged operation passes through call() before it touches any data:
 * call() notes the name and throws if a failure is due, so a failed operation leaves the
 * containers as they were. Shots and stone positions are matched by game, end and shot number
 * together, end scores by game and end. The overrides in the last public group skip call(), so
 * they neither appear in the log nor fail on request.
 */
#pragma once

// A game store in memory for screen tests: the stores' effects on plain lists, a log of
// every call in order, and failures injected per operation.

#include "models/discipline_teams.h"
#include "models/dm_active_lineup.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"
#include "storage/game_store.h"
#include "storage/store_changes.h"

#include <QString>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace brumora::testing {

// A type of its own lets a test tell an injected failure from other errors, while handlers for
// std::runtime_error still catch it.
class InjectedStorageFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MemoryGameStorage : public GameStore {
 public:
  [[nodiscard]] GameDiscipline discipline() const override { return GameDiscipline::classic; }
  // Only hands the object out; no operation here reports a change through it.
  [[nodiscard]] StoreChanges& changes() override { return _changes; }
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> positions;
  std::vector<EndScore> endScores;
  std::vector<Game> games;
  std::map<QString, ClassicLineups> lineups;

  // Every operation, in the order called ("addShot", "replaceStonePositions", ...), failed ones
  // included.
  std::vector<std::string> calls;
  // How many of the next calls of an operation fail (-1: every call), with "disk full".
  std::map<std::string, int> failures;

  // Sets the count rather than adding to it: after failNext("addShot", 2) two calls throw and the
  // third passes. The name must equal the string the method gives to call(), so loadShotsOfGames
  // fails under "loadShots".
  void failNext(const std::string& operation, int times = 1) { failures[operation] = times; }
  // call() counts down positive values only, so -1 stays in force until heal() or another
  // failNext().
  void failAlways(const std::string& operation) { failures[operation] = -1; }
  // Ends the failures of all operations at once; the log stays.
  void heal() { failures.clear(); }
  // The calls since the last clearCalls(), with loads left out when `withLoads` is false.
  [[nodiscard]] std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      // Searching backwards from position 0 can match only at the start, so this tests for the
      // prefix "load".
      if (c.rfind("load", 0) != 0) out.push_back(c);
    }
    return out;
  }
  void clearCalls() { calls.clear(); }

  // Reads the list directly, so a test can check the result without adding to the log or using up
  // a failure.
  [[nodiscard]] std::vector<StonePosition> snapshotOf(const QString& gameId, std::int64_t end,
                                                      std::int64_t shot) const {
    std::vector<StonePosition> out;
    for (const auto& p : positions) {
      if (p.gameId == gameId && p.endNumber == end && p.shotNumber == shot) out.push_back(p);
    }
    return out;
  }

  std::vector<ShotRecord> loadShots(bool = false) override {
    call("loadShots");
    return shots;
  }
  std::vector<StonePosition> loadStonePositions(bool = false) override {
    call("loadStonePositions");
    return positions;
  }
  // A game's records are read (and logged, and failed) as the whole list.
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override {
    std::vector<ShotRecord> out;
    // loadShots() returns a copy, so moving records out of it leaves the stored ones intact.
    for (ShotRecord& s : loadShots()) {
      if (gameIds.contains(s.gameId)) out.push_back(std::move(s));
    }
    return out;
  }
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override {
    std::vector<StonePosition> game;
    for (StonePosition& p : loadStonePositions()) {
      if (p.gameId == gameId) game.push_back(std::move(p));
    }
    return game;
  }
  std::vector<EndScore> loadEndScores() override {
    call("loadEndScores");
    return endScores;
  }
  // A shot with the same game, end and number is overwritten where it stands, so the list keeps
  // its order and holds no second record for it.
  void addShot(const ShotRecord& shot) override {
    call("addShot");
    for (auto& s : shots) {
      if (same(s.gameId, s.endNumber, s.shotNumber, shot.gameId, shot.endNumber, shot.shotNumber)) {
        s = shot;
        return;
      }
    }
    shots.push_back(shot);
  }
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override {
    call("deleteShot");
    std::erase_if(shots, [&](const ShotRecord& s) {
      return same(s.gameId, s.endNumber, s.shotNumber, gameId, endNumber, shotNumber);
    });
    // The shot's stone snapshot goes with it, under the single log entry "deleteShot".
    std::erase_if(positions, [&](const StonePosition& p) {
      return same(p.gameId, p.endNumber, p.shotNumber, gameId, endNumber, shotNumber);
    });
  }
  void addStonePositions(const std::vector<StonePosition>& more) override {
    call("addStonePositions");
    // Appends without looking for existing stones, so adding a snapshot twice stores it twice;
    // replaceStonePositions clears first.
    positions.insert(positions.end(), more.begin(), more.end());
  }
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                             std::int64_t shotNumber,
                             const std::vector<StonePosition>& more) override {
    call("replaceStonePositions");
    // What is removed depends on the arguments, not on the keys inside `more`; an empty `more`
    // therefore just clears the snapshot.
    std::erase_if(positions, [&](const StonePosition& p) {
      return same(p.gameId, p.endNumber, p.shotNumber, gameId, endNumber, shotNumber);
    });
    positions.insert(positions.end(), more.begin(), more.end());
  }
  // One score is kept for each game and end; a repeated one replaces the old in place.
  void upsertEndScore(const EndScore& score) override {
    call("upsertEndScore");
    for (auto& e : endScores) {
      if (e.gameId == score.gameId && e.endNumber == score.endNumber) {
        e = score;
        return;
      }
    }
    endScores.push_back(score);
  }
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override {
    call("deleteEndScore");
    std::erase_if(endScores, [&](const EndScore& e) {
      return e.gameId == gameId && e.endNumber == endNumber;
    });
  }
  // A game with an unknown id is not added; the call is logged and changes nothing.
  void updateGame(const Game& game) override {
    call("updateGame");
    for (auto& g : games) {
      if (g.id == game.id) g = game;
    }
  }
  void saveActiveLineups(const QString& gameId, const ClassicLineups& value) override {
    call("saveActiveLineups");
    lineups[gameId] = value;
  }
  std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override {
    call("loadActiveLineups");
    // find() keeps a lookup from creating an entry, so a game without saved lineups gives nullopt.
    const auto it = lineups.find(gameId);
    if (it == lineups.end()) return std::nullopt;
    return it->second;
  }

  // What the screens under test never use: the stores' effects without a log.
  std::vector<Game> loadGames(bool = false) override { return games; }
  void addGame(const Game& game) override { games.push_back(game); }
  // Removes the game alone; its shots, stones, end scores and lineups stay in their containers.
  void deleteGame(const QString& gameId) override {
    std::erase_if(games, [&](const Game& g) { return g.id == gameId; });
  }
  void deletePowerPlayMarker(const QString&, std::int64_t) override {}
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString&) override { return std::nullopt; }
  void saveDmActiveLineup(const QString&, const DmActiveLineup&) override {}
  void deleteActiveLineups(const QString& gameId) override { lineups.erase(gameId); }
  std::vector<Tournament> loadTournaments(bool = false) override { return {}; }
  void addTournament(const Tournament&) override {}
  void updateTournament(const Tournament&) override {}
  void deleteTournament(const QString&) override {}
  void deleteTournamentWithGames(const QString&) override {}
  DisciplineTeams loadDisciplineTeams(bool = false) override { return DisciplineTeams(std::vector<Team>{}); }

 private:
  static bool same(const QString& g1, std::int64_t e1, std::int64_t s1, const QString& g2,
                   std::int64_t e2, std::int64_t s2) {
    return g1 == g2 && e1 == e2 && s1 == s2;
  }
  void call(const std::string& operation) {
    // Logged before the failure check, so that failed attempts show up in `calls` too.
    calls.push_back(operation);
    const auto it = failures.find(operation);
    if (it == failures.end() || it->second == 0) return;
    // A count that reaches 0 stays in the map and is treated above as no failure.
    if (it->second > 0) --it->second;
    throw InjectedStorageFailure("disk full");
  }

  StoreChanges _changes{GameDiscipline::classic};
};

}  // namespace brumora::testing
