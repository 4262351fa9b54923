/*
 * Tests the recovery of a board's width-to-height ratio from stones stored only as fractions of
 * that board, and the conversion of such fractions to metres. Stones waiting in the bank have
 * known places, so one snapshot of them can reveal the aspect it was recorded with. The checks
 * build up in steps: fit one snapshot, judge whether the fit can be relied on, convert a point,
 * resolve an aspect for each shot of a game, and finally fit a whole game subject to its date.
 * Fixture helpers make snapshots and games at a chosen aspect, which the code under test must find
 * again.
 */
#include "sheet/legacy_coords.h"

#include "json/date_time.h"
#include "models/stone_position.h"
#include "support/legacy_snapshot_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brumora {
namespace {

using testing::bankGame;
using testing::bankSnapshot;

// Lies after the first fitted day of both layouts, so a missing result in the tests using it is
// due to the positions and not to the date.
const DateTime kFittedDay = DateTime::local(2026, 11, 1, 12);

struct AspectCase {
  const char* name;
  BankLayout layout;
  double aspect;
  int shot;
};

class InferAspectRecovery : public ::testing::TestWithParam<AspectCase> {};

// The snapshot is generated at a known aspect and the search is not told which. Both teams' stones
// must take part, hence twice the number per team, and undisturbed data must leave almost no
// error.
TEST_P(InferAspectRecovery, RecoversTheRecordingAspect) {
  const AspectCase& c = GetParam();
  const auto snapshot = bankSnapshot("g", 1, c.shot, c.aspect, c.layout);
  const std::optional<AspectFit> fit = LegacyCoords::inferAspect(snapshot, c.layout);
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->aspect, c.aspect, 0.001);
  EXPECT_EQ(fit->stoneCount, 2 * stonesPerTeam(c.layout));
  EXPECT_LT(fit->error, 1e-6);
  EXPECT_TRUE(fit->isConfident());
}

INSTANTIATE_TEST_SUITE_P(
    , InferAspectRecovery,
    ::testing::Values(AspectCase{"ClassicHalf", BankLayout::classic, 0.5, 1},
                      AspectCase{"ClassicNarrow", BankLayout::classic, 0.35, 4},
                      AspectCase{"ClassicSquare", BankLayout::classic, 1.0, 2},
                      AspectCase{"ClassicWide", BankLayout::classic, 1.7777, 6},
                      AspectCase{"MixedDoublesTall", BankLayout::doubleMixed, 0.46, 1},
                      AspectCase{"MixedDoublesWide", BankLayout::doubleMixed, 1.4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InferAspect, FirstSnapshotDecidesAndUnnumberedStonesAreLeftOut) {
  // End 2 is put in front of end 1 on purpose: the first snapshot is chosen by end and shot
  // number, not by place in the list. Picking by list order would give 0.8 instead of 0.5.
  auto positions = bankSnapshot("g", 2, 3, 0.8, BankLayout::classic);
  const auto first = bankSnapshot("g", 1, 5, 0.5, BankLayout::classic);
  positions.insert(positions.end(), first.begin(), first.end());
  StonePosition preplaced;
  preplaced.endNumber = 1;
  preplaced.shotNumber = 1;  // earlier, but without a number
  preplaced.x = 0.9;
  preplaced.y = 0.9;
  positions.push_back(preplaced);
  // A numbered stone with an unusable coordinate, in a shot earlier than the real snapshot. If it
  // counted, shot 1 would become the first set and the 16 good stones of shot 5 would be passed
  // over.
  StonePosition broken = first.front();
  broken.shotNumber = 1;
  broken.x = std::numeric_limits<double>::quiet_NaN();
  positions.push_back(broken);

  const std::optional<AspectFit> fit = LegacyCoords::inferAspect(positions, BankLayout::classic);
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->aspect, 0.5, 0.001);
  EXPECT_EQ(fit->stoneCount, 16);
}

TEST(InferAspect, NothingToFit) {
  EXPECT_FALSE(LegacyCoords::inferAspect({}, BankLayout::classic).has_value());
  auto other = bankSnapshot("g", 1, 1, 0.5, BankLayout::classic);
  // Stones of a team the bank does not know have no expected place, so neither the search nor a
  // fit at a given aspect has anything to measure.
  for (StonePosition& p : other) p.team = "blue";
  EXPECT_FALSE(LegacyCoords::inferAspect(other, BankLayout::classic).has_value());
  EXPECT_FALSE(LegacyCoords::snapshotFit(other, BankLayout::classic, 0.5).has_value());
}

struct ConfidenceCase {
  const char* name;
  // Filled in the order aspect, error, stone count.
  AspectFit fit;
  bool lookalike;
  bool confident;
};

class AspectFitConfidence : public ::testing::TestWithParam<ConfidenceCase> {};

TEST_P(AspectFitConfidence, Rules) {
  const ConfidenceCase& c = GetParam();
  EXPECT_EQ(c.fit.isNearOldGeometryLookalike(), c.lookalike);
  EXPECT_EQ(c.fit.isConfident(), c.confident);
}

// The limits are inclusive: an error of 0.01 and a count of four stones still pass. Near a
// lookalike aspect the error limit drops to 0.000001. That zone reaches about 0.002 to the side,
// so an offset of 0.0019 is inside and 0.0021 outside, where the same error of 0.005 is accepted
// again. A NaN error must count as not confident.
INSTANTIATE_TEST_SUITE_P(
    , AspectFitConfidence,
    ::testing::Values(
        ConfidenceCase{"Good", {0.5, 0.01, 16}, false, true},
        ConfidenceCase{"ErrorTooLarge", {0.5, 0.0101, 16}, false, false},
        ConfidenceCase{"ThreeStones", {0.5, 0.0, 3}, false, false},
        ConfidenceCase{"FourStones", {0.5, 0.0, 4}, false, true},
        ConfidenceCase{"EqualScaleExact", {0.574, 0.000001, 16}, true, true},
        ConfidenceCase{"EqualScaleLoose", {0.574, 0.0000011, 16}, true, false},
        ConfidenceCase{"EqualScaleEdge", {0.573671497584541 + 0.0019, 0.005, 16}, true, false},
        ConfidenceCase{"EqualScaleOutside", {0.573671497584541 + 0.0021, 0.005, 16}, false, true},
        ConfidenceCase{"OldLookalikeExact", {0.7649, 0.0, 16}, true, true},
        ConfidenceCase{"OldLookalikeLoose", {0.7649, 0.0005, 16}, true, false},
        ConfidenceCase{"NaNError", {0.5, std::numeric_limits<double>::quiet_NaN(), 16}, false,
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

// The two aspects that older geometry could also explain need a near-perfect fit; the same small
// misplacement is accepted elsewhere.
TEST(InferAspect, LookalikeAspectsNeedANearPerfectFit) {
  for (const double aspect : {kEqualScaleAspect, kOldGeometryLookalikeAspect}) {
    const auto exact = bankSnapshot("g", 1, 1, aspect, BankLayout::classic);
    const auto exactFit = LegacyCoords::inferAspect(exact, BankLayout::classic);
    ASSERT_TRUE(exactFit.has_value());
    EXPECT_TRUE(exactFit->isNearOldGeometryLookalike()) << aspect;
    EXPECT_TRUE(exactFit->isConfident()) << aspect << " error " << exactFit->error;

    const auto nudged = bankSnapshot("g", 1, 1, aspect, BankLayout::classic, 0.0001);
    // The fit is measured at the given aspect here, so the result shows the error of the nudge at
    // the lookalike itself and does not depend on where a search would settle.
    const auto nudgedFit = LegacyCoords::snapshotFit(nudged, BankLayout::classic, aspect);
    ASSERT_TRUE(nudgedFit.has_value());
    EXPECT_GT(nudgedFit->error, 1e-6);
    EXPECT_FALSE(nudgedFit->isConfident()) << aspect;
  }
  // The same nudge of 0.0001 at 0.5, away from both lookalikes, stays within the ordinary error
  // limit.
  const auto elsewhere = bankSnapshot("g", 1, 1, 0.5, BankLayout::classic, 0.0001);
  EXPECT_TRUE(LegacyCoords::snapshotFit(elsewhere, BankLayout::classic, 0.5)->isConfident());
}

TEST(LegacyCoordsToMeters, ConvertsFractionsOnlyWithinTheFractionRange) {
  // Only the shape of the board matters, so a board 0.5 wide and 1 high stands for every board of
  // aspect 0.5. The fraction 0.5 across is then 0.25 in its units.
  const SheetGeometry g = SheetGeometry::fromSize(QSizeF(0.5, 1.0));
  const std::optional<QPointF> centre = LegacyCoords::toMeters(0.5, 0.5, 0.5);
  ASSERT_TRUE(centre.has_value());
  EXPECT_NEAR(centre->x(), 0.0, 1e-12);
  EXPECT_NEAR(centre->y(), g.toMeters(QPointF(0.25, 0.5)).y(), 1e-12);

  // Fractions from 0 to 2 are accepted with both ends included, so a stone may lie past the edge
  // of the board. Anything outside, a NaN, or an aspect that is not positive and finite gives no
  // point.
  EXPECT_TRUE(LegacyCoords::toMeters(2.0, 2.0, 0.5).has_value());
  EXPECT_TRUE(LegacyCoords::toMeters(0.0, 0.0, 0.5).has_value());
  EXPECT_FALSE(LegacyCoords::toMeters(2.0000001, 0.5, 0.5).has_value());
  EXPECT_FALSE(LegacyCoords::toMeters(0.5, 2.0000001, 0.5).has_value());
  EXPECT_FALSE(LegacyCoords::toMeters(2.5, 0.5, 0.5).has_value());
  EXPECT_FALSE(LegacyCoords::toMeters(-0.01, 0.5, 0.5).has_value());
  EXPECT_FALSE(LegacyCoords::toMeters(0.5, 0.5, 0).has_value());
  EXPECT_FALSE(LegacyCoords::toMeters(0.5, 0.5, -1).has_value());
  EXPECT_FALSE(
      LegacyCoords::toMeters(0.5, 0.5, std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(
      LegacyCoords::toMeters(std::numeric_limits<double>::quiet_NaN(), 0.5, 0.5).has_value());
}

// A round trip: metres to pixels on the recording board, pixels to fractions, and fractions back
// to metres. One tall and one wide board are used, so the conversion has to hold for both shapes.
TEST(LegacyCoordsToMeters, LandsWhereTheRecordingBoardDrewTheStone) {
  for (const QSizeF board : {QSizeF(390, 800), QSizeF(1600, 900)}) {
    const SheetGeometry g = SheetGeometry::fromSize(board);
    const QPointF px = g.toPixels(0.7, 1.2);
    const auto m = LegacyCoords::toMeters(px.x() / board.width(), px.y() / board.height(),
                                          board.width() / board.height());
    ASSERT_TRUE(m.has_value());
    EXPECT_NEAR(m->x(), 0.7, 1e-9);
    EXPECT_NEAR(m->y(), 1.2, 1e-9);
  }
}

// Copies the stones of one end whose shot lies between from and to, both included, in their
// original order. The tests use it to splice games recorded at different sizes into one.
std::vector<StonePosition> shotsOf(const std::vector<StonePosition>& all, int end, int from,
                                   int to) {
  std::vector<StonePosition> out;
  for (const StonePosition& p : all) {
    if (p.endNumber == end && p.shotNumber >= from && p.shotNumber <= to) out.push_back(p);
  }
  return out;
}

TEST(ResolveSnapshotAspects, EveryShotOfASteadyGameGetsItsAspect) {
  // The list gives one aspect per end, so this is a game of two ends with 16 shots each, which
  // explains the 32 keys of end and shot below.
  const auto game = bankGame("g", BankLayout::classic, {0.5, 0.5});
  const auto aspects = LegacyCoords::resolveSnapshotAspects(game, BankLayout::classic);
  EXPECT_EQ(aspects.size(), 32u);
  for (const auto& [key, aspect] : aspects) EXPECT_NEAR(aspect, 0.5, 0.001);
  // Shot 14 is not examined: it takes the aspect of the examined sets around it.
  EXPECT_TRUE(aspects.contains({1, 14}));
}

TEST(ResolveSnapshotAspects, ResizeBetweenEndsDropsTheEarlierEnd) {
  // End 1 is steady in itself, yet all of its 16 shots are given up because the next end was
  // recorded at another aspect. A shot without an aspect is preferred to one with a doubtful
  // aspect.
  const auto game = bankGame("g", BankLayout::classic, {0.5, 0.62});
  const auto aspects = LegacyCoords::resolveSnapshotAspects(game, BankLayout::classic);
  EXPECT_EQ(aspects.size(), 16u);
  for (int shot = 1; shot <= 16; ++shot) {
    EXPECT_FALSE(aspects.contains({1, shot}));
    ASSERT_TRUE(aspects.contains({2, shot}));
    EXPECT_NEAR(aspects.at({2, shot}), 0.62, 0.001);
  }
}

TEST(ResolveSnapshotAspects, ResizeWithinAnEndKeepsBothAspects) {
  // Shots 1-6 at 0.5, shots 7-16 and the next end at 0.62.
  auto game = shotsOf(bankGame("g", BankLayout::classic, {0.5}), 1, 1, 6);
  const auto later = bankGame("g", BankLayout::classic, {0.62, 0.62});
  const auto rest = shotsOf(later, 1, 7, 16);
  const auto end2 = shotsOf(later, 2, 1, 16);
  game.insert(game.end(), rest.begin(), rest.end());
  game.insert(game.end(), end2.begin(), end2.end());

  // End 1 finishes at the aspect end 2 begins with, so nothing is dropped, unlike a resize between
  // the ends. The change is placed exactly: shot 6 keeps 0.5 and shot 7 has 0.62.
  const auto aspects = LegacyCoords::resolveSnapshotAspects(game, BankLayout::classic);
  EXPECT_EQ(aspects.size(), 32u);
  EXPECT_NEAR(aspects.at({1, 6}), 0.5, 0.001);
  EXPECT_NEAR(aspects.at({1, 7}), 0.62, 0.001);
  EXPECT_NEAR(aspects.at({1, 15}), 0.62, 0.001);
}

TEST(ResolveSnapshotAspects, UnexaminedSetsThatDisagreeDropTheirEnd) {
  // Shots 13-16 are too late in the end to be examined; recorded after a resize they no longer
  // match the examined sets before them.
  auto game = shotsOf(bankGame("g", BankLayout::classic, {0.5}), 1, 1, 12);
  // End 2 goes back to 0.5, the aspect end 1 started with, so comparing the two ends shows no
  // resize. Only the tail of end 1 can give it away, and the whole end is then dropped, shot 1
  // included.
  const auto later = bankGame("g", BankLayout::classic, {0.62, 0.5});
  const auto tail = shotsOf(later, 1, 13, 16);
  const auto end2 = shotsOf(later, 2, 1, 16);
  game.insert(game.end(), tail.begin(), tail.end());
  game.insert(game.end(), end2.begin(), end2.end());

  const auto aspects = LegacyCoords::resolveSnapshotAspects(game, BankLayout::classic);
  EXPECT_FALSE(aspects.contains({1, 1}));
  EXPECT_FALSE(aspects.contains({1, 14}));
  EXPECT_EQ(aspects.size(), 16u);
}

TEST(ResolveSnapshotAspects, NonConfidentFitsAreRejected) {
  auto game = bankGame("g", BankLayout::classic, {0.5, 0.5});
  // Scatter end 2, shot 3: its stones fit no board.
  for (StonePosition& p : game) {
    if (p.endNumber == 2 && p.shotNumber == 3) {
      // Puts the stones in one row at mid-height, spaced by number: stone 4 lands at x = 0.3. The
      // number can be read without a check because the bank's stones have one.
      p.x = 0.1 + 0.05 * static_cast<double>(*p.stoneNumber);
      p.y = 0.5;
    }
  }
  const auto aspects = LegacyCoords::resolveSnapshotAspects(game, BankLayout::classic);
  // One bad set costs its whole end, so shot 1 of end 2 is gone as well, while end 1 keeps its 16
  // shots.
  EXPECT_EQ(aspects.size(), 16u);
  EXPECT_TRUE(aspects.contains({1, 16}));
  EXPECT_FALSE(aspects.contains({2, 1}));
}

struct DateCase {
  const char* name;
  BankLayout layout;
  std::optional<DateTime> created;
  bool fitted;
};

class InferGameDates : public ::testing::TestWithParam<DateCase> {};

// A game that is too old still yields a fit object, but one without aspects. That differs from no
// fit at all, which means the first set could not be fitted.
TEST_P(InferGameDates, OnlyGamesFromTheCurrentGeometryOnAreFitted) {
  const DateCase& c = GetParam();
  const auto game = bankGame("g", c.layout, {0.5, 0.5});
  const std::optional<LegacyGameFit> fit = LegacyCoords::inferGame(game, c.layout, c.created);
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(fit->aspectFor(1, 1).has_value(), c.fitted);
  EXPECT_EQ(fit->aspects().empty(), !c.fitted);
  if (c.fitted) {
    EXPECT_NEAR(*fit->aspectFor(2, 3), 0.5, 0.001);
  }
}

// Each layout has its own first day, and midnight at its start already counts while a minute
// earlier does not. The UTC case is half past midnight on the first day, which would fall on the
// day before if it were converted to a local time west of UTC. A game without a date is treated as
// too old.
INSTANTIATE_TEST_SUITE_P(
    , InferGameDates,
    ::testing::Values(
        DateCase{"ClassicDayBefore", BankLayout::classic, DateTime::local(2026, 8, 27, 23, 59),
                 false},
        DateCase{"ClassicFirstDay", BankLayout::classic, DateTime::local(2026, 8, 28), true},
        DateCase{"ClassicUtcFirstDay", BankLayout::classic, DateTime::utc(2026, 8, 28, 0, 30),
                 true},
        DateCase{"MixedDoublesDayBefore", BankLayout::doubleMixed,
                 DateTime::local(2026, 10, 26, 23, 59), false},
        DateCase{"MixedDoublesFirstDay", BankLayout::doubleMixed, DateTime::local(2026, 10, 27),
                 true},
        DateCase{"ClassicDateOnMixedDoublesDay", BankLayout::doubleMixed,
                 DateTime::local(2026, 9, 1), false},
        DateCase{"NoDate", BankLayout::classic, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InferGame, NoFitWhenTheFirstSetCannotBeFitted) {
  auto game = bankGame("g", BankLayout::classic, {0.5});
  // Without numbers no stone can be matched to its place in the bank, so the first set is as good
  // as empty.
  for (StonePosition& p : game) p.stoneNumber.reset();
  EXPECT_FALSE(LegacyCoords::inferGame(game, BankLayout::classic, kFittedDay).has_value());
  EXPECT_FALSE(LegacyCoords::inferGame({}, BankLayout::classic, kFittedDay).has_value());
}

}  // namespace
}  // namespace brumora
