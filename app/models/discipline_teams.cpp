/*
 * Answers roster questions over a variant that holds either classic teams or mixed-doubles pairs.
 * Methods that need classic teams return the classic list or convert the pairs. There are two
 * conversions: dmTeamToClassicForTournament leaves the id unset, while DmTeam::toClassic keeps it,
 * so callers that match teams by id depend on which one is used.
 */
#include "models/discipline_teams.h"

namespace brumora {

Team dmTeamToClassicForTournament(const DmTeam& team) {
  Team classic;
  classic.name = team.name;
  classic.players = {Player{team.lead.firstName, team.lead.lastName, 1},
                     Player{team.second.firstName, team.second.lastName, 2}};
  return classic;
}

std::vector<Team> classicTeamsOfGame(const Game& game, const std::vector<Team>& rosters) {
  const auto find = [&](const QString& name) {
    for (const Team& team : rosters) {
      if (team.name == name) return team;
    }
    Team placeholder;
    placeholder.name = name;
    return placeholder;
  };
  // Red comes first, then yellow, whatever their order in the rosters.
  return {find(game.redTeamName), find(game.yellowTeamName)};
}

namespace {

std::vector<Team> asClassic(const std::vector<DmTeam>& pairs) {
  std::vector<Team> teams;
  teams.reserve(pairs.size());
  for (const DmTeam& pair : pairs) teams.push_back(dmTeamToClassicForTournament(pair));
  return teams;
}

}  // namespace

int DisciplineTeams::count() const {
  // The generic lambda serves both alternatives, since each is a vector.
  return std::visit([](const auto& teams) { return static_cast<int>(teams.size()); }, _teams);
}

QStringList DisciplineTeams::names() const {
  QStringList names;
  std::visit(
      [&names](const auto& teams) {
        for (const auto& team : teams) names << team.name;
      },
      _teams);
  return names;
}

std::vector<Team> DisciplineTeams::classicTeams() const {
  if (const auto* teams = std::get_if<std::vector<Team>>(&_teams)) return *teams;
  // An empty result can also mean an empty classic roster; isDm tells the two apart.
  return {};
}

std::vector<DmTeam> DisciplineTeams::pairs() const {
  if (const auto* pairs = std::get_if<std::vector<DmTeam>>(&_teams)) return *pairs;
  return {};
}

std::vector<Team> DisciplineTeams::gameTeams(const Game& game) const {
  if (const auto* teams = std::get_if<std::vector<Team>>(&_teams)) return classicTeamsOfGame(game, *teams);
  // For pairs the game is not looked at, so teams that do not play in it are returned too.
  return asClassic(std::get<std::vector<DmTeam>>(_teams));
}

std::vector<Team> DisciplineTeams::asClassicTeams() const {
  if (const auto* teams = std::get_if<std::vector<Team>>(&_teams)) return *teams;
  std::vector<Team> teams;
  for (const DmTeam& pair : std::get<std::vector<DmTeam>>(_teams)) teams.push_back(pair.toClassic());
  return teams;
}

std::vector<Team> DisciplineTeams::statsTeams() const {
  if (const auto* teams = std::get_if<std::vector<Team>>(&_teams)) return *teams;
  return asClassic(std::get<std::vector<DmTeam>>(_teams));
}

}  // namespace brumora
