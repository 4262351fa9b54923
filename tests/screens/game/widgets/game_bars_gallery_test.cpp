/*
 * Builds one window of game bars and one of scoreboards for each mix of language, theme and width,
 * and saves a grab of each as a PNG beside the test program. Two languages, two themes and two
 * widths give eight rounds and sixteen pictures. The scores are set up once before the loops and
 * read by the scoreboards through lookup functions, while the widgets are rebuilt in each round.
 * The checks cover showing and saving; how the pictures look is left to the person viewing them.
 */
#include "screens/game/widgets/compact_top_bar.h"
#include "board/curling_scoreboard.h"
#include "screens/game/widgets/game_bottom_bar.h"
#include "screens/game/widgets/game_info_bar.h"

#include "game_bars_test_support.h"
#include "ui/motion.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace brumora {
namespace {

// Renders the bars and both scoreboard forms in both themes, both languages, narrow and wide,
// for a look at them: build/tests/screens/game/widgets/game_bars/*.png
TEST(GameBarsGallery, RendersBarsAndScoreboards) {
  // A grab should catch the settled state and not a frame in the middle of a transition.
  motion::setAnimationsEnabled(false);
  const QString out = QDir(QCoreApplication::applicationDirPath()).filePath("game_bars");
  // Saving a pixmap does not create directories, so the folder has to exist first.
  QDir().mkpath(out);
  const auto noop = [] {};
  const QColor blue("#2D77B3");
  const QColor green("#43A047");

  std::map<int, EndScore> dmScores;
  // Red and yellow points for ends 1 to 8. They add up to 7 and 5, the totals handed to the
  // mixed-doubles card below, and must be changed together with them.
  const int dmPoints[][2] = {{0, 2}, {1, 0}, {3, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};
  for (int end = 1; end <= 8; ++end) {
    dmScores[end] = {.gameId = "dm", .endNumber = end, .redScore = dmPoints[end - 1][0],
                     .yellowScore = dmPoints[end - 1][1]};
  }
  // End 3 is stored with its points left at their defaults, so its lookup yields a value, while
  // end 4, the one in play, yields nothing.
  std::map<int, EndScore> classicScores{{1, {.endNumber = 1, .redScore = 0, .yellowScore = 2}},
                                        {2, {.endNumber = 2, .redScore = 1, .yellowScore = 0}},
                                        {3, {.endNumber = 3}}};
  const auto lookup = [](const std::map<int, EndScore>& scores) {
    // Holds the map by reference, so the map must outlive each scoreboard that uses the function.
    // Both maps are declared outside the loops for that reason.
    return [&scores](int end) -> std::optional<EndScore> {
      const auto it = scores.find(end);
      // The found score is wrapped explicitly because nullopt and a plain EndScore have no common
      // type for the conditional operator.
      return it == scores.end() ? std::nullopt : std::optional<EndScore>(it->second);
    };
  };

  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      // After the 12 pixel margins the cards get 336 and 876 pixels, one on each side of the 520
      // at which a scoreboard changes from strip to table.
      for (const int width : {360, 900}) {
        // Language and theme are set before the widgets are built and, as they are declared first,
        // are undone only after the widgets are destroyed.
        testing::ScopedLanguage language(QString::fromLatin1(lang));
        testing::ScopedTheme theme(brightness);
        const QString suffix = QStringLiteral("%1_%2_%3")
                                   .arg(QLatin1String(lang))
                                   .arg(brightness == Brightness::dark ? "dark" : "light")
                                   .arg(width);

        QWidget bars;
        theme.on(bars);
        bars.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&bars);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(10);
        column->addWidget(new CompactTopBar({.onBack = noop, .onStats = noop, .onReview = noop,
                                             .onScoreboard = noop, .onSubstitution = noop,
                                             .substitutionPending = true, .redScore = 5,
                                             .yellowScore = 3, .currentEnd = 11}));
        // End 11 of a ten-end game is extra end 1, so the three numbers have to agree. The long
        // names show how the bar copes with text at 360 pixels.
        column->addWidget(new GameInfoBar({.currentEnd = 11, .totalEnds = 10, .currentShot = 3,
                                           .currentTeam = "red",
                                           .redTeamName = "Северные Медведи Санкт-Петербург",
                                           .yellowTeamName = "Comets",
                                           .hammerTeamName = "Comets",
                                           .playerName = "Константинопольская А.",
                                           .isExtraEnd = true,
                                           .extraEndNumber = 1}));
        column->addWidget(new GameBottomBar({.hasBroom = true, .hasShotCall = true,
                                             .onPreview = noop, .onNextShot = noop,
                                             .onResetShotCall = noop, .onUndo = noop,
                                             .canUndo = true, .onRotate = noop}));
        column->addSpacing(12);
        column->addWidget(new CompactTopBar({.onBack = noop, .onStats = noop, .onReview = noop,
                                             .onScoreboard = noop, .onSubstitution = noop,
                                             .redScore = 12, .yellowScore = 10, .currentEnd = 3,
                                             .redColor = blue, .yellowColor = green}));
        // The second set covers what the first leaves out: pairs instead of single players, custom
        // stone colours, a regular end and, in the bottom bar, callbacks that are not set.
        column->addWidget(new GameInfoBar(
            {.currentEnd = 3, .totalEnds = 8, .currentShot = 9, .deliveriesPerEnd = kDmDeliveriesPerEnd,
             .currentTeam = "yellow", .hammerTeamName = "Pair A", .hammerStoneColor = blue,
             .redColor = blue, .yellowColor = green,
             .pairs = InfoBarPairs{
                 .red = {.name = "Pair A", .lead = {"Anna", "Petrova"}, .second = {"Boris", "Petrov"}},
                 .yellow = {.name = "Смирновы", .lead = {"Вера", "Смирнова"}, .second = {"Глеб", "Смирнов"}}}}));
        column->addWidget(new GameBottomBar({.onNextShot = noop, .isRotated = true, .onRotate = noop}));
        // The height is taken once all rows are in the layout, so that the grab holds every bar.
        bars.resize(width, bars.sizeHint().height());
        bars.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bars));
        ASSERT_TRUE(bars.grab().save(out + QStringLiteral("/bars_%1.png").arg(suffix)));

        QWidget boards;
        theme.on(boards);
        boards.setAutoFillBackground(true);
        auto* boardColumn = new QVBoxLayout(&boards);
        boardColumn->setContentsMargins(12, 12, 12, 12);
        boardColumn->setSpacing(12);
        // Mixed doubles in its first extra end, with a power play of each side.
        boardColumn->addWidget(new ScoreboardCard({.totalEnds = 8, .currentEnd = 9, .extraEnds = 1,
                                                   .powerPlayEnds = {{3, "red"}, {6, "yellow"}},
                                                   .redName = "Pair A",
                                                   .yellowName = "Смирновы",
                                                   .redColor = blue, .yellowColor = green,
                                                   .hammerTeamColor = "red",
                                                   .currentHammer = "yellow",
                                                   .redTotal = 7, .yellowTotal = 5,
                                                   .scoreForEnd = lookup(dmScores)}));
        // A classic game in end 4.
        boardColumn->addWidget(new ScoreboardCard({.totalEnds = 10, .currentEnd = 4,
                                                   .redName = "Северные Медведи Санкт-Петербург",
                                                   .yellowName = "Comets",
                                                   .hammerTeamColor = "yellow",
                                                   .currentHammer = "yellow",
                                                   .redTotal = 1, .yellowTotal = 2,
                                                   .scoreForEnd = lookup(classicScores)}));
        boards.resize(width, boards.sizeHint().height());
        boards.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&boards));
        // The strip scrolls to the end in play only after it is first shown, so the event loop
        // gets a moment before the grab.
        QTest::qWait(10);
        ASSERT_TRUE(boards.grab().save(out + QStringLiteral("/scoreboard_%1.png").arg(suffix)));
      }
    }
  }
  motion::setAnimationsEnabled(true);
  // Names the last combination of the three loops.
  EXPECT_TRUE(QFile::exists(out + "/scoreboard_en_dark_900.png"));
}

}  // namespace
}  // namespace brumora
