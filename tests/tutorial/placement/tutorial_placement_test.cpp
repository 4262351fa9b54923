/*
 * Checks the geometry that puts a tutorial bubble beside a lit control, using plain rectangles and
 * sizes with no window or widget. A table feeds one set of inputs at a time to the placement
 * function and compares the offset and arrow, then a sweep over many control positions checks the
 * bounds that must hold wherever the control stands. The last tests cover the room-below rule and
 * the layout object that turns a placement into rectangles for the bubble and its two arrows.
 * Expected numbers rest on margins of 16 at the sides and 8 at top and bottom inside the insets.
 */
#include "tutorial/placement/tutorial_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace brumora {

// GoogleTest finds this printer by argument-dependent lookup, so it stays outside the unnamed
// namespace, where that lookup would miss it. The arrow has three states: unset prints as none,
// true as down, false as up.
void PrintTo(const TutorialPlacement& p, std::ostream* os) {
  *os << "offset(" << p.offset.x() << ", " << p.offset.y() << ") arrow "
      << (p.arrowDown ? (*p.arrowDown ? "down" : "up") : "none") << " at (" << p.arrowX << ", " << p.arrowY
      << ")";
}

namespace {

constexpr QSizeF kNarrow{420, 760};
constexpr QSizeF kWide{1600, 1000};
// 420 - 2 * 16 = 388, so centring and the left margin both give x = 16 in the narrow window.
constexpr QSizeF kBubble{388, 120};  // the narrow window's bubble: its width less 32

// Leaves the arrow unset, which is how a placement that points at nothing is told apart.
TutorialPlacement at(qreal x, qreal y) { return {.offset = {x, y}}; }
// The bubble's bottom stands 20 over the control and arrowY 6 over it: for a top of 500 and a
// height of 120, y is 500 - 20 - 120 = 360 and arrowY is 494.
TutorialPlacement above(qreal x, qreal y, qreal arrowX, qreal arrowY) {
  return {.offset = {x, y}, .arrowDown = true, .arrowX = arrowX, .arrowY = arrowY};
}
// Mirrors the case above: a control ending at 540 gives y = 560 and arrowY = 546.
TutorialPlacement below(qreal x, qreal y, qreal arrowX, qreal arrowY) {
  return {.offset = {x, y}, .arrowDown = false, .arrowX = arrowX, .arrowY = arrowY};
}

// Defaults describe a centred bubble in the narrow window, so a row names only what differs.
// Designated initializers must follow this field order, so moving a field breaks rows that set it.
struct PlacementCase {
  const char* name;
  std::optional<QRectF> target;
  TutorialPlacement expected;
  TutorialEdge edge = TutorialEdge::center;
  // The card around the control. The bubble clears the card while the arrow keeps the control's x:
  // a card from 200 to 500 gives y = 200 - 20 - 120 = 60. A card from 60 to 660 leaves room on
  // neither side, so the control alone is used.
  std::optional<QRectF> keepFree;
  // Only a wish: a control ending at 640 would need 660 + 120 = 780, past the safe bottom of 752,
  // so the bubble goes above.
  bool preferBelow = false;
  // With 40 on top and 300 below, the narrow window's safe area runs from 48 to 452, and a centred
  // bubble 120 tall lands at 190.
  QMarginsF insets;
  QSizeF screen = kNarrow;
  QSizeF bubble = kBubble;
};

class TutorialPlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TutorialPlacementTable, Places) {
  const PlacementCase& c = GetParam();
  const TutorialPlacement placed =
      TutorialPlacement::compute(c.bubble, c.edge, c.target, c.keepFree, c.preferBelow, c.insets, c.screen);
  // Without an arrow its coordinates mean nothing, so only the offset and the unset state are
  // compared.
  if (!c.expected.arrowDown) {
    EXPECT_EQ(placed.offset, c.expected.offset);
    EXPECT_FALSE(placed.arrowDown.has_value());
  } else {
    EXPECT_EQ(placed, c.expected);
  }
}

// Arrows keep 24 from the bubble's sides: a control centred at x = 20 gets its arrow at 16 + 24 =
// 40, and one centred at 1580 gets 1224 + 360 - 24 = 1560. A bubble 40 wide cannot satisfy both
// limits, so its arrow sits in its middle. The last argument makes test names from the rows, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TutorialPlacementTable,
    ::testing::Values(
        // Without a target: the given edge, centred across.
        PlacementCase{.name = "NoTargetInTheMiddle", .target = std::nullopt, .expected = at(16, 320)},
        PlacementCase{.name = "NoTargetAtTheTop", .target = std::nullopt, .expected = at(16, 8),
                      .edge = TutorialEdge::top},
        PlacementCase{.name = "NoTargetAtTheBottom", .target = std::nullopt, .expected = at(16, 632),
                      .edge = TutorialEdge::bottom},
        PlacementCase{.name = "NoTargetWideWindow", .target = std::nullopt, .expected = at(620, 440),
                      .screen = kWide, .bubble = {360, 120}},
        // A control at or below the safe bottom (behind a keyboard): the safe top.
        PlacementCase{.name = "TargetBelowTheSafeArea", .target = QRectF(100, 752, 50, 40),
                      .expected = at(16, 8), .edge = TutorialEdge::bottom},
        // Beside the target.
        PlacementCase{.name = "LowerHalfGoesAbove", .target = QRectF(180, 500, 60, 40),
                      .expected = above(16, 360, 210, 494)},
        PlacementCase{.name = "LowerHalfPreferBelowWithRoom", .target = QRectF(180, 500, 60, 40),
                      .expected = below(16, 560, 210, 546), .preferBelow = true},
        PlacementCase{.name = "PreferBelowWithoutRoomGoesAbove", .target = QRectF(180, 600, 60, 40),
                      .expected = above(16, 460, 210, 594), .preferBelow = true},
        PlacementCase{.name = "UpperHalfGoesBelow", .target = QRectF(180, 100, 60, 40),
                      .expected = below(16, 160, 210, 146)},
        PlacementCase{.name = "NoRoomEitherSideGoesToTheSafeTop", .target = QRectF(180, 100, 60, 600),
                      .expected = at(16, 8), .preferBelow = true},
        PlacementCase{.name = "TheSheetSendsItToTheBottom", .target = QRectF(0, 0, 420, 700),
                      .expected = at(16, 632)},
        PlacementCase{.name = "LeftEdgeControlMovesTheArrowInside", .target = QRectF(0, 500, 40, 40),
                      .expected = above(16, 360, 40, 494), .screen = kWide, .bubble = {360, 120}},
        PlacementCase{.name = "RightEdgeControlMovesTheArrowInside", .target = QRectF(1560, 100, 40, 40),
                      .expected = below(1224, 160, 1560, 146), .screen = kWide, .bubble = {360, 120}},
        // Keeping the control's card free.
        PlacementCase{.name = "KeepFreeAboveTheCard", .target = QRectF(300, 210, 30, 30),
                      .expected = above(16, 60, 315, 194), .keepFree = QRectF(40, 200, 340, 300)},
        PlacementCase{.name = "KeepFreeBelowTheCard", .target = QRectF(300, 70, 30, 30),
                      .expected = below(16, 380, 315, 366), .keepFree = QRectF(40, 60, 340, 300)},
        PlacementCase{.name = "KeepFreeFallsBackToTheControl", .target = QRectF(300, 70, 30, 30),
                      .expected = below(16, 120, 315, 106), .keepFree = QRectF(40, 60, 340, 600)},
        PlacementCase{.name = "KeepFreeNowhereFallsBack", .target = QRectF(300, 100, 30, 600),
                      .expected = at(16, 8), .keepFree = QRectF(40, 20, 340, 720)},
        // Insets: the system bars and a keyboard shrink the safe area.
        PlacementCase{.name = "InsetsNoTarget", .target = std::nullopt, .expected = at(16, 190),
                      .insets = QMarginsF(0, 40, 0, 300)},
        PlacementCase{.name = "InsetsTargetBehindTheKeyboard", .target = QRectF(100, 460, 50, 40),
                      .expected = at(16, 48), .insets = QMarginsF(0, 40, 0, 300)},
        PlacementCase{.name = "InsetsBelowWouldReachTheKeyboard", .target = QRectF(180, 300, 60, 40),
                      .expected = above(16, 160, 210, 294), .preferBelow = true,
                      .insets = QMarginsF(0, 40, 0, 300)},
        // Degenerate sizes: crossed bounds are tolerated.
        PlacementCase{.name = "ABubble40WideCentresItsArrow", .target = QRectF(200, 300, 20, 20),
                      .expected = below(190, 340, 210, 326), .bubble = {40, 100}},
        PlacementCase{.name = "AWindowSmallerThanTheBubble", .target = std::nullopt, .expected = at(16, 8),
                      .screen = {300, 100}},
        PlacementCase{.name = "AWindowSmallerThanTheBubbleWithTarget", .target = QRectF(100, 40, 20, 20),
                      .expected = at(16, 8), .screen = {300, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TutorialPlacement, ArrowStaysInsideTheBubbleAndNeverCovers) {
  // Sweep controls across a narrow and a wide window: a placed bubble never overlaps the lit
  // control and its arrow lies within the bubble's width.
  for (const QSizeF screen : {kNarrow, kWide}) {
    const QSizeF bubble(std::min<qreal>(360, screen.width() - 32), 150);
    // Steps of 37 and 41 also reach positions where the control hangs over the right or bottom
    // edge.
    for (qreal x = 0; x < screen.width(); x += 37)
      for (qreal y = 0; y < screen.height(); y += 41) {
        const QRectF target(x, y, 44, 36);
        const TutorialPlacement p = TutorialPlacement::compute(bubble, TutorialEdge::center, target, std::nullopt,
                                                               false, {}, screen);
        const QRectF box(p.offset, bubble);
        EXPECT_GE(box.left(), 16);
        EXPECT_GE(box.top(), 8);
        // An arrowless bubble may overlap the control, since it is the fallback when neither side
        // has room; only the margins above bind it.
        if (!p.arrowDown) continue;
        // The lit hole reaches 6 past the control on each side, so the bubble must clear that too.
        EXPECT_FALSE(box.intersects(target.adjusted(-6, -6, 6, 6))) << x << "," << y;
        EXPECT_GE(p.arrowX, box.left() + 24);
        EXPECT_LE(p.arrowX, box.right() - 24);
      }
  }
}

TEST(TutorialPlacement, RoomBelowForABubblePlacedUnderItsControl) {
  const QRectF button(100, 500, 80, 40);  // bottom at 540
  // 760 - 540 = 220, and the limit itself counts as enough.
  EXPECT_TRUE(TutorialPlacement::hasRoomBelow(button, 760, 0));   // exactly 220
  EXPECT_FALSE(TutorialPlacement::hasRoomBelow(button, 760, 1));  // 219
  EXPECT_TRUE(TutorialPlacement::hasRoomBelow(button, 1000, 240));
  EXPECT_FALSE(TutorialPlacement::hasRoomBelow(button, 1000, 241)) << "a keyboard takes the room";
}

TEST(TutorialBubbleLayout, PutsTheUsedArrowAtTheTargetAndTheOtherOffScreen) {
  TutorialBubbleLayout layout{.target = QRectF(180, 500, 60, 40), .width = 388};
  TutorialBubbleLayout::Geometry g = layout.arrange(kNarrow, kBubble);
  EXPECT_EQ(g.bubble, QRectF(16, 360, 388, 120));
  // The arrow is 18 by 10 and centred on x = 210, hence 201. It ends at 492, 2 short of the hole's
  // edge at 494.
  EXPECT_EQ(g.arrowDown, QRectF(201, 482, 18, 10));
  EXPECT_EQ(g.arrowUp.topLeft(), QPointF(-100, -100));

  // The same layout is changed step by step; below the control the bubble would end at 680, within
  // 752, so the arrows swap roles.
  layout.preferBelow = true;
  g = layout.arrange(kNarrow, kBubble);
  EXPECT_EQ(g.arrowUp, QRectF(201, 548, 18, 10));
  EXPECT_EQ(g.arrowDown.topLeft(), QPointF(-100, -100));

  // The below preference is still set here, yet without a target neither arrow is used.
  layout.target.reset();
  g = layout.arrange(kNarrow, kBubble);
  EXPECT_EQ(g.arrowUp.topLeft(), QPointF(-100, -100));
  EXPECT_EQ(g.arrowDown.topLeft(), QPointF(-100, -100));
}

TEST(TutorialBubbleLayout, ABubbleTallerThanTheSafeAreaIsCutToItAndPlacedAtTheTop) {
  const TutorialBubbleLayout layout{.target = QRectF(180, 400, 60, 40),
                                    .safeInsets = QMarginsF(0, 24, 0, 40),
                                    .width = 388};
  // 760 - 24 - 40 - 2 * 8 = 680.
  EXPECT_EQ(layout.maxBubbleSize(kNarrow), QSizeF(388, 680));
  // The requested 2000 is cut to 680 before placing. That fills the safe area, leaving no side
  // free, so the bubble starts at 24 + 8 = 32 without an arrow.
  const TutorialBubbleLayout::Geometry g = layout.arrange(kNarrow, {388, 2000});
  EXPECT_EQ(g.bubble, QRectF(16, 32, 388, 680));
  EXPECT_FALSE(g.placement.arrowDown.has_value());
  EXPECT_EQ(layout.maxBubbleSize({420, 30}).height(), 0) << "never below zero";
}

TEST(TutorialBubbleLayout, ComparesByItsInputs) {
  const TutorialBubbleLayout a{.target = QRectF(1, 2, 3, 4), .width = 360};
  TutorialBubbleLayout b = a;
  EXPECT_EQ(a, b);
  b.preferBelow = true;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace brumora
