/*
 * Checks how a board size in pixels becomes a sheet geometry, and how stone positions and bank
 * places are mapped through it. The scale is the smaller of what width and height allow; the hog,
 * tee and back lines are then measured up from the bottom edge. Metres have their origin on the
 * tee, with y growing down towards the hog line. Without a valid geometry or a complete metre
 * pair, positions fall back to fractions of the board size.
 */
#include "sheet/sheet_geometry.h"

#include "models/stone_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brumora {
namespace {

// NaN is unequal even to itself, so a result that may be NaN cannot be checked with a plain
// equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct BoardCase {
  // Becomes part of the test name, so googletest needs it unique within the suite and made of
  // letters, digits or underscores.
  const char* name;
  QSizeF size;
  double pxPerMeter;
};

class SheetGeometryBoards : public ::testing::TestWithParam<BoardCase> {};

TEST_P(SheetGeometryBoards, ScaleAndLinesFollowTheLimitingSide) {
  const BoardCase& c = GetParam();
  const SheetGeometry g = SheetGeometry::fromSize(c.size);
  ASSERT_TRUE(g.isValid());
  EXPECT_NEAR(g.pxPerMeter, c.pxPerMeter, 1e-9);
  EXPECT_DOUBLE_EQ(g.centerX, c.size.width() / 2);
  EXPECT_DOUBLE_EQ(g.stoneDiameter, 0.2909352359719847 * g.pxPerMeter);
  // The lines are chained upwards, so an error in one moves those above it. On a 900 px high board
  // at 100 px per metre the stone is 29.09 px wide, the hog line lies at 835.99 and the tee at
  // 195.49.
  EXPECT_DOUBLE_EQ(g.hogY, c.size.height() - 2.2 * g.stoneDiameter);
  EXPECT_DOUBLE_EQ(g.teeY, g.hogY - 6.405 * g.pxPerMeter);
  // The back line stays on the board whichever side limits the scale.
  EXPECT_GT(g.backLineY(), 0.0);
  EXPECT_NEAR(g.rightSideLine() - g.leftSideLine(), 4.75 * g.pxPerMeter, 1e-9);
  EXPECT_NEAR(g.leftSideLine(), (c.size.width() - 4.75 * g.pxPerMeter) / 2, 1e-9);
}

TEST_P(SheetGeometryBoards, MetresAndPixelsRoundTrip) {
  const SheetGeometry g = SheetGeometry::fromSize(GetParam().size);
  // The samples include the hog line (y 6.405) and the back line (y -1.83), so both signs of y are
  // covered.
  for (const QPointF m : {QPointF(0, 0), QPointF(-1.7, 6.405), QPointF(2.1, -1.83),
                          QPointF(0.3, 3.25)}) {
    const QPointF px = g.toPixels(m);
    const QPointF back = g.toMeters(px);
    EXPECT_NEAR(back.x(), m.x(), 1e-9);
    EXPECT_NEAR(back.y(), m.y(), 1e-9);
  }
  EXPECT_EQ(g.toPixels(0, 0), QPointF(g.centerX, g.teeY));
  EXPECT_NEAR(g.toPixels(0, 6.405).y(), g.hogY, 1e-9);
  const QPointF hogCentre = g.toMeters(QPointF(g.centerX, g.hogY));
  EXPECT_NEAR(hogCentre.x(), 0, 1e-12);
  EXPECT_NEAR(hogCentre.y(), 6.405, 1e-9);
}

// The expected scale is the smaller of 0.92 * width / 4.75 and height / 9. For 390 x 800 that is
// 75.5 against 88.9, so the width decides; for 900 x 900 it is 174.3 against 100, so the height
// does.
INSTANTIATE_TEST_SUITE_P(
    , SheetGeometryBoards,
    ::testing::Values(BoardCase{"WidthLimitedPhone", QSizeF(390, 800), 0.92 * 390 / 4.75},
                      BoardCase{"HeightLimitedSquare", QSizeF(900, 900), 100},
                      BoardCase{"HeightLimitedWide", QSizeF(1600, 900), 100},
                      BoardCase{"WidthLimitedTall", QSizeF(400, 900), 0.92 * 400 / 4.75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetGeometry, TeeLiesAboutTwoMetresBelowTheTopWhenTheHeightDecides) {
  const SheetGeometry g = SheetGeometry::fromSize(QSizeF(900, 900));
  EXPECT_NEAR(g.teeY / g.pxPerMeter, 1.9549, 1e-4);
  EXPECT_NEAR(g.backLineY() / g.pxPerMeter, 1.9549 - 1.83, 1e-4);
  // At 100 px per metre the button radius is 15.24 px before the factor, and 15.24 * 1.6 = 24.384.
  EXPECT_NEAR(g.buttonRadius(1.6), 24.384, 1e-9);
  EXPECT_NEAR(g.twelveFootRadius(), 183, 1e-9);
  EXPECT_NEAR(g.dragFloor(900), 900 - 0.4 * g.stoneDiameter, 1e-9);
}

struct InvalidCase {
  const char* name;
  QSizeF size;
};

class SheetGeometryInvalid : public ::testing::TestWithParam<InvalidCase> {};

// The position carries metres as well as fractions, so a result equal to the fractions shows that
// the metres were passed over because the board has no geometry.
TEST_P(SheetGeometryInvalid, FallsBackToNoneOrFractions) {
  const QSizeF size = GetParam().size;
  const SheetGeometry g = SheetGeometry::fromSize(size);
  EXPECT_FALSE(g.isValid());
  EXPECT_FALSE(g.tryToMeters(QPointF(1, 1)).has_value());

  StonePosition p;
  p.x = 0.25;
  p.y = 0.5;
  p.xm = 0.0;
  p.ym = 0.0;
  EXPECT_FALSE(metersOn(p, size).has_value());
  const QPointF shown = pixelsOn(p, size);
  const QPointF fromFractions(0.25 * size.width(), 0.5 * size.height());
  // A NaN side makes the expected fraction point NaN too, which has to count as a match. Infinity
  // already equals itself.
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  EXPECT_TRUE(same(shown.x(), fromFractions.x()));
  EXPECT_TRUE(same(shown.y(), fromFractions.y()));
}

INSTANTIATE_TEST_SUITE_P(, SheetGeometryInvalid,
                         ::testing::Values(InvalidCase{"Empty", QSizeF(0, 0)},
                                           InvalidCase{"ZeroWidth", QSizeF(0, 800)},
                                           InvalidCase{"ZeroHeight", QSizeF(400, 0)},
                                           InvalidCase{"NaNWidth", QSizeF(kNaN, 800)},
                                           InvalidCase{"NaNHeight", QSizeF(400, kNaN)},
                                           InvalidCase{"InfiniteWidth", QSizeF(kInf, 800)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetPointOn, UsesMetresOnlyWhenBothArePresentAndFinite) {
  const QSizeF size(400, 800);
  const SheetGeometry g = SheetGeometry::fromSize(size);
  // The fractions would give (40, 160), far from the metre point, so each expectation tells which
  // pair was used.
  EXPECT_EQ(sheetPointOn(size, 0.5, 1.0, 0.1, 0.2), g.toPixels(0.5, 1.0));
  EXPECT_EQ(sheetPointOn(size, 0.5, std::nullopt, 0.1, 0.2), QPointF(40, 160));
  EXPECT_EQ(sheetPointOn(size, kNaN, 1.0, 0.1, 0.2), QPointF(40, 160));

  StonePosition onlyXm;
  onlyXm.x = 0.5;
  onlyXm.y = 0.25;
  onlyXm.xm = 1.0;
  // One metre coordinate alone is worth nothing: the pair is used only once ym is set as well, and
  // until then 0.5 * 400 and 0.25 * 800 give (200, 200).
  EXPECT_FALSE(hasMeters(onlyXm));
  EXPECT_FALSE(metersOn(onlyXm, size).has_value());
  EXPECT_EQ(pixelsOn(onlyXm, size), QPointF(200, 200));
  onlyXm.ym = 2.0;
  EXPECT_TRUE(hasMeters(onlyXm));
  EXPECT_EQ(*metersOn(onlyXm, size), g.toPixels(1.0, 2.0));
}

struct BankCase {
  const char* name;
  BankLayout layout;
  QSizeF size;
};

class BankSpots : public ::testing::TestWithParam<BankCase> {};

TEST_P(BankSpots, BlocksSitInsideTheSideLinesWithoutOverlap) {
  const BankCase& c = GetParam();
  const SheetGeometry g = SheetGeometry::fromSize(c.size);
  const double r = g.stoneRadius();
  const int rowCount = firstRowCount(c.layout);
  const auto spots = g.bankSpots(c.layout);
  // Stops the test on a wrong count, before the lookups below ask for stones that would not be
  // there.
  ASSERT_EQ(static_cast<int>(spots.size()), 2 * stonesPerTeam(c.layout));

  EXPECT_NEAR(spots.at({"red", 1}).x(), g.leftSideLine() + 1.15 * r, 1e-9);
  EXPECT_NEAR(spots.at({"yellow", rowCount}).x(), g.rightSideLine() - 1.15 * r, 1e-9);
  EXPECT_NEAR(spots.at({"red", 1}).y(), g.hogY + 1.1 * r, 1e-9);
  // The second row lies under the first stones of the first row and ends above the bottom edge.
  for (const char* team : {"red", "yellow"}) {
    // Mixed doubles has 3 stones in the first row, so stones 4 and 5 lie under 1 and 2 and nothing
    // lies under 3.
    for (int n = rowCount + 1; n <= stonesPerTeam(c.layout); ++n) {
      const QPointF below = spots.at({team, n});
      const QPointF above = spots.at({team, n - rowCount});
      EXPECT_NEAR(below.x(), above.x(), 1e-9);
      EXPECT_NEAR(below.y() - above.y(), 2.1 * r, 1e-9);
      // The hog line is 2.2 diameters, or 4.4 r, above the bottom. The second row is centred 1.1 r
      // + 2.1 r = 3.2 r below it and its stones reach 4.2 r, which leaves 0.2 r.
      EXPECT_NEAR(c.size.height() - (below.y() + r), 0.2 * r, 1e-9);
    }
  }
  for (auto a = spots.begin(); a != spots.end(); ++a) {
    for (auto b = std::next(a); b != spots.end(); ++b) {
      const QPointF d = a->second - b->second;
      // Centres exactly 2 r apart would touch, so the comparison is strict. The pairs also cross
      // teams, which catches the two banks meeting in the middle.
      EXPECT_GT(std::hypot(d.x(), d.y()), 2 * r) << a->first.first.toStdString() << a->first.second;
    }
  }
  // Stone numbers start at 1 and end at stonesPerTeam; anything outside, or an unknown team, gives
  // no spot.
  EXPECT_FALSE(g.bankSpot(c.layout, "blue", 1).has_value());
  EXPECT_FALSE(g.bankSpot(c.layout, "red", 0).has_value());
  EXPECT_FALSE(g.bankSpot(c.layout, "red", stonesPerTeam(c.layout) + 1).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    , BankSpots,
    ::testing::Values(BankCase{"ClassicPhone", BankLayout::classic, QSizeF(390, 800)},
                      BankCase{"ClassicWide", BankLayout::classic, QSizeF(1600, 900)},
                      BankCase{"MixedDoublesPhone", BankLayout::doubleMixed, QSizeF(390, 800)},
                      BankCase{"MixedDoublesWide", BankLayout::doubleMixed, QSizeF(1600, 900)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BankLayout, ValuesPerDiscipline) {
  EXPECT_EQ(firstRowCount(BankLayout::classic), 4);
  EXPECT_EQ(stonesPerTeam(BankLayout::classic), 8);
  EXPECT_EQ(currentGeometrySince(BankLayout::classic), QDate(2026, 8, 28));
  EXPECT_EQ(toString(BankLayout::classic), "BankLayout.classic");
  EXPECT_EQ(firstRowCount(BankLayout::doubleMixed), 3);
  EXPECT_EQ(stonesPerTeam(BankLayout::doubleMixed), 5);
  EXPECT_EQ(currentGeometrySince(BankLayout::doubleMixed), QDate(2026, 10, 27));
  EXPECT_EQ(toString(BankLayout::doubleMixed), "BankLayout.doubleMixed");
}

}  // namespace
}  // namespace brumora
