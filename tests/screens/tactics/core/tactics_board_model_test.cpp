/*
 * Checks the tactics board without any widget: the sheet's geometry for a box size, the pushing
 * apart of stones, and the model that lays out, moves, saves and loads sixteen stones. Red stones
 * have indices 0 to 7 and yellow ones 8 to 15. A layout at a usable size must come before
 * positions can be read; a load that arrives earlier waits for it. When the box changes, layout()
 * and loadStones() can return a carry, which moves drawn points along with the board.
 */
#include "board/core/tactics_board_model.h"
#include "screens/tactics/core/tactics_autosave.h"

#include <QLineF>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brumora {
namespace {

// Matches the rounding of the table below. The spacing has three decimals, so seven steps add at
// most 0.0035 to the 0.005 of the first spot, which stays under 0.01.
constexpr double kTol = 0.01;
constexpr double kTopInset = 35.0;

// ---- Sheet geometry ------------------------------------------------------------------------

struct GeometryCase {
  const char* name;
  QSizeF size;
  // Worked out beforehand for each size, in pixels with y growing downwards. columnX is the red
  // column; the yellow one is mirrored to width minus columnX.
  double m, left, hogY, teeY, columnX, spacing, firstSpotY, lastSpotY;
};

class TacticsSheetTest : public ::testing::TestWithParam<GeometryCase> {};

// The table gives the independent values and the rest is derived from them here. For 1280 by 800,
// the right edge is 452.64 + 4.75 × 78.889 = 827.36, which mirrors the left edge about 640, and
// backY is 244.22 − 1.83 × 78.889, about 99.85.
TEST_P(TacticsSheetTest, LaysOutTheSheetAndTheHomeColumns) {
  const GeometryCase c = GetParam();
  const TacticsSheet sheet = TacticsSheet::of(c.size);
  EXPECT_NEAR(sheet.m, c.m, kTol);
  EXPECT_NEAR(sheet.left, c.left, kTol);
  EXPECT_NEAR(sheet.right, c.left + 4.75 * sheet.m, kTol);
  EXPECT_NEAR(sheet.centerX, c.size.width() / 2, kTol);
  EXPECT_NEAR(sheet.hogY, c.hogY, kTol);
  EXPECT_NEAR(sheet.teeY, c.teeY, kTol);
  EXPECT_NEAR(sheet.backY, sheet.teeY - 1.83 * sheet.m, kTol);
  EXPECT_NEAR(sheet.r, 0.914 / M_PI * sheet.m / 2, 1e-9);

  const auto spots = tacticsHomeSpots(sheet);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(spots[i].x(), c.columnX, kTol) << i;
    // Index i + 8 is the yellow stone in the same row as red stone i.
    EXPECT_NEAR(spots[i + 8].x(), c.size.width() - c.columnX, kTol) << "yellow mirrors red " << i;
    EXPECT_NEAR(spots[i + 8].y(), spots[i].y(), 1e-9);
    EXPECT_NEAR(spots[i].y(), c.firstSpotY + i * c.spacing, kTol) << i;
  }
  EXPECT_NEAR(spots[7].y(), c.lastSpotY, kTol);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TacticsSheetTest,
    ::testing::Values(
        GeometryCase{"w1280_h800", {1280, 800}, 78.889, 452.64, 749.51, 244.22, 226.32, 26.394, 364.10, 548.86},
        GeometryCase{"w1920_h1080", {1920, 1080}, 110.0, 698.75, 1009.59, 305.04, 349.375, 36.803, 472.19, 729.81},
        // Exactly 600 px uses the narrow limit; the column then keeps 12 px and a radius from the edge.
        GeometryCase{"w600_narrow_limit", {600, 2000}, 111.158, 36.0, 1928.85, 1216.89, 28.170, 37.191, 931.00, 1191.34},
        GeometryCase{"w601_wide_limit", {601, 2000}, 92.842, 80.0, 1940.58, 1345.92, 40.0, 31.063, 949.79, 1167.22}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Collisions ----------------------------------------------------------------------------

const TacticsBounds kOpenBox{.w = 1000, .h = 1000, .topInset = 0, .r = 10};

// With r = 10 two stones touch at 20 px. Centres 15 px apart overlap by 5, so the resting stone
// moves 10, from 115 to 125. They then lie 25 px apart and further passes find nothing to do.
TEST(TacticsCollisionTest, DraggedStonePushesARestingStoneByTwiceTheOverlap) {
  std::vector<QPointF> c{{100, 100}, {115, 100}};
  TacticsBoardModel::resolveCollisions(c, 0, kOpenBox);
  EXPECT_EQ(c[0], QPointF(100, 100)) << "the dragged stone never moves";
  EXPECT_NEAR(c[1].x(), 125, 1e-9);
  EXPECT_NEAR(c[1].y(), 100, 1e-9);

  std::vector<QPointF> reversed{{100, 100}, {115, 100}};
  // The second argument is the index of the dragged stone, so here it is stone 0 that gives way,
  // by the same 10 px.
  TacticsBoardModel::resolveCollisions(reversed, 1, kOpenBox);
  EXPECT_NEAR(reversed[0].x(), 90, 1e-9) << "pushed against the direction when it comes first";
  EXPECT_EQ(reversed[1], QPointF(115, 100));
}

// An index of -1 means that no stone is being dragged. The overlap of 10 is then shared, 5 px
// each, which leaves exactly 20 between the centres.
TEST(TacticsCollisionTest, TwoRestingStonesEndJustTouching) {
  std::vector<QPointF> c{{100, 100}, {110, 100}};
  TacticsBoardModel::resolveCollisions(c, -1, kOpenBox);
  EXPECT_NEAR(c[0].x(), 95, 1e-9);
  EXPECT_NEAR(c[1].x(), 115, 1e-9);
  EXPECT_NEAR(c[0].y(), 100, 1e-9);
}

// Two equal centres give no direction to push in, so the pair is passed over with a dragged stone
// as well as without one.
TEST(TacticsCollisionTest, EqualCentresAreNeverSeparated) {
  std::vector<QPointF> c{{100, 100}, {100, 100}, {300, 300}};
  TacticsBoardModel::resolveCollisions(c, 0, kOpenBox);
  TacticsBoardModel::resolveCollisions(c, -1, kOpenBox);
  EXPECT_EQ(c[0], QPointF(100, 100));
  EXPECT_EQ(c[1], QPointF(100, 100));
}

// The centres are 3 px apart and overlap by 17, so the push of 34 would put the stone at 222. It
// is held at 200 − 10 = 190, even though the two still overlap there.
TEST(TacticsCollisionTest, PushedStonesStayInTheBox) {
  const TacticsBounds box{.w = 200, .h = 200, .topInset = 35, .r = 10};
  std::vector<QPointF> c{{185, 100}, {188, 100}};
  TacticsBoardModel::resolveCollisions(c, 0, box);
  EXPECT_EQ(c[1].x(), 190) << "held at w − r";
}

// ---- The board model -----------------------------------------------------------------------

class TacticsBoardModelTest : public ::testing::Test {
 protected:
  TacticsBoardModel model{kTopInset};

  // Needs a layout at a usable size first; until then there are no stones to read.
  QPointF at(int i) const { return model.stones().at(static_cast<std::size_t>(i)).position; }
  QPointF home(int i) const { return model.homeSpots().at(static_cast<std::size_t>(i)); }
  // A stone's place in metres from the centre line and the tee line.
  QPointF metres(int i) const {
    const TacticsSheet& s = model.sheet();
    return {(at(i).x() - s.centerX) / s.m, (at(i).y() - s.teeY) / s.m};
  }
};

// Numbers start again with each team: index 7 is red 8 and index 8 is yellow 1.
TEST_F(TacticsBoardModelTest, FirstLayoutPutsSixteenStonesHomeInOrder) {
  EXPECT_TRUE(model.exportStones().isEmpty()) << "nothing before the first layout";
  model.layout({1280, 800});
  ASSERT_EQ(model.stones().size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(model.stones()[i].team, i < 8 ? "red" : "yellow");
    EXPECT_EQ(model.stones()[i].number, i % 8 + 1);
    EXPECT_EQ(at(i), home(i));
  }
  const QList<TacticStone> exported = model.exportStones();
  ASSERT_EQ(exported.size(), 16);
  // Exported places are fractions of the box, not pixels, so each axis is divided by its own side.
  EXPECT_NEAR(exported[0].x, 226.319 / 1280, 1e-5);
  EXPECT_NEAR(exported[0].y, 364.096 / 800, 1e-5);
  EXPECT_EQ(exported[15].color, "yellow");
}

TEST_F(TacticsBoardModelTest, DraggedStoneStopsAtTheTopInset) {
  model.layout({1280, 800});
  // move() takes an offset from the stone's present place, not a target. The wild offset is cut so
  // that the whole stone stays below the inset, here at about 35 + 11.48 = 46.48.
  model.move(0, {300, -5000});
  EXPECT_NEAR(at(0).y(), kTopInset + model.sheet().r, 1e-9);
  model.move(0, {-5000, 0});
  EXPECT_NEAR(at(0).x(), model.sheet().r, 1e-9);
}

TEST_F(TacticsBoardModelTest, DraggingOneStoneIntoAnotherPushesIt) {
  model.layout({1280, 800});
  // Red 1 straight down onto red 2, which then pushes red 3 and on down the column; the eight
  // passes leave the chain as it stands after them.
  const QPointF red2 = at(1);
  // Stops red 1 one r short of red 2, so they overlap by r and red 2 is pushed 2 r down. The rows
  // are about 2.3 r apart, so red 2 then overlaps red 3 and the push travels on.
  const QPointF target = home(0) + QPointF(0, home(1).y() - home(0).y() - model.sheet().r);
  model.move(0, target - home(0));
  EXPECT_EQ(at(0), target) << "the dragged stone is never pushed back";
  EXPECT_GT(at(1).y(), red2.y());
  EXPECT_GT(at(2).y(), home(2).y());
  EXPECT_EQ(at(8), home(8)) << "the yellow column is not touched";
}

TEST_F(TacticsBoardModelTest, TheTopmostStoneTakesThePress) {
  model.layout({1280, 800});
  model.loadStones({{.x = 0.5, .y = 0.5, .color = "red"}});
  QList<TacticStone> both(9, TacticStone{});
  // A load pairs by index, so the eight red stones have to be given again to reach yellow 1 at
  // index 8. Their exported fractions put them back where they are.
  for (int i = 0; i < 8; ++i) both[i] = model.exportStones()[i];
  // Only 5 px to the right of red 1, so the two overlap heavily. Loading doesn't push stones
  // apart, which is what lets both lie under one press.
  both[8] = {.x = 0.5 + 5.0 / 1280, .y = 0.5, .color = "yellow"};
  model.loadStones(both);
  EXPECT_EQ(model.stoneAt({640, 400}), 8) << "yellow 1 lies over red 1";
  // This press is at about 629.0. Red 1 reaches left to about 628.5, yellow 1 only to about 633.5.
  EXPECT_EQ(model.stoneAt({640 - model.sheet().r + 0.5, 400}), 0) << "only red 1's square holds it";
  EXPECT_EQ(model.stoneAt({5, 5}), std::nullopt);
}

TEST_F(TacticsBoardModelTest, WiderBoxKeepsHomeStonesHomeAndMovedStonesInMetres) {
  model.layout({1280, 800});
  // The limit for going home is measured in the radius of the new box, about 16 px: 0.9 of it is
  // 14.4 and 1.3 of it is 20.8, on either side of the limit of 19.2.
  const double newR = TacticsSheet::of({1920, 1080}).r;
  model.move(0, {400, -200});            // far off: keeps its metres
  model.move(2, {0.9 * newR, 0});        // slightly off: back on the new spot
  model.move(3, {1.3 * newR, 0});        // just beyond 1.2 new radii: keeps its metres
  // Taken before the layout, because metres() reads the sheet as it is at the time of the call.
  const QPointF far = metres(0);
  const QPointF beyond = metres(3);

  model.layout({1920, 1080});
  for (int i : {1, 2, 4, 5, 6, 7, 8, 15}) EXPECT_EQ(at(i), home(i)) << i;
  EXPECT_NEAR(metres(0).x(), far.x(), 1e-9);
  EXPECT_NEAR(metres(0).y(), far.y(), 1e-9);
  EXPECT_NEAR(metres(3).x(), beyond.x(), 1e-9);

  // A stone freshly moved by a single pixel must not be shifted by a layout that has nothing to
  // do.
  model.move(0, {1, 0});
  const QList<TacticStone> before = model.exportStones();
  model.layout({1920, 1080});
  EXPECT_EQ(model.exportStones()[0].x, before[0].x) << "a layout at the same size changes nothing";
}

// What is drawn follows the layout's carry: a point on a stone goes with it, even a stone held
// at the box's edge or sent home, and any other point keeps its place on the sheet in metres.
TEST_F(TacticsBoardModelTest, ACarryTakesDrawnPointsWithTheirStonesAndKeepsOthersInMetres) {
  model.layout({1920, 1080});
  model.move(0, QPointF(1900, 600) - at(0));  // far right: held at the narrower box's edge
  const QPointF onStone = at(0) + QPointF(3, -2);
  const QPointF onHomeStone = at(9) + QPointF(-4, 5);
  const QPointF onSheet = model.sheet().toPixels({-0.5, 1.0});
  // About 8.5 to the right of the centre line. At the new scale of about 67.8 that would be near x
  // = 1079, outside a box 1000 wide.
  const QPointF stoneMetres = metres(0);

  const std::optional<TacticsCarry> carry = model.layout({1000, 700});
  ASSERT_TRUE(carry.has_value());
  // A point's offset from its stone shrinks with the sheet: about 67.78 / 110 = 0.616, so 3 px to
  // the right become about 1.85.
  const double scale = model.sheet().m / carry->from.m;
  EXPECT_GT(model.sheet().toPixels(stoneMetres).x(), 1000) << "its metres lie outside the box";
  EXPECT_NEAR(at(0).x(), 1000 - model.sheet().r, 1e-9);
  // The expected point hangs on where the stone really ended up. Carried by its metres alone it
  // would land beyond the edge, away from its stone.
  const QPointF a = (*carry)(onStone);
  EXPECT_NEAR(a.x(), at(0).x() + 3 * scale, 1e-9);
  EXPECT_NEAR(a.y(), at(0).y() - 2 * scale, 1e-9);
  EXPECT_EQ(at(9), home(9));
  const QPointF b = (*carry)(onHomeStone);
  EXPECT_NEAR(b.x(), home(9).x() - 4 * scale, 1e-9);
  EXPECT_NEAR(b.y(), home(9).y() + 5 * scale, 1e-9);
  const QPointF c = (*carry)(onSheet);
  const QPointF expected = model.sheet().toPixels({-0.5, 1.0});
  EXPECT_NEAR(c.x(), expected.x(), 1e-9);
  EXPECT_NEAR(c.y(), expected.y(), 1e-9);
  EXPECT_FALSE(model.layout({1000, 700}).has_value()) << "the same size carries nothing";
}

// Stones saved in a box too small for a sheet have no metres: they and what was drawn in that box
// are both taken at their fractions.
TEST_F(TacticsBoardModelTest, ALoadFromABoxWithoutASheetCarriesDrawingsByFractions) {
  model.layout({1000, 700});
  const std::optional<TacticsCarry> carry =
      model.loadStones({{.x = 0.5, .y = 0.25, .color = QStringLiteral("red")}}, QSizeF(100, 60));
  ASSERT_TRUE(carry.has_value());
  EXPECT_EQ(at(0), QPointF(500, 175));
  // (50, 15) in a box of 100 by 60 is (0.5, 0.25), the same fractions as the stone, so point and
  // stone meet at (500, 175) on 1000 by 700.
  EXPECT_EQ((*carry)(QPointF(50, 15)), QPointF(500, 175));
  EXPECT_EQ((*carry)(QPointF(10, 30)), QPointF(100, 350));
}

TEST_F(TacticsBoardModelTest, LoadsByIndexUnclampedAndSkipsWhatIsNoNumber) {
  model.layout({1280, 800});
  model.loadStones({{.x = 0.5, .y = 0.25, .color = "yellow"},
                    {.x = 1.0, .y = 0.5, .color = "red"},
                    {.x = std::numeric_limits<double>::quiet_NaN(), .y = 0.5, .color = "red"}});
  EXPECT_EQ(at(0), QPointF(640, 200)) << "paired by index, colour not read";
  // A dragged stone would be stopped about 11.5 px short of the edge; a load takes the place as it
  // was saved.
  EXPECT_EQ(at(1), QPointF(1280, 400)) << "on the right edge, not clamped";
  EXPECT_EQ(at(2), home(2)) << "a NaN is skipped";
  for (int i = 3; i < 16; ++i) EXPECT_EQ(at(i), home(i)) << i;

  // More entries than there are stones: the last four are ignored. The places are 12.8 px apart,
  // closer than two stones can lie side by side, and still stay as loaded.
  QList<TacticStone> twenty;
  for (int i = 0; i < 20; ++i) twenty.append({.x = 0.01 * (i + 1), .y = 0.9, .color = "red"});
  model.loadStones(twenty);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(at(i).x(), 12.8 * (i + 1), 1e-9) << i;
}

TEST_F(TacticsBoardModelTest, LoadBeforeTheFirstLayoutWaitsForAPositiveScale) {
  model.loadStones({{.x = 0.25, .y = 0.5, .color = "red"}});
  // This layout must not use up the waiting load, which can be placed only once there is a scale.
  model.layout({1280, 80});  // shorter than the band: no scale
  EXPECT_TRUE(model.stones().empty());
  EXPECT_TRUE(model.exportStones().isEmpty());
  model.layout({1280, 800});
  EXPECT_EQ(at(0), QPointF(320, 400));
  EXPECT_EQ(at(1), home(1));
}

TEST_F(TacticsBoardModelTest, BoxTooShortHidesTheStonesUntilItGrowsBack) {
  model.layout({1280, 800});
  model.move(5, {300, -100});
  const QPointF moved = at(5);
  // Without a scale no stones are shown or exported, but the model has to remember their places,
  // or the layout back at 800 would send red 6 home.
  model.layout({1280, 60});
  EXPECT_TRUE(model.stones().empty());
  EXPECT_TRUE(model.exportStones().isEmpty());
  model.layout({1280, 800});
  EXPECT_NEAR(at(5).x(), moved.x(), 1e-9) << "the stones come back where they were";
  EXPECT_NEAR(at(5).y(), moved.y(), 1e-9);
  EXPECT_EQ(at(4), home(4));
}

TEST_F(TacticsBoardModelTest, ResetPutsEveryStoneBackInItsColumn) {
  model.layout({1280, 800});
  model.move(0, {400, -200});
  model.move(9, {-300, 100});
  // Leaves stones displaced both by moves and by a load, so that reset() has to undo either kind.
  model.loadStones({{.x = 0.5, .y = 0.5, .color = "red"}, {.x = 0.6, .y = 0.5, .color = "red"}});
  model.reset();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(at(i), home(i)) << i;
}

// The autosave of one run read by the next at another board size (a restart in another window,
// a language switch that rebuilds the tab): untouched stones stay at home, a moved stone keeps
// its place on the sheet in metres, whether the board is laid out before or after the load.
struct ResizedLoadCase {
  const char* name;
  QSizeF savedIn;
  QSizeF shownIn;
};

class TacticsAutosaveResizeTest : public ::testing::TestWithParam<ResizedLoadCase> {};

TEST_P(TacticsAutosaveResizeTest, HomeStonesStayHomeAndMovedStonesKeepTheirMetres) {
  const ResizedLoadCase& c = GetParam();
  // Takes the model as an argument, because the places are compared between two boards with
  // different sheets.
  const auto metres = [](const TacticsBoardModel& m, int i) {
    const TacticsSheet& s = m.sheet();
    const QPointF p = m.stones()[static_cast<std::size_t>(i)].position;
    return QPointF((p.x() - s.centerX) / s.m, (p.y() - s.teeY) / s.m);
  };
  TacticsBoardModel saved{kTopInset};
  saved.layout(c.savedIn);
  // Red 1 onto the button, yellow 3 a little in front of the house.
  saved.move(0, QPointF(saved.sheet().centerX, saved.sheet().teeY) - saved.stones()[0].position);
  saved.move(10, QPointF(saved.sheet().centerX + 0.5 * saved.sheet().m, saved.sheet().teeY + 2.5 * saved.sheet().m) -
                     saved.stones()[10].position);
  // Goes through the text and not just the lists, so the size that the load relies on has to
  // survive the encoding too.
  const TacticsSnapshot snapshot = decodeTacticsAutosave(encodeTacticsAutosave(saved.exportStones(), {}, c.savedIn));
  ASSERT_EQ(snapshot.boardSize, c.savedIn);

  // The load may have to wait for the layout or may find it already there; both orders must end in
  // the same places.
  for (const bool laidOutFirst : {true, false}) {
    SCOPED_TRACE(laidOutFirst ? "laid out, then loaded" : "loaded, then laid out");
    TacticsBoardModel shown{kTopInset};
    if (laidOutFirst) shown.layout(c.shownIn);
    shown.loadStones(snapshot.stones, snapshot.boardSize);
    if (!laidOutFirst) shown.layout(c.shownIn);
    ASSERT_EQ(shown.stones().size(), 16u);
    for (int i = 0; i < 16; ++i) {
      // Stones 0 and 10 were moved above and are checked by their metres further down.
      if (i == 0 || i == 10) continue;
      EXPECT_EQ(shown.stones()[static_cast<std::size_t>(i)].position, shown.homeSpots()[static_cast<std::size_t>(i)])
          << "stone " << i << " left its home spot";
    }
    for (int i : {0, 10}) {
      EXPECT_NEAR(metres(shown, i).x(), metres(saved, i).x(), 1e-9) << i;
      EXPECT_NEAR(metres(shown, i).y(), metres(saved, i).y(), 1e-9) << i;
    }
  }
}

// The last case keeps the width and changes only the height, so the centre line stays at 450 while
// the scale grows.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TacticsAutosaveResizeTest,
    ::testing::Values(ResizedLoadCase{"NarrowToWide", {420, 700}, {1600, 900}},
                      ResizedLoadCase{"WideToNarrow", {1600, 900}, {420, 700}},
                      ResizedLoadCase{"MiddleToTaller", {900, 700}, {900, 1000}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
