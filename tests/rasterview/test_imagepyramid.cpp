// The image pyramid: reduced copies and drawing any part at any scale.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>

#include "platform/rasterview/imagepyramid.h"

using ombrix::ImagePyramid;

namespace {

QImage canvas(int w, int h, QColor fill = Qt::white) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

// One-pixel black and white columns: any sampling without averaging shows pure black or white.
QImage stripes(int w, int h, QImage::Format format = QImage::Format_RGB32) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, (x % 2) ? 0xFFFFFFFF : 0xFF000000);
  return img.convertToFormat(format);
}

}  // namespace

TEST(ImagePyramid, HalveAveragesTwoByTwo) {
  QImage src(4, 2, QImage::Format_RGB32);
  src.setPixel(0, 0, qRgb(0, 0, 0));
  src.setPixel(1, 0, qRgb(255, 255, 255));
  src.setPixel(0, 1, qRgb(255, 255, 255));
  src.setPixel(1, 1, qRgb(0, 0, 0));
  src.setPixel(2, 0, qRgb(10, 20, 30));
  src.setPixel(3, 0, qRgb(30, 40, 50));
  src.setPixel(2, 1, qRgb(50, 60, 70));
  src.setPixel(3, 1, qRgb(70, 80, 90));
  const QImage half = ImagePyramid::halve(src);
  ASSERT_EQ(half.size(), QSize(2, 1));
  EXPECT_EQ(half.pixel(0, 0), qRgb(128, 128, 128));
  EXPECT_EQ(half.pixel(1, 0), qRgb(40, 50, 60));

  // Odd sizes round up; the last column and row average with themselves.
  QImage odd(3, 3, QImage::Format_RGB32);
  odd.fill(qRgb(100, 100, 100));
  odd.setPixel(2, 2, qRgb(200, 0, 0));
  const QImage h2 = ImagePyramid::halve(odd);
  ASSERT_EQ(h2.size(), QSize(2, 2));
  EXPECT_EQ(h2.pixel(1, 1), qRgb(200, 0, 0));
  EXPECT_EQ(h2.pixel(0, 0), qRgb(100, 100, 100));
}

TEST(ImagePyramid, HalveReadsEveryFormat) {
  const QColor colour(40, 120, 200);
  QImage rgb(33, 17, QImage::Format_RGB32);
  rgb.fill(colour);
  for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_RGB555,
                           QImage::Format_ARGB32, QImage::Format_RGB32}) {
    SCOPED_TRACE(int(f));
    const QImage src = rgb.convertToFormat(f);
    const QImage half = ImagePyramid::halve(src);
    ASSERT_EQ(half.size(), QSize(17, 9));
    EXPECT_EQ(QColor(half.pixel(8, 4)), QColor(src.pixel(0, 0)));
  }
  // 1-bit stripes reduce to grey; a transparent source keeps its alpha.
  const QImage mono = ImagePyramid::halve(stripes(64, 8, QImage::Format_Mono));
  EXPECT_EQ(mono.format(), QImage::Format_RGB32);
  EXPECT_EQ(qGray(mono.pixel(5, 2)), 128);
  QImage clear(8, 8, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const QImage alpha = ImagePyramid::halve(clear);
  EXPECT_EQ(alpha.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(qAlpha(alpha.pixel(1, 1)), 0);
}

TEST(ImagePyramid, ThreadsGiveTheSameResult) {
  QImage src(1201, 901, QImage::Format_RGB888);
  QRandomGenerator rng(7);
  for (int y = 0; y < src.height(); ++y) {
    uchar *line = src.scanLine(y);
    for (int x = 0; x < src.width() * 3; ++x) line[x] = uchar(rng.bounded(256));
  }
  EXPECT_EQ(ImagePyramid::halve(src, 1), ImagePyramid::halve(src, 2));
}

TEST(ImagePyramid, LevelForScale) {
  struct Case {
    double scale;
    int level;
  };
  for (Case c : {Case{4, 0}, Case{1, 0}, Case{0.75, 0}, Case{0.5, 1}, Case{0.3, 1}, Case{0.25, 2}, Case{0.1, 3},
                 Case{0.001, 9}, Case{0, 0}}) {
    EXPECT_EQ(ImagePyramid::levelForScale(c.scale), c.level) << c.scale;
  }
  ImagePyramid p;
  p.setImage(canvas(5, 3));
  EXPECT_EQ(p.level(10).size(), QSize(1, 1));  // stops at one pixel
  EXPECT_EQ(p.levelsBuilt(), 4);                // 5x3, 3x2, 2x1, 1x1
}

TEST(ImagePyramid, ReductionIsSmoothAndPlacedRight) {
  // Left half red, right half blue, with black and white stripes in the top quarter.
  QImage img = canvas(4000, 2000, Qt::blue);
  QPainter(&img).fillRect(0, 0, 2000, 2000, Qt::red);
  const QImage band = stripes(4000, 500);
  QPainter(&img).drawImage(0, 0, band);
  ImagePyramid p;
  p.setImage(img);
  QImage out = canvas(400, 200);
  {
    QPainter painter(&out);
    p.draw(painter, QRectF(0, 0, 400, 200), QRectF(0, 0, 4000, 2000), out.rect());
  }
  EXPECT_EQ(QColor(out.pixel(100, 150)), QColor(Qt::red));
  EXPECT_EQ(QColor(out.pixel(300, 150)), QColor(Qt::blue));
  // The stripes average to grey instead of aliasing to black or white.
  EXPECT_NEAR(qGray(out.pixel(200, 20)), 128, 12);
  EXPECT_GE(p.levelsBuilt(), 4);  // drawn from a reduced copy
}

TEST(ImagePyramid, FarEnlargementShowsSharpPixels) {
  QImage img(2, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(0, 0, 0));
  img.setPixel(1, 0, qRgb(255, 255, 255));
  ImagePyramid p;
  p.setImage(img);
  QImage far = canvas(40, 20);
  {
    QPainter painter(&far);
    p.draw(painter, QRectF(0, 0, 40, 20), QRectF(0, 0, 2, 1), far.rect());
  }
  EXPECT_EQ(far.pixel(19, 10), qRgb(0, 0, 0));
  EXPECT_EQ(far.pixel(20, 10), qRgb(255, 255, 255));
  // A moderate enlargement is smoothed.
  QImage near = canvas(4, 2);
  {
    QPainter painter(&near);
    p.draw(painter, QRectF(0, 0, 4, 2), QRectF(0, 0, 2, 1), near.rect());
  }
  EXPECT_GT(qGray(near.pixel(1, 0)), 0);
  EXPECT_LT(qGray(near.pixel(1, 0)), 255);
}

TEST(ImagePyramid, DrawsOnlyInsideTheClip) {
  ImagePyramid p;
  p.setImage(canvas(100, 100, Qt::red));
  QImage out = canvas(100, 100);
  {
    QPainter painter(&out);
    p.draw(painter, QRectF(-50, -50, 200, 200), QRectF(0, 0, 100, 100), QRect(10, 10, 20, 20));
  }
  EXPECT_EQ(QColor(out.pixel(15, 15)), QColor(Qt::red));
  EXPECT_EQ(QColor(out.pixel(35, 15)), QColor(Qt::white));
  EXPECT_EQ(QColor(out.pixel(5, 5)), QColor(Qt::white));
}

// A 1-bit bitmap painted from any part of it shows the pixels Qt's own conversion gives, whichever
// way its bits run and whatever its two colours (one of them translucent).
TEST(ImagePyramid, OneBitBitmapsPaintAsQtConvertsThem) {
  for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
    for (QRgb second : {qRgb(0, 0, 0), qRgba(0, 0, 255, 128)}) {
      QImage bits(203, 61, format);
      bits.setColorTable({qRgb(250, 240, 10), second});
      quint32 seed = 12345;
      for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.bytesPerLine(); ++x) bits.scanLine(y)[x] = uchar((seed = seed * 1103515245u + 12345u) >> 24);
      // At 100 %, shifted so that the part on screen starts at odd pixels of the bitmap.
      const QRectF target(-37, -5, bits.width(), bits.height());
      QImage got = canvas(120, 50, Qt::green);
      {
        ImagePyramid p;
        p.setImage(bits);
        QPainter painter(&got);
        p.draw(painter, target, QRectF(bits.rect()), got.rect());
      }
      QImage want = canvas(120, 50, Qt::green);
      {
        QPainter painter(&want);
        painter.drawImage(target.topLeft(), bits.convertToFormat(QImage::Format_ARGB32_Premultiplied));
      }
      EXPECT_EQ(got, want) << int(format) << " " << std::hex << second;
    }
  }
}

TEST(ImagePyramid, BitmapsInSlowFormatsArePaintedFromThePartOnScreen) {
  // 1 bit a pixel: level 0 is converted only where it is painted; a bitmap small enough is
  // converted whole once a paint goes past the first part (20 MP: piece by piece throughout).
  struct Case {
    QSize size;
    QPoint dot;  // a 10 x 10 black square, shown at (50, 50) of the canvas
    QPoint far;  // a scroll well outside the first part
  };
  for (const Case &c : {Case{{5000, 4000}, {4000, 3000}, {3000, 2000}}, Case{{2000, 1500}, {1500, 1000}, {1350, 850}}}) {
    SCOPED_TRACE(c.size.width());
    QImage mono(c.size, QImage::Format_Mono);
    mono.fill(0);
    mono.setColor(0, qRgb(255, 255, 255));
    mono.setColor(1, qRgb(0, 0, 0));
    for (int y = c.dot.y(); y < c.dot.y() + 10; ++y)
      for (int x = c.dot.x(); x < c.dot.x() + 10; ++x) mono.setPixel(x, y, 1);
    ImagePyramid p;
    p.setImage(mono);
    const QRectF whole(QPointF(0, 0), QSizeF(c.size));
    QImage out = canvas(100, 100, Qt::green);
    // Scrolled not at all, a little (the converted part is reused) and far: the square stays in place.
    for (QPoint shift : {QPoint(0, 0), QPoint(7, -5), QPoint(-20, 30), c.far}) {
      out.fill(Qt::green);
      {
        QPainter painter(&out);
        p.draw(painter, whole.translated(QPointF(50 - c.dot.x() + shift.x(), 50 - c.dot.y() + shift.y())), whole,
               out.rect());
      }
      int black = 0;
      for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) black += out.pixel(x, y) == qRgb(0, 0, 0);
      const QRect dot = QRect(50, 50, 10, 10).translated(shift) & out.rect();
      EXPECT_EQ(black, dot.width() * dot.height()) << shift.x();
      if (!dot.isEmpty()) {
        EXPECT_EQ(out.pixel(dot.center()), qRgb(0, 0, 0));
      }
      EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));  // covered by the bitmap's white
    }
  }
}
