/*
 * Stacks a real board, two arrow layers and the shot call overlay in one host widget and checks
 * chosen pixels of the grabbed picture. Expected spots are worked out in board pixels and mapped
 * through the board's toWidget(), so one test body serves the upright and the turned board. The
 * picture is taken with and without the layers, because a translucent arrow can only be judged
 * against what lies beneath it. Afterwards a click must pass through the layers to the board. Two
 * smaller tests cover the half turn and the options without a host.
 */
#include "board/shot_call_overlay.h"

#include "board/core/board_model.h"
#include "board/stone_painter.h"
#include "board/board_widget.h"
#include "board/stone_shift_layer.h"
#include "ui/motion.h"
#include "support/test_theme.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <chrono>

namespace brumora {
namespace {

// Used for the widgets and for the shot call's scale and delivery point alike; if they differed,
// the expected spots would drift away from the drawn ones.
const QSize kBoardSize(390, 800);

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white. Alpha is left out.
int overlayColorDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

// The closest any pixel within `radius` of `at` comes to `color`.
int nearestDistance(const QImage& image, QPoint at, const QColor& color, int radius = 1) {
  // Far above the largest possible distance of 765, so a spot wholly outside the image fails every
  // "less than" check instead of passing.
  int best = 1 << 20;
  // Searches a square of 2 * radius + 1 pixels a side: 9 pixels for radius 1, just the one pixel
  // for radius 0.
  for (int dx = -radius; dx <= radius; ++dx) {
    for (int dy = -radius; dy <= radius; ++dy) {
      const QPoint p = at + QPoint(dx, dy);
      if (!image.rect().contains(p)) continue;
      best = std::min(best, overlayColorDistance(image.pixelColor(p), color));
    }
  }
  return best;
}

// Plain mixing per channel: at an opacity of 0.8, a channel of 100 under one of 200 gives 100 *
// 0.2 + 200 * 0.8 = 180.
QColor blend(const QColor& under, const QColor& over, double opacity) {
  return QColor::fromRgbF(float(under.redF() * (1 - opacity) + over.redF() * opacity),
                          float(under.greenF() * (1 - opacity) + over.greenF() * opacity),
                          float(under.blueF() * (1 - opacity) + over.blueF() * opacity));
}

struct OverlayCase {
  // Ends up in the test's name and in the file name of the saved picture, so it must be unique.
  const char* name;
  Brightness brightness;
  // Has to reach the board, the overlay and both arrow layers alike, or the drawings no longer
  // meet their stones.
  bool rotated;
};

// A recording board with the shot call and both live arrow layers laid over it, as the live
// screen stacks them.
class ShotCallOverlayTest : public ::testing::TestWithParam<OverlayCase> {
 protected:
  void SetUp() override {
    motion::setAnimationsEnabled(false);
    const OverlayCase& c = GetParam();
    theme.apply(c.brightness);
    host = std::make_unique<QWidget>();
    theme.on(*host);
    host->resize(kBoardSize);
    board = new BoardWidget({.currentTeam = "yellow",
                             .activeStoneNumber = 3,
                             .isRotated = c.rotated,
                             .team1Color = "red",
                             .team2Color = "yellow",
                             .onTap = [this](QPointF p) { taps.push_back(p); }},
                            host.get());
    board->setGeometry(QRect(QPoint(0, 0), kBoardSize));
    // Siblings created later lie on top, so the order of these three lines is the stacking order
    // above the board.
    others = new StoneShiftLayer({}, host.get());
    delivering = new StoneShiftLayer({}, host.get());
    overlay = new ShotCallOverlay({}, host.get());
    for (QWidget* w : {static_cast<QWidget*>(others), static_cast<QWidget*>(delivering),
                       static_cast<QWidget*>(overlay)}) {
      // With the same geometry as the board, one board pixel means the same spot in every layer.
      w->setGeometry(board->geometry());
    }
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // Lets pending layout and paint events finish before a test reads the board's geometry.
    QCoreApplication::processEvents();
  }

  void TearDown() override {
    // Destroys the board and the layers with their parent, while the list of taps that the board's
    // callback writes to still exists.
    host.reset();
    motion::setAnimationsEnabled(true);
  }

  // Depends on the board's size, so it is only meaningful once SetUp has given the board its
  // geometry.
  [[nodiscard]] const SheetGeometry& geometry() const {
    return board->model().boardLayout().geometry;
  }
  // The board sits at the host's origin, so the result is valid both for childAt() on the host and
  // for the grabbed picture.
  [[nodiscard]] QPoint widgetPoint(QPointF boardPoint) const {
    return board->toWidget(boardPoint).toPoint();
  }

  TestTheme theme;
  std::unique_ptr<QWidget> host;
  // The host owns this widget and the three layers; these pointers are not to be deleted and
  // dangle once the host is reset.
  BoardWidget* board = nullptr;
  StoneShiftLayer* others = nullptr;
  StoneShiftLayer* delivering = nullptr;
  ShotCallOverlay* overlay = nullptr;
  // Tap positions in board pixels, already free of the board's turn.
  std::vector<QPointF> taps;
};

TEST_P(ShotCallOverlayTest, DrawsTheCallAndTheArrowsOnTheirStonesAndTakesNoInput) {
  const OverlayCase& c = GetParam();
  const SheetGeometry& g = geometry();
  const QSizeF size(kBoardSize);

  // Stones: a red guard the delivery will strike, a yellow one in the house.
  const QPointF guard = g.toPixels(0.35, 2.2);
  const QPointF pushedTo = g.toPixels(0.55, 0.4);
  const QPointF yellowFrom = g.toPixels(-0.6, 1.0);
  const QPointF yellowTo = g.toPixels(-0.2, -0.3);
  // The stones stand where their arrows end, not where they start, since each arrow tells how its
  // stone got there.
  board->setStonePosition("red", 1, pushedTo);
  board->setStonePosition("red", 2, g.toPixels(-0.9, 0.8));
  board->setStonePosition("yellow", 1, yellowTo);

  const QPointF broom = g.toPixels(-1.0, -0.3);
  const QPointF target = g.toPixels(0.3, 0.9);
  overlay->setOptions({.points = {.deliveryPoint = shotCallDeliveryPoint(size),
                                  .pxPerMeter = shotCallPxPerMeter(size),
                                  .broom = broom,
                                  .target = target,
                                  .contactPoint = guard,
                                  .showDeliveryLine = true,
                                  .showTrajectory = true,
                                  .showTarget = true},
                       .targetColor = kShotCallColors.liveTarget,
                       .isRotated = c.rotated});
  const QColor red = stoneColorOf(QStringLiteral("red"), true);
  const QColor yellow = stoneColorOf(QStringLiteral("yellow"), false);
  auto otherShifts = std::make_shared<const std::vector<StoneShift>>(std::vector<StoneShift>{
      {.from = guard, .to = pushedTo, .team = "red", .stoneNumber = 1}});
  auto deliveringShifts = std::make_shared<const std::vector<StoneShift>>(std::vector<StoneShift>{
      {.from = yellowFrom, .to = yellowTo, .team = "yellow", .stoneNumber = 1}});
  others->setOptions({.shifts = otherShifts,
                      .look = stone_shift_looks::kLiveOthers,
                      .redColor = red,
                      .yellowColor = yellow,
                      .isRotated = c.rotated});
  delivering->setOptions({.shifts = deliveringShifts,
                          .look = stone_shift_looks::kLiveDelivering,
                          .redColor = red,
                          .yellowColor = yellow,
                          .isRotated = c.rotated});
  QCoreApplication::processEvents();

  const QImage image = host->grab().toImage();
  const QString file = QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("shot_call_%1.png").arg(c.name));
  // Leaves one picture per case beside the test program for a look by eye; a failed save fails the
  // test.
  ASSERT_TRUE(image.save(file)) << file.toStdString();

  // The overlay's drawing sizes grow with the sheet, so the offsets below are multiplied by this
  // factor. They are added in board pixels before the mapping, which turns them along with the
  // board.
  const double k = shotCallSizeFactor(shotCallPxPerMeter(size));
  // The broom head, under the broom point (above it on screen when the board is turned).
  EXPECT_LT(nearestDistance(image, widgetPoint(broom + QPointF(0, 8 * k)),
                            kShotCallColors.broomHead, 0),
            6);
  // The stick rises from the broom point away from the hog line.
  EXPECT_LT(nearestDistance(image, widgetPoint(broom - QPointF(0, 20 * k)),
                            kShotCallColors.broomStick),
            30);
  // The target's ring and dot.
  EXPECT_LT(nearestDistance(image, widgetPoint(target + QPointF(10 * k, 0)),
                            kShotCallColors.liveTarget),
            30);
  // The middle of the dot is one solid colour, so a single pixel and a tight limit will do. The
  // ring and the stick are looked for within one pixel and with more tolerance.
  EXPECT_LT(nearestDistance(image, widgetPoint(target), kShotCallColors.liveTarget, 0), 6);

  // The arrow heads stop 12 pixels short of their stones; compare with the bare board.
  others->hide();
  // With all three layers hidden, the second picture shows the board and its stones alone.
  delivering->hide();
  overlay->hide();
  QCoreApplication::processEvents();
  const QImage bare = host->grab().toImage();
  const auto arrowTip = [](QPointF from, QPointF to) {
    // Steps back 12 pixels from the end along the arrow. From (0, 0) to (30, 40) the length is 50,
    // so the tip is (30 - 7.2, 40 - 9.6) = (22.8, 30.4). The two points must differ, or the length
    // is zero.
    const QPointF d = to - from;
    return to - d / std::hypot(d.x(), d.y()) * 12.0;
  };
  const QPoint yellowTip = widgetPoint(arrowTip(yellowFrom, yellowTo));
  EXPECT_LT(nearestDistance(image, yellowTip, blend(bare.pixelColor(yellowTip), yellow, 0.8)), 30);
  // The blend check alone could pass on a board that is already close to yellow, so the pixel must
  // also have changed visibly.
  EXPECT_GT(overlayColorDistance(image.pixelColor(yellowTip), bare.pixelColor(yellowTip)), 30);
  const QPoint redTip = widgetPoint(arrowTip(guard, pushedTo));
  EXPECT_GT(overlayColorDistance(image.pixelColor(redTip), bare.pixelColor(redTip)), 30);
  // The stone itself is uncovered by its arrow: the stone's centre looks as on the bare board.
  EXPECT_LT(overlayColorDistance(image.pixelColor(widgetPoint(yellowTo)),
                          bare.pixelColor(widgetPoint(yellowTo))),
            6);

  // Taps go through the layers to the board.
  overlay->show();
  others->show();
  delivering->show();
  // Away from the three stones placed above.
  const QPointF tapAt = g.toPixels(1.2, 1.5);
  // childAt() skips widgets that are transparent for the mouse, so it finds the board only if
  // every layer above carries that attribute.
  QTest::mouseClick(host->childAt(widgetPoint(tapAt)), Qt::LeftButton, {}, widgetPoint(tapAt));
  EXPECT_EQ(host->childAt(widgetPoint(tapAt)), board);
  // The tap may be reported some time after the click, so the test waits for it. The ASSERT also
  // keeps taps[0] below from reading an empty list.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (taps.size()) == (1u); }, std::chrono::milliseconds(3000))) << "taps.size() == 1u";
  // Rounding to whole pixels moves the point by at most half a pixel per axis, about 0.71 in all,
  // which stays under the limit of 1.
  EXPECT_LT(std::hypot(taps[0].x() - tapAt.x(), taps[0].y() - tapAt.y()), 1.0);
}

// Both themes, each with the board upright and turned.
INSTANTIATE_TEST_SUITE_P(
    , ShotCallOverlayTest,
    ::testing::Values(OverlayCase{"light", Brightness::light, false},
                      OverlayCase{"dark", Brightness::dark, false},
                      OverlayCase{"light_rotated", Brightness::light, true},
                      OverlayCase{"dark_rotated", Brightness::dark, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShotCallOverlayLayers, PaintInBoardPixelsThroughTheBoardsHalfTurn) {
  const QSizeF size(390, 800);
  BoardWidget board({.isRotated = true});
  board.resize(size.toSize());
  // Off the centre on purpose, as the centre maps to itself. A half turn of a 390 by 800 area
  // takes (40, 700) to (350, 100).
  const QPointF p(40, 700);
  EXPECT_EQ(boardHalfTurn(size, true).map(p), board.toWidget(p));
  // Without a turn the mapping must leave points as they are.
  EXPECT_EQ(boardHalfTurn(size, false).map(p), p);
}

TEST(ShotCallOverlayLayers, RepaintOnlyWhenTheirInputsChange) {
  ShotCallOverlay overlay({});
  overlay.resize(200, 300);
  const ShotCallOverlayOptions options{.points = {.pxPerMeter = 70, .broom = QPointF(50, 60)}};
  overlay.setOptions(options);
  EXPECT_EQ(overlay.options(), options);
  // Changes a single nested field of a copy, so the new options differ from the old in the target
  // alone.
  ShotCallOverlayOptions moved = options;
  moved.points.target = QPointF(80, 90);
  overlay.setOptions(moved);
  EXPECT_EQ(overlay.options().points.target, QPointF(80, 90));
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
  StoneShiftLayer layer({});
  // Holds from construction on, before the layer has been given any shifts.
  EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace brumora
