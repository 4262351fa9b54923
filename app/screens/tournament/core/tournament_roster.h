#pragma once

#include "models/dm_team.h"
#include "models/game.h"
#include "models/team.h"

#include <QStringList>

#include <variant>
#include <vector>

namespace brumora {

// The teams a tournament's games are played between: classic teams, or mixed-doubles pairs. The
// tournament screen reads every roster question through it.
class TournamentRoster {
 public:
  TournamentRoster() = default;
  explicit TournamentRoster(std::vector<Team> teams) : _teams(std::move(teams)) {}
  explicit TournamentRoster(std::vector<DmTeam> pairs) : _teams(std::move(pairs)) {}

  [[nodiscard]] bool isDm() const { return std::holds_alternative<std::vector<DmTeam>>(_teams); }
  [[nodiscard]] int count() const;
  [[nodiscard]] QStringList names() const;
  // The classic teams as given; none for mixed doubles.
  [[nodiscard]] std::vector<Team> classicTeams() const;
  // The pairs as given; none for classic.
  [[nodiscard]] std::vector<DmTeam> pairs() const;
  // Teams for a game's replay and statistics: classic, the game's two teams; mixed doubles,
  // every pair as a classic team.
  [[nodiscard]] std::vector<Team> gameTeams(const Game& game) const;
  // Teams for the tournament's team statistics: every team (pairs as classic teams).
  [[nodiscard]] std::vector<Team> statsTeams() const;
  // Teams handed to the launcher: the classic teams; none for mixed doubles, which finds its
  // pairs itself.
  [[nodiscard]] std::vector<Team> launcherTeams() const { return classicTeams(); }

 private:
  std::variant<std::vector<Team>, std::vector<DmTeam>> _teams;
};

}  // namespace brumora
