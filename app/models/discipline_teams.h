#pragma once

#include "models/dm_team.h"
#include "models/game_discipline.h"
#include "models/game.h"
#include "models/team.h"

#include <QStringList>

#include <variant>
#include <vector>

namespace brumora {

// A classic team with the pair's name, no id, the lead at position 1 and the second at 2. Unlike
// DmTeam::toClassic the id is not kept.
[[nodiscard]] Team dmTeamToClassicForTournament(const DmTeam& team);

// The game's red and yellow teams: the first roster of each name, else a team of that name
// without players.
[[nodiscard]] std::vector<Team> classicTeamsOfGame(const Game& game, const std::vector<Team>& rosters);

// The stored teams of one discipline: classic teams, or mixed-doubles pairs. Stores give their
// teams as one (GameStore::loadDisciplineTeams); the tournament screen reads every roster
// question through it.
class DisciplineTeams {
 public:
  DisciplineTeams() = default;
  explicit DisciplineTeams(std::vector<Team> teams) : _teams(std::move(teams)) {}
  explicit DisciplineTeams(std::vector<DmTeam> pairs) : _teams(std::move(pairs)) {}

  [[nodiscard]] bool isDm() const { return std::holds_alternative<std::vector<DmTeam>>(_teams); }
  // The discipline the teams are of.
  [[nodiscard]] GameDiscipline discipline() const {
    return isDm() ? GameDiscipline::doubleMixed : GameDiscipline::classic;
  }
  [[nodiscard]] int count() const;
  [[nodiscard]] QStringList names() const;
  // The classic teams as given; none for mixed doubles.
  [[nodiscard]] std::vector<Team> classicTeams() const;
  // The pairs as given; none for classic.
  [[nodiscard]] std::vector<DmTeam> pairs() const;
  // Teams for a game's replay and statistics: classic, the game's two teams; mixed doubles,
  // every pair as a classic team.
  [[nodiscard]] std::vector<Team> gameTeams(const Game& game) const;
  // Every team as a classic team, pairs as DmTeam::toClassic gives them (the id kept): the teams a
  // summary or the shots CSV names.
  [[nodiscard]] std::vector<Team> asClassicTeams() const;
  // Teams for the tournament's team statistics: every team (pairs as classic teams).
  [[nodiscard]] std::vector<Team> statsTeams() const;
  // Teams handed to the launcher: the classic teams; none for mixed doubles, which finds its
  // pairs itself.
  [[nodiscard]] std::vector<Team> launcherTeams() const { return classicTeams(); }

 private:
  std::variant<std::vector<Team>, std::vector<DmTeam>> _teams;
};

}  // namespace brumora
