#pragma once

// Small builders for statistics tests: games with their shots, rosters and end scores.

#include "models/end_score.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brumora::test {

inline Player player(const QString& first, const QString& last, std::int64_t position) {
  return Player{first, last, position};
}

inline Team team(const QString& name, std::initializer_list<Player> players) {
  Team t;
  t.name = name;
  t.players = QList<Player>(players);
  return t;
}

// A mixed-doubles pair as the statistics receive it: lead at position 1, second at 2.
inline Team pair(const QString& name, const QString& leadFirst, const QString& leadLast,
                 const QString& secondFirst, const QString& secondLast) {
  return team(name, {player(leadFirst, leadLast, 1), player(secondFirst, secondLast, 2)});
}

struct ShotSpec {
  std::int64_t end = 1;
  std::int64_t shot = 1;
  QString team = QStringLiteral("red");
  QString name{};
  std::optional<std::int64_t> percent{};
  QString category = QStringLiteral("draw");
  std::int64_t difficulty = 2;
  QString turn = QStringLiteral("in");
};

inline ShotRecord shot(const QString& gameId, const ShotSpec& s) {
  ShotRecord r;
  r.gameId = gameId;
  r.endNumber = s.end;
  r.shotNumber = s.shot;
  r.team = s.team;
  r.playerName = s.name;
  r.scorePercent = s.percent;
  r.shotCategory = s.category;
  r.difficulty = s.difficulty;
  r.turn = s.turn;
  return r;
}

// One game and its shots, built shot by shot.
class GameFixture {
 public:
  explicit GameFixture(QString id, QString red = QStringLiteral("Red Lions"),
                       QString yellow = QStringLiteral("Yellow Stars"),
                       QString hammer = QStringLiteral("yellow")) {
    game.id = std::move(id);
    game.redTeamName = std::move(red);
    game.yellowTeamName = std::move(yellow);
    game.hammerTeamColor = std::move(hammer);
  }

  GameFixture& add(const ShotSpec& s) {
    shots.append(shot(game.id, s));
    return *this;
  }

  // Deliveries `from` to `to` of an end, alternating sides from `firstSide`, all unnamed and
  // scored `percent`.
  GameFixture& end(std::int64_t end, std::int64_t from, std::int64_t to,
                   const QString& firstSide = QStringLiteral("red"),
                   std::optional<std::int64_t> percent = 100) {
    const QString second = firstSide == u"red" ? QStringLiteral("yellow") : QStringLiteral("red");
    for (std::int64_t n = from; n <= to; ++n) {
      add({.end = end, .shot = n, .team = n % 2 == 1 ? firstSide : second, .percent = percent});
    }
    return *this;
  }

  // The stored shot with this end, number and side.
  [[nodiscard]] const ShotRecord& at(std::int64_t end, std::int64_t number) const {
    for (const ShotRecord& s : shots) {
      if (s.endNumber == end && s.shotNumber == number) return s;
    }
    static const ShotRecord none;
    return none;
  }

  Game game;
  QList<ShotRecord> shots;
};

inline EndScore score(const QString& gameId, std::int64_t end, std::int64_t red,
                      std::int64_t yellow) {
  return EndScore{gameId, end, red, yellow};
}

// Games written through the real classic store into a temporary data folder, then read back by
// a store opened afresh, as a screen that hands them on would have them.
class StatsDataFolder {
 public:
  StatsDataFolder() : _store(std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs)) {}

  [[nodiscard]] bool isValid() const { return _dir.isValid(); }

  // Appends the game and its shots to the stored lists.
  StatsDataFolder& write(const GameFixture& fixture) {
    _store->gameStore().addGame(fixture.game);
    for (const ShotRecord& s : fixture.shots) _store->deliveries().addShot(s);
    return *this;
  }
  StatsDataFolder& writeTeams(const std::vector<Team>& teams) {
    _store->teams().save(teams);
    return *this;
  }
  StatsDataFolder& writeEndScores(const std::vector<EndScore>& scores) {
    _store->endScores().save(scores);
    return *this;
  }

  struct Loaded {
    std::vector<Game> games;
    std::vector<ShotRecord> shots;
    std::vector<Team> teams;
    std::vector<EndScore> endScores;
    // The loaded shots of one game, in stored order.
    [[nodiscard]] std::vector<ShotRecord> shotsOf(const QString& gameId) const {
      std::vector<ShotRecord> out;
      for (const ShotRecord& s : shots) {
        if (s.gameId == gameId) out.push_back(s);
      }
      return out;
    }
    [[nodiscard]] Game game(const QString& gameId) const {
      for (const Game& g : games) {
        if (g.id == gameId) return g;
      }
      return Game{};
    }
  };
  // Everything stored, read strictly by a new store over the same folder.
  [[nodiscard]] Loaded load() {
    LocalStorage fresh(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
    return {fresh.games().load(true), fresh.deliveries().loadShots(true), fresh.teams().loadClassic(true),
            fresh.endScores().load()};
  }

  [[nodiscard]] QString path() const { return _dir.path(); }

 private:
  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  std::unique_ptr<LocalStorage> _store;
};

}  // namespace brumora::test
