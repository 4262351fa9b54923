#pragma once

#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"

#include <QSet>
#include <QString>

#include <optional>

namespace brumora {

// One copy of each of the short texts that many records repeat (game ids, team names, colours,
// shot types): a long list read would otherwise hold a copy of them per record.
class SharedTexts {
 public:
  void share(QString& text) {
    if (text.isEmpty() || text.size() > kLongest) return;
    const auto it = _texts.constFind(text);
    if (it != _texts.cend()) {
      text = *it;
    } else if (_texts.size() < kMost) {
      _texts.insert(text);
    }
  }
  void share(std::optional<QString>& text) {
    if (text) share(*text);
  }
  void share(Game& g) {
    share(g.redTeamName);
    share(g.yellowTeamName);
    share(g.hammerTeamColor);
    share(g.team1Color);
    share(g.team2Color);
    share(g.winnerTeamName);
    share(g.tournamentId);
  }
  void share(ShotRecord& s) {
    share(s.gameId);
    share(s.team);
    share(s.shotCategory);
    share(s.turn);
    share(s.playerName);
  }
  void share(StonePosition& s) {
    share(s.gameId);
    share(s.team);
  }
  void share(EndScore& e) { share(e.gameId); }
  void share(TacticBoard& b) {
    for (TacticStone& stone : b.stones) share(stone.color);
    for (TacticStroke& stroke : b.strokes) share(stroke.color);
  }
  void share(Team& t) {
    for (Player& player : t.players) {
      share(player.firstName);
      share(player.lastName);
    }
  }
  void share(DmTeam& t) {
    for (DmPlayer* player : {&t.lead, &t.second}) {
      share(player->firstName);
      share(player->lastName);
    }
  }

 private:
  static constexpr qsizetype kLongest = 64;
  static constexpr qsizetype kMost = 1 << 16;
  QSet<QString> _texts;
};

}  // namespace brumora
