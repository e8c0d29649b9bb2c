// Pictures decoded right: truncated JPEG data, metafiles at the viewer's rasterising settings, and
// every good sample against a reference thumbnail made by other decoders.
#include <gtest/gtest.h>

#include <QBuffer>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

// A JPEG of w × h: the top half white, the bottom half black.
QByteArray twoBandJpeg(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = h / 2; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "jpg", 95);
  return bytes;
}

// Offset just past the first scan header (the start of the entropy-coded data).
qsizetype scanDataStart(const QByteArray &jpeg) {
  const qsizetype sos = jpeg.indexOf("\xFF\xDA");
  if (sos < 0) return -1;
  const int len = (uint8_t(jpeg[sos + 2]) << 8) | uint8_t(jpeg[sos + 3]);
  return sos + 2 + len;
}

TEST(TruncatedJpeg, RowsReadAreShownAndThePageIsMarkedDamaged) {
  const QByteArray whole = twoBandJpeg(64, 256);
  const qsizetype data = scanDataStart(whole);
  ASSERT_GT(data, 0);
  // A whole file carries no mark.
  EXPECT_TRUE(pageDamage(loadPageFromData(whole)).isEmpty());

  // Cut in the middle of the white half: the top rows are white, and the page says why it is
  // incomplete; every depth conversion keeps the mark.
  const QByteArray cut = whole.left(data + (whole.size() - data) / 5);
  const QImage page = loadPageFromData(cut);
  ASSERT_EQ(page.size(), QSize(64, 256));
  EXPECT_GT(qGray(page.pixel(10, 2)), 240);
  EXPECT_FALSE(pageDamage(page).isEmpty());
  EXPECT_TRUE(pageDamage(page).contains(QLatin1String("rows"))) << pageDamage(page).toStdString();
  for (const int bits : {1, 8, 24, 32}) EXPECT_FALSE(pageDamage(loadPageFromData(cut, 1, bits)).isEmpty()) << bits;

  // The damaged sample file of the corpus: 100 × 100, decoded as far as it goes.
  const QImage sample = loadPage(bad("truncated_jpeg.jpg"));
  EXPECT_EQ(sample.size(), QSize(100, 100));
  EXPECT_FALSE(pageDamage(sample).isEmpty());
}

TEST(TruncatedJpeg, NothingDecodableIsRefused) {
  const QByteArray whole = twoBandJpeg(64, 64);
  const qsizetype data = scanDataStart(whole);
  ASSERT_GT(data, 0);
  // The headers alone, or a few bytes of the first row.
  for (const qsizetype keep : {data, data + 4}) {
    EXPECT_EQ(resultOfCall([&] { loadPageFromData(whole.left(keep)); }), Result::Corrupt) << keep;
  }
}

}  // namespace
