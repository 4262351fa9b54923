#include "board/core/board_model.h"
#include "board/sheet_painter.h"
#include "board/stone_painter.h"
#include "sheet/sheet_geometry.h"
#include "ui/theme_sheet.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace brumora {
namespace {

const QSize kSize(390, 800);

struct LookCase {
  const char* name;
  SheetLook look;
  bool background;  // the area beside the sheet is filled
  bool placement;   // the mixed-doubles placement line
  bool band;        // a band across the top
  bool texture;     // the fine lines across the ice
  bool backLine;
};

class SheetLookTest : public ::testing::TestWithParam<LookCase> {
 protected:
  void SetUp() override {
    const BoardLayout layout = BoardLayout::of(QSizeF(kSize));
    spec = SheetPaintSpec::of(layout, sheet::buttonRadiusMeters(1.6), false, GetParam().look);
    image = QImage(kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    SheetPainter(spec).paint(p, QSizeF(kSize));
  }
  [[nodiscard]] QColor at(double x, double y) const {
    return image.pixelColor(int(std::floor(x)), int(std::floor(y)));
  }

  SheetPaintSpec spec;
  QImage image;
};

TEST_P(SheetLookTest, ShowsWhatTheViewAsksFor) {
  const LookCase& c = GetParam();
  const SheetColors& colors = sheetColorsFor(false);
  const double x = spec.left + 30;  // beside the house, away from the centre line

  if (c.background) {
    EXPECT_EQ(at(2, 400), colors.background);
  } else {
    EXPECT_EQ(at(2, 400).alpha(), 0);
  }
  EXPECT_EQ(at(x, 40), c.band ? colors.topBand : colors.sheet);
  // A texture line lies on every 26th row from the top of the ice.
  const double textureRow = spec.look.topBand + 26 * 8;
  EXPECT_EQ(at(x, textureRow) != colors.sheet, c.texture);
  EXPECT_EQ(at(spec.centerX() - 1.2 * spec.pxPerMeter, spec.placementLineY()) == colors.backLine,
            c.placement);
  EXPECT_EQ(at(x, spec.backLineY) == colors.backLine, c.backLine);
  // Every view draws the tee line and the hog line.
  EXPECT_EQ(at(x, spec.teeY), colors.backLine);
  EXPECT_EQ(at(x, spec.hogY), colors.hogLine);
}

INSTANTIATE_TEST_SUITE_P(
    Views, SheetLookTest,
    ::testing::Values(
        LookCase{"classic", sheet_looks::kClassic, true, false, false, true, true},
        LookCase{"mixed_doubles", sheet_looks::kMixedDoubles, true, true, false, true, true},
        LookCase{"tactics", sheet_looks::kTactics, true, false, true, true, true},
        LookCase{"guard_placement", sheet_looks::kGuardPlacement, false, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A saved board's picture keeps the house to the sheet's scale: each ring ends where the sheet's
// radii put it, and nothing but the house and the hog line lies on the ground.
TEST(SheetThumbnailTest, DrawsTheHouseToTheSheetsScaleOnTheGround) {
  const QSize size(400, 560);
  const SheetPaintSpec spec = SheetPaintSpec::thumbnail(QSizeF(size));
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    SheetPainter(spec).paint(p, QSizeF(size));
  }
  const SheetColors& c = sheetColorsFor(true);
  const auto at = [&](double x, double y) { return image.pixelColor(int(std::floor(x)), int(std::floor(y))); };
  const double x = spec.centerX();
  const double s = spec.pxPerMeter;
  EXPECT_NEAR(sheet::kTwelveFootRadius * s, 0.354 * 400, 1e-9);
  EXPECT_EQ(at(x, spec.teeY), c.button);
  EXPECT_EQ(at(x + sheet::kFixedButtonRadius * s + 2, spec.teeY), c.fourFoot);
  EXPECT_EQ(at(x + sheet::kFourFootRadius * s - 2, spec.teeY), c.fourFoot);
  EXPECT_EQ(at(x + sheet::kFourFootRadius * s + 2, spec.teeY), c.eightFoot);
  EXPECT_EQ(at(x + sheet::kEightFootRadius * s + 2, spec.teeY), c.twelveFoot);
  EXPECT_EQ(at(x + sheet::kTwelveFootRadius * s + 2, spec.teeY), c.background);
  EXPECT_EQ(at(5, 20), c.topBand);
  EXPECT_EQ(at(5, spec.hogY), c.hogLine);
  // No centre line, tee line or back line on the picture.
  EXPECT_EQ(at(x, (spec.hogY + spec.teeY + sheet::kTwelveFootRadius * s) / 2), c.background);
  EXPECT_EQ(at(5, spec.teeY), c.background);
}

struct FinishCase {
  const char* name;
  StoneLook look;
};

class StoneFinishTest : public ::testing::TestWithParam<FinishCase> {};

// Every finish fills the disc in the stone's colour and leaves the corners of its box alone.
TEST_P(StoneFinishTest, PaintsTheDiscInItsColour) {
  const StoneLook& look = GetParam().look;
  QImage image(QSize(60, 60), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintStone(p, QPointF(30, 30), 40, look);
  }
  const QColor fill = image.pixelColor(20, 36);  // left of the number, below the centre
  EXPECT_LT(std::abs(fill.red() - look.color.red()) + std::abs(fill.green() - look.color.green()) +
                std::abs(fill.blue() - look.color.blue()),
            60)
      << fill.name().toStdString();
  EXPECT_EQ(image.pixelColor(12, 12).alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Finishes, StoneFinishTest,
    ::testing::Values(
        FinishCase{"recording", {.color = stoneColorOf(QStringLiteral("blue"), true), .number = 3}},
        FinishCase{"tactics", tacticsStoneLook(QStringLiteral("yellow"), 5)},
        FinishCase{"marker", markerStoneLook(QStringLiteral("red"), QStringLiteral("G"))},
        FinishCase{"flat", thumbnailStoneLook(QStringLiteral("red"))}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
