/*
 * Checks the functions that turn plain game values into what the bars around the board show: end
 * and shot texts, the side and player throwing, which buttons are enabled and the shape of the
 * hammer mark. Each test passes values in and compares what comes back, so no window is needed and
 * no state passes between tests. Texts are checked in English and Russian, since their letters
 * come from AppStrings.
 */
#include "board/core/game_bar_texts.h"

#include "l10n/app_strings.h"
#include "models/dm_team.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct EndTextCase {
  const char* name;
  QString endLabel;
  int end;
  QString expected;
};

class TopBarEndTextTest : public ::testing::TestWithParam<EndTextCase> {};

TEST_P(TopBarEndTextTest, TakesTheLabelsFirstLetter) {
  const EndTextCase& c = GetParam();
  EXPECT_EQ(topBarEndText(c.endLabel, c.end), c.expected);
}

// An empty label falls back to "E". The last case starts with a letter that takes two QChars in
// UTF-16, so cutting off a single QChar would leave half a character.
INSTANTIATE_TEST_SUITE_P(
    Labels, TopBarEndTextTest,
    ::testing::Values(EndTextCase{"english", AppStrings::english().endLabel(), 12, "E12"},
                      EndTextCase{"russian", AppStrings::russian().endLabel(), 12, "Э12"},
                      EndTextCase{"empty", "", 12, "E12"},
                      EndTextCase{"outsideBasicPlane", QString::fromUcs4(U"\U0001D53Cnd"), 3,
                                  QString::fromUcs4(U"\U0001D53C3")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfoBarTextTest, RegularEndIsPlainAndExtraEndIsAccented) {
  const AppStrings& en = AppStrings::english();
  const InfoBarEndText regular = infoBarEndText(en, 3, 8, false, 0);
  EXPECT_EQ(regular.text, "End 3/8");
  EXPECT_FALSE(regular.accent);

  // An extra end shows its own number, here 1, instead of 11/10.
  const InfoBarEndText extra = infoBarEndText(en, 11, 10, true, 1);
  EXPECT_EQ(extra.text, "EE 1");
  EXPECT_TRUE(extra.accent);

  EXPECT_EQ(infoBarEndText(AppStrings::russian(), 3, 8, false, 0).text, "Энд 3/8");
  EXPECT_EQ(infoBarEndText(AppStrings::russian(), 12, 10, true, 2).text, "ЭЭ 2");
  EXPECT_EQ(deliveryText(en, 3, kClassicDeliveriesPerEnd), "Shot 3/16");
  EXPECT_EQ(deliveryText(en, 5, kDmDeliveriesPerEnd), "Shot 5/10");
  EXPECT_EQ(deliveryText(AppStrings::russian(), 5, kClassicDeliveriesPerEnd), "Бросок 5/16");
}

// The two functions differ on unknown keys: throwingSide falls back to yellow for "Red" and "",
// while isTeamKeyOf just says no.
TEST(ThrowingSideTest, OnlyRedIsRedAndKeysMatchExactly) {
  EXPECT_EQ(throwingSide("red"), GameSide::red);
  EXPECT_EQ(throwingSide("yellow"), GameSide::yellow);
  EXPECT_EQ(throwingSide("Red"), GameSide::yellow);
  EXPECT_EQ(throwingSide(""), GameSide::yellow);
  EXPECT_TRUE(isTeamKeyOf("yellow", GameSide::yellow));
  EXPECT_FALSE(isTeamKeyOf("Yellow", GameSide::yellow));
  EXPECT_FALSE(isTeamKeyOf("blue", GameSide::red));
}

TEST(DmThrowerTest, LeadThrowsTheFirstAndFifthStoneOfTheSide) {
  const DmTeam pair{.name = "Pair", .lead = {"Anna", "Lead"}, .second = {"Boris", "Second"}};
  // Delivery 0 (a power-play marker) counts as the first stone; beyond 10 stays the fifth.
  const int expectedStones[] = {1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5};
  // The index is the delivery number. A side's stone is (shot + 1) / 2 held within 1 to 5: shot 4
  // gives 2, shot 9 gives 5, and shot 11 would give 6 but stays 5.
  for (int shot = 0; shot <= 11; ++shot) {
    EXPECT_EQ(dmStoneNumber(shot), expectedStones[shot]) << shot;
    // Stones 1 and 5 fall on shots up to 2 and from 9 on; the second player throws the three
    // between.
    const bool lead = shot <= 2 || shot >= 9;
    EXPECT_EQ(dmThrower(pair, shot).shortName(), lead ? "Lead A." : "Second B.") << shot;
  }
}

struct EnablementCase {
  const char* name;
  bool broom, target, shotCall, canUndo;
  BottomBarEnablement expected;
};

class BottomBarEnablementTest : public ::testing::TestWithParam<EnablementCase> {};

TEST_P(BottomBarEnablementTest, FollowsTheShotCallAndTheSavedDeliveries) {
  const EnablementCase& c = GetParam();
  // Preview needs both broom and target, reset needs only a shot call, and undo follows canUndo
  // whatever the others are.
  const BottomBarEnablement e = bottomBarEnablement(c.broom, c.target, c.shotCall, c.canUndo);
  EXPECT_EQ(e.preview, c.expected.preview);
  EXPECT_EQ(e.reset, c.expected.reset);
  EXPECT_EQ(e.undo, c.expected.undo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BottomBarEnablementTest,
    ::testing::Values(
        EnablementCase{"broomOnly", true, false, true, true, {false, true, true}},
        EnablementCase{"broomAndTarget", true, true, true, true, {true, true, true}},
        EnablementCase{"targetOnly", false, true, true, false, {false, true, false}},
        EnablementCase{"neither", false, false, false, true, {false, false, true}},
        EnablementCase{"beforeTheFirstDelivery", false, false, false, false, {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HammerShapeTest, RectanglesScaleWithTheSide) {
  // With a side of 100 the numbers read as percentages, measured from the centre: the handle is
  // centred at y = 12 and 65 tall, so its top is 12 - 32.5 = -19.5.
  const HammerShape s = hammerShape(100);
  EXPECT_DOUBLE_EQ(s.rotationDegrees, -30);
  EXPECT_EQ(s.handle, QRectF(-8, 12 - 32.5, 16, 65));
  EXPECT_DOUBLE_EQ(s.handleRadius, 8);
  EXPECT_EQ(s.head, QRectF(-34, -36, 68, 28));
  EXPECT_DOUBLE_EQ(s.headRadius, 7);
  EXPECT_EQ(s.highlight.center(), s.head.center());
  // 22% of the head's width, 0.22 * 68, and on the next line half of its height of 28.
  EXPECT_DOUBLE_EQ(s.highlight.width(), 14.96);
  EXPECT_DOUBLE_EQ(s.highlight.height(), 14);
  EXPECT_DOUBLE_EQ(s.highlightOpacity, 0.3);
  // A second size shows that the lengths are proportions: at 15 the head is 10.2 wide.
  const HammerShape small = hammerShape(15);
  EXPECT_DOUBLE_EQ(small.head.width(), 0.68 * 15);
  EXPECT_DOUBLE_EQ(small.handle.center().y(), 0.12 * 15);
}

}  // namespace
}  // namespace brumora
