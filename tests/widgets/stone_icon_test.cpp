/*
 * Renders the stone icon and judges it by its pixels, once in its own colours and once tinted
 * white, then checks the widget's size.
 */
#include "widgets/stone_icon.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct Ink {
  int opaque = 0;
  int coloured = 0;  // pixels whose hue differs clearly from grey
  int maxAlpha = 0;
  bool allWhite = true;
};

Ink inkOf(const QPixmap& pixmap) {
  Ink ink;
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // A fully transparent pixel has no meaningful colour and would spoil the white check.
      if (c.alpha() == 0) continue;
      ++ink.opaque;
      ink.maxAlpha = std::max(ink.maxAlpha, c.alpha());
      if (c.alpha() > 200 && c.hslSaturation() > 100) ++ink.coloured;
      // Very faint pixels are left out, as premultiplied alpha rounds their colours coarsely.
      if (c.alpha() > 20 && (c.red() < 250 || c.green() < 250 || c.blue() < 250)) ink.allWhite = false;
    }
  }
  return ink;
}

TEST(StoneIcon, OwnColoursFitTheSquare) {
  const QPixmap pixmap = StoneIcon::render(18, std::nullopt, 1.0);
  EXPECT_EQ(pixmap.size(), QSize(18, 18));
  const Ink ink = inkOf(pixmap);
  // More than a quarter of the square, 81 of 324 pixels, must be drawn.
  EXPECT_GT(ink.opaque, 18 * 18 / 4);
  EXPECT_GT(ink.coloured, 0);  // the handle keeps its colour
}

TEST(StoneIcon, TintReplacesColoursAndKeepsItsOpacity) {
  const QPixmap pixmap = StoneIcon::render(24, QColor(255, 255, 255, 179), 2.0);
  // 24 logical pixels at a ratio of 2.0 make 48 device pixels.
  EXPECT_EQ(pixmap.size(), QSize(48, 48));
  EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(24, 24));
  const Ink ink = inkOf(pixmap);
  EXPECT_GT(ink.opaque, 48 * 48 / 4);
  EXPECT_TRUE(ink.allWhite);
  // The tint's alpha is 179; one step more is allowed for rounding.
  EXPECT_LE(ink.maxAlpha, 180);
}

TEST(StoneIcon, WidgetTakesItsSize) {
  StoneIcon icon(24);
  EXPECT_EQ(icon.size(), QSize(24, 24));
}

}  // namespace
}  // namespace brumora
