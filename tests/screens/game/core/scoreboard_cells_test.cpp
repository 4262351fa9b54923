/*
 * Checks the rules that pick the scoreboard's form, width, end labels, cell content and first
 * scroll offset. The calls take plain values, and the tests share no changing state. Cell content
 * is covered by a table of cases for points, emphasis and hammer, and by a separate test for the
 * power play box, which the table expects to be off.
 */
#include "board/core/scoreboard_cells.h"

#include "models/end_score.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(ScoreboardFormTest, TableFrom520AndUnboundedFollowsTheWindow) {
  EXPECT_EQ(scoreboardForm(519), ScoreboardForm::narrow);
  EXPECT_EQ(scoreboardForm(520), ScoreboardForm::wide);
  // A bounded width is used as it is, whatever the window measures.
  EXPECT_EQ(scoreboardWidth(false, 519, 1000), 519);
  // Unbounded, the width is the window less 48: 1000 - 48 = 952.
  EXPECT_EQ(scoreboardWidth(true, 0, 1000), 952);
  EXPECT_EQ(scoreboardWidth(true, 0, 49), 1);
  // Nothing is left of a window of 48, and less than nothing of 40, so the fixed width of 320
  // takes over; 49 still gives 1.
  EXPECT_EQ(scoreboardWidth(true, 0, 48), 320);
  EXPECT_EQ(scoreboardWidth(true, 0, 40), 320);
}

TEST(ScoreboardLabelsTest, ExtraEndsAreNamedPerForm) {
  EXPECT_EQ(narrowEndLabel(10, 10), "10");
  EXPECT_EQ(wideEndLabel(10, 10), "10");
  EXPECT_EQ(narrowEndLabel(11, 10), "E11");
  // The narrow form keeps the end's number, while the wide one counts the extra ends: 11 - 10 = 1
  // here and 10 - 8 = 2 below.
  EXPECT_EQ(wideEndLabel(11, 10), "EX1");
  EXPECT_EQ(wideEndLabel(10, 8), "EX2");
  EXPECT_TRUE(isExtraEnd(9, 8));
  // The last scheduled end is not an extra one.
  EXPECT_FALSE(isExtraEnd(8, 8));
}

struct CellCase {
  const char* name;
  std::optional<EndScore> score;
  GameSide side;
  int end;
  int currentEnd;
  QString currentHammer;
  // Empty when the cell must show no points. The emphasis is then not compared, so its value in
  // those rows has no effect.
  std::optional<std::int64_t> points;
  ScoreEmphasis emphasis;
  bool hammer;
};

class ScoreCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(ScoreCellTest, ShowsPointsEmphasisOrTheHammer) {
  const CellCase& c = GetParam();
  // The score goes in by address and stays owned by the case, which outlives the call.
  const ScoreCellContent cell = scoreCellContent({.end = c.end,
                                                  .side = c.side,
                                                  .currentEnd = c.currentEnd,
                                                  .currentHammer = c.currentHammer,
                                                  .score = &c.score});
  EXPECT_EQ(cell.points, c.points);
  if (c.points) {
    EXPECT_EQ(cell.emphasis, c.emphasis);
  }
  EXPECT_EQ(cell.showsHammer, c.hammer);
  // No power play map is passed in, so no box may appear.
  EXPECT_FALSE(cell.powerPlayBox);
}

const EndScore kTwoNil{.endNumber = 4, .redScore = 2, .yellowScore = 0};
// Both scores keep their defaults; the blank cases expect 0 points on either side.
const EndScore kBlank{.endNumber = 4};
const EndScore kYellowOne{.endNumber = 4, .redScore = 0, .yellowScore = 1};

INSTANTIATE_TEST_SUITE_P(
    Cells, ScoreCellTest,
    ::testing::Values(
        CellCase{"scorerStrong", kTwoNil, GameSide::red, 4, 4, "yellow", 2, ScoreEmphasis::strong, false},
        CellCase{"otherWeak", kTwoNil, GameSide::yellow, 4, 4, "yellow", 0, ScoreEmphasis::weak, false},
        CellCase{"blankRedMedium", kBlank, GameSide::red, 4, 5, "red", 0, ScoreEmphasis::medium, false},
        CellCase{"blankYellowMedium", kBlank, GameSide::yellow, 4, 5, "red", 0, ScoreEmphasis::medium, false},
        CellCase{"yellowRowReadsYellowScore", kYellowOne, GameSide::yellow, 4, 5, "red", 1, ScoreEmphasis::strong, false},
        CellCase{"hammerOnTheHoldersRow", std::nullopt, GameSide::yellow, 4, 4, "yellow", std::nullopt, ScoreEmphasis::weak, true},
        CellCase{"otherRowEmpty", std::nullopt, GameSide::red, 4, 4, "yellow", std::nullopt, ScoreEmphasis::weak, false},
        CellCase{"noHammerOutsideTheEndInPlay", std::nullopt, GameSide::yellow, 5, 4, "yellow", std::nullopt, ScoreEmphasis::weak, false},
        CellCase{"noHammerOnceScored", kYellowOne, GameSide::yellow, 4, 4, "yellow", 1, ScoreEmphasis::strong, false},
        CellCase{"unknownHammerKeyMatchesNeither", std::nullopt, GameSide::red, 4, 4, "Red", std::nullopt, ScoreEmphasis::weak, false}),
    [](const auto& info) { return std::string(info.param.name); });

// This test belongs to the suite ScoreCellTest, while the cases above run as Cells/ScoreCellTest,
// so a filter for ScoreCellTest.* does not pick up the table.
TEST(ScoreCellTest, PowerPlayBoxesOnlyTheCallingSide) {
  // End 5 has a key that names neither side, so it must box neither row. End 4 has no entry.
  const std::map<int, QString> powerPlays{{3, "red"}, {5, "green"}};
  const std::optional<EndScore> score = EndScore{.endNumber = 3, .redScore = 3};
  const auto cell = [&](int end, GameSide side) {
    return scoreCellContent({.end = end, .side = side, .currentEnd = 6, .currentHammer = "red",
                             .score = &score, .powerPlayEnds = &powerPlays});
  };
  EXPECT_TRUE(cell(3, GameSide::red).powerPlayBox);
  EXPECT_FALSE(cell(3, GameSide::yellow).powerPlayBox);
  EXPECT_FALSE(cell(4, GameSide::red).powerPlayBox);
  EXPECT_FALSE(cell(5, GameSide::red).powerPlayBox);
  EXPECT_FALSE(cell(5, GameSide::yellow).powerPlayBox);
}

TEST(NarrowScrollTest, ScrollsOnlyFromTheThirdEnd) {
  EXPECT_EQ(narrowInitialScroll(1), std::nullopt);
  EXPECT_EQ(narrowInitialScroll(2), std::nullopt);
  // The two offsets fit a step of 38 per end: 36 + 8 * 38 = 340 for end 11. The same line would
  // give -2 for end 2, where no scroll is expected.
  EXPECT_EQ(narrowInitialScroll(3), 36);
  EXPECT_EQ(narrowInitialScroll(11), 340);
}

}  // namespace
}  // namespace brumora
