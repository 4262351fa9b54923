/*
 * Renders the match summary into PNG files for viewing; the tests assert that the page opens and
 * the files are saved, but compare the pictures with nothing. Two builders supply a win and a draw
 * as complete inputs, marked as sandbox so that the store is not read. The first test goes through
 * languages, themes and widths and takes a second picture at the bottom when the page scrolls. The
 * second holds a share open with a gate to catch the button while it is busy.
 */
#include "screens/match_summary/match_summary_screen.h"

#include "match_summary_test_support.h"
#include "screens/match_summary/match_summary_sections.h"

#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using summary_test::settle;
using summary_test::SummaryWindow;
using test::score;

// A won game of eight ends with a long team name, a blue side and a full set of deliveries.
MatchSummaryInputs winInputs() {
  test::GameFixture g("g1", QString::fromUtf8("Северные Медведи Красноярского края"), "Comets");
  g.game.team1Color = "blue";
  g.game.ends = 8;
  const char* categories[] = {"draw", "guard", "tap", "hit", "draw", "hit"};
  // k counts deliveries across the ends and is even for red's odd shots. So categories[k % 6]
  // gives red draw, tap and draw, and yellow guard, hit and hit.
  int k = 0;
  for (int end = 1; end <= 8; ++end) {
    for (int shot = 1; shot <= 16; ++shot, ++k) {
      const bool red = shot % 2 == 1;
      // Integer division cuts the figure down to a step of 25: red's 60 to 100 becomes 50, 75 or
      // 100, yellow's 45 to 85 becomes 25, 50 or 75. For k = 1, a yellow shot, 45 + 37 = 82 gives
      // 75.
      std::optional<std::int64_t> percent =
          std::min<std::int64_t>(100, ((red ? 60 : 45) + (k * 37) % 41) / 25 * 25);
      // Deliveries 4, 15, 26 and so on, counted from 0, carry no score, so the page has unscored
      // ones to deal with too.
      if (k % 11 == 4) percent.reset();
      g.add({.end = end,
             .shot = shot,
             .team = red ? "red" : "yellow",
             .percent = percent,
             .category = categories[k % 6]});
    }
  }
  // Red wins 7 : 4, and end 3 is blank.
  const std::vector<EndScore> ends{score("g1", 1, 0, 2), score("g1", 2, 1, 0), score("g1", 3, 0, 0),
                                   score("g1", 4, 2, 0), score("g1", 5, 0, 1), score("g1", 6, 3, 0),
                                   score("g1", 7, 0, 1), score("g1", 8, 1, 0)};
  return {.isSandbox = true,
          .game = g.game,
          .shots = {g.shots.begin(), g.shots.end()},
          .endScores = ends};
}

// A drawn game with an extra end and a side without scored draws.
MatchSummaryInputs drawInputs() {
  test::GameFixture g("g2", "Lions", "Stars", "red");
  g.game.ends = 6;
  g.add({.team = "red", .percent = 75, .category = "hit"})
      .add({.shot = 2, .team = "yellow", .percent = 50, .category = "draw"})
      .add({.shot = 3, .team = "red", .percent = 100, .category = "hit"})
      .add({.shot = 4, .team = "yellow", .percent = 25, .category = "hit"});
  std::vector<EndScore> ends;
  // Each side adds up to 3 over seven ends, one more than the six planned, which makes end 7 the
  // extra one.
  const int reds[] = {0, 2, 0, 0, 1, 0, 0};
  const int yellows[] = {1, 0, 0, 2, 0, 0, 0};
  for (int i = 0; i < 7; ++i) ends.push_back(score("g2", i + 1, reds[i], yellows[i]));
  return {.isSandbox = true,
          .game = g.game,
          .shots = {g.shots.begin(), g.shots.end()},
          .endScores = ends};
}

// The win and the draw in both themes, both languages, narrow and wide, each from the top and
// scrolled to the actions: build/tests/screens/match_summary/summary_*.png
TEST(MatchSummaryGallery, RendersAWinAndADraw) {
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  for (const char* lang : {"ru", "en"}) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      for (const QSize size : {QSize(360, 760), QSize(1000, 1100)}) {
        testing::ScopedTheme theme(brightness);
        for (const auto& [name, inputs] :
             {std::pair{"win", winInputs()}, std::pair{"draw", drawInputs()}}) {
          // A fresh window for each of the 16 combinations, so no scroll position carries over
          // from the picture before.
          SummaryWindow w(QString::fromLatin1(lang), size);
          theme.on(w.root());
          MatchSummaryScreen* screen = w.open(inputs);
          ASSERT_NE(screen, nullptr);
          // Puts the pointer at a fixed place, the last pixel at the bottom right, so that hover
          // effects do not depend on where it was before.
          QTest::mouseMove(&w.root(), QPoint(size.width() - 1, size.height() - 1));
          settle();
          // The two-argument arg() fills %1 and %2 at once and the next two fill %3 and %4, as in
          // summary_win_ru_light_360.
          const QString base = out + QStringLiteral("/summary_%1_%2_%3_%4")
                                         .arg(QLatin1String(name), QLatin1String(lang))
                                         .arg(brightness == Brightness::dark ? "dark" : "light")
                                         .arg(size.width());
          ASSERT_TRUE(w.root().grab().save(base + QStringLiteral(".png")));
          if (auto* scroll = qobject_cast<QScrollArea*>(screen->body())) {
            // A maximum above 0 means the page is taller than its view; otherwise the second
            // picture would repeat the first.
            if (scroll->verticalScrollBar()->maximum() > 0) {
              scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
              settle();
              ASSERT_TRUE(w.root().grab().save(base + QStringLiteral("_bottom.png")));
            }
          }
        }
      }
    }
  }
}

// While sharing, scrolled to the actions: the share button's progress indicator.
TEST(MatchSummaryGallery, RendersTheShareInProgress) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    testing::ScopedTheme theme(brightness);
    SummaryWindow w(QStringLiteral("en"), {420, 760});
    theme.on(w.root());
    MatchSummaryInputs inputs = winInputs();
    // The sandbox refuses to share, so this has to be an ordinary game. With shots, end scores and
    // a team given, the page has no list left to read.
    inputs.isSandbox = false;
    inputs.teams = {test::team("Comets", {})};
    MatchSummaryScreen* screen = w.open(std::move(inputs));
    ASSERT_NE(screen, nullptr);
    summary_test::Gate gate;
    // Set before the click, so that the share stays pending until gate.open().
    w.share.gate = &gate;
    auto* scroll = qobject_cast<QScrollArea*>(screen->body());
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    screen->bottomActions()->shareButton()->click();  // no focus moves into the picture
    settle();
    ASSERT_TRUE(screen->isSharing());
    ASSERT_TRUE(w.root().grab().save(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/summary_sharing_en_%1_420.png")
                                         .arg(brightness == Brightness::dark ? "dark" : "light")));
    // The gate is declared after the window and so is destroyed before it; the share waiting on it
    // is finished first.
    gate.open();
    settle();
  }
}

}  // namespace
}  // namespace brumora
