// What opening each statistics screen computes (rows, breakdowns, chart data and points, cell
// texts) over a generated season of 200 classic games, as a tournament's menu hands it on, and
// over one of its games, as the live screen does.

#include "models/end_score.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "screens/stats/core/end_chart_geometry.h"
#include "screens/stats/core/module_figures.h"
#include "screens/stats/core/stats_cells.h"
#include "screens/stats/core/stats_inputs.h"
#include "screens/stats/core/tournament_figures.h"

#include <benchmark/benchmark.h>

#include <random>

namespace brumora {
namespace {

constexpr int kGames = 200;
constexpr int kEnds = 10;
constexpr int kPerEnd = 16;
constexpr int kTeams = 16;
constexpr int kPlayers = 5;

// 200 games of 10 ends, 16 deliveries an end (~32,000 shots), five-player rosters; about a
// third of the deliveries unnamed (attributed by throwing order), one in eight unscored; an
// end score for every end.
StatsMenuInputs makeSeason() {
  std::mt19937 rng(7);
  StatsMenuInputs season;
  for (int t = 0; t < kTeams; ++t) {
    Team team;
    team.name = QStringLiteral("Club %1").arg(t);
    for (int p = 0; p < kPlayers; ++p) {
      team.players.append(Player{QStringLiteral("Player%1").arg(p),
                                 QStringLiteral("Surname%1x%2").arg(t).arg(p), p + 1});
    }
    season.teams.push_back(team);
  }
  const QStringList categories = {"draw", "guard", "tap", "hit", "Hit ", "draw_guard"};
  std::vector<EndScore> endScores;
  season.shots.reserve(kGames * kEnds * kPerEnd);
  for (int g = 0; g < kGames; ++g) {
    Game game;
    game.id = QStringLiteral("game-%1").arg(g);
    const int red = g % kTeams;
    const int yellow = (red + 1 + g / kTeams) % kTeams;
    game.redTeamName = season.teams[red].name;
    game.yellowTeamName = season.teams[yellow].name;
    season.games.push_back(game);
    for (int e = 1; e <= kEnds; ++e) {
      for (int n = 1; n <= kPerEnd; ++n) {
        ShotRecord s;
        s.gameId = game.id;
        s.endNumber = e;
        s.shotNumber = n;
        s.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
        const Team& team = season.teams[n % 2 ? red : yellow];
        if (rng() % 3 != 0) {
          const Player& p = team.players[(n - 1) / 4 % kPlayers];
          s.playerName = p.firstName + QLatin1Char(' ') + p.lastName;
        }
        s.shotCategory = categories[int(rng() % categories.size())];
        s.difficulty = 1 + int(rng() % 5);  // 5 counts nowhere
        if (rng() % 8 != 0) s.scorePercent = 25 * int(rng() % 5);
        s.turn = rng() % 2 ? QStringLiteral("in") : QStringLiteral(" OUT");
        season.shots.push_back(s);
      }
      const int points = int(rng() % 4);
      endScores.push_back({game.id, e, rng() % 2 ? points : 0, rng() % 2 ? 0 : points});
    }
  }
  season.endScores = std::move(endScores);
  season.redTeamName = season.teams[0].name;
  season.yellowTeamName = season.teams[1].name;
  season.title = QStringLiteral("Season");
  return season;
}

const StatsMenuInputs& season() {
  static const StatsMenuInputs data = makeSeason();
  return data;
}

// The first game alone, as the live screen opens the menu.
const StatsMenuInputs& oneGame() {
  static const StatsMenuInputs data = [] {
    const StatsMenuInputs& all = season();
    StatsMenuInputs one{.teams = all.teams,
                        .games = {all.games.front()},
                        .redTeamName = all.games.front().redTeamName,
                        .yellowTeamName = all.games.front().yellowTeamName,
                        .title = QStringLiteral("one game")};
    for (const ShotRecord& s : all.shots) {
      if (s.gameId == all.games.front().id) one.shots.push_back(s);
    }
    return one;
  }();
  return data;
}

const StatsMenuInputs& inputsOf(const benchmark::State& state) {
  return state.range(0) == 0 ? season() : oneGame();
}

void setLabel(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "season" : "one game");
  state.counters["shots"] = double(inputsOf(state).shots.size());
}

// The menu's copy of the data for the pushed page.
void BM_HandOnInputs(benchmark::State& state) {
  for (auto _ : state) {
    StatsModuleInputs inputs = moduleInputs(inputsOf(state), QStringLiteral("Game stats"));
    benchmark::DoNotOptimize(inputs);
  }
  setLabel(state);
}

// Game statistics: rows, percents, the two tables' cell texts, chart data and its points.
void BM_OpenGameStats(benchmark::State& state) {
  const StatsModuleInputs inputs = moduleInputs(inputsOf(state), QStringLiteral("Game stats"));
  for (auto _ : state) {
    const StatsScreenFigures figures = statsScreenFigures(inputs);
    const PlayerTableFigures red = playerTableFigures(figures.body.redRows);
    const PlayerTableFigures yellow = playerTableFigures(figures.body.yellowRows);
    const int n = int(figures.body.chart.endNumbers.size());
    const auto redPoints = endChartPoints(figures.body.chart.red, n, QSizeF(320, 90));
    const auto yellowPoints = endChartPoints(figures.body.chart.yellow, n, QSizeF(320, 90));
    benchmark::DoNotOptimize(red);
    benchmark::DoNotOptimize(yellow);
    benchmark::DoNotOptimize(redPoints);
    benchmark::DoNotOptimize(yellowPoints);
  }
  setLabel(state);
}

void BM_OpenDifficultyStats(benchmark::State& state) {
  const StatsModuleInputs inputs = moduleInputs(inputsOf(state), QStringLiteral("Difficulty"));
  for (auto _ : state) {
    const DifficultyTableFigures figures = difficultyTableFigures(moduleStatsRows(inputs));
    benchmark::DoNotOptimize(figures);
  }
  setLabel(state);
}

void BM_OpenTurnStats(benchmark::State& state) {
  const StatsModuleInputs inputs = moduleInputs(inputsOf(state), QStringLiteral("Turn"));
  for (auto _ : state) {
    const std::vector<TurnCardFigures> cards = turnCardFigures(moduleStatsRows(inputs));
    benchmark::DoNotOptimize(cards);
  }
  setLabel(state);
}

// A team's tournament statistics as its team table opens them, over the whole season: the
// team's rows and overall mean, its chart points, its games list entries and its players' table.
const StatsMenuInputs& trackedSeason() {
  static const StatsMenuInputs data = [] {
    StatsMenuInputs menu = season();
    menu.trackedTeamName = menu.teams.front().name;
    menu.trackedTeamOnly = true;
    menu.tournamentShots = menu.shots;
    for (const EndScore& e : *menu.endScores) {
      GameScoreTotals& totals = menu.gameScoresById[e.gameId];
      totals.red += e.redScore;
      totals.yellow += e.yellowScore;
    }
    menu.endScores.reset();
    return menu;
  }();
  return data;
}

// The menu's copy of the data for the pushed page: the shots twice, as the team's and as the
// tournament's.
void BM_HandOnTournamentInputs(benchmark::State& state) {
  for (auto _ : state) {
    TournamentStatsInputs inputs =
        tournamentStatsInputs(trackedSeason(), QStringLiteral("Game stats"));
    benchmark::DoNotOptimize(inputs);
  }
  state.SetLabel("season, tracked team");
}

void BM_OpenTournamentStats(benchmark::State& state) {
  const StatsMenuInputs& menu = trackedSeason();
  const TournamentStatsInputs inputs = tournamentStatsInputs(menu, QStringLiteral("Game stats"));
  for (auto _ : state) {
    const TournamentStatsFigures figures = tournamentStatsFigures(inputs);
    const PlayerTableFigures table = playerTableFigures(figures.trackedRows);
    const auto points = tournamentGamesChartPoints(inputs.games, inputs.shots,
                                                   inputs.trackedTeamName);
    const auto entries = buildTournamentGameEntries(inputs.games, inputs.gameScoresById,
                                                    *inputs.tournamentShots,
                                                    inputs.trackedTeamName);
    benchmark::DoNotOptimize(table);
    benchmark::DoNotOptimize(points);
    benchmark::DoNotOptimize(entries);
  }
  state.SetLabel("season, tracked team");
  state.counters["shots"] = double(menu.shots.size());
}

// Opening one tile of that list: the game's shots out of the tournament's, its rows, the body's
// figures and both players' tables.
void BM_OpenTournamentGameTile(benchmark::State& state) {
  const StatsMenuInputs& menu = trackedSeason();
  const auto entries = buildTournamentGameEntries(menu.games, menu.gameScoresById,
                                                  *menu.tournamentShots, *menu.trackedTeamName);
  for (auto _ : state) {
    const auto body = tournamentGameBodyFigures(entries.front(), *menu.tournamentShots, menu.teams);
    const PlayerTableFigures first = playerTableFigures(body->body.redRows);
    const PlayerTableFigures second = playerTableFigures(body->body.yellowRows);
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
  }
  state.SetLabel("one of " + std::to_string(entries.size()) + " tiles");
}

BENCHMARK(BM_HandOnTournamentInputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTournamentStats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTournamentGameTile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOnInputs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGameStats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDifficultyStats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTurnStats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

BENCHMARK_MAIN();
