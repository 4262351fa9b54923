/*
 * Gathers one game's data from one of two stores, picked by isMixedDoubles. The flag is applied
 * alike to games, shots, end scores and teams, so a snapshot doesn't mix the stores. The stored
 * record is found first, and the later reads go by its id and its team names.
 */
#include "screens/match_summary/figures/summary_snapshot.h"

#include "models/dm_team.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"

#include <algorithm>

namespace brumora {

namespace {

bool playsIn(const QString& name, const Game& game) {
  return name == game.redTeamName || name == game.yellowTeamName;
}

template <class Record>
std::vector<Record> ofGame(std::vector<Record> all, const QString& gameId) {
  // Works on the list taken by value, so the caller's records are untouched and the rest keep
  // their order.
  std::erase_if(all, [&gameId](const Record& r) { return r.gameId != gameId; });
  return all;
}

}  // namespace

SummarySnapshot SummarySnapshot::load(LocalStorage& classicStore, LocalStorageDm& dmStore,
                                      const Game& game, bool isMixedDoubles,
                                      const std::vector<Team>& teams) {
  const std::vector<Game> games = isMixedDoubles ? dmStore.loadGames() : classicStore.loadGames();
  const auto stored =
      std::find_if(games.begin(), games.end(), [&game](const Game& g) { return g.id == game.id; });
  SummarySnapshot out;
  out.game = stored != games.end() ? *stored : game;
  const QSet<QString> ids{out.game.id};
  std::vector<ShotRecord> shots =
      isMixedDoubles ? dmStore.loadShotsOfGames(ids) : classicStore.loadShotsOfGames(ids);
  std::vector<EndScore> scores =
      isMixedDoubles ? dmStore.loadEndScores() : classicStore.loadEndScores();
  // An empty list means "read them", so a caller can't ask for a snapshot without teams. The names
  // come from out.game, which may be newer than the given record.
  out.teams = teams.empty() ? _loadTeams(classicStore, dmStore, out.game, isMixedDoubles) : teams;
  out.shots = std::move(shots);
  out.endScores = ofGame(std::move(scores), out.game.id);
  return out;
}

std::vector<Team> SummarySnapshot::_loadTeams(LocalStorage& classicStore, LocalStorageDm& dmStore,
                                              const Game& game, bool isMixedDoubles) {
  std::vector<Team> out;
  if (isMixedDoubles) {
    for (const DmTeam& t : dmStore.loadTeams()) {
      // The name is checked before the conversion, so pairs of other games aren't converted.
      if (playsIn(t.name, game)) out.push_back(t.toClassic());
    }
  } else {
    for (Team& t : classicStore.loadTeams()) {
      if (playsIn(t.name, game)) out.push_back(std::move(t));
    }
  }
  return out;
}

}  // namespace brumora
