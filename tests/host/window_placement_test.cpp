/*
 * Checks the arithmetic that places the host's window, with plain numbers in place of monitors and
 * windows, so it needs no desktop. Five tables of cases each feed one function: the outer window
 * rectangle, the smallest size, the frame with its client area, the conversion to the toolkit's
 * coordinates, and the choice of a dark title bar. Each table has a case structure, a
 * parameterised test that makes a single comparison, and a list of named cases. The cases share no
 * state and may run in any order.
 */
#include "window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace brumora {

// Googletest finds PrintTo through the argument's namespace, so these overloads stand in brumora
// itself, not in the unnamed namespace below. Without them a failure would show the raw bytes of
// the structure.
void PrintTo(const ScreenRect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ") " << r.width << " x " << r.height;
}
void PrintTo(const WindowSize& s, std::ostream* out) { *out << s.width << " x " << s.height; }
void PrintTo(const WindowPlan& p, std::ostream* out) {
  PrintTo(p.frame, out);
  *out << " around ";
  PrintTo(p.client, out);
}

namespace {

// What AdjustWindowRect adds to an overlapped window without a menu at 96 DPI.
constexpr FrameExtent kFrame{16, 39};

// Origin and size are given as at 96 DPI, before scaling; the work area and the expected rectangle
// are in physical pixels. The expected one is the outer window, borders included.
struct PlacementCase {
  const char* name;
  ScreenRect workArea;
  unsigned dpi;
  WindowPoint origin;
  WindowSize size;
  ScreenRect expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTest, PlacesOnTheWorkArea) {
  const PlacementCase& c = GetParam();
  // The client is scaled and cut to whole pixels before the unscaled frame is added: 750 at 120
  // DPI is 937.5, so 937, and with 16 the window is 953 wide; a height of 601 gives 751 + 39 =
  // 790. Only then is the result held to the work area, so at 144 DPI 1125 + 16 = 1141 becomes
  // 1100 on a work area that wide.
  EXPECT_EQ(placeWindow(c.workArea, scaleForDpi(c.dpi), c.origin, c.size, kFrame), c.expected);
}

// The cases also fix the special values. Height 0 takes the work area's height. Origin (0, 0)
// means the work area's corner, but (0, 20) is used as it stands, even left of a work area that
// starts at 48. Other origins are scaled from the screen's zero, not from the work area: (100, 50)
// at 144 DPI is (150, 75). A portrait work area is filled whatever was asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacementTest,
    ::testing::Values(
        PlacementCase{"HostWindowOnFullHd", {0, 0, 1920, 1040}, 96, {0, 0}, {750, 0},
                      {0, 0, 766, 1040}},
        PlacementCase{"PortraitFillsWorkArea", {0, 0, 1080, 1860}, 96, {0, 0}, {750, 0},
                      {0, 0, 1080, 1860}},
        PlacementCase{"PortraitIgnoresOriginAndSize", {-1080, 200, 1080, 1860}, 144, {40, 40},
                      {300, 300}, {-1080, 200, 1080, 1860}},
        PlacementCase{"SquareIsNotPortrait", {0, 0, 1000, 1000}, 96, {0, 0}, {750, 0},
                      {0, 0, 766, 1000}},
        PlacementCase{"ClientScaledAt144Dpi", {0, 0, 2880, 1560}, 144, {0, 0}, {750, 0},
                      {0, 0, 1141, 1560}},
        PlacementCase{"ClientTruncatedAt120Dpi", {0, 0, 2400, 1300}, 120, {0, 0}, {750, 0},
                      {0, 0, 953, 1300}},
        PlacementCase{"WidthClampedToWorkArea", {0, 0, 700, 600}, 96, {0, 0}, {750, 0},
                      {0, 0, 700, 600}},
        PlacementCase{"WidthClampedAfterScaling", {0, 0, 1100, 1000}, 144, {0, 0}, {750, 0},
                      {0, 0, 1100, 1000}},
        PlacementCase{"GivenHeightScaledPlusFrame", {0, 0, 2400, 1300}, 120, {0, 0}, {750, 601},
                      {0, 0, 953, 790}},
        PlacementCase{"GivenHeightClampedToWorkArea", {0, 0, 1920, 1040}, 96, {0, 0}, {750, 1200},
                      {0, 0, 766, 1040}},
        PlacementCase{"ZeroOriginTakesWorkAreaCorner", {48, 30, 1872, 1010}, 96, {0, 0}, {750, 0},
                      {48, 30, 766, 1010}},
        PlacementCase{"SecondMonitorCorner", {-1920, -200, 1920, 1040}, 96, {0, 0}, {750, 0},
                      {-1920, -200, 766, 1040}},
        PlacementCase{"OriginScaledInScreenCoordinates", {48, 30, 1872, 1010}, 144, {100, 50},
                      {750, 0}, {150, 75, 1141, 1010}},
        PlacementCase{"OriginTruncated", {0, 0, 2400, 1300}, 120, {101, 33}, {750, 0},
                      {126, 41, 953, 1300}},
        PlacementCase{"OriginOnOneAxisIsNotZero", {48, 30, 1872, 1010}, 96, {0, 20}, {750, 0},
                      {0, 20, 766, 1010}}),
    [](const auto& info) { return std::string(info.param.name); });

// The work area is a size only, since its position has no part in the smallest size.
struct MinimumCase {
  const char* name;
  unsigned dpi;
  WindowSize workArea;
  WindowSize expected;
};

void PrintTo(const MinimumCase& c, std::ostream* out) { *out << c.name; }

class MinimumTrackSizeTest : public ::testing::TestWithParam<MinimumCase> {};

TEST_P(MinimumTrackSizeTest, ScalesTruncatesAndFitsTheWorkArea) {
  // The base is 400 x 550. Fractions are dropped, not rounded: 550 at 120 DPI is 687.5 and gives
  // 687. Width and height are then limited separately, so at 192 DPI on a work area of 700 x 2000
  // the width falls from 800 to 700 while the height stays 1100.
  EXPECT_EQ(minimumTrackSize(scaleForDpi(GetParam().dpi), GetParam().workArea), GetParam().expected);
}

constexpr WindowSize kFullHdWork{1920, 1040};

INSTANTIATE_TEST_SUITE_P(
    Cases, MinimumTrackSizeTest,
    ::testing::Values(MinimumCase{"Dpi96", 96, kFullHdWork, {400, 550}},
                      MinimumCase{"Dpi120", 120, kFullHdWork, {500, 687}},
                      MinimumCase{"Dpi144", 144, kFullHdWork, {600, 825}},
                      MinimumCase{"Dpi168", 168, {2560, 1400}, {700, 962}},
                      MinimumCase{"Dpi192", 192, {3840, 2100}, {800, 1100}},
                      MinimumCase{"Dpi72", 72, kFullHdWork, {300, 412}},
                      // 1280 x 800 at 150 % with a 40-pixel taskbar: 825 would put the bottom
                      // of the window under the taskbar after a restore.
                      MinimumCase{"Dpi144OnShortWorkArea", 144, {1280, 760}, {600, 760}},
                      MinimumCase{"Dpi144OnWholeShortScreen", 144, {1280, 800}, {600, 800}},
                      MinimumCase{"Dpi192OnNarrowWorkArea", 192, {700, 2000}, {700, 1100}},
                      MinimumCase{"WorkAreaExactlyTheMinimum", 96, {400, 550}, {400, 550}}),
    [](const auto& info) { return std::string(info.param.name); });

// The insets are left, top, right and bottom; {8, 31, 8, 8} adds up to the 16 x 39 of kFrame. The
// expected plan lists the outer frame first, then the client area, both in screen coordinates.
struct PlanCase {
  const char* name;
  ScreenRect workArea;
  unsigned dpi;
  FrameInsets frame;
  WindowPlan expected;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class WindowPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(WindowPlanTest, ClientLiesInsideTheFrame) {
  const PlanCase& c = GetParam();
  // At 144 DPI the client is 1125 wide and the frame 1125 + 11 + 11 = 1147. The client starts at
  // -1280 + 11 = -1269 and 40 + 45 = 85, and its height is 760 - 45 - 11 = 704. In the portrait
  // case the frame is fixed by the work area and the client is what remains, 1080 - 16 = 1064.
  EXPECT_EQ(planWindow(c.workArea, scaleForDpi(c.dpi), {0, 0}, {750, 0}, c.frame), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlanTest,
    ::testing::Values(PlanCase{"FullHd", {0, 0, 1920, 1040}, 96, {8, 31, 8, 8},
                               {{0, 0, 766, 1040}, {8, 31, 750, 1001}}},
                      PlanCase{"ShiftedWorkAreaAt144Dpi", {-1280, 40, 1280, 760}, 144, {11, 45, 11, 11},
                               {{-1280, 40, 1147, 760}, {-1269, 85, 1125, 704}}},
                      PlanCase{"PortraitKeepsTheFrameInside", {0, 0, 1080, 1860}, 96, {8, 31, 8, 8},
                               {{0, 0, 1080, 1860}, {8, 31, 1064, 1821}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The monitor's corner is in the system's coordinates, the screen's in the toolkit's; the two may
// differ. The ratio is physical pixels to one toolkit pixel.
struct ToolkitCase {
  const char* name;
  ScreenRect physical;
  WindowPoint monitorOrigin;
  WindowPoint screenOrigin;
  double ratio;
  ScreenRect expected;
};

void PrintTo(const ToolkitCase& c, std::ostream* out) { *out << c.name; }

class ToolkitRectTest : public ::testing::TestWithParam<ToolkitCase> {};

TEST_P(ToolkitRectTest, MapsPhysicalPixelsToTheScreensOwn) {
  const ToolkitCase& c = GetParam();
  // The distance from the monitor's corner is divided by the ratio and added to the screen's
  // corner: at 1.5, -2869 lies 11 from -2880, which gives 7 and so -2873. Here the result is
  // rounded, unlike in the placement: 937 / 1.25 = 749.6 gives 750 again, where cutting would lose
  // a pixel.
  EXPECT_EQ(toolkitRect(c.physical, c.monitorOrigin, c.screenOrigin, c.ratio), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolkitRectTest,
    ::testing::Values(
        ToolkitCase{"SameAtOne", {8, 31, 750, 1001}, {0, 0}, {0, 0}, 1.0, {8, 31, 750, 1001}},
        ToolkitCase{"HalvedAtTwo", {16, 62, 1500, 2002}, {0, 0}, {0, 0}, 2.0, {8, 31, 750, 1001}},
        ToolkitCase{"At150Percent", {11, 45, 1125, 715}, {0, 0}, {0, 0}, 1.5, {7, 30, 750, 477}},
        ToolkitCase{"At125PercentRounded", {10, 39, 937, 760}, {0, 0}, {0, 0}, 1.25, {8, 31, 750, 608}},
        // A second monitor left of the first: distances are scaled from its own corner, which the
        // toolkit keeps where the system has it.
        ToolkitCase{"SecondMonitorAt150Percent", {-2869, 85, 1125, 704}, {-2880, 40}, {-2880, 40}, 1.5,
                    {-2873, 70, 750, 469}},
        ToolkitCase{"ScreenCornerElsewhere", {1932, 30, 750, 700}, {1920, 0}, {1280, 0}, 2.0,
                    {1286, 15, 375, 350}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty optional means two things: as the setting, that it could not be read; as the result,
// that the title bar is to be left as it is.
struct TitleBarCase {
  const char* name;
  std::optional<std::uint32_t> appsUseLightTheme;
  std::optional<bool> dark;
};

void PrintTo(const TitleBarCase& c, std::ostream* out) { *out << c.name; }

class TitleBarTest : public ::testing::TestWithParam<TitleBarCase> {};

TEST_P(TitleBarTest, DarkOnlyForZero) {
  // The optionals are compared whole, so "no answer" and "not dark" are different results. A test
  // for truth alone would let one pass for the other.
  EXPECT_EQ(darkTitleBarFor(GetParam().appsUseLightTheme), GetParam().dark);
}

// Any number but 0 is expected to count as light, with 2 and the largest 32-bit value standing for
// those beyond the usual 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, TitleBarTest,
                         ::testing::Values(TitleBarCase{"DarkTheme", 0u, true},
                                         TitleBarCase{"LightTheme", 1u, false},
                                         TitleBarCase{"OtherNumberIsLight", 2u, false},
                                         TitleBarCase{"AllBitsIsLight", 0xFFFFFFFFu, false},
                                         TitleBarCase{"UnreadableLeavesAlone", std::nullopt,
                                                      std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
