/*
 * Renders the statistics screens to PNG files for viewing by eye, over two languages, two themes
 * and two widths. Generated games and teams are written to a data folder and loaded back, and the
 * loaded data feeds a menu from which the screens are opened. Each combination builds its own
 * theme and window, opens the pages, lets the layout settle and grabs the root widget. The data is
 * computed from counters and not from random numbers, so repeated runs draw the same figures. The
 * tests check that pages open and images are saved, not what the images look like.
 */
#include "screens/stats/stats_difficulty_screen.h"
#include "screens/stats/stats_screen.h"
#include "screens/stats/stats_turn_screen.h"
#include "screens/stats/tournament_games_section.h"
#include "screens/stats/tournament_stats_screen.h"

#include "stats_screens_support.h"

#include <QDir>

#include <algorithm>

namespace brumora {
namespace {

using test::GameFixture;
using test::StatsDataFolder;
using test::StatsWindow;

// A full game of eight ends: unnamed deliveries in throwing order, varied percents, categories,
// turns and difficulties, a few unscored. `shift` varies the percents of further games and
// `bias` raises or lowers them.
GameFixture galleryGame(const QString& id = QStringLiteral("g1"),
                        const QString& red = QString::fromUtf8("Северные Медведи"),
                        const QString& yellow = QStringLiteral("Comets"), int shift = 0,
                        int bias = 0) {
  GameFixture g(id, red, yellow);
  // The tournament test swaps this with team2Color for games its team plays as yellow, so that the
  // colour moves with the team.
  g.game.team1Color = "blue";
  const char* categories[] = {"draw", "guard", "tap", "hit", "draw", "hit"};
  const char* turns[] = {"in", "out"};
  // Counts deliveries over the whole game, 0 to 127, and is not reset at a new end. The patterns
  // below therefore shift against the shot numbers from one end to the next.
  int k = 0;
  for (int end = 1; end <= 8; ++end) {
    for (int shot = 1; shot <= 16; ++shot, ++k) {
      // The side that throws first alternates: red has the odd shots in odd ends and the even
      // shots in even ends. Inside the loop this flag hides the team name parameter of the same
      // name.
      const bool red = (shot % 2 == 1) == (end % 2 == 1);
      // Each side has its good and bad ends.
      const int base = red ? 35 + end * 6 : 95 - end * 7;
      // Red's base climbs from 41 to 83 over the ends while yellow's falls from 88 to 39, and the
      // remainder adds -20 to 20. The first delivery of the default game gives 41 + 0 + 0 - 20 =
      // 21. The clamp is needed with a bias: 83 + 22 + 20 = 125 would pass 100.
      std::optional<std::int64_t> percent =
          std::clamp(base + bias + (k * 37 + shift) % 41 - 20, 0, 100);
      // Clears k = 5, 18, 31 and so on, ten deliveries of the 128.
      if (k % 13 == 5) percent.reset();
      if (end == 6 && !red) percent.reset();  // a side without a value in one end
      // The difficulty cycles through 1, 4, 3, 2. The turn follows the parity of k, so a side has
      // one turn throughout an end and the other in the next.
      g.add({.end = end, .shot = shot, .team = red ? "red" : "yellow", .percent = percent,
             .category = categories[k % 6], .difficulty = 1 + (k * 7) % 4, .turn = turns[k % 2]});
    }
  }
  return g;
}

// The team names have to equal the default names in galleryGame(), and the tournament test looks
// for the first one as its tracked team. Each roster has a long surname, which shows how the rows
// cope with narrow widths.
std::vector<Team> galleryTeams() {
  return {test::team(QString::fromUtf8("Северные Медведи"),
                     {test::player(QString::fromUtf8("Иван"), QString::fromUtf8("Петров"), 1),
                      test::player(QString::fromUtf8("Пётр"), QString::fromUtf8("Смирнов"), 2),
                      test::player(QString::fromUtf8("Алексей"),
                                   QString::fromUtf8("Константинопольский"), 3),
                      test::player(QString::fromUtf8("Олег"), QString::fromUtf8("Ким"), 4)}),
          test::team("Comets", {test::player("John", "Smith", 1), test::player("Peter", "Brown", 2),
                                test::player("Alexander", "Whitmore-Jones", 3),
                                test::player("Sam", "Lee", 4)})};
}

// The menu and the three modules in both themes, both languages, narrow and wide:
// build/tests/screens/stats/*.png
TEST(StatsGallery, RendersTheMenuAndTheModules) {
  StatsDataFolder folder;
  ASSERT_TRUE(folder.isValid());
  folder.writeTeams(galleryTeams()).write(galleryGame());
  const StatsDataFolder::Loaded data = folder.load();
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);

  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const int width : {360, 900}) {
        // Declared before the window and therefore destroyed after it, so the theme outlasts the
        // widgets drawn with it.
        testing::ScopedTheme theme(brightness);
        StatsWindow window(QString::fromLatin1(lang), {width, 760});
        theme.on(window.root());
        const QString suffix = QStringLiteral("%1_%2_%3")
                                   .arg(QLatin1String(lang))
                                   .arg(brightness == Brightness::dark ? "dark" : "light")
                                   .arg(width);
        // An ASSERT inside a lambda returns from the lambda alone. A failed save is recorded and
        // the remaining pages are still rendered.
        const auto shoot = [&](const char* name, int height) {
          window.root().resize(width, height);
          // Parks the pointer in the bottom right corner, so that no row or tile is caught in its
          // hover state.
          QTest::mouseMove(&window.root(), QPoint(width - 1, height - 1));
          test::settle();
          ASSERT_TRUE(window.root().grab().save(
              out + QStringLiteral("/stats_%1_%2.png").arg(QLatin1String(name), suffix)));
        };
        StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, "g1"));
        ASSERT_NE(menu, nullptr);
        shoot("menu", 640);
        ASSERT_NE(window.tap<StatsScreen>(menu, 0), nullptr);
        shoot("game", width < 600 ? 1320 : 1180);
        // The menu must be the current page again before its next item is tapped.
        window.back();
        ASSERT_NE(window.tap<StatsDifficultyScreen>(menu, 1), nullptr);
        shoot("difficulty", 420);
        window.back();
        ASSERT_NE(window.tap<StatsTurnScreen>(menu, 2), nullptr);
        shoot("turn", 900);
        window.back();
      }
    }
  }
  // This name belongs to the last combination of the loops.
  EXPECT_TRUE(QFile::exists(out + "/stats_game_en_dark_900.png"));
}

// A team's tournament: five games against other teams, the second and fourth played as yellow,
// the totals of all but the last; the second game's tile opened.
TEST(StatsGallery, RendersTheTournamentStatistics) {
  const QString bears = QString::fromUtf8("Северные Медведи");
  StatsDataFolder folder;
  ASSERT_TRUE(folder.isValid());
  std::vector<Team> teams = galleryTeams();
  const QStringList opponents = {"Comets", QString::fromUtf8("Полярные Совы"), "Ice Wolves",
                                 QString::fromUtf8("Уральские Камни — молодёжный состав"),
                                 "Harbour Seals"};
  const char* lastNames[] = {"Orlov", "Baker", "Novak", "Sato"};
  // Starts at 1 because opponents[0], Comets, already has its roster from galleryTeams().
  for (int i = 1; i < 5; ++i) {
    Team roster = test::team(opponents[i], {});
    for (int p = 0; p < 4; ++p) {
      roster.players.append(
          test::player(QStringLiteral("Player%1").arg(p + 1), lastNames[p], p + 1));
    }
    teams.push_back(roster);
  }
  folder.writeTeams(teams);
  const int bias[] = {6, -8, 14, -2, 22};
  std::map<QString, GameScoreTotals> scores;
  for (int i = 0; i < 5; ++i) {
    const QString id = QStringLiteral("t%1").arg(i + 1);
    const bool yellow = i % 2 == 1;
    // The shift i * 23 leaves remainders 0, 23, 5, 28 and 10 by 41, so the five games differ in
    // their percents. The bias moves both sides of a game alike.
    GameFixture g = galleryGame(id, yellow ? opponents[i] : bears, yellow ? bears : opponents[i],
                                i * 23, bias[i]);
    // Separate days give the games a definite order, on which the tile index used below depends.
    g.game.createdAt = DateTime::local(2026, 3, 1 + i, 10);
    if (yellow) std::swap(g.game.team1Color, g.game.team2Color);
    folder.write(g);
    // The totals run 3:6, 4:5, 5:4 and 3:3 as red to yellow. The fifth game has no entry in the
    // map, so its tile is drawn without a score.
    if (i < 4) scores[id] = {.red = 3 + i % 3, .yellow = 6 - i};
  }
  const StatsDataFolder::Loaded data = folder.load();
  // The tracked team name makes the first menu item open the tournament screen instead of the
  // statistics of a single game.
  StatsMenuInputs inputs{.shots = data.shots,
                         .teams = data.teams,
                         .games = data.games,
                         .title = QString::fromUtf8("Кубок весны"),
                         .trackedTeamName = bears,
                         .trackedTeamOnly = true,
                         .tournamentShots = data.shots,
                         .gameScoresById = scores};
  const QString out = QCoreApplication::applicationDirPath();

  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const int width : {360, 900}) {
        testing::ScopedTheme theme(brightness);
        StatsWindow window(QString::fromLatin1(lang), {width, 760});
        theme.on(window.root());
        StatsMenuScreen* menu = window.openMenu(inputs);
        auto* screen = window.tap<TournamentStatsScreen>(menu, 0);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->gamesSection(), nullptr);
        // Opened before the resize and the settling, so the grab shows the tile at its full
        // height.
        screen->gamesSection()->tiles()[1]->setExpanded(true);
        const int height = width < 600 ? 2300 : 2050;
        window.root().resize(width, height);
        QTest::mouseMove(&window.root(), QPoint(width - 1, height - 1));
        test::settle();
        const QString name = QStringLiteral("/stats_tournament_%1_%2_%3.png")
                                 .arg(QLatin1String(lang))
                                 .arg(brightness == Brightness::dark ? "dark" : "light")
                                 .arg(width);
        ASSERT_TRUE(window.root().grab().save(out + name));
      }
    }
  }
  EXPECT_TRUE(QFile::exists(out + "/stats_tournament_en_dark_900.png"));
}

}  // namespace
}  // namespace brumora
