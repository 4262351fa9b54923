/*
 * Answers roster questions from a variant that holds either classic teams or mixed-doubles pairs.
 * Counting and naming visit whichever list is held; the other methods return copies, and the two
 * that serve games and statistics turn pairs into classic teams first.
 */
#include "screens/tournament/core/tournament_roster.h"

#include "screens/tournament/core/tournament_data.h"

namespace brumora {

namespace {

std::vector<Team> asClassic(const std::vector<DmTeam>& pairs) {
  std::vector<Team> teams;
  teams.reserve(pairs.size());
  for (const DmTeam& pair : pairs) teams.push_back(dmTeamToClassicForTournament(pair));
  return teams;
}

}  // namespace

int TournamentRoster::count() const {
  return std::visit([](const auto& teams) { return static_cast<int>(teams.size()); }, _teams);
}

QStringList TournamentRoster::names() const {
  QStringList names;
  std::visit(
      [&names](const auto& teams) {
        for (const auto& team : teams) names << team.name;
      },
      _teams);
  return names;
}

std::vector<Team> TournamentRoster::classicTeams() const {
  if (const auto* teams = std::get_if<std::vector<Team>>(&_teams)) return *teams;
  return {};
}

std::vector<DmTeam> TournamentRoster::pairs() const {
  if (const auto* pairs = std::get_if<std::vector<DmTeam>>(&_teams)) return *pairs;
  return {};
}

// A classic roster is narrowed to the game, while a pairs roster ignores the game and returns all
// its pairs. The std::get relies on get_if having ruled out the only other alternative.
std::vector<Team> TournamentRoster::gameTeams(const Game& game) const {
  if (const auto* teams = std::get_if<std::vector<Team>>(&_teams)) return classicTeamsOfGame(game, *teams);
  return asClassic(std::get<std::vector<DmTeam>>(_teams));
}

std::vector<Team> TournamentRoster::statsTeams() const {
  if (const auto* teams = std::get_if<std::vector<Team>>(&_teams)) return *teams;
  return asClassic(std::get<std::vector<DmTeam>>(_teams));
}

}  // namespace brumora
