/*
 * Checks the small rules behind the coach panels on a tablet: how wide a panel is, which letter it
 * shows, when the panels appear and which key belongs to a note. Each rule is a free function
 * called with plain values, so no window is needed.
 */
#include "board/core/tablet_panel_metrics.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct WidthCase {
  const char* name;
  double boardWidth;
  double pxPerMeter;
  double width;
};

class TabletCoachPanelWidth : public ::testing::TestWithParam<WidthCase> {};

// The width is the margin beside a sheet 4.75 metres wide, less 16, held between 110 and 220. The
// wide board would give 370.25 and is cut to 220; the narrow one would give 46.5 and is raised to
// 110.
TEST_P(TabletCoachPanelWidth, IsTheMarginBesideTheSheetWithinBounds) {
  EXPECT_DOUBLE_EQ(tabletCoachPanelWidth(GetParam().boardWidth, GetParam().pxPerMeter),
                   GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    , TabletCoachPanelWidth,
    ::testing::Values(WidthCase{"WideBoard", 1200, 90, 220}, WidthCase{"NarrowBoard", 600, 100, 110},
                      // (900 - 475) / 2 - 16
                      WidthCase{"InBetween", 900, 100, 196.5}),
    [](const auto& info) { return std::string(info.param.name); });

// A given letter wins over the title; otherwise the title's first character is used in upper case,
// in Cyrillic as well as Latin.
TEST(TabletPanelDisplayLetter, FallsBackToTheTitleThenAQuestionMark) {
  EXPECT_EQ(tabletPanelDisplayLetter(QStringLiteral("Т"), QStringLiteral("Tactics")), "Т");
  EXPECT_EQ(tabletPanelDisplayLetter({}, QStringLiteral("Tactics")), "T");
  EXPECT_EQ(tabletPanelDisplayLetter({}, QStringLiteral("тактика")), QStringLiteral("Т"));
  EXPECT_EQ(tabletPanelDisplayLetter({}, {}), "?");
  // A letter with a combining mark stays whole.
  EXPECT_EQ(tabletPanelDisplayLetter({}, QString::fromUtf8("e\u0301quipe")),
            QString::fromUtf8("E\u0301"));
}

// The shorter side decides, whichever way the tablet is held: 600 x 900 passes, while 599 x 2000
// fails despite its height.
TEST(TabletCoachPanelsShown, OnlyWhenTheShortestSideReachesSixHundred) {
  EXPECT_TRUE(showsTabletCoachPanels(QSize(1024, 768)));
  EXPECT_TRUE(showsTabletCoachPanels(QSize(600, 900)));
  EXPECT_FALSE(showsTabletCoachPanels(QSize(800, 560)));
  EXPECT_FALSE(showsTabletCoachPanels(QSize(599, 2000)));
}

// The key joins the kind and both numbers in argument order, without padding.
TEST(TabletCoachPanelKey, NamesTheDelivery) {
  EXPECT_EQ(tabletCoachPanelKey(TabletNoteKind::tactic, 3, 7), "live_tactic_3_7");
  EXPECT_EQ(tabletCoachPanelKey(TabletNoteKind::team, 10, 16), "live_team_10_16");
}

}  // namespace
}  // namespace brumora
