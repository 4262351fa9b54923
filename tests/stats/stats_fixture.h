#pragma once

// Small builders for statistics tests: games with their shots, rosters and end scores.

#include "models/end_score.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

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

}  // namespace brumora::test
