/*
 * Checks how stored movements, stones out and the stones before and after a shot become arrows and
 * replay movements. ReviewStoneShifts has separate builders for the thrown stone, the struck
 * stones, the stones that left play, the replay list and shots known only by their positions. They
 * share rules for finding a stone's number, for dropping movements that are too short and for
 * telling whether a stone went out. Mixed doubles changes several of these, since its pre-placed
 * stones have no stored number and get numbers from 100. The later tests feed damaged or unusable
 * input.
 */
#include "screens/review/core/review_stone_shifts.h"

#include <gtest/gtest.h>

#include "review_fixtures.h"
#include "sheet/sheet_geometry.h"
#include "screens/review/core/review_documents.h"

namespace brumora {
namespace {

using namespace review_test;

// Holds the inputs of the rules as plain fields. Tests fill in what they need; the defaults
// describe a classic game with no stones before or after the shot.
class ReviewShifts : public ::testing::Test {
 protected:
  // Builds a new object on each call, so a test can change the stones or the discipline between
  // two calls and see the effect.
  [[nodiscard]] ReviewStoneShifts rules() const {
    return ReviewStoneShifts::on(kBoard, shown, previous, mixedDoubles);
  }

  std::vector<StonePosition> shown;
  std::vector<StonePosition> previous;
  bool mixedDoubles = false;
};

// --- numbers -------------------------------------------------------------------------------------

TEST_F(ReviewShifts, ThrowingStoneNumberStoredElseCountedFromThePreviousStones) {
  EXPECT_EQ(rules().throwingStoneNumber(shotBy("red", 5)), 5);
  EXPECT_EQ(rules().throwingStoneNumber(shotBy("red", std::nullopt)), 1);
  // Three red stones are already there, numbered or not, so the next one is number 4. The yellow
  // stone does not count.
  previous = {stoneAt("red", 10, 10, 1), stoneAt("yellow", 20, 20, 1), stoneAt("red", 30, 30, 2),
              stoneAt("red", 40, 40)};
  EXPECT_EQ(rules().throwingStoneNumber(shotBy("red", std::nullopt)), 4);
  mixedDoubles = true;  // the pre-placed stone does not count
  EXPECT_EQ(rules().throwingStoneNumber(shotBy("red", std::nullopt)), 3);
  mixedDoubles = false;
  // Seven more red stones make ten, which would give 11; the result stops at 8, the number of
  // stones a side has in a classic game.
  for (int n = 3; n <= 9; ++n) previous.push_back(stoneAt("red", 10.0 * n, 50, n));
  EXPECT_EQ(rules().throwingStoneNumber(shotBy("red", std::nullopt)), 8);
}

TEST_F(ReviewShifts, StoneNumberByPositionTakesTheNearestCandidate) {
  // The index fallback counts within one side. The red stone at (200, 200) is third in the list
  // but second among the reds, so it becomes 2. The yellow stone lying exactly on (190, 190) is
  // ignored.
  previous = {stoneAt("yellow", 190, 190, 7), stoneAt("red", 100, 100, 4), stoneAt("red", 200, 200),
              stoneAt("red", 120, 100, 6)};
  EXPECT_EQ(rules().findStoneNumberByPosition("red", QPointF(190, 190)), 2);  // index + 1
  EXPECT_EQ(rules().findStoneNumberByPosition("red", QPointF(102, 100)), 4);
  EXPECT_EQ(rules().findStoneNumberByPosition("red", QPointF(110, 100)), 4);  // tie: the earlier
  EXPECT_FALSE(rules().findStoneNumberByPosition("green", QPointF(110, 100)).has_value());
  mixedDoubles = true;  // only numbered candidates, no index fallback
  // The nearest numbered red stones are #6 at about 114 px and #4 at about 127 px. No distance
  // limit applies.
  EXPECT_EQ(rules().findStoneNumberByPosition("red", QPointF(190, 190)), 6);
  previous = {stoneAt("red", 200, 200)};
  EXPECT_FALSE(rules().findStoneNumberByPosition("red", QPointF(190, 190)).has_value());
}

TEST_F(ReviewShifts, StoneNumberByPositionUsesTheShownStonesOnlyWithoutAnyPreviousStone) {
  shown = {stoneAt("red", 100, 100, 3)};
  EXPECT_EQ(rules().findStoneNumberByPosition("red", QPointF(0, 0)), 3);
  previous = {stoneAt("yellow", 100, 100, 1)};  // the red side has none, but the list is not empty
  EXPECT_FALSE(rules().findStoneNumberByPosition("red", QPointF(0, 0)).has_value());
}

TEST_F(ReviewShifts, PrePlacedStonesAreNumberedFromOneHundred) {
  mixedDoubles = true;
  // The unnumbered stones of a side are counted in list order: (100, 100) is 100 and (300, 300) is
  // 101. Numbered stones take no part, so (140, 150) gives 100 although red #1 lies just 10 px
  // away. A side with no candidate gets 100.
  previous = {stoneAt("red", 150, 150, 1), stoneAt("red", 100, 100), stoneAt("red", 300, 300)};
  EXPECT_EQ(rules().assignStaticStoneNumber("red", QPointF(290, 300)), 101);
  EXPECT_EQ(rules().assignStaticStoneNumber("red", QPointF(140, 150)), 100);
  EXPECT_EQ(rules().assignStaticStoneNumber("yellow", QPointF(290, 300)), 100);
}

TEST_F(ReviewShifts, FinalPositionOfTheThrownStoneIsItsShownStone) {
  // Side and number must both match: the unnumbered red stone and yellow #2 come earlier in the
  // list and are passed over.
  shown = {stoneAt("red", 10, 20), stoneAt("yellow", 30, 40, 2), stoneAt("red", 50, 60, 2)};
  expectNear(*rules().findFinalPositionOfActiveStone("red", 2), QPointF(50, 60));
  EXPECT_FALSE(rules().findFinalPositionOfActiveStone("red", 3).has_value());
}

// --- length thresholds ---------------------------------------------------------------------------

enum class Builder { active, contact, out, ordered, historic };

struct ThresholdCase {
  const char* name;
  Builder builder;
  // Horizontal distance in pixels between the start and the end of the movement.
  double length;
  bool kept;
};

// Joins the fixture's stones and rules() with the parameter access of a value-parameterized test.
class Thresholds : public ReviewShifts, public ::testing::WithParamInterface<ThresholdCase> {};

// Every builder gets a single movement of the case's length, so the result holds one entry or
// none.
TEST_P(Thresholds, ShortMovementsAreDropped) {
  const ThresholdCase& c = GetParam();
  const QPointF from(200, 400);
  const QPointF to(200 + c.length, 400);
  ShotRecord shot = shotBy("red");
  std::vector<StoneShift> result;
  switch (c.builder) {
    case Builder::active:
      shot.contactShiftsJson = document({movement("red", from, to)});
      result = rules().buildActiveShifts(shot);
      break;
    case Builder::contact:
      // Yellow is not the shooting side, so this movement is a struck stone and not the thrown
      // one.
      shot.contactShiftsJson = document({movement("yellow", from, to, {{"stoneNumber", 5}})});
      result = rules().buildContactShifts(shot);
      break;
    case Builder::ordered:
      shot.contactShiftsJson = document({movement("yellow", from, to, {{"stoneNumber", 5}})});
      result = rules().buildOrderedShifts(shot);
      break;
    case Builder::out:
    case Builder::historic:
      break;
  }
  // Stones out and historic stones come from other inputs than the movement document, so they are
  // set up after the switch. The stored start of (0.5, 0.5) is (200, 400) in pixels, the same as
  // from.
  if (c.builder == Builder::out) {
    shot.stoneOutsJson =
        document({outAt("yellow", to, {{"number", 5}, {"fromX", 0.5}, {"fromY", 0.5}})});
    // The first letter of the case name picks the builder: names beginning with R go through the
    // replay list, which has a stricter limit. Renaming a case can therefore change what it tests.
    result = c.name[0] == 'R' ? rules().buildOrderedShifts(shot) : rules().buildOutShifts(shot);
  }
  if (c.builder == Builder::historic) {
    // Both snapshots hold the same numbered stone, so the pair is certain and only the distance
    // decides.
    previous = {stoneAt("yellow", from.x(), from.y(), 2)};
    shown = {stoneAt("yellow", to.x(), to.y(), 2)};
    result = rules().buildHistoricShifts();
  }
  EXPECT_EQ(result.size(), c.kept ? 1u : 0u);
}

// Each pair of rows brackets an inclusive lower limit: 2 px for recorded movements, 4 px for out
// and historic arrows, and 8 px for a stone out added to the replay. Historic arrows also have an
// upper limit of 8 % of the width, 0.08 * 400 = 32 px, which applies even to stones with matching
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Thresholds,
    ::testing::Values(ThresholdCase{"Active2Kept", Builder::active, 2, true},
                    ThresholdCase{"Active199Dropped", Builder::active, 1.99, false},
                    ThresholdCase{"Contact2Kept", Builder::contact, 2, true},
                    ThresholdCase{"Contact199Dropped", Builder::contact, 1.99, false},
                    ThresholdCase{"Ordered2Kept", Builder::ordered, 2, true},
                    ThresholdCase{"Ordered199Dropped", Builder::ordered, 1.99, false},
                    ThresholdCase{"Out4Kept", Builder::out, 4, true},
                    ThresholdCase{"Out399Dropped", Builder::out, 3.99, false},
                    ThresholdCase{"ReplayOut8Kept", Builder::out, 8, true},
                    ThresholdCase{"ReplayOut799Dropped", Builder::out, 7.99, false},
                    ThresholdCase{"Historic4Kept", Builder::historic, 4, true},
                    ThresholdCase{"Historic399Dropped", Builder::historic, 3.99, false},
                    ThresholdCase{"HistoricAtEightPercentKept", Builder::historic, 32, true},
                    ThresholdCase{"HistoricBeyondEightPercentDropped", Builder::historic, 32.01,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- active and contact shifts -------------------------------------------------------------------

struct ActiveStartCase {
  const char* name;
  // Pixel row where the red movement starts; the board spans 0 to 800.
  double fromY;
  bool withContact;
  std::optional<QPointF> drawnFrom;  // none: dropped
};

class ActiveStart : public ReviewShifts, public ::testing::WithParamInterface<ActiveStartCase> {};

TEST_P(ActiveStart, StartOffTheBoardIsTheFirstContact) {
  const ActiveStartCase& c = GetParam();
  ShotRecord shot = shotBy("red");
  // The first element has no pixel start, so the shot has no first contact unless one is stored.
  const json::Object noPixels =
      json::parse(
          R"({"fromNormX":0.1,"fromNormY":0.1,"toNormX":0.1,"toNormY":0.2,"team":"yellow"})")
          .as_object();
  // The red movement comes second, so the contact cannot be taken from it by accident.
  shot.contactShiftsJson =
      document({noPixels, movement("red", QPointF(200, c.fromY), QPointF(210, 300))});
  // The stored contact of (0.5, 0.5) lies at (200, 400), the start expected when the recorded one
  // is replaced.
  if (c.withContact) {
    shot.firstContactX = 0.5;
    shot.firstContactY = 0.5;
  }
  const std::vector<StoneShift> active = rules().buildActiveShifts(shot);
  if (!c.drawnFrom) {
    EXPECT_TRUE(active.empty());
    return;
  }
  expectShifts(active, {{*c.drawnFrom, QPointF(210, 300), "red", 3}});
}

// A start may lie up to 80 px below the bottom edge and is then kept as recorded: 880 passes and
// 881 does not. Above the top there is no such margin, so -1 already counts as off the board. When
// a replacement is needed and no contact is known, the movement is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActiveStart,
    ::testing::Values(ActiveStartCase{"BelowTheBoard", 881, true, QPointF(200, 400)},
                    ActiveStartCase{"AtTheLimit", 880, true, QPointF(200, 880)},
                    ActiveStartCase{"AboveTheTopEdge", -1, true, QPointF(200, 400)},
                    ActiveStartCase{"BelowWithoutContact", 881, false, std::nullopt},
                    ActiveStartCase{"AboveWithoutContact", -1, false, std::nullopt},
                    ActiveStartCase{"OnTheBoardWithoutContact", 500, false, QPointF(200, 500)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviewShifts, StruckStoneOfTheShootingSideIsActiveAndContact) {
  ShotRecord shot = shotBy("red");
  // Three cases in one document: a struck red stone, the thrown red stone with the shot's own
  // number 3, and a struck yellow stone without a number.
  shot.contactShiftsJson =
      document({movement("red", QPointF(100, 100), QPointF(100, 150), {{"stoneNumber", 5}}),
                movement("red", QPointF(100, 600), QPointF(100, 160), {{"stoneNumber", 3}}),
                movement("yellow", QPointF(300, 100), QPointF(350, 100))});
  // Both red movements are returned, and both are labelled with the thrown stone's number, even
  // the one stored as 5.
  expectShifts(rules().buildActiveShifts(shot), {{QPointF(100, 100), QPointF(100, 150), "red", 3},
                                                 {QPointF(100, 600), QPointF(100, 160), "red", 3}});
  // The thrown stone's own movement (number 3) is not a contact.
  expectShifts(rules().buildContactShifts(shot),
               {{QPointF(100, 100), QPointF(100, 150), "red", 5},
                {QPointF(300, 100), QPointF(350, 100), "yellow", std::nullopt}});
}

struct ThrowerBoxCase {
  const char* name;
  // Distance of the movement's start from the first contact, in pixels on each axis.
  QPointF offset;
  bool isContact;
};

class ThrowerBox : public ReviewShifts, public ::testing::WithParamInterface<ThrowerBoxCase> {};

// An unnumbered movement of the shooting side may be the thrown stone or a teammate's. Its start
// decides: close to the contact point it is the thrown stone and yields no contact arrow.
TEST_P(ThrowerBox, UnnumberedShooterMovementAtTheContactIsTheThrownStone) {
  const QPointF contact(200, 400);
  previous = {stoneAt("red", 210, 380, 2), stoneAt("red", 50, 50, 1)};
  ShotRecord shot = shotBy("red");
  shot.firstContactX = 0.5;
  shot.firstContactY = 0.5;
  const QPointF from = contact + GetParam().offset;
  shot.contactShiftsJson = document({movement("red", from, QPointF(100, 100))});
  const std::vector<StoneShift> contacts = rules().buildContactShifts(shot);
  if (!GetParam().isContact) {
    EXPECT_TRUE(contacts.empty());
    return;
  }
  expectShifts(contacts, {{from, QPointF(100, 100), "red", 2}});  // numbered by position
}

// The test is a box, not a circle: both axes must be under 5 px. (4.9, 4.9) is about 6.9 px away
// in a straight line and still inside, while exactly 5 px on one axis is outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThrowerBox,
    ::testing::Values(ThrowerBoxCase{"InsideOnBothAxes", QPointF(4.9, 4.9), false},
                    ThrowerBoxCase{"InsideNegative", QPointF(-4.9, -4.9), false},
                    ThrowerBoxCase{"FiveAcross", QPointF(5, 0), true},
                    ThrowerBoxCase{"FiveDown", QPointF(0, 5), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviewShifts, ContactNumbersByPositionClassicFallsBackToTheIndex) {
  // The stone near the first movement has no number, the one near the second has 4. In classic the
  // first is numbered 1 by its place among the yellow stones.
  previous = {stoneAt("yellow", 300, 300), stoneAt("yellow", 100, 100, 4)};
  ShotRecord shot = shotBy("red");
  shot.contactShiftsJson = document({movement("yellow", QPointF(298, 300), QPointF(298, 200)),
                                     movement("yellow", QPointF(102, 100), QPointF(102, 50))});
  // The fixture is reached by reference and rules() is rebuilt on each call, so the changes to
  // mixedDoubles and previous below take effect.
  const auto numbers = [&] {
    std::vector<std::optional<std::int64_t>> n;
    for (const StoneShift& s : rules().buildContactShifts(shot)) n.push_back(s.stoneNumber);
    return n;
  };
  EXPECT_EQ(numbers(), (std::vector<std::optional<std::int64_t>>{1, 4}));
  mixedDoubles = true;
  // Without the index fallback, the far numbered stone is the only candidate for both movements,
  // so 4 appears twice.
  EXPECT_EQ(numbers(), (std::vector<std::optional<std::int64_t>>{4, 4}));
  previous = {stoneAt("yellow", 300, 300)};
  EXPECT_EQ(numbers(), (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt}));
}

TEST_F(ReviewShifts, NumberKeysAreReadInTheirOwnOrder) {
  ShotRecord shot = shotBy("red");
  // Both keys are present with different values, so the result shows which one a builder reads
  // first. Contact arrows prefer number, while the replay list prefers stoneNumber for a movement.
  shot.contactShiftsJson = document({movement("yellow", QPointF(100, 100), QPointF(100, 50),
                                              {{"stoneNumber", 6}, {"number", 5}})});
  EXPECT_EQ(rules().buildContactShifts(shot).at(0).stoneNumber, 5);
  EXPECT_EQ(rules().buildOrderedShifts(shot).at(0).stoneNumber, 6);
  // With the movements gone, the replay entry can come only from the stone out, and there number
  // is preferred by both builders.
  shot.contactShiftsJson.reset();
  shot.stoneOutsJson =
      document({outAt("yellow", QPointF(390, 10),
                      {{"stoneNumber", 6}, {"number", 5}, {"fromX", 0.25}, {"fromY", 0.25}})});
  EXPECT_EQ(rules().buildOutShifts(shot).at(0).stoneNumber, 5);
  EXPECT_EQ(rules().buildOrderedShifts(shot).at(0).stoneNumber, 5);
}

// --- out shifts ----------------------------------------------------------------------------------

TEST_F(ReviewShifts, OutArrowStartsWhereTheDragBeganElseAtTheNearestPreviousStone) {
  previous = {stoneAt("yellow", 100, 100, 2), stoneAt("yellow", 300, 100, 3),
              stoneAt("red", 380, 30, 1)};
  ShotRecord shot = shotBy("red");
  // The first start is 0.625 * 400 = 250 and 0.25 * 800 = 200, and yellow #3 is the nearest to it.
  // The second has no start: red lies 10 px from its end, but the search stays within the side and
  // takes (300, 100). The third starts at yellow #2 yet keeps its own stored number 7.
  shot.stoneOutsJson = document(
      {outAt("yellow", QPointF(390, 10), {{"fromX", 0.625}, {"fromY", 0.25}}),
       outAt("yellow", QPointF(380, 20)), outAt("yellow", QPointF(20, 20), {{"number", 7}})});
  expectShifts(
      rules().buildOutShifts(shot),
      {{QPointF(250, 200), QPointF(390, 10), "yellow", 3, true},  // numbered from its start
       {QPointF(300, 100), QPointF(380, 20), "yellow", 3, true},
       {QPointF(100, 100), QPointF(20, 20), "yellow", 7, true}});
}

TEST_F(ReviewShifts, OutOfTheShootingSideNeedsAnotherNumberOrAContact) {
  previous = {stoneAt("red", 100, 100, 2)};
  ShotRecord shot = shotBy("red");
  // The three stones out are the thrown stone by number, one without a number and one numbered 2.
  // Without a contact just the last gets an arrow, since the others may be the thrown stone
  // itself.
  shot.stoneOutsJson =
      document({outAt("red", QPointF(20, 20), {{"number", 3}}), outAt("red", QPointF(30, 20)),
                outAt("red", QPointF(40, 20), {{"number", 2}})});
  expectShifts(rules().buildOutShifts(shot),
               {{QPointF(100, 100), QPointF(40, 20), "red", 2, true}});
  shot.firstContactX = 0.5;
  shot.firstContactY = 0.5;
  // A known contact admits one more of the three.
  EXPECT_EQ(rules().buildOutShifts(shot).size(), 2u);
}

TEST_F(ReviewShifts, ClassicShotOneOutStartsAtTheShownStoneButIsNoReplayMove) {
  // There are no earlier stones before shot 1, so the arrow falls back on the shown ones. The
  // replay list does not take that step and stays empty.
  shown = {stoneAt("yellow", 300, 100, 1)};
  ShotRecord shot = shotBy("red");
  shot.stoneOutsJson = document({outAt("yellow", QPointF(395, 10))});
  expectShifts(rules().buildOutShifts(shot),
               {{QPointF(300, 100), QPointF(395, 10), "yellow", 1, true}});
  EXPECT_TRUE(rules().buildOrderedShifts(shot).empty());
}

// --- replay list ---------------------------------------------------------------------------------

TEST_F(ReviewShifts, ReplayOutPhaseTurnsAMatchingMovementOut) {
  ShotRecord shot = shotBy("red");
  shot.contactShiftsJson = document(
      {movement("yellow", QPointF(100, 500), QPointF(150, 500), {{"stoneNumber", 5}}),
       movement("yellow", QPointF(300, 500), QPointF(250, 500)),  // no number and none to find
       movement("red", QPointF(200, 700), QPointF(200, 520))});
  // The first stone out matches its movement by number. The second is 33 px from the end of the
  // unnumbered movement, (250, 500), and gives it the number 6. The third is 34 px from the same
  // end but adds no entry of its own. Matched movements keep their recorded end and are merely
  // marked as out.
  shot.stoneOutsJson = document({outAt("yellow", QPointF(392, 8), {{"number", 5}}),
                                 // 33 px across: beyond the 8 % test, within 35 px of the end
                                 outAt("yellow", QPointF(283, 500), {{"number", 6}}),
                                 outAt("yellow", QPointF(284, 500), {{"number", 7}})});
  expectShifts(rules().buildOrderedShifts(shot),
               {{QPointF(100, 500), QPointF(150, 500), "yellow", 5, true},
                {QPointF(300, 500), QPointF(250, 500), "yellow", 6, true},
                {QPointF(200, 700), QPointF(200, 520), "red", 3, false}});
}

TEST_F(ReviewShifts, ReplayOutPhaseAddsTheStonesNoMovementStandsFor) {
  previous = {stoneAt("yellow", 100, 100, 2), stoneAt("yellow", 300, 100)};
  ShotRecord shot = shotBy("red");
  // Each stone out starts at the nearest earlier stone of its side. The two entries share the
  // number 2, one from the list index and one stored, and both are kept because they are different
  // stones. The red one has no possible start and is left out.
  shot.stoneOutsJson = document({outAt("yellow", QPointF(392, 8)), outAt("yellow", QPointF(8, 8)),
                                 outAt("red", QPointF(8, 8))});  // no red stone before the shot
  expectShifts(rules().buildOrderedShifts(shot),
               {{QPointF(300, 100), QPointF(392, 8), "yellow", 2, true},  // index 2 of the side
                {QPointF(100, 100), QPointF(8, 8), "yellow", 2, true}});
}

struct CheckIsOutCase {
  const char* name;
  const char* team;
  std::optional<std::int64_t> number;
  // End of the movement to be judged, in board pixels.
  QPointF end;
  bool out;
};

class CheckIsOut : public ReviewShifts, public ::testing::WithParamInterface<CheckIsOutCase> {};

TEST_P(CheckIsOut, OffTheRecordingBoardOrMatchingAStoneOut) {
  ShotRecord shot = shotBy("red");
  // One red stone out, number 4 at (200, 200), is the sole candidate for a match.
  shot.stoneOutsJson = document({outAt("red", QPointF(200, 200), {{"number", 4}})});
  const std::vector<ReviewStoneOut> outs = readReviewStoneOuts(shot.stoneOutsJson);
  const CheckIsOutCase& c = GetParam();
  EXPECT_EQ(rules().checkIsOut(outs, c.team, c.number, c.end), c.out);
}

// The edges belong to the board, so (400, 800) is not out while 400.001 is. Otherwise a stone out
// of the same side must match by number, at whatever distance, or by place: less than 8 % of the
// board on each axis, 32 px across and 64 px down. (231.9, 263.9) is 31.9 and 63.9 px off and
// still matches; exactly 32 or 64 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckIsOut,
    ::testing::Values(CheckIsOutCase{"OffTheRight", "yellow", 1, QPointF(400.001, 100), true},
                    CheckIsOutCase{"OffTheTop", "yellow", 1, QPointF(100, -0.001), true},
                    CheckIsOutCase{"OnTheEdge", "yellow", 1, QPointF(400, 800), false},
                    CheckIsOutCase{"SameNumber", "red", 4, QPointF(20, 700), true},
                    CheckIsOutCase{"NearByPlace", "red", std::nullopt, QPointF(231.9, 263.9), true},
                    CheckIsOutCase{"EightPercentAcross", "red", 5, QPointF(232, 200), false},
                    CheckIsOutCase{"EightPercentDown", "red", 5, QPointF(200, 264), false},
                    CheckIsOutCase{"OtherSide", "yellow", 4, QPointF(200, 200), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviewShifts, ReplayNumbersTheThrownStoneAndMixedDoublesPrePlacedStones) {
  previous = {stoneAt("red", 200, 150), stoneAt("red", 100, 400, 1), stoneAt("yellow", 200, 500)};
  ShotRecord shot = shotBy("red");
  shot.contactShiftsJson =
      document({movement("red", QPointF(200, 760), QPointF(205, 160)),  // thrower
                movement("red", QPointF(205, 150), QPointF(230, 90)),   // pre-placed
                movement("yellow", QPointF(250, 500), QPointF(250, 450), {{"isStatic", true}}),
                movement("red", QPointF(100, 400), QPointF(100, 300), {{"stoneNumber", 1}})});
  mixedDoubles = true;
  // The second movement starts 5 px from the unnumbered red stone, so it is a pre-placed one:
  // number 100 and static. The yellow movement starts 50 px from its stone, but its stored flag
  // marks it. The first starts far from both and is the thrown stone, number 3.
  expectShifts(rules().buildOrderedShifts(shot),
               {{QPointF(200, 760), QPointF(205, 160), "red", 3},
                {QPointF(205, 150), QPointF(230, 90), "red", 100, false, true},
                {QPointF(250, 500), QPointF(250, 450), "yellow", 100, false, true},
                {QPointF(100, 400), QPointF(100, 300), "red", 1}});
  mixedDoubles = false;  // classic: no pre-placed test; the stored flag is kept
  // The same data in classic: the second movement is now an ordinary unnumbered one of the
  // shooting side and takes the thrower's number 3. The yellow one gets 1 from its place in the
  // side's list.
  expectShifts(rules().buildOrderedShifts(shot),
               {{QPointF(200, 760), QPointF(205, 160), "red", 3},
                {QPointF(205, 150), QPointF(230, 90), "red", 3},
                {QPointF(250, 500), QPointF(250, 450), "yellow", 1, false, true},
                {QPointF(100, 400), QPointF(100, 300), "red", 1}});
}

TEST_F(ReviewShifts, ReplayOutOfAPrePlacedStoneWithoutMovement) {
  mixedDoubles = true;
  previous = {stoneAt("red", 100, 400, 1), stoneAt("red", 200, 150), stoneAt("yellow", 200, 500)};
  ShotRecord shot = shotBy("yellow");
  // The first start, 0.5 * 400 and 0.1875 * 800, is exactly the red pre-placed stone at (200,
  // 150). The second has no start and belongs to the shooting side, but the nearest earlier yellow
  // stone is pre-placed, so it is taken as that stone and not as the thrown one.
  shot.stoneOutsJson = document({outAt("red", QPointF(392, 8), {{"fromX", 0.5}, {"fromY", 0.1875}}),
                                 outAt("yellow", QPointF(8, 792))});
  expectShifts(rules().buildOrderedShifts(shot),
               {{QPointF(200, 150), QPointF(392, 8), "red", 100, true, true},
                {QPointF(200, 500), QPointF(8, 792), "yellow", 100, true, true}});
}

TEST_F(ReviewShifts, ReplayNeedsABoard) {
  ShotRecord shot = shotBy("red");
  shot.contactShiftsJson = document({movement("yellow", QPointF(100, 100), QPointF(100, 50))});
  // Shows that the shot itself does give a replay, so the empty results below come from the board
  // having no width or no height.
  EXPECT_FALSE(
      ReviewStoneShifts::on(kBoard, shown, previous, false).buildOrderedShifts(shot).empty());
  EXPECT_TRUE(ReviewStoneShifts::on(QSizeF(0, 800), shown, previous, false)
                  .buildOrderedShifts(shot)
                  .empty());
  EXPECT_TRUE(ReviewStoneShifts::on(QSizeF(400, 0), shown, previous, false)
                  .buildOrderedShifts(shot)
                  .empty());
}

// --- historic shifts -----------------------------------------------------------------------------

// Every stone of both sides waiting on its bank spot, as stored with a classic shot.
std::vector<StonePosition> bank() {
  const SheetGeometry g = SheetGeometry::fromSize(kBoard);
  std::vector<StonePosition> positions;
  for (const char* team : {"red", "yellow"}) {
    for (int n = 1; n <= 8; ++n) {
      // The spot is dereferenced unchecked, which requires that the classic layout has a spot for
      // each number from 1 to 8 on both sides.
      const QPointF p = *g.bankSpot(BankLayout::classic, team, n);
      positions.push_back(stoneAt(team, p.x(), p.y(), n));
    }
  }
  return positions;
}

// Swaps in a new position for the stone with this side and number and leaves its place in the list
// alone. If there is no such stone, the list stays unchanged.
void moveStone(std::vector<StonePosition>& positions, const char* team, int number, QPointF to) {
  for (StonePosition& p : positions) {
    if (p.team == team && p.stoneNumber == number) p = stoneAt(team, to.x(), to.y(), number);
  }
}

TEST_F(ReviewShifts, BankStonesShowNoArrowsAfterADrawFromTheBank) {
  previous = bank();
  moveStone(previous, "red", 1, QPointF(200, 150));
  moveStone(previous, "yellow", 1, QPointF(150, 200));
  // Copied after the two earlier moves, so red #2 is the one stone that differs between the
  // snapshots.
  shown = previous;
  moveStone(shown, "red", 2, QPointF(230, 170));  // drawn into the house, touching nothing
  // Bank neighbours lie closer than 8 % of the width: matching by place alone would pair them.
  const SheetGeometry g = SheetGeometry::fromSize(kBoard);
  // The two checks confirm that the setup can catch a wrong match: neighbours are far enough apart
  // for an arrow to be kept and near enough to be paired by place.
  ASSERT_LT(2.05 * g.stoneRadius(), 0.08 * kBoard.width());
  ASSERT_GT(2.05 * g.stoneRadius(), 4);
  EXPECT_TRUE(rules().buildHistoricShifts().empty());

  moveStone(shown, "yellow", 1, QPointF(150, 190));  // nudged
  // The stones were paired by their number, yet a classic arrow is returned without one.
  expectShifts(rules().buildHistoricShifts(),
               {{QPointF(150, 200), QPointF(150, 190), "yellow", std::nullopt}});
}

TEST_F(ReviewShifts, HistoricStonesWithoutNumbersPairByPlace) {
  // Listed yellow first: the result still gives red first.
  previous = {stoneAt("yellow", 100, 100), stoneAt("yellow", 160, 100), stoneAt("red", 300, 300)};
  // The stone at (40, 40) is about 85 px from the nearest earlier yellow stone and so gets no
  // partner and no arrow.
  shown = {stoneAt("yellow", 150, 100), stoneAt("red", 300, 310), stoneAt("yellow", 40, 40)};
  // The first yellow stone's nearest partner lies 50 px off (beyond 32): it stays free for the
  // second, 10 px off.
  expectShifts(rules().buildHistoricShifts(),
               {{QPointF(300, 300), QPointF(300, 310), "red", std::nullopt},
                {QPointF(160, 100), QPointF(150, 100), "yellow", std::nullopt}});
}

TEST_F(ReviewShifts, MixedDoublesHistoricNumbersPrePlacedStones) {
  mixedDoubles = true;
  previous = {stoneAt("red", 100, 400, 1), stoneAt("red", 200, 150), stoneAt("yellow", 200, 500)};
  shown = {stoneAt("red", 100, 410, 1), stoneAt("red", 210, 140), stoneAt("yellow", 200, 500)};
  // In mixed doubles the arrows do carry numbers: the stored 1, and 100 for the unnumbered red
  // stone, which moved about 14 px. The yellow stone did not move, so it gives no arrow.
  expectShifts(rules().buildHistoricShifts(),
               {{QPointF(100, 400), QPointF(100, 410), "red", 1},
                {QPointF(200, 150), QPointF(210, 140), "red", 100, false, true}});
}

// --- damaged documents ---------------------------------------------------------------------------

TEST_F(ReviewShifts, OneBadElementIsSkippedAndTheRestKept) {
  previous = {stoneAt("yellow", 100, 100, 2)};
  ShotRecord shot = shotBy("red");
  // The first two movements each have one wrongly typed field, as does the first stone out. Such
  // an element is dropped whole, even for a builder that might not need the field.
  shot.contactShiftsJson =
      document({movement("red", QPointF(200, 600), QPointF(200, 500), {{"isOut", "no"}}),
                movement("yellow", QPointF(300, 300), QPointF(300, 250), {{"number", "five"}}),
                movement("red", QPointF(200, 500), QPointF(200, 400)),
                movement("yellow", QPointF(100, 100), QPointF(100, 50), {{"stoneNumber", 2}})});
  shot.stoneOutsJson = document({outAt("yellow", QPointF(390, 10), {{"fromX", "a"}}),
                                 outAt("yellow", QPointF(20, 20), {{"number", 2}})});
  expectShifts(rules().buildActiveShifts(shot), {{QPointF(200, 500), QPointF(200, 400), "red", 3}});
  expectShifts(rules().buildContactShifts(shot),
               {{QPointF(100, 100), QPointF(100, 50), "yellow", 2}});
  expectShifts(rules().buildOutShifts(shot),
               {{QPointF(100, 100), QPointF(20, 20), "yellow", 2, true}});
  // The yellow movement ends at (100, 50), far from the stone out at (20, 20), and is marked as
  // out because both have the number 2.
  expectShifts(rules().buildOrderedShifts(shot),
               {{QPointF(200, 500), QPointF(200, 400), "red", 3},
                {QPointF(100, 100), QPointF(100, 50), "yellow", 2, true}});
}

TEST_F(ReviewShifts, DocumentsThatAreNotArraysGiveNothing) {
  previous = {stoneAt("yellow", 100, 100, 2)};
  for (const char* text :
       {R"({"team":"red","fromX":100,"fromY":100,"toX":100,"toY":50})", "[", ""}) {
    ShotRecord shot = shotBy("red");
    shot.contactShiftsJson = QString::fromLatin1(text);
    // Stones out store their place under x and y, so the keys are renamed to give an object that
    // would be valid as an array element. What makes it unusable is the missing array.
    shot.stoneOutsJson = QString::fromLatin1(text).replace("fromX", "x").replace("fromY", "y");
    EXPECT_TRUE(rules().buildActiveShifts(shot).empty()) << text;
    EXPECT_TRUE(rules().buildContactShifts(shot).empty()) << text;
    EXPECT_TRUE(rules().buildOutShifts(shot).empty()) << text;
    EXPECT_TRUE(rules().buildOrderedShifts(shot).empty()) << text;
  }
}

TEST_F(ReviewShifts, MovementsThatAreNotFiniteOnThisBoardAreDropped) {
  ShotRecord shot = shotBy("red");
  // The first movement has sound pixels, but its fractions take precedence, and 1e307 * 400
  // overflows to infinity. It is dropped without falling back to the pixels; the second has no
  // fractions and is read from its pixels.
  shot.contactShiftsJson =
      R"([{"fromX":100.0,"fromY":100.0,"toX":100.0,"toY":50.0,"fromNormX":1e307,"fromNormY":0.1,)"
      R"("toNormX":0.1,"toNormY":0.1,"team":"red"},)"
      R"({"fromX":200.0,"fromY":200.0,"toX":200.0,"toY":150.0,"team":"red"}])";
  shot.firstContactX = 0.5;
  shot.firstContactY = 0.5;
  EXPECT_EQ(rules().buildActiveShifts(shot).size(), 1u);
  EXPECT_EQ(rules().buildOrderedShifts(shot).size(), 1u);
}

}  // namespace
}  // namespace brumora
