/*
 * Gathers one game's data from a single store. The stored record is found by id first, and the
 * shots, end scores and team names are then looked up through that record, not through the one
 * passed in.
 */
#include "screens/match_summary/core/summary_snapshot.h"

#include "models/end_score.h"

#include "models/discipline_teams.h"
#include "storage/game_store.h"

#include <utility>

#include <algorithm>

namespace brumora {

namespace {

bool playsIn(const QString& name, const Game& game) {
  return name == game.redTeamName || name == game.yellowTeamName;
}

template <class Record>
std::vector<Record> ofGame(std::vector<Record> all, const QString& gameId) {
  std::erase_if(all, [&gameId](const Record& r) { return r.gameId != gameId; });
  return all;
}

}  // namespace

SummarySnapshot SummarySnapshot::load(GameStore& store, const Game& game,
                                      const std::vector<Team>& teams) {
  const std::vector<Game> games = store.loadGames();
  const auto stored =
      std::find_if(games.begin(), games.end(), [&game](const Game& g) { return g.id == game.id; });
  SummarySnapshot out;
  // Must be settled before the teams are read, because playsIn compares against this copy's names.
  out.game = stored != games.end() ? *stored : game;
  std::vector<ShotRecord> shots = store.loadShotsOfGames({out.game.id});
  std::vector<EndScore> scores = store.loadEndScores();
  if (!teams.empty()) {
    out.teams = teams;
  } else {
    for (Team& t : store.loadDisciplineTeams().asClassicTeams()) {
      if (playsIn(t.name, out.game)) out.teams.push_back(std::move(t));
    }
  }
  out.shots = std::move(shots);
  // Narrowed to this game first, so that another game's score for the same end number can't be
  // taken as the first.
  out.endScores = withFirstScoreOfEachEnd(ofGame(std::move(scores), out.game.id));
  return out;
}

}  // namespace brumora
