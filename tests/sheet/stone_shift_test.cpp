/*
 * Checks how stone shifts and stones that left the sheet are written as JSON and read back, and
 * how a shift becomes an arrow. Shifts are written with both pixels and fractions of the board
 * they were made on, so that a reader with another board size can place them through its own
 * mapping function. Reading a single shift throws on a wrong type, whereas the list readers drop
 * the bad entry and keep the others. The arrow functions work on pixel points alone.
 */
#include "json/json.h"
#include "sheet/stone_shift.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brumora {
namespace {

// The display board doubles fractions so that reading through it is visible.
QPointF onDisplay(double x, double y) { return {x * 1000, y * 2000}; }

StoneShift shift(QPointF from, QPointF to, std::optional<std::int64_t> number = 3) {
  return {.from = from, .to = to, .team = "yellow", .stoneNumber = number};
}

// Compares the whole text, so key order and number format (100.0, not 100) are fixed too. The
// fractions come from the 400 x 800 board: 130 / 400 = 0.325 and 240 / 800 = 0.3.
TEST(StoneShiftJson, WritesEveryKeyInOrder) {
  const auto text =
      liveContactShiftsJson({shift(QPointF(100, 200), QPointF(130, 240))}, QSizeF(400, 800));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->toStdString(),
            R"([{"fromX":100.0,"fromY":200.0,"toX":130.0,"toY":240.0,"fromNormX":0.25,)"
            R"("fromNormY":0.25,"toNormX":0.325,"toNormY":0.3,"team":"yellow","stoneNumber":3,)"
            R"("isOut":false,"isStatic":false}])");
}

TEST(StoneShiftJson, StoneNumberIsWrittenAsNullWhenUnknown) {
  // toMap takes the height first and the width second, the reverse of QSizeF.
  const json::Object o = shift(QPointF(1, 2), QPointF(3, 4), std::nullopt).toMap(800, 400);
  ASSERT_TRUE(o.contains("stoneNumber"));
  EXPECT_TRUE(o.at("stoneNumber").is_null());
}

// A side that cannot be divided by, zero or NaN, leaves the pixel value in the normalised key. The
// other axis is not affected: 200 / 800 is still 0.25.
TEST(StoneShiftJson, BoardWithoutWidthRepeatsThePixels) {
  const json::Object o = shift(QPointF(100, 200), QPointF(130, 240)).toMap(800, 0);
  EXPECT_EQ(o.at("fromNormX").as_double(), 100.0);
  EXPECT_EQ(o.at("toNormX").as_double(), 130.0);
  EXPECT_EQ(o.at("fromNormY").as_double(), 0.25);
  const json::Object nan = shift(QPointF(100, 200), QPointF(130, 240)).toMap(std::nan(""), 400);
  EXPECT_EQ(nan.at("toNormY").as_double(), 240.0);
}

TEST(StoneShiftJson, NoShiftsNoText) {
  EXPECT_FALSE(liveContactShiftsJson({}, QSizeF(400, 800)).has_value());
}

// The result must come from the fractions, not the stored pixels: 0.25 becomes 250 and 500 on the
// display board, and 0.325 and 0.3 become 325 and 600.
TEST(StoneShiftJson, RoundTripsThroughTheDisplayBoard) {
  const StoneShift original = shift(QPointF(100, 200), QPointF(130, 240));
  const auto read =
      readContactShifts(liveContactShiftsJson({original}, QSizeF(400, 800)), onDisplay);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].from, QPointF(250, 500));
  EXPECT_EQ(read[0].to, QPointF(325, 600));
  EXPECT_EQ(read[0].team, "yellow");
  EXPECT_EQ(read[0].stoneNumber, 3);
  EXPECT_FALSE(read[0].isOut);
}

struct ReadCase {
  const char* name;
  const char* element;
  QPointF from;
  QPointF to;
  QString team;
  std::optional<std::int64_t> number;
  bool isOut;
  bool isStatic;
};

class StoneShiftRead : public ::testing::TestWithParam<ReadCase> {};

// A shift is read from its normalised keys if all four are there. Otherwise the pixel keys are
// used, and their size decides whether they are mapped as fractions or taken as they stand.
TEST_P(StoneShiftRead, ReadsStoredForms) {
  const ReadCase& c = GetParam();
  const StoneShift s =
      StoneShift::fromMap(json::asObject(json::parse(std::string_view(c.element))), onDisplay);
  EXPECT_EQ(s.from, c.from);
  EXPECT_EQ(s.to, c.to);
  EXPECT_EQ(s.team, c.team);
  EXPECT_EQ(s.stoneNumber, c.number);
  EXPECT_EQ(s.isOut, c.isOut);
  EXPECT_EQ(s.isStatic, c.isStatic);
}

// Pixel keys count as fractions only while none of the four exceeds 2, so toY 2.0001 turns the
// whole shift into pixels, its 0.5 and 0.4 included. A single missing normalised key makes the
// other three ignored. Absent or null coordinates read as 0, and an absent or null team as red.
// The key number stands in when stoneNumber is absent or null, but isOutStone has no say once
// isOut is false.
INSTANTIATE_TEST_SUITE_P(
    , StoneShiftRead,
    ::testing::Values(
        ReadCase{"NormalisedKeysWin",
                 R"({"fromX":100,"fromY":200,"toX":130,"toY":240,"fromNormX":0.25,)"
                 R"("fromNormY":0.25,"toNormX":0.3,"toNormY":0.5,"team":"red","stoneNumber":2})",
                 {250, 500},
                 {300, 1000},
                 "red",
                 2,
                 false,
                 false},
        ReadCase{"SmallPixelKeysAreFractions",
                 R"({"fromX":0.5,"fromY":0.4,"toX":0.5,"toY":0.3})",
                 {500, 800},
                 {500, 600},
                 "red",
                 std::nullopt,
                 false,
                 false},
        ReadCase{"TwoIsStillAFraction",
                 R"({"fromX":2,"fromY":2,"toX":0,"toY":1.5})",
                 {2000, 4000},
                 {0, 3000},
                 "red",
                 std::nullopt,
                 false,
                 false},
        ReadCase{"JustAboveTwoIsPixels",
                 R"({"fromX":0.5,"fromY":0.4,"toX":0.5,"toY":2.0001})",
                 {0.5, 0.4},
                 {0.5, 2.0001},
                 "red",
                 std::nullopt,
                 false,
                 false},
        ReadCase{"LargePixelKeysStand",
                 R"({"fromX":0.5,"fromY":0.4,"toX":0.5,"toY":450})",
                 {0.5, 0.4},
                 {0.5, 450},
                 "red",
                 std::nullopt,
                 false,
                 false},
        ReadCase{"OneNormalisedKeyMissing",
                 R"({"fromX":120,"fromY":40,"toX":5,"toY":6,"fromNormX":0.1,"fromNormY":0.1,)"
                 R"("toNormX":0.2})",
                 {120, 40},
                 {5, 6},
                 "red",
                 std::nullopt,
                 false,
                 false},
        ReadCase{"Aliases",
                 R"({"toY":0.5,"team":"yellow","number":4,"isOutStone":true})",
                 {0, 0},
                 {0, 1000},
                 "yellow",
                 4,
                 true,
                 false},
        ReadCase{"StoneNumberBeforeNumber",
                 R"({"stoneNumber":5,"number":4,"isOut":false,"isOutStone":true,"isStatic":true})",
                 {0, 0},
                 {0, 0},
                 "red",
                 5,
                 false,
                 true},
        ReadCase{"NullsTakeDefaults",
                 R"({"team":null,"stoneNumber":null,"number":1,"isOut":null,"toX":null})",
                 {0, 0},
                 {0, 0},
                 "red",
                 1,
                 false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Null is accepted as absent, but a value of the wrong type is not converted: neither "1" for a
// number nor 1 for a bool. In the last text all four normalised keys are present, so the bad one
// throws instead of sending the reader back to the pixel keys.
TEST(StoneShiftMalformed, WrongKindsThrow) {
  for (const char* text :
       {R"({"fromX":"1"})", R"({"team":3})", R"({"stoneNumber":2.5})", R"({"isOut":1})",
        R"({"fromNormX":0.1,"fromNormY":0.1,"toNormX":0.1,)"
        R"("toNormY":"x"})"}) {
    EXPECT_THROW(
        (void)StoneShift::fromMap(json::asObject(json::parse(std::string_view(text))), onDisplay),
        json::TypeError)
        << text;
  }
}

// Every entry chooses its own scale: the first holds fractions and is mapped to (500, 1000), the
// last has 300 and stays in pixels. The number, the null and the object with a wrong type between
// them are dropped without ending the read.
TEST(ContactShiftsList, SkipsWhatCannotBeReadAndKeepsTheRest) {
  const QString text = R"([{"toX":0.5,"toY":0.5},7,{"fromX":"bad"},null,{"toX":300,"toY":10}])";
  const auto shifts = readContactShifts(text, onDisplay);
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_EQ(shifts[0].to, QPointF(500, 1000));
  EXPECT_EQ(shifts[1].to, QPointF(300, 10));
}

// Callers get an empty list, not an exception, for absent, blank, truncated or non-array text. The
// deeply nested brackets hold no object at any level, so they yield no shift either.
TEST(ContactShiftsList, UnusableTextsAreEmptyLists) {
  for (const std::optional<QString>& text :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  \n"),
        std::optional<QString>("{\"fromX\":1}"), std::optional<QString>("[1,"),
        std::optional<QString>("[]"),
        std::optional<QString>(QString(200, '[') + QString(200, ']'))}) {
    EXPECT_TRUE(readContactShifts(text, onDisplay).empty())
        << text.value_or("<none>").left(20).toStdString();
  }
}

// An unset isStatic leaves its key out, unlike an unknown stone number in a shift, which is
// written as null. Positions outside the board, such as x -0.1, are written unclamped.
TEST(StoneOutJson, WritesStaticOnlyWhenKnown) {
  EXPECT_EQ(
      stoneOutsJson(
          {StoneOut{
              .team = "yellow", .number = 2, .x = 0.5, .y = 1.0, .fromX = 0.5, .fromY = 0.25}})
          ->toStdString(),
      R"([{"team":"yellow","number":2,"x":0.5,"y":1.0,"fromX":0.5,"fromY":0.25}])");
  EXPECT_EQ(
      stoneOutsJson(
          {StoneOut{
              .number = 0, .isStatic = true, .x = -0.1, .y = 0.5, .fromX = 0.1, .fromY = 0.5}})
          ->toStdString(),
      R"([{"team":"red","number":0,"isStatic":true,"x":-0.1,"y":0.5,"fromX":0.1,"fromY":0.5}])");
  EXPECT_FALSE(stoneOutsJson({}).has_value());
}

// Here x and y are required, whereas a shift reads missing coordinates as 0. Of the six entries
// only numbers 3 and 4 survive; the others lack y, have a string for x, are no object, or have a
// number as team. fromX and fromY are optional one by one.
TEST(StoneOutJson, ReadsLeniently) {
  const QString text = R"([{"stoneNumber":3,"x":0.1,"y":0.2},{"team":"yellow","number":1,"x":0.3},)"
                       R"({"team":"yellow","number":2,"x":"0.3","y":0.4},"skip",)"
                       R"({"team":"yellow","number":4,"isStatic":false,"x":1,"y":2,"fromX":0.5},)"
                       R"({"team":5,"number":6,"x":1,"y":2}])";
  const std::vector<StoneOut> outs = readStoneOuts(text);
  ASSERT_EQ(outs.size(), 2u);
  EXPECT_EQ(outs[0].team, "red");
  EXPECT_EQ(outs[0].number, 3);
  EXPECT_FALSE(outs[0].isStatic.has_value());
  EXPECT_FALSE(outs[0].fromX.has_value());
  EXPECT_EQ(outs[1].number, 4);
  EXPECT_EQ(outs[1].isStatic, false);
  EXPECT_EQ(outs[1].x, 1.0);
  EXPECT_EQ(outs[1].fromX, 0.5);
  EXPECT_FALSE(outs[1].fromY.has_value());
  EXPECT_TRUE(readStoneOuts(QString("[]")).empty());
  EXPECT_TRUE(readStoneOuts(std::nullopt).empty());
}

struct ArrowCase {
  const char* name;
  StoneShift shift;
  bool drawn;
  // Checked only when the arrow is drawn, so the undrawn cases leave it empty.
  QPointF tip;
  bool head;
};

class ShiftArrowGeometry : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ShiftArrowGeometry, TipAndHead) {
  const ArrowCase& c = GetParam();
  const std::optional<ShiftArrow> arrow = shiftArrow(c.shift);
  // Must be an assertion that ends the test: the lines after it dereference the arrow.
  ASSERT_EQ(arrow.has_value(), c.drawn);
  if (!arrow) return;
  EXPECT_EQ(arrow->from, c.shift.from);
  EXPECT_NEAR(arrow->tip.x(), c.tip.x(), 1e-9);
  EXPECT_NEAR(arrow->tip.y(), c.tip.y(), 1e-9);
  EXPECT_EQ(arrow->headLeft.has_value(), c.head);
  EXPECT_EQ(arrow->red, c.shift.team == "red");
}

// Beyond a length of 12 the tip stops 12 before the target. The diagonal is 50 long with direction
// (0.6, 0.8), so it gives up 7.2 and 9.6. The head depends on the shaft that is left, not on the
// distance moved: 12.5 leaves 0.5 and gets none, while a move of 10 is drawn in full and has one.
INSTANTIATE_TEST_SUITE_P(
    , ShiftArrowGeometry,
    ::testing::Values(
        ArrowCase{"ShortReachesTheStone",
                  {.from = {0, 0}, .to = {10, 0}, .team = "red"},
                  true,
                  {10, 0},
                  true},
        ArrowCase{"LongStopsTwelveShort",
                  {.from = {0, 0}, .to = {0, 40}, .team = "yellow"},
                  true,
                  {0, 28},
                  true},
        ArrowCase{"DiagonalStopsTwelveShort",
                  {.from = {0, 0}, .to = {30, 40}, .team = "blue"},
                  true,
                  {30 - 7.2, 40 - 9.6},
                  true},
        ArrowCase{
            "JustOverTwelveHasNoHead", {.from = {0, 0}, .to = {12.5, 0}}, true, {0.5, 0}, false},
        ArrowCase{"TooShort", {.from = {0, 0}, .to = {0.5, 0}}, false, {}, false},
        ArrowCase{
            "OutIsNotDrawn", {.from = {0, 0}, .to = {0, 40}, .isOut = true}, false, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The tip is at (0, 28), so the head's base lies 8 back at y 20 and reaches 4 to each side. As y
// grows downwards, the left of an arrow pointing down is at positive x.
TEST(ShiftArrowHead, IsEightLongAndEightWide) {
  const ShiftArrow arrow = *shiftArrow({.from = {0, 0}, .to = {0, 40}, .team = "red"});
  EXPECT_EQ(*arrow.headLeft, QPointF(4, 20));
  EXPECT_EQ(*arrow.headRight, QPointF(-4, 20));
}

}  // namespace
}  // namespace brumora
