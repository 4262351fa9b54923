/*
 * Turns scored shots into the points of a chart with one line per side, and places the value
 * labels around such points. endChartData averages the shots by end and side; its count of ends
 * and each side's values then go to endChartPoints, which gives positions in the plot.
 * placeEndChartLabels is tested on its own, with points and label sizes given directly. In both
 * parts y grows downwards, so 100 % lies at the top.
 */
#include "screens/stats/core/end_chart_geometry.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::GameFixture;

struct ChartCase {
  const char* name;
  // (end, team, percent) of scored shots; one shot each unless repeated.
  std::vector<std::tuple<int, const char*, int>> shots;
  // Ends of either side, so it can be longer than the list of red or yellow points.
  QStringList endLabels;
  std::vector<QPointF> red;
  std::vector<QPointF> yellow;
  QStringList redLabels;
};
// googletest finds this overload by the argument's type and prints a failing case by its name.
void PrintTo(const ChartCase& c, std::ostream* os) { *os << c.name; }

// With a height of 100, y is 100 minus the percent, so the expected points can be read straight
// from the shots.
constexpr QSizeF kArea(300, 100);

class EndChartGeometryTest : public ::testing::TestWithParam<ChartCase> {};

TEST_P(EndChartGeometryTest, PlacesEachSidesPoints) {
  const ChartCase& c = GetParam();
  GameFixture g("g1");
  int number = 1;
  for (const auto& [end, team, percent] : c.shots) {
    g.add({.end = end, .shot = number++, .team = team, .percent = percent});
  }
  // An unscored shot of a further end adds no end.
  g.add({.end = 99, .shot = 1, .team = "red"});
  const EndChartData data = endChartData(g.shots);
  EXPECT_EQ(data.endLabels, c.endLabels);
  // The count covers the ends of both sides, which gives both lines the same horizontal scale.
  // With four ends the step is 300 / 3 = 100, so red's end 4 stays at 300 even though red has no
  // end 3.
  const int n = int(data.endNumbers.size());
  EXPECT_EQ(endChartPoints(data.red, n, kArea), c.red);
  EXPECT_EQ(endChartPoints(data.yellow, n, kArea), c.yellow);
  QStringList labels;
  for (const EndChartValue& v : data.red) labels.append(v.label);
  EXPECT_EQ(labels, c.redLabels);
}

// Ends are sorted as numbers, 1, 2, 10, where a sort of the texts would put 10 second. A single
// end sits in the middle, at 150. For shots of 50 and 75 the mean is 62.5: the point keeps the
// exact value, y = 37.5, and only the label is rounded to 63%.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndChartGeometryTest,
    ::testing::Values(
        ChartCase{"one_end_centred",
                  {{1, "red", 40}, {1, "yellow", 80}},
                  {"1"},
                  {{150, 60}},
                  {{150, 20}},
                  {"40%"}},
        ChartCase{"ends_spaced_by_index_not_number",
                  {{10, "red", 50}, {1, "red", 100}, {2, "red", 0}},
                  {"1", "2", "10"},
                  {{0, 0}, {150, 100}, {300, 50}},
                  {},
                  {"100%", "0%", "50%"}},
        ChartCase{"red_without_end_3_joins_2_and_4",
                  {{1, "red", 50}, {2, "red", 50}, {4, "red", 50},
                   {1, "yellow", 25}, {2, "yellow", 25}, {3, "yellow", 25}, {4, "yellow", 25}},
                  {"1", "2", "3", "4"},
                  {{0, 50}, {100, 50}, {300, 50}},
                  {{0, 75}, {100, 75}, {200, 75}, {300, 75}},
                  {"50%", "50%", "50%"}},
        ChartCase{"mean_of_62_5_labelled_63",
                  {{1, "red", 50}, {1, "red", 75}, {2, "red", 100}},
                  {"1", "2"},
                  {{0, 37.5}, {300, 0}},
                  {},
                  {"63%", "100%"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndChartGeometry, ScaleIsClampedToTheCard) {
  EXPECT_DOUBLE_EQ(endChartY(100, 80), 0);
  EXPECT_DOUBLE_EQ(endChartY(0, 80), 80);
  // Values beyond 0 to 100 end on the nearer edge and do not leave the plot.
  EXPECT_DOUBLE_EQ(endChartY(130, 80), 0);
  EXPECT_DOUBLE_EQ(endChartY(-5, 80), 80);
  // A single end takes half the width, as dividing the width by the count less one would be a
  // division by zero.
  EXPECT_DOUBLE_EQ(endChartX(0, 1, 90), 45);
  // The third of three ends: 2 * 90 / 2 = 90, the right edge.
  EXPECT_DOUBLE_EQ(endChartX(2, 3, 90), 90);
}


// The end chart's value labels: plot area 300 x 80 at (28, 14), labels 20 x 10.
struct LabelCase {
  const char* name;
  // In card coordinates, offset of the plot included: y = 14 is 100 % and y = 94 is 0 %.
  std::vector<QPointF> points;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class EndChartLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(EndChartLabels, NoneCoversAnotherOrAPointAndAllStayInTheCard) {
  const EndChartLabelSpace space{.area = QRectF(28, 14, 300, 80), .roomAbove = 14, .gap = 3, .pointRadius = 3};
  std::vector<EndChartLabelRequest> asked;
  for (const QPointF& p : GetParam().points) asked.push_back({p, QSizeF(20, 10)});
  const std::vector<QRectF> placed = placeEndChartLabels(asked, space);
  // placed[i] answers asked[i], and the loops below index both lists, so the sizes must agree
  // first.
  ASSERT_EQ(placed.size(), asked.size());
  // Labels may use the 14 units above the plot but no room at the other sides: the card spans x
  // from 28 to 328 and y from 0 to 94.
  const QRectF card = space.area.adjusted(0, -space.roomAbove, 0, 0);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(card.contains(placed[i])) << "inside the plot, off the scale labels at the left";
    for (std::size_t j = 0; j < placed.size(); ++j) {
      if (j != i) {
        EXPECT_FALSE(placed[i].intersects(placed[j])) << "covers label " << j;
      }
      // Tests against the points of all labels, the label's own included. Touching edges do not
      // count as an intersection.
      const QPointF dot = asked[j].point;
      EXPECT_FALSE(placed[i].intersects(QRectF(dot.x() - 3, dot.y() - 3, 6, 6))) << "covers point " << j;
    }
    // Half a label is 10 wide, so a label may move sideways until its edge meets its point. At the
    // left edge, x = 28, it then covers 28 to 48 with its centre at 38.
    EXPECT_LE(std::abs(placed[i].center().x() - asked[i].point.x()), 10.5) << "beside its own point";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndChartLabels,
    ::testing::Values(
        // Both sides at end 1 on the left edge, the same value and nearly the same.
        LabelCase{"sameValueAtTheFirstEnd", {{28, 54}, {28, 54}}},
        LabelCase{"closeValuesAtTheFirstEnd", {{28, 50}, {28, 55}, {128, 30}, {128, 70}}},
        // 100 % on the top line for both, 0 % on the bottom line for both.
        LabelCase{"bothAtTheTop", {{178, 14}, {178, 14}}},
        LabelCase{"bothAtTheBottom", {{328, 94}, {328, 94}}},
        // A point right under another side's label.
        LabelCase{"pointUnderTheOtherLabel", {{128, 60}, {128, 48}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndChartLabels, AloneALabelSitsCentredAboveItsPoint) {
  const EndChartLabelSpace space{.area = QRectF(28, 14, 300, 80), .roomAbove = 14, .gap = 3, .pointRadius = 3};
  const std::vector<QRectF> placed = placeEndChartLabels({{QPointF(178, 54), QSizeF(20, 10)}}, space);
  ASSERT_EQ(placed.size(), 1u);
  // Centred: 178 - 20 / 2 = 168. Above the point: 54 - 3 for the gap - 10 for the height = 41.
  EXPECT_EQ(placed[0], QRectF(168, 41, 20, 10));
}

// Scored shots of end numbers no game holds are kept by the records but get no place on the
// chart: it never has more places than a game has ends.
TEST(EndChartGeometry, EndsNoGameHoldsGetNoPlace) {
  std::vector<ShotRecord> shots;
  std::int64_t number = 1;
  // Only end 1 is to get a place. Zero, a negative number, 100 and the huge ones must not, and
  // 5'000'000'000 does not even fit into 32 bits.
  for (std::int64_t end : {std::int64_t{1}, std::int64_t{0}, std::int64_t{-3}, std::int64_t{2'147'483'647},
                           std::int64_t{2'000'000'000}, std::int64_t{5'000'000'000}, std::int64_t{100}}) {
    ShotRecord s;
    s.gameId = QStringLiteral("g1");
    s.endNumber = end;
    s.shotNumber = number++;
    // number has already been raised here, so the shot of end 1 is red and the sides alternate
    // from there.
    s.team = number % 2 == 0 ? QStringLiteral("red") : QStringLiteral("yellow");
    s.scorePercent = 50;
    shots.push_back(s);
  }
  const EndChartData data = endChartData(shots);
  EXPECT_EQ(data.endLabels, QStringList{QStringLiteral("1")});
  // One scored shot remains, so the two sides together hold a single value.
  EXPECT_EQ(data.red.size() + data.yellow.size(), 1u);
}

TEST(EndChartGeometry, NoScoredShotNoChart) {
  GameFixture g("g1");
  g.add({.end = 1, .shot = 1});
  // A shot without a percent gives no value, not a value of 0.
  EXPECT_TRUE(endChartData(g.shots).isEmpty());
}

}  // namespace
}  // namespace brumora
