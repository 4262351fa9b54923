/*
 * Checks how the fields of a shot record turn into board pixels. Each getter of ReviewShotPoints
 * reads its own stored source, either fractions of the board, metres or a JSON document, and gives
 * no value when the record, the field or a finite result is missing. Resting point and first
 * contact add a fallback chain on top of those getters. The last tests cover the reading of one
 * movement and of the whole movement document.
 */
#include "screens/review/core/review_shot_points.h"

#include "review_fixtures.h"
#include "sheet/sheet_geometry.h"
#include "screens/review/core/review_documents.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using namespace review_test;

// The expected pixels rest on a board of 400 by 800: a stored fraction of (0.5, 0.25) becomes
// (200, 200).
const ReviewShotPoints kPoints{RecordingFrame{kBoard, std::nullopt}};

TEST(ReviewShotPoints, EachPointReadsItsOwnFields) {
  ShotRecord r = shotBy("red");
  r.targetX = 0.5;
  r.targetY = 0.25;
  r.broomX = 0.9;  // metres win over the fractions
  r.broomY = 0.9;
  r.broomXm = 0.3;
  r.broomYm = -0.5;
  r.stoneEndX = 0.1;
  r.stoneEndY = 0.2;
  expectNear(*kPoints.targetOf(&r), QPointF(200, 200));
  expectNear(*kPoints.broomOf(&r), SheetGeometry::fromSize(kBoard).toPixels(0.3, -0.5));
  expectNear(*kPoints.stoneEndOf(&r), QPointF(40, 160));
  EXPECT_FALSE(kPoints.firstContactOf(&r).has_value());

  using Getter = std::optional<QPointF> (ReviewShotPoints::*)(const ShotRecord*) const;
  // These four getters share one signature and can go through a member pointer. firstContactOf
  // takes a second argument, so its null case is checked separately below.
  for (Getter get : {&ReviewShotPoints::targetOf, &ReviewShotPoints::broomOf,
                     &ReviewShotPoints::stoneEndOf, &ReviewShotPoints::throwerOutOf}) {
    EXPECT_FALSE((kPoints.*get)(nullptr).has_value());
  }
  EXPECT_FALSE(kPoints.firstContactOf(nullptr, true).has_value());
}

TEST(ReviewShotPoints, PointsThatAreNotFiniteAreMissing) {
  ShotRecord r = shotBy("red");
  r.targetX = 0.5;
  r.targetY = 0.5;
  // The overflow makes the point missing even though valid fractions are stored: metres are chosen
  // first, and a bad result does not fall back to the fractions.
  r.targetXm = 1e308;  // times the scale: infinite
  r.targetYm = 0.0;
  EXPECT_FALSE(kPoints.targetOf(&r).has_value());
  // 1e307 times the board width of 400 exceeds the largest double, about 1.8e308, and becomes
  // infinite.
  r.stoneOutsJson = R"([{"team":"red","x":1e307,"y":0.5}])";
  EXPECT_FALSE(kPoints.throwerOutOf(&r).has_value());
}

struct ThrowerOutCase {
  const char* name;
  QString outs;
  std::optional<QPointF> expected;
};

class ThrowerOut : public ::testing::TestWithParam<ThrowerOutCase> {};

TEST_P(ThrowerOut, FirstStoneOfTheShootingSideThatIsNotPrePlaced) {
  ShotRecord r = shotBy("red");
  r.stoneOutsJson = GetParam().outs;
  const std::optional<QPointF> p = kPoints.throwerOutOf(&r);
  // Presence is compared first, so the expected point is read only when both sides have one.
  ASSERT_EQ(p.has_value(), GetParam().expected.has_value());
  if (p) expectNear(*p, *GetParam().expected);
}

// The first acceptable element wins, so (30, 30) beats (40, 40) in the first case whatever number
// it carries. An element with a wrongly typed flag or without y is skipped and the search goes on;
// a document that is no array gives nothing. In the fourth case 0.25 * 400 and 0.5 * 800 give
// (100, 400).
INSTANTIATE_TEST_SUITE_P(
    Cases, ThrowerOut,
    ::testing::Values(ThrowerOutCase{"SkipsOtherSideAndPrePlaced",
                                   document({outAt("yellow", QPointF(10, 10)),
                                             outAt("red", QPointF(20, 20), {{"isStatic", true}}),
                                             outAt("red", QPointF(30, 30), {{"number", 7}}),
                                             outAt("red", QPointF(40, 40))}),
                                   QPointF(30, 30)},
                    ThrowerOutCase{
                        "MissingTeamIsRed",
                        document({outAt("red", QPointF(50, 60))}).replace(R"("team":"red",)", ""),
                        QPointF(50, 60)},
                    ThrowerOutCase{"BadElementSkipped",
                                   document({outAt("red", QPointF(20, 20), {{"isStatic", "no"}}),
                                             outAt("red", QPointF(40, 40))}),
                                   QPointF(40, 40)},
                    ThrowerOutCase{"ElementWithoutYSkipped",
                                   R"([{"team":"red","x":0.1},{"team":"red","x":0.25,"y":0.5}])",
                                   QPointF(100, 400)},
                    ThrowerOutCase{"OnlyTheOtherSide", document({outAt("yellow", QPointF(10, 10))}),
                                   std::nullopt},
                    ThrowerOutCase{"NotAnArray", R"({"team":"red","x":0.1,"y":0.1})", std::nullopt},
                    ThrowerOutCase{"NotJson", "[{", std::nullopt},
                    ThrowerOutCase{"Blank", "  ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Sources are added from weakest to strongest: first the fallback alone, then the stone end, then
// a stone out that overrides both. A null record also yields the fallback.
TEST(ReviewShotPoints, RestingPointPrefersTheStoneOutThenTheStoneEnd) {
  const QPointF fallback(1, 1);
  ShotRecord r = shotBy("red");
  EXPECT_EQ(kPoints.restingPointOf(&r, fallback), fallback);
  EXPECT_FALSE(kPoints.restingPointOf(&r, std::nullopt).has_value());
  r.stoneEndX = 0.5;
  r.stoneEndY = 0.5;
  expectNear(*kPoints.restingPointOf(&r, fallback), QPointF(200, 400));
  r.stoneOutsJson = document({outAt("red", QPointF(380, 20))});
  expectNear(*kPoints.restingPointOf(&r, fallback), QPointF(380, 20));
  EXPECT_EQ(kPoints.restingPointOf(nullptr, fallback), fallback);
}

TEST(ReviewShotPoints, FirstContactFromTheStoredPointElseTheFirstMovement) {
  ShotRecord r = shotBy("red");
  r.contactShiftsJson = document({movement("yellow", QPointF(100, 100), QPointF(100, 50)),
                                  movement("red", QPointF(200, 300), QPointF(190, 100))});
  expectNear(*kPoints.firstContactOf(&r), QPointF(100, 100));
  // With true, the shooting side's first movement is preferred, so the yellow one listed ahead of
  // it is passed over.
  expectNear(*kPoints.firstContactOf(&r, true), QPointF(200, 300));

  r.team = "green";  // no movement of the shooting side: the first one
  expectNear(*kPoints.firstContactOf(&r, true), QPointF(100, 100));

  // A stored contact beats the movements even when the shooting side is preferred: 0.25 * 400 and
  // 0.25 * 800 give (100, 200).
  r.firstContactX = 0.25;
  r.firstContactY = 0.25;
  expectNear(*kPoints.firstContactOf(&r, true), QPointF(100, 200));
}

TEST(ReviewShotPoints, FirstContactNeedsTheChosenMovementsPixelStart) {
  ShotRecord r = shotBy("red");
  // The first movement is readable but has fractions and no pixel start. It is still the chosen
  // one, so there is no contact, and the second movement's pixels are not used instead.
  r.contactShiftsJson =
      R"([{"fromNormX":0.5,"fromNormY":0.5,"toNormX":0.5,"toNormY":0.1,"team":"red"},)"
      R"({"fromX":100.0,"fromY":100.0,"toX":100.0,"toY":50.0,"team":"red"}])";
  EXPECT_FALSE(kPoints.firstContactOf(&r).has_value());
  r.contactShiftsJson = "[]";
  EXPECT_FALSE(kPoints.firstContactOf(&r).has_value());
  // An unreadable first element is left out; the next one gives the point.
  r.contactShiftsJson =
      document({movement("red", QPointF(10, 10), QPointF(20, 20), {{"stoneNumber", "one"}}),
                movement("red", QPointF(100, 100), QPointF(100, 50))});
  expectNear(*kPoints.firstContactOf(&r), QPointF(100, 100));
}

TEST(ReviewShotPoints, ShiftOfReadsFractionsThroughTheFrame) {
  // Values this small in the pixel keys are read as fractions: 0.5 * 400 = 200 and 0.4 * 800 =
  // 320. The missing team becomes red, stoneNumber wins over number, and isOutStone sets isOut.
  const json::Object map = json::parse(R"({"fromX":0.5,"fromY":0.4,"toX":0.5,"toY":0.3,)"
                                       R"("stoneNumber":2,"number":5,"isOutStone":true})")
                               .as_object();
  const StoneShift s = kPoints.shiftOf(map);
  expectNear(s.from, QPointF(200, 320));
  expectNear(s.to, QPointF(200, 240));
  EXPECT_EQ(s.team, "red");
  EXPECT_EQ(s.stoneNumber, 2);
  EXPECT_TRUE(s.isOut);
  // A wrongly typed field throws here, so code that walks a list must catch it for one bad element
  // to be skipped.
  EXPECT_THROW((void)kPoints.shiftOf(json::parse(R"({"team":1})").as_object()), json::TypeError);
}

TEST(ContactShiftMaps, ObjectItemsInOrder) {
  ShotRecord r = shotBy("red");
  // The number and the null are dropped without disturbing the order of the objects around them.
  r.contactShiftsJson = R"([{"team":"yellow"},3,null,{"team":"red"}])";
  const std::vector<json::Object> maps = contactShiftMaps(r);
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].at("team").as_string(), "yellow");
  EXPECT_EQ(maps[1].at("team").as_string(), "red");
  // Empty text, blank text, an object, broken JSON and a bare string all give an empty list, as
  // does a field that was never set.
  for (const char* text : {"", " \n", "{}", "[", "\"x\""}) {
    r.contactShiftsJson = QString::fromLatin1(text);
    EXPECT_TRUE(contactShiftMaps(r).empty()) << text;
  }
  r.contactShiftsJson.reset();
  EXPECT_TRUE(contactShiftMaps(r).empty());
}

}  // namespace
}  // namespace brumora
