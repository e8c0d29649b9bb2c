// Invert, mirror, flip, rotate and resample.
#include <gtest/gtest.h>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

// 3 x 2 pixels, each a different colour: value = 10 * (x + 1) + (y + 1) in red.
QImage sample() {
  // Format_RGB32 keeps each red value exactly, so the tests can compare small integers such as 11
  // or 32.
  QImage image(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(10 * (x + 1) + (y + 1), 0, 0));
  return image;
}

int red(const QImage &image, int x, int y) {
  return qRed(image.pixel(x, y));
}

TEST(Transforms, MirrorAndFlipSwapTheRightAxes) {
  // Mirror swaps columns: (0,0) takes the old (2,0), which is 31, and (2,1) takes the old (0,1),
  // which is 12.
  const QImage m = mirror(sample());
  EXPECT_EQ(red(m, 0, 0), 31);
  EXPECT_EQ(red(m, 2, 1), 12);
  // Flip swaps rows: (0,0) takes the old (0,1), which is 12, and (2,1) takes the old (2,0), which
  // is 31.
  const QImage f = flip(sample());
  EXPECT_EQ(red(f, 0, 0), 12);
  EXPECT_EQ(red(f, 2, 1), 31);
  // A mirror followed by a half turn is the flip.
  EXPECT_EQ(maxChannelDifference(rotate(mirror(sample()), 18000), f), 0);
}

TEST(Transforms, QuarterTurnsAreExactAndClockwise) {
  // Angles are in hundredths of a degree, so 9000 is a quarter turn and 36000 a full turn; width
  // and height swap.
  const QImage r = rotate(sample(), 9000);
  ASSERT_EQ(r.size(), QSize(2, 3));
  // Clockwise: the bottom-left pixel comes to the top-left.
  EXPECT_EQ(red(r, 0, 0), 12);
  // The old top-left pixel, 11, ends up to the right of the old bottom-left.
  EXPECT_EQ(red(r, 1, 0), 11);
  EXPECT_EQ(red(r, 0, 2), 32);
  // A negative angle turns the other way: -90° equals 270°.
  EXPECT_EQ(maxChannelDifference(rotate(sample(), -9000), rotate(sample(), 27000)), 0);
  EXPECT_EQ(maxChannelDifference(rotate(sample(), 36000), sample()), 0);
  EXPECT_EQ(maxChannelDifference(rotate(sample(), 0), sample()), 0);
  // A one-bit bitmap keeps its format through a quarter turn.
  const QImage fax = loadPage(good("hopper_g4.tif"));
  EXPECT_EQ(rotate(fax, 9000).format(), QImage::Format_Mono);
}

TEST(Transforms, ArbitraryAngleGrowsTheCanvasAndFillsTheCorners) {
  QImage square(100, 100, QImage::Format_RGB32);
  square.fill(Qt::black);
  // 100 × √2 ≈ 141.4, so the canvas grows to 142; the corners lie outside the turned square and
  // take the fill colour.
  const QImage r = rotate(square, 4500, 0x0000FF);  // colour reference: red
  EXPECT_EQ(r.size(), QSize(142, 142));
  EXPECT_EQ(r.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(r.pixel(141, 141), qRgb(255, 0, 0));
  EXPECT_EQ(r.pixel(71, 71), qRgb(0, 0, 0));
  // Even a half-degree past 45° still needs a canvas larger than the source.
  const QImage small = rotate(square, 4550, 0xFFFFFF);
  EXPECT_GT(small.width(), 100);
}

TEST(Transforms, InvertTwiceIsIdentityAndKeepsAlphaAndPaletteIndices) {
  const QImage photo = loadPage(good("hopper.png"));
  EXPECT_EQ(maxChannelDifference(invert(invert(photo)), photo), 0);
  // Red 11 becomes 244, and the zero green and blue become 255.
  EXPECT_EQ(invert(sample()).pixel(0, 0), qRgb(255 - 11, 255, 255));

  QImage alpha(1, 1, QImage::Format_ARGB32);
  alpha.setPixel(0, 0, qRgba(10, 20, 30, 77));
  EXPECT_EQ(invert(alpha).pixel(0, 0), qRgba(245, 235, 225, 77));

  // The third argument asks for 8 bits per pixel, which gives a palette image.
  const QImage indexed = loadPage(good("hopper.png"), 1, 8);
  const QImage inv = invert(indexed);
  ASSERT_EQ(inv.format(), QImage::Format_Indexed8);
  // Inversion changes the palette entries and leaves each pixel's index as it was.
  EXPECT_EQ(inv.pixelIndex(5, 5), indexed.pixelIndex(5, 5));
  EXPECT_EQ(inv.pixel(5, 5), qRgb(255 - qRed(indexed.pixel(5, 5)), 255 - qGreen(indexed.pixel(5, 5)),
                                  255 - qBlue(indexed.pixel(5, 5))));
}

TEST(Transforms, ResampleToExactSize) {
  const QImage photo = loadPage(good("hopper.png"));
  EXPECT_EQ(resample(photo, 50, 30).size(), QSize(50, 30));
  EXPECT_EQ(resample(photo, 300, 200, ResampleMode::Bilinear).size(), QSize(300, 200));
  const QImage fax = loadPage(good("hopper_g4.tif"));
  EXPECT_EQ(resample(fax, 64, 64, ResampleMode::Nearest).format(), QImage::Format_Mono);
  EXPECT_NE(resample(fax, 64, 64).format(), QImage::Format_Mono);  // smooth reduction gives grey
  // Smooth reduction of a uniform area keeps its colour.
  QImage flat(400, 400, QImage::Format_RGB32);
  flat.fill(QColor(10, 120, 200));
  // The output pixel (18, 11) lies well inside the 37 × 23 result, away from the edges.
  EXPECT_EQ(resample(flat, 37, 23).pixel(18, 11), qRgb(10, 120, 200));
  // A zero width is refused.
  EXPECT_EQ(resultOfCall([&] { resample(photo, 0, 10); }), Result::InvalidArgument);
}

TEST(Transforms, DepthConversions) {
  const QImage photo = loadPage(good("hopper.png"));
  // A depth of 0 leaves the format unchanged.
  EXPECT_EQ(convertToDepth(photo, 0).format(), photo.format());
  const QImage mono = convertToDepth(photo, 1);
  ASSERT_EQ(mono.format(), QImage::Format_Mono);
  // Dithered, not thresholded: a mid-grey area gets both colours.
  QImage grey(32, 32, QImage::Format_RGB32);
  grey.fill(QColor(128, 128, 128));
  const QImage dithered = convertToDepth(grey, 1);
  int black = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) black += dithered.pixel(x, y) == qRgb(0, 0, 0);
  // Of 1024 pixels, both black and white need at least 300, since 724 is 1024 − 300.
  EXPECT_GT(black, 300);
  EXPECT_LT(black, 724);
  // 12 bits per pixel is not an accepted depth.
  EXPECT_EQ(resultOfCall([&] { convertToDepth(photo, 12); }), Result::InvalidArgument);
}

}  // namespace
