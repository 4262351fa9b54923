// The tabs of the inspector's user page at 10, 1,000 and 10,000 entries: what showing a fetched
// list costs (the tab laid out and its view painted) and, for the games and the tournaments, one
// click's mark and unmark of a game as loading.
//
//   build/bench/admin_bench --benchmark_filter=Tab        (one core: taskset -c 0)

#include "screens/admin/admin_user_games_tab.h"
#include "screens/admin/admin_user_tactics_tab.h"
#include "screens/admin/admin_user_teams_tab.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace brumora {
namespace {

// Values depend only on the index and n, so repeated runs measure the same list.
QList<AdminGame> makeGames(int n) {
  QList<AdminGame> games;
  games.reserve(n);
  for (int i = 0; i < n; ++i) {
    AdminGame game;
    game.id = QStringLiteral("g%1").arg(i);
    game.redTeamName = QStringLiteral("Команда %1").arg(i % 400);
    game.yellowTeamName = QStringLiteral("Сборная города %1").arg((i + 7) % 90);
    if (i % 3 == 0) game.discipline = QStringLiteral("double_mixed");
    game.createdAt = QStringLiteral("2026-03-05T10:00:00Z");
    game.ends = 8 + i % 3;
    // Only even-numbered games get a final score, so the list mixes games with and without one.
    if (i % 2 == 0) {
      game.finalRedScore = i % 9;
      game.finalYellowScore = i % 5;
    }
    // Spreads the games over n / 5 tournaments: with n = 1000, game 207 goes to t7, as 207 % 200
    // is 7. The lower bound of 1 keeps the modulus from being zero when n is below 5.
    game.tournamentId = QStringLiteral("t%1").arg(i % std::max(1, n / 5));
    games << game;
  }
  return games;
}

QList<AdminTeam> makeTeams(int n) {
  QList<AdminTeam> teams;
  teams.reserve(n);
  for (int i = 0; i < n; ++i) {
    AdminTeam team;
    team.name = QStringLiteral("Команда %1").arg(i);
    if (i % 3 == 0) team.discipline = QStringLiteral("double_mixed");
    // The double_mixed teams get two players and the others five, so the cards differ in content.
    const int players = i % 3 == 0 ? 2 : 5;
    for (int p = 0; p < players; ++p) team.players << QStringLiteral("Игрок Фамилия %1").arg(p);
    teams << team;
  }
  return teams;
}

QList<AdminTournament> makeTournaments(int n) {
  QList<AdminTournament> tournaments;
  tournaments.reserve(n);
  for (int i = 0; i < n; ++i) {
    AdminTournament t;
    // These ids match the tournamentId values of makeGames. With n = 1000 the games name only t0
    // to t199, five games each, and the other 800 tournaments have none.
    t.id = QStringLiteral("t%1").arg(i);
    t.name = QStringLiteral("Кубок %1").arg(i);
    t.date = QStringLiteral("2026-03-05T10:00:00Z");
    t.teams = {QStringLiteral("Команда %1").arg(i % 400), QStringLiteral("Сборная города %1").arg(i % 90)};
    tournaments << t;
  }
  return tournaments;
}

QList<AdminTacticBoard> makeTactics(int n) {
  QList<AdminTacticBoard> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i) {
    AdminTacticBoard row;
    row.name = QStringLiteral("Схема %1").arg(i);
    row.createdAt = DateTime::utc(2026, 3, 5);
    row.board.name = row.name;
    row.board.createdAt = row.createdAt;
    // Six stones of alternating colour, with the second coordinate running from 0 to 0.5.
    for (int s = 0; s < 6; ++s) row.board.stones << TacticStone{0.5, 0.1 * s, s % 2 == 0 ? "red" : "yellow"};
    rows << row;
  }
  return rows;
}

// Lays the tab out as a shown page of a 420 x 760 window would be, and paints it.
void present(QWidget& tab) {
  // One canvas serves all the calls, so its allocation is not repeated in the measured loops.
  static QImage canvas(QSize(420, 700), QImage::Format_ARGB32_Premultiplied);
  // No event loop runs here, so posted layout requests are delivered by hand before the painting.
  QCoreApplication::sendPostedEvents();
  // Deferred deletions are not covered by the plain call above and must be asked for by type;
  // otherwise widgets released with deleteLater would pile up over the iterations.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  tab.render(&canvas);
}

template <class Tab>
void showTab(Tab& tab) {
  // The same size as the canvas in present, so the whole tab is painted.
  tab.resize(420, 700);
  tab.show();
}

// Each iteration empties the tab and fills it again, so the list is always set on an empty tab;
// the time therefore includes clearing and painting the empty state. The games are made before the
// loop and are not timed.
void BM_GamesTabShown(benchmark::State& state) {
  const QList<AdminGame> games = makeGames(static_cast<int>(state.range(0)));
  AdminUserGamesTab tab({});
  showTab(tab);
  for (auto _ : state) {
    tab.setGames({});
    present(tab);
    tab.setGames(games);
    present(tab);
  }
}
BENCHMARK(BM_GamesTabShown)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One click on Statistics or Replay: the game is marked as loading, then unmarked.
void BM_GamesTabMarkLoading(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  AdminUserGamesTab tab({});
  showTab(tab);
  tab.setGames(makeGames(n));
  present(tab);
  // A game from the middle of the list: g5 of 10, g500 of 1000.
  const QString id = QStringLiteral("g%1").arg(n / 2);
  for (auto _ : state) {
    // The mark and the unmark are each presented, so one iteration covers two updates and two
    // paintings.
    tab.setLoadingGameId(id);
    present(tab);
    tab.setLoadingGameId(std::nullopt);
    present(tab);
  }
}
BENCHMARK(BM_GamesTabMarkLoading)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TeamsTabShown(benchmark::State& state) {
  const QList<AdminTeam> teams = makeTeams(static_cast<int>(state.range(0)));
  AdminUserTeamsTab tab;
  showTab(tab);
  for (auto _ : state) {
    tab.setTeams({});
    present(tab);
    tab.setTeams(teams);
    present(tab);
  }
}
BENCHMARK(BM_TeamsTabShown)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TournamentsTabShown(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const QList<AdminTournament> tournaments = makeTournaments(n);
  const QList<AdminGame> games = makeGames(n);
  AdminUserTournamentsTab tab({});
  showTab(tab);
  // The games are set once, ahead of the loop, and stay in place while only the tournaments are
  // swapped.
  tab.setGames(games);
  for (auto _ : state) {
    tab.setTournaments({});
    present(tab);
    tab.setTournaments(tournaments);
    present(tab);
  }
}
BENCHMARK(BM_TournamentsTabShown)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TournamentsTabMarkLoading(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  AdminUserTournamentsTab tab({});
  showTab(tab);
  tab.setGames(makeGames(n));
  tab.setTournaments(makeTournaments(n));
  present(tab);
  // With n = 1000 this is g500, which makeGames puts in tournament t100 (500 % 200), so the marked
  // game belongs to a tournament in the list.
  const QString id = QStringLiteral("g%1").arg(n / 2);
  for (auto _ : state) {
    tab.setLoadingGameId(id);
    present(tab);
    tab.setLoadingGameId(std::nullopt);
    present(tab);
  }
}
BENCHMARK(BM_TournamentsTabMarkLoading)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Same empty-and-refill cycle as the other tabs, here with a board of six stones in each row.
void BM_TacticsTabShown(benchmark::State& state) {
  const QList<AdminTacticBoard> rows = makeTactics(static_cast<int>(state.range(0)));
  AdminUserTacticsTab tab({});
  showTab(tab);
  for (auto _ : state) {
    tab.setTactics({});
    present(tab);
    tab.setTactics(rows);
    present(tab);
  }
}
BENCHMARK(BM_TacticsTabShown)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora
