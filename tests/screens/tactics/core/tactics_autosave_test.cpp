/*
 * Checks the JSON text that keeps a tactics board between runs, and the choice of an id for a new
 * board. encodeTacticsAutosave writes stones, strokes and, when given, the board size;
 * decodeTacticsAutosave reads them into a snapshot. A malformed list makes the whole decode throw,
 * while an unusable board size is merely left out.
 */
#include "json/json.h"
#include "screens/tactics/core/tactics_autosave.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(TacticsAutosaveTest, EncodesStonesThenStrokesAndReadsThemBack) {
  const QList<TacticStone> stones = {{.x = 0.5, .y = 0.25, .color = "red"}, {.x = 0.125, .y = 1.0, .color = "yellow"}};
  const QList<TacticStroke> strokes = {
      {.pts = {{0.1, 0.2}, {0.3, 0.4}}, .color = "#ffe1535e", .width = 3.0, .isArrow = false},
      {.pts = {{0.5, 0.5}, {0.5, 0.5}}, .color = "#ffffffff", .width = 2.5, .isArrow = true}};
  const QString text = encodeTacticsAutosave(stones, strokes);
  // The text is compared literally, so the order of the keys and the form of the numbers are part
  // of what is checked. The closing comma shows that a second stone follows.
  EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"stones":[{"x":0.5,"y":0.25,"color":"red"},)")))
      << text.toStdString();
  // A whole number keeps its decimal part: the width is written as 3.0, not 3.
  EXPECT_TRUE(text.contains(QStringLiteral(R"("strokes":[{"pts":[{"x":0.1,"y":0.2},{"x":0.3,"y":0.4}],)"
                                           R"("color":"#ffe1535e","width":3.0,"isArrow":false})")))
      << text.toStdString();

  const TacticsSnapshot back = decodeTacticsAutosave(text);
  ASSERT_EQ(back.stones.size(), 2);
  EXPECT_EQ(back.stones[1].color, "yellow");
  EXPECT_EQ(back.stones[1].y, 1.0);
  ASSERT_EQ(back.strokes.size(), 2);
  EXPECT_EQ(back.strokes[0].pts, strokes[0].pts);
  EXPECT_TRUE(back.strokes[1].isArrow);
  EXPECT_EQ(back.strokes[1].width, 2.5);
}

TEST(TacticsAutosaveTest, KeepsTheBoardSizeAndLeavesOutOneThatDoesNotRead) {
  const QString text = encodeTacticsAutosave({}, {}, QSizeF(420, 652.5));
  EXPECT_TRUE(text.endsWith(QStringLiteral(R"("board":{"width":420.0,"height":652.5}})"))) << text.toStdString();
  EXPECT_EQ(decodeTacticsAutosave(text).boardSize, QSizeF(420, 652.5));
  // In turn: no board at all, a zero width, a list in place of the object, a text as width, and no
  // height. None of them throws, so text saved without a size still loads its stones and strokes.
  for (const char* old : {R"({"stones":[]})", R"({"board":{"width":0,"height":5}})", R"({"board":[1,2]})",
                          R"({"board":{"width":"wide","height":5}})", R"({"board":{"width":3}})"}) {
    EXPECT_EQ(decodeTacticsAutosave(QString::fromUtf8(old)).boardSize, std::nullopt) << old;
  }
}

struct DecodeCase {
  const char* name;
  const char* text;
  int stones;   // -1: throws
  // Not looked at when stones is -1, because the test returns before it counts.
  int strokes;
};

class TacticsAutosaveDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TacticsAutosaveDecodeTest, ReadsBothListsOrNothing) {
  const DecodeCase c = GetParam();
  if (c.stones < 0) {
    EXPECT_THROW((void)decodeTacticsAutosave(QString::fromUtf8(c.text)), json::JsonError);
    // Decoding again below would throw out of the test body.
    return;
  }
  const TacticsSnapshot s = decodeTacticsAutosave(QString::fromUtf8(c.text));
  EXPECT_EQ(s.stones.size(), c.stones);
  EXPECT_EQ(s.strokes.size(), c.strokes);
}

// A missing list counts as empty, but one of the wrong kind rejects everything: StrokesNotAList
// has a readable stone and still throws. A missing isArrow is accepted, and so is a stroke without
// points.
INSTANTIATE_TEST_SUITE_P(
    Cases, TacticsAutosaveDecodeTest,
    ::testing::Values(
        DecodeCase{"StonesMissingStrokesLoad", R"({"strokes":[{"pts":[{"x":0.1,"y":0.1}],"color":"#ffffffff","width":3}]})", 0, 1},
        DecodeCase{"StrokesNotAList", R"({"stones":[{"x":0.1,"y":0.1,"color":"red"}],"strokes":{"a":1}})", -1, 0},
        DecodeCase{"EmptyObject", "{}", 0, 0},
        DecodeCase{"NotAnObject", "[1,2]", -1, 0},
        DecodeCase{"NotJson", "{\"stones\":[", -1, 0},
        DecodeCase{"StoneWithoutColour", R"({"stones":[{"x":0.1,"y":0.1}]})", -1, 0},
        DecodeCase{"StrokeElementNotAnObject", R"({"strokes":[3]})", -1, 0},
        DecodeCase{"ArrowFlagMissing", R"({"strokes":[{"pts":[],"color":"#ff000000","width":1}]})", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TacticsBoardIdTest, TimeUnlessTakenThenOneMoreThanTheLargestNumericId) {
  // Fills in only the id, the one field these cases vary.
  const auto board = [](const char* id) {
    TacticBoard b;
    b.id = QString::fromLatin1(id);
    return b;
  };
  EXPECT_EQ(nextTacticBoardId(1700000000000, {}), "1700000000000");
  // The time is free, so it is used as it stands; the smaller id and the one that is no number
  // don't matter.
  EXPECT_EQ(nextTacticBoardId(1700000000000, {board("1699999999999"), board("abc")}), "1700000000000");
  EXPECT_EQ(nextTacticBoardId(1700000000000, {board("1700000000000")}), "1700000000001");
  // The time is taken and the largest numeric id ends in 5, so the result ends in 6. It is not the
  // first free number, which would end in 1; "x-9" is passed over.
  EXPECT_EQ(nextTacticBoardId(1700000000000, {board("1700000000000"), board("1700000000005"), board("x-9")}),
            "1700000000006")
      << "a synced board from a clock ahead of ours";
}

}  // namespace
}  // namespace brumora
