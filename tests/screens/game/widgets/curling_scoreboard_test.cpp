/*
 * Shows real scoreboard widgets in windows and checks their geometry, cell content, painted
 * pixels, scrolling and tap reports. The fixture holds the stored scores, the recorded taps and
 * one window; a test typically builds values from them, shows a board through a helper, then
 * queries it or sends it mouse events. The score lookup reads the fixture's live map and the tap
 * callback writes to its vector. Width picks between the scrolling strip and the table, so several
 * tests repeat their checks at a narrow and a wide size.
 */
#include "board/curling_scoreboard.h"

#include "game_bars_test_support.h"
#include "ui/motion.h"
#include "support/event_loop.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <chrono>

namespace brumora {
namespace {

// Stored end scores by end, as a host keeps them for the lookup.
struct Scores {
  std::map<int, EndScore> byEnd;
  void set(int end, int red, int yellow) {
    byEnd[end] = EndScore{.gameId = "g", .endNumber = end, .redScore = red, .yellowScore = yellow};
  }
  // The returned function holds a pointer to this object, not a copy of the map. It therefore sees
  // scores stored after it was made, and the object must stay in place for as long as the function
  // may be called. An end without an entry gives nullopt, which differs from a stored 0:0 end.
  [[nodiscard]] std::function<std::optional<EndScore>(int)> lookup() const {
    return [this](int end) -> std::optional<EndScore> {
      const auto it = byEnd.find(end);
      if (it == byEnd.end()) return std::nullopt;
      return it->second;
    };
  }
};

class CurlingScoreboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    motion::setAnimationsEnabled(false);
    theme.apply(Brightness::light);
  }
  void TearDown() override { motion::setAnimationsEnabled(true); }

  TestTheme theme;

  CurlingScoreboardValues values(int currentEnd = 4) {
    return {.totalEnds = 10,
            .currentEnd = currentEnd,
            .redName = "Comets",
            .yellowName = "Glaciers",
            .hammerTeamColor = "yellow",
            .currentHammer = "yellow",
            .redTotal = 2,
            .yellowTotal = 1,
            .scoreForEnd = scores.lookup(),
            .onEndTap = [this](int end) { taps.push_back(end); }};
  }

  // The scoreboard in a window that bounds it to `width`.
  CurlingScoreboard* showBounded(CurlingScoreboardValues v, int width) {
    // Assigning the new window destroys the previous one together with its board, so a board
    // pointer from an earlier call must not be used afterwards.
    window = std::make_unique<QWidget>();
    theme.on(*window);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* board = new CurlingScoreboard(std::move(v), window.get());
    column->addWidget(board);
    // The stretch takes the height the board does not need. Without it the layout could hand the
    // board spare height from the 200 pixel window and upset the exact height check.
    column->addStretch(1);
    window->resize(width, 200);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    return board;
  }

  // The scoreboard in a dialog-like parent that leaves its width open.
  CurlingScoreboard* showUnbounded(CurlingScoreboardValues v, int windowWidth) {
    window = std::make_unique<QWidget>();
    theme.on(*window);
    // No layout is installed, so the window imposes no width and the board has to size itself once
    // told that its parent is unbounded.
    auto* board = new CurlingScoreboard(std::move(v), window.get());
    board->setUnboundedParent(true);
    window->resize(windowWidth, 200);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    return board;
  }

  static void tap(CurlingScoreboard* board, QPoint at) {
    QTest::mouseClick(board, Qt::LeftButton, {}, at);
  }

  Scores scores;
  std::vector<int> taps;
  // Declared after scores and taps so that it is destroyed before them: the board inside holds
  // callbacks that refer to both.
  std::unique_ptr<QWidget> window;
};

TEST_F(CurlingScoreboardTest, FormSwitchesToTheTableAt520) {
  CurlingScoreboard* board = showBounded(values(), 519);
  EXPECT_EQ(board->width(), 519);
  EXPECT_EQ(board->form(), ScoreboardForm::narrow);
  // The same board has to change form on a resize, not only when it is built.
  window->resize(520, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(board->width(), 520);
  EXPECT_EQ(board->form(), ScoreboardForm::wide);
  EXPECT_EQ(board->height(), 36 + 1 + 39 + 1 + 39);
}

// However many ends the values name, the scoreboard has no more columns than a game can hold,
// and a table whose ends would not fit their labels becomes the scrolling strip.
TEST_F(CurlingScoreboardTest, NoMoreEndsThanAGameHoldsEachWideEnoughToRead) {
  // The count is total plus extra, limited to 99, with a negative total taken as none: 10 + 1
  // gives 11, and -8 with 3 extra gives 3. In the rows with 2'147'483'647 extra ends a plain int
  // sum would overflow, so the limit has to hold without relying on one.
  const struct {
    int total;
    int extra;
    int columns;
  } cases[] = {{20'000'000, 0, 99},     {2'147'483'647, 2'147'483'647, 99}, {10, 2'147'483'647, 99},
               {-8, 3, 3},              {0, 0, 0},                          {10, 1, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    CurlingScoreboardValues v = values();
    v.totalEnds = c.total;
    v.extraEnds = c.extra;
    CurlingScoreboard* board = showBounded(std::move(v), 720);
    EXPECT_EQ(board->endCount(), c.columns);
    if (c.columns > 0) {
      EXPECT_GE(board->endLabelRect(1).width(), 20);
    }
    // At 720 pixels, 99 columns of at least 20 would need 1980, so the board has to use the strip
    // although it is wider than 520. The 30 merely separates 99 from the small counts in the table
    // above; the exact switch point is not probed.
    EXPECT_EQ(board->form(), c.columns > 30 ? ScoreboardForm::narrow : ScoreboardForm::wide);
  }
}

TEST_F(CurlingScoreboardTest, UnboundedParentTakesTheWindowWidthLess48) {
  CurlingScoreboard* board = showUnbounded(values(), 1000);
  EXPECT_EQ(board->width(), 952);
  EXPECT_EQ(board->form(), ScoreboardForm::wide);
  window->resize(600, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(board->width(), 552) << "follows the window";

  // 40 - 48 would be negative, so the width stops at a floor of 320, which is below 520 and gives
  // the strip.
  board = showUnbounded(values(), 40);
  EXPECT_EQ(board->width(), 320);
  EXPECT_EQ(board->form(), ScoreboardForm::narrow);
}

TEST_F(CurlingScoreboardTest, ExtraEndsAddColumnsLabelledPerForm) {
  CurlingScoreboardValues v = values(11);
  v.extraEnds = 1;
  CurlingScoreboard* board = showBounded(v, 400);
  EXPECT_EQ(board->endCount(), 11);
  // With ten regular ends, end 11 is the first extra one. The strip labels it by its running
  // number, the table by its place among the extra ends: 11 - 10 = 1.
  EXPECT_EQ(board->endLabel(11), "E11");
  EXPECT_EQ(board->endLabel(10), "10");
  window->resize(800, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(board->endLabel(11), "EX1");
  // The table: the ends share what the names and the 54 pixel total leave.
  EXPECT_EQ(board->totalRect(GameSide::red).width(), 54);
  // QRect::right() is the last pixel inside, so adding 1 gives the edge where the total begins:
  // 800 - 54 = 746.
  EXPECT_EQ(board->endLabelRect(11).right() + 1, board->width() - 54);
  EXPECT_NEAR(board->endLabelRect(1).width(), board->endLabelRect(11).width(), 1);
}

TEST_F(CurlingScoreboardTest, CellsShowEmphasisAndTheHammerUntilTheEndIsScored) {
  scores.set(1, 2, 0);
  scores.set(2, 0, 0);
  CurlingScoreboard* board = showBounded(values(4), 800);
  // End 1 went 2:0, so red's cell is strong and yellow's weak. End 2 is stored as 0:0, and without
  // a scorer both sides get medium.
  const ScoreCellContent scorer = board->cellContent(1, GameSide::red);
  EXPECT_EQ(scorer.points, 2);
  EXPECT_EQ(scorer.emphasis, ScoreEmphasis::strong);
  EXPECT_EQ(board->cellContent(1, GameSide::yellow).emphasis, ScoreEmphasis::weak);
  EXPECT_EQ(board->cellContent(2, GameSide::red).emphasis, ScoreEmphasis::medium);
  EXPECT_EQ(board->cellContent(2, GameSide::yellow).emphasis, ScoreEmphasis::medium);

  // End 4 in play, unscored, hammer with yellow: the icon on yellow's row only.
  EXPECT_TRUE(board->cellContent(4, GameSide::yellow).showsHammer);
  EXPECT_FALSE(board->cellContent(4, GameSide::red).showsHammer);
  // End 3 has no score either, so a missing score alone does not bring the icon; the end must also
  // be the one in play.
  EXPECT_FALSE(board->cellContent(3, GameSide::yellow).showsHammer);
  QImage image = board->grab().toImage();
  // Captures image by reference, so after the board is grabbed again the same search runs on the
  // new picture.
  const auto hasPrimary = [&](const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y) == themeColor(board, &ColorRoles::primary)) return true;
    return false;
  };
  EXPECT_TRUE(hasPrimary(board->cellRect(4, GameSide::yellow).adjusted(2, 2, -2, -2)));
  EXPECT_FALSE(hasPrimary(board->cellRect(4, GameSide::red).adjusted(2, 2, -2, -2)));

  // Once scored the icon is gone; the host hands the new values to the same scoreboard.
  scores.set(4, 0, 1);
  // These values still name end 4 as in play with yellow's hammer, so it is the stored score that
  // makes the icon go away.
  CurlingScoreboardValues v = values(4);
  v.yellowTotal = 2;
  board->setValues(v);
  EXPECT_FALSE(board->cellContent(4, GameSide::yellow).showsHammer);
  image = board->grab().toImage();
  EXPECT_FALSE(hasPrimary(board->cellRect(4, GameSide::yellow).adjusted(2, 2, -2, -2)));
}

TEST_F(CurlingScoreboardTest, PowerPlayBoxesTheCallingSidesCellInItsColour) {
  scores.set(3, 2, 0);
  CurlingScoreboardValues v = values(2);
  v.powerPlayEnds = {{3, "red"}};
  v.redColor = QColor("#2D77B3");
  for (const int width : {360, 800}) {
    CurlingScoreboard* board = showBounded(v, width);
    EXPECT_TRUE(board->cellContent(3, GameSide::red).powerPlayBox);
    EXPECT_FALSE(board->cellContent(3, GameSide::yellow).powerPlayBox);
    const QImage image = board->grab().toImage();
    // The box's left edge: 15 pixels left of the cell's centre, 2 pixels wide.
    const QRect red = board->cellRect(3, GameSide::red);
    const QRect yellow = board->cellRect(3, GameSide::yellow);
    // QRectF keeps the geometric centre, while QRect::center() works with the last pixel inside:
    // for a cell at 100 that is 38 wide they give 119 and 118.
    const int centreX = int(QRectF(red).center().x());
    EXPECT_EQ(image.pixelColor(centreX - 14, red.center().y()), QColor("#2D77B3")) << width;
    EXPECT_NE(image.pixelColor(centreX - 14, yellow.center().y()), QColor("#2D77B3")) << width;
  }
}

TEST_F(CurlingScoreboardTest, NarrowStripScrollsOnceFromTheThirdEnd) {
  // The target is (end - 1) x 38 - 40, but not below 0: end 1 gives -40 and end 2 gives -2, both
  // held at 0, and end 3 gives 36.
  for (const auto& [currentEnd, expected] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 36}}) {
    CurlingScoreboard* board = showBounded(values(currentEnd), 320);
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return (board->scrollOffset()) == (expected); })) << "board->scrollOffset() == expected";
    // For an expected 0 the wait above succeeds at once, so this pause gives an unwanted scroll
    // time to show up.
    QTest::qWait(20);
    EXPECT_EQ(board->scrollOffset(), expected) << currentEnd;
  }
  // Later values keep the scroll where it is: the scroll happens once.
  CurlingScoreboard* board = showBounded(values(3), 320);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (board->scrollOffset()) == (36); })) << "board->scrollOffset() == 36";
  // A fresh scroll to end 9 would aim for 8 x 38 - 40 = 264 and stop at this width's limit of 197,
  // so staying at 36 shows that none took place.
  board->setValues(values(9));
  QTest::qWait(20);
  EXPECT_EQ(board->scrollOffset(), 36);
}

TEST_F(CurlingScoreboardTest, NarrowStripScrollIsAnimatedAndClampedToItsEnd) {
  motion::setAnimationsEnabled(true);
  CurlingScoreboard* board = showBounded(values(10), 320);
  EXPECT_EQ(board->scrollOffset(), 0) << "waits for the first frame";
  // (10 - 1) x 38 - 40 = 302, beyond what ten ends in 183 pixels can scroll.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (board->scrollOffset()) == (board->maxScrollOffset()); }, std::chrono::milliseconds(2000))) << "board->scrollOffset() == board->maxScrollOffset()";
  // Ten columns of 38 make 380, of which 320 - 137 = 183 are visible. That leaves 197 to scroll,
  // and the target of 302 is cut to it.
  EXPECT_EQ(board->maxScrollOffset(), 10 * 38 - (320 - 137));
}

class ScoreboardHighlightTest : public CurlingScoreboardTest,
                                public ::testing::WithParamInterface<Brightness> {};

TEST_P(ScoreboardHighlightTest, TheEndInPlayAndExtraEndsAreMarkedInEitherTheme) {
  theme.apply(GetParam());
  CurlingScoreboardValues v = values(2);
  v.extraEnds = 1;
  v.totalEnds = 3;
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
  };
  // Four columns take 4 x 38 = 152 of the 360 - 137 = 223 pixels available, so labels 2 and 4 are
  // both on screen without scrolling.
  CurlingScoreboard* board = showBounded(v, 360);
  QImage image = board->grab().toImage();
  const QRect inPlay = board->endLabelRect(2);
  EXPECT_TRUE(near(image.pixelColor(inPlay.left() + 4, inPlay.top() + 3),
                   themeColor(board, &ColorRoles::primaryContainer)));
  EXPECT_EQ(image.pixelColor(inPlay.left(), inPlay.bottom() + 20), themeColor(board, &ColorRoles::primary))
      << "the line along the column's left edge";
  const QRect extra = board->endLabelRect(4);
  // An extra end is tertiaryContainer at 60 percent over surfaceContainer, mixed per channel: 200
  // over 100 gives 120 + 40 = 160.
  const QColor expectedExtra = [&] {
    const QColor over = themeColor(board, &ColorRoles::tertiaryContainer);
    const QColor under = themeColor(board, &ColorRoles::surfaceContainer);
    const auto mix = [](int a, int b) { return int(std::lround(0.6 * a + 0.4 * b)); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
  }();
  EXPECT_TRUE(near(image.pixelColor(extra.left() + 4, extra.top() + 3), expectedExtra));

  board = showBounded(v, 700);
  image = board->grab().toImage();
  const QRect wideLabel = board->endLabelRect(2);
  EXPECT_EQ(image.pixelColor(wideLabel.left() + 4, wideLabel.top() + 3),
            themeColor(board, &ColorRoles::primaryContainer));
}

INSTANTIATE_TEST_SUITE_P(Themes, ScoreboardHighlightTest,
                         ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) {
                           return std::string(info.param == Brightness::dark ? "dark" : "light");
                         });

TEST_F(CurlingScoreboardTest, TapsOnEndsReachTheHostAndTapsOnNamesAndTotalsDoNot) {
  for (const int width : {360, 800}) {
    // The vector belongs to the fixture and would otherwise carry the first width's taps into the
    // second comparison.
    taps.clear();
    CurlingScoreboard* board = showBounded(values(1), width);
    tap(board, board->cellRect(2, GameSide::red).center());
    tap(board, board->cellRect(3, GameSide::yellow).center());
    tap(board, board->endLabelRect(4).center());
    tap(board, board->nameRect(GameSide::red).center());
    tap(board, board->nameRect(GameSide::yellow).center());
    tap(board, board->totalRect(GameSide::red).center());
    tap(board, board->totalRect(GameSide::yellow).center());
    EXPECT_EQ(taps, (std::vector<int>{2, 3, 4})) << width;
  }
}

TEST_F(CurlingScoreboardTest, DraggingTheStripScrollsWithoutTapping) {
  CurlingScoreboard* board = showBounded(values(1), 320);
  const QPoint from = board->cellRect(3, GameSide::red).center();
  QTest::mousePress(board, Qt::LeftButton, {}, from);
  // The press landed on a cell that reports end 3 when clicked. Twelve moves of 5 pixels follow,
  // and the offset must equal all 60, including the first few that could still have been a shaky
  // click.
  for (int dx = 5; dx <= 60; dx += 5) QTest::mouseMove(board, from - QPoint(dx, 0));
  QTest::mouseRelease(board, Qt::LeftButton, {}, from - QPoint(60, 0));
  EXPECT_EQ(board->scrollOffset(), 60);
  EXPECT_TRUE(taps.empty());
}

TEST_F(CurlingScoreboardTest, CardAddsFourPixelsBelow) {
  window = std::make_unique<QWidget>();
  theme.on(*window);
  auto* column = new QVBoxLayout(window.get());
  column->setContentsMargins(0, 0, 0, 0);
  auto* card = new ScoreboardCard(values(), window.get());
  column->addWidget(card);
  column->addStretch(1);
  window->resize(400, 300);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(card->height(), card->scoreboard()->height() + 4);
  EXPECT_EQ(card->scoreboard()->width(), 400);
  EXPECT_EQ(card->scoreboard()->values().redName, "Comets");
}

}  // namespace
}  // namespace brumora
