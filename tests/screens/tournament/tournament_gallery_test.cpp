/*
 * Saves pictures of the tournament pages for a person to look at, and checks on the way that the
 * header and the game list keep inside the window. For each mix of language, theme, width and
 * discipline it fills a new harness, then walks through the game list, the tracked-team dialog,
 * the team statistics and an empty tournament. The pictures go beside the test program, and their
 * names carry the mix, as in classic_en_dark_900.
 */
#include "tournament_test_support.h"

#include "screens/tournament/tournament_elements.h"
#include "screens/tournament/tournament_teams_stats_screen.h"
#include "screens/tournament/tracked_team_change.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace brumora::test {
namespace {

// Gives the tracked team one game of each kind: a 7:5 win as red, a 4:6 loss as yellow and an
// ongoing game. The long team name puts the layout to the test at the narrow width.
void storeGallery(TournamentHarness& h, bool isDm) {
  const auto add = [&](Game g) { isDm ? h.dm->gameStore().addGame(g) : h.classic->gameStore().addGame(g); };
  const auto shot = [&](const ShotRecord& s) { isDm ? h.dm->deliveries().addShot(s) : h.classic->deliveries().addShot(s); };
  Game won = tgame("g1", "Northern Lights Curling Club", "Polar Bears", 2);
  won.finalRedScore = 7;
  won.finalYellowScore = 5;
  won.hammerTeamColor = QStringLiteral("red");
  add(won);
  Game lost = tgame("g2", "Ice Wolves", "Northern Lights Curling Club", 3);
  lost.finalRedScore = 6;
  lost.finalYellowScore = 4;
  lost.team1Color = QStringLiteral("blue");
  add(lost);
  add(tgame("g3", "Northern Lights Curling Club", "Comets", 4, GameStatus::ongoing));
  // Shot numbers run on over all three games, so no two of these shots share one.
  int n = 0;
  for (const auto& [game, team, p] : std::vector<std::tuple<const char*, const char*, int>>{
           {"g1", "red", 100}, {"g1", "red", 75}, {"g1", "yellow", 50}, {"g2", "yellow", 88},
           {"g2", "red", 63}, {"g3", "red", 50}}) {
    shot(tshot(game, 1, ++n, team, p));
  }
  // The ongoing game has no finals, so this end is what gives it points.
  isDm ? h.dm->endScores().upsert({"g3", 1, 2, 0}) : h.classic->endScores().upsert({"g3", 1, 2, 0});
}

// Both screens with games and empty, the tracked-team dialog and the teams list, in both
// themes, both languages, narrow and wide: build/tests/screens/tournament/*.png
TEST(TournamentGallery, RendersTheScreens) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const int width : {360, 900}) {
        for (const bool isDm : {false, true}) {
          // Created before the harness, so the theme is in force while the window is built and is
          // still there when the window is destroyed.
          testing::ScopedTheme theme(brightness);
          TournamentHarness h(QString::fromLatin1(lang), {width, 860});
          theme.on(h.root());
          const QString suffix = QStringLiteral("%1_%2_%3_%4")
                                     .arg(isDm ? "dm" : "classic", QLatin1String(lang))
                                     .arg(brightness == Brightness::dark ? "dark" : "light")
                                     .arg(width);
          // Moves the pointer to the top right corner first, so that no button is drawn as
          // hovered. The ASSERT leaves just this lambda: a picture that cannot be saved fails the
          // test, but the walk goes on.
          const auto shoot = [&](const QString& name) {
            QTest::mouseMove(&h.root(), QPoint(width - 1, 2));
            settle();
            ASSERT_TRUE(h.root().grab().save(out + QStringLiteral("/tournament_%1_%2.png").arg(name, suffix)));
          };
          storeGallery(h, isDm);
          Tournament t = h.storeTournament(isDm, QStringLiteral("Northern Lights Curling Club"));
          auto* screen = h.open(isDm, t);
          settle();
          ASSERT_EQ(screen->gameRows().size(), 3u);
          // Nothing reaches past the window's right edge.
          for (QWidget* w : {static_cast<QWidget*>(screen->header()),
                             static_cast<QWidget*>(screen->gameList())}) {
            EXPECT_LE(w->mapTo(&h.root(), QPoint(w->width(), 0)).x(), width - 8) << suffix.toStdString();
          }
          shoot(QStringLiteral("games"));
          QTest::mouseClick(screen->header()->trackedChip(), Qt::LeftButton);
          settle();
          shoot(QStringLiteral("tracked"));
          // Closes the dialog, as the click on the statistics button below has to reach the page
          // under it.
          h.root().handleBack();
          settle();
          QTest::mouseClick(screen->header()->statsButton(), Qt::LeftButton);
          settle();
          ASSERT_NE(qobject_cast<TournamentTeamsStatsScreen*>(h.current()->view()), nullptr);
          shoot(QStringLiteral("teams"));
          // Two pages are open by now, the team statistics and the tournament under it; both go
          // before the empty one opens.
          h.navigator().pop();
          h.navigator().pop();
          settle();
          Tournament empty = t;
          // Another id, so none of the games stored above belong to this tournament.
          empty.id = QStringLiteral("t-empty");
          empty.trackedTeamName.reset();
          empty.location.reset();
          h.open(isDm, empty);
          settle();
          shoot(QStringLiteral("empty"));
        }
      }
    }
  }
  EXPECT_TRUE(QFile::exists(out + "/tournament_games_classic_en_dark_900.png"));
}

}  // namespace
}  // namespace brumora::test
