/*
 * Checks the shot storage key, the removal of duplicate shots and the search for the nearest named
 * first stone of a side. Shots count as duplicates when game, end and shot number agree. Most
 * records come from the shot helper, whose note serves as a label that shows which record
 * survived. The search has one form over records and one over pointers, and the tests give both
 * the same input and expect the same answer.
 */
#include "models/shot_record.h"
#include "models/shot_dedupe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brumora {
namespace {

// An empty note leaves the field unset instead of storing an empty text.
ShotRecord shot(const QString& game, std::int64_t end, std::int64_t number, const QString& note = {}) {
  ShotRecord s;
  s.gameId = game;
  s.endNumber = end;
  s.shotNumber = number;
  if (!note.isEmpty()) s.note = note;
  return s;
}

TEST(ShotStorageKeyTest, JoinsGameEndAndShot) {
  EXPECT_EQ(shotStorageKey(shot("g", 3, 12)), QString("g_3_12"));
}

TEST(DedupeShotsTest, ListWithoutDuplicatesIsUnchanged) {
  // The records are near misses: "c" differs from "a" just by game, "b" by shot number and "d" by
  // end. This shows that all three parts count.
  const std::vector<ShotRecord> in{shot("g", 1, 1, "a"), shot("g", 1, 2, "b"), shot("h", 1, 1, "c"),
                                   shot("g", 2, 1, "d")};
  const auto out = dedupeShots(in);
  ASSERT_EQ(out.size(), 4u);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i].note, in[i].note);
}

TEST(DedupeShotsTest, LaterRecordWinsAtTheFirstPlaceWithLateFieldsCarriedOver) {
  // a and c share game, end and number, with b between them. The result must hold c's content in
  // a's position, followed by b, and c takes over a's stone number and metre targets because it
  // has none of its own.
  ShotRecord a = shot("g", 1, 1, "first");
  a.throwingStoneNumber = 3;
  a.targetXm = 0.5;
  a.targetYm = -1.25;
  a.contactShiftsJson = "[]";
  const ShotRecord b = shot("g", 1, 2, "other");
  const ShotRecord c = shot("g", 1, 1, "second");

  const auto out = dedupeShots({a, b, c});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].note, QString("second"));
  EXPECT_EQ(out[0].throwingStoneNumber, 3);
  EXPECT_EQ(out[0].targetXm, 0.5);
  EXPECT_EQ(out[0].targetYm, -1.25);
  EXPECT_EQ(out[0].contactShiftsJson, std::nullopt);  // not a carried field
  EXPECT_EQ(out[1].note, QString("other"));
}

TEST(DedupeShotsTest, CarryOverChainsThroughSeveralDuplicates) {
  // The last record lacks stoneOutsJson and inherits it from the second. It has its own
  // stoneEndXm, so 0.75 stays and the 0.25 is dropped. Carrying over fills gaps and doesn't
  // overwrite.
  ShotRecord first = shot("g", 2, 5);
  ShotRecord second = shot("g", 2, 5);
  second.stoneOutsJson = "[{\"n\":1}]";
  second.stoneEndXm = 0.25;
  ShotRecord third = shot("g", 2, 5, "last");
  third.stoneEndXm = 0.75;
  const auto out = dedupeShots({first, second, third});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].stoneOutsJson, QString("[{\"n\":1}]"));
  EXPECT_EQ(out[0].stoneEndXm, 0.75);
  EXPECT_EQ(out[0].note, QString("last"));
}

struct NearestCase {
  const char* name;
  std::vector<std::int64_t> ends;  // ends of named first-stone shots of the side, in list order
  std::int64_t askedEnd;
  // No value means that the search must find nothing.
  std::optional<std::int64_t> expectedEnd;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NearestCase. Failures then show the case name instead of a dump of the object.
void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }

class NearestDmFirstStoneShotTest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestDmFirstStoneShotTest, FindsTheNearestNamedFirstStoneOfTheSide) {
  const NearestCase& c = GetParam();
  std::vector<ShotRecord> shots;
  for (std::int64_t end : c.ends) {
    // A side's first stone is shot 1 or shot 2, depending on who starts the end. Red gets 2 in
    // even ends and 1 in odd ones, so the cases cover both numbers.
    ShotRecord s = shot("g", end, end % 2 == 0 ? 2 : 1);
    s.team = "red";
    s.playerName = QStringLiteral("Lead %1").arg(end);
    shots.push_back(s);
  }
  const auto found = nearestDmFirstStoneShot(c.askedEnd, shots, "red");
  // An assertion rather than an expectation, because the expected end is dereferenced below when
  // something was found.
  ASSERT_EQ(found.has_value(), c.expectedEnd.has_value());
  if (found) {
    EXPECT_EQ(found->endNumber, *c.expectedEnd);
  }

  // The form over pointers finds the same record in place.
  std::vector<const ShotRecord*> pointers;
  // The pointers refer to elements of shots, so this must come after the vector is filled: a later
  // push_back could move the elements.
  for (const ShotRecord& s : shots) pointers.push_back(&s);
  const ShotRecord* inPlace = nearestDmFirstStoneShot(c.askedEnd, pointers, "red");
  ASSERT_EQ(inPlace != nullptr, c.expectedEnd.has_value());
  if (inPlace) {
    EXPECT_EQ(inPlace->endNumber, *c.expectedEnd);
  }
}

// Asked for end 3, ends 1, 2 and 5 give 2, the latest earlier end. With just 5 and 4 there is no
// earlier end, so the smallest later one, 4, is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestDmFirstStoneShotTest,
    ::testing::Values(NearestCase{"EarlierEndsWin", {1, 2, 5}, 3, 2},
                      NearestCase{"OnlyLaterEndsGiveTheSmallest", {5, 4}, 3, 4},
                      NearestCase{"OwnEndIsNeverReturned", {3}, 3, std::nullopt},
                      NearestCase{"NoneAtAll", {}, 3, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NearestDmFirstStoneShotFilterTest, SkipsBlankNamesOtherSidesAndLaterStones) {
  // The first three shots are in end 2, nearer to end 3 than the valid ones in end 1. If a filter
  // failed, one of them would win: a name of just whitespace, the other side, or a third stone.
  ShotRecord blank = shot("g", 2, 1);
  blank.team = "red";
  blank.playerName = "  \t";
  ShotRecord yellow = shot("g", 2, 2);
  yellow.team = "yellow";
  yellow.playerName = "Y";
  ShotRecord thirdStone = shot("g", 2, 3);
  thirdStone.team = "red";
  thirdStone.playerName = "R3";
  // Two valid shots share end 1. The one first in the list must win, although its shot number, 2,
  // is the higher.
  ShotRecord firstOfEnd1 = shot("g", 1, 2, "first in list");
  firstOfEnd1.team = "red";
  firstOfEnd1.playerName = "A";
  ShotRecord secondOfEnd1 = shot("g", 1, 1, "second in list");
  secondOfEnd1.team = "red";
  secondOfEnd1.playerName = "B";

  const auto found =
      nearestDmFirstStoneShot(3, {blank, yellow, thirdStone, firstOfEnd1, secondOfEnd1}, "red");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->note, QString("first in list"));

  const std::vector<const ShotRecord*> pointers = {&blank, &yellow, &thirdStone, &firstOfEnd1,
                                                   &secondOfEnd1};
  // Compares addresses: the pointer form must return the caller's own record, not a copy.
  EXPECT_EQ(nearestDmFirstStoneShot(3, pointers, "red"), &firstOfEnd1);
}

}  // namespace
}  // namespace brumora
