// Large pictures open with one decode into one buffer: the first rows are on screen while a worker
// decodes the rest into that same buffer, which then becomes the page.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/raster/rasterengine.h"
#include "platform/rasterview/pageprefetch.h"
#include "platform/rasterview/rasterview.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

// Large enough to open rows first (at least 8 MP, taller than two screens), with detail in every
// row so that a row out of place shows.
QImage pattern() {
  QImage image(3000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x & 255, y & 255, ((x >> 4) ^ (y >> 4)) * 16 & 255);
  }
  return image;
}

struct Kind {
  const char *name;
  raster::SaveFormat format;
  bool progressive;
};
const Kind kKinds[] = {
    {"baseline.jpg", raster::SaveFormat::Jpeg, false},
    {"progressive.jpg", raster::SaveFormat::Jpeg, true},
    {"photo.png", raster::SaveFormat::Png, false},
    {"strips.tif", raster::SaveFormat::Tiff, false},
};

QString write(const QTemporaryDir &dir, const QImage &image, const Kind &kind) {
  raster::SaveOptions options;
  options.format = kind.format;
  options.progressive = kind.progressive;
  options.quality = 90;
  const QString path = dir.filePath(QString::fromLatin1(kind.name));
  raster::save(image, path, options);
  return path;
}

}  // namespace

TEST(RowsFirst, APictureIsDecodedOnceAndTheRowsShownBecomeThePage) {
  QTemporaryDir dir;
  const QImage image = pattern();
  PagePrefetch::instance().clear();
  for (const Kind &kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const QString path = write(dir, image, kind);
    const QImage whole = raster::loadPage(path, 1, 0);
    const int64_t before = raster::decodesStarted();
    RasterView view;
    view.load(path, 0, 1);
    EXPECT_TRUE(view.decodePending());
    EXPECT_EQ(QSizeF(view.bitmapWidth(), view.bitmapHeight()),
              QSizeF(3000 * view.unitsPerPixelX(), 3000 * view.unitsPerPixelY()));
    QTRY_VERIFY_WITH_TIMEOUT(!view.decodePending(), 20000);
    EXPECT_EQ(view.bitmap(), whole);
    // The rows shown first and the page are one decode (a progressive file too).
    EXPECT_EQ(raster::decodesStarted() - before, 1);
  }
}

// A file damaged below its first rows (a PNG cut short, a TIFF with garbage strips): its decode can
// only end in an error, so what is on screen when the load returns was shown before it ended.
TEST(RowsFirst, TheFirstRowsAreOnScreenBeforeTheDecodeEnds) {
  QTemporaryDir dir;
  const QImage image = pattern();
  for (const Kind &kind : kKinds) {
    if (kind.format == raster::SaveFormat::Jpeg) continue;  // a cut JPEG is shown as far as it goes
    SCOPED_TRACE(kind.name);
    const QString path = write(dir, image, kind);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    if (kind.format == raster::SaveFormat::Png) {
      ASSERT_TRUE(file.resize(size * 6 / 10));
    } else {
      // The strips come first in the file and the directory last: spoil strips of the lower half.
      ASSERT_TRUE(file.seek(size * 6 / 10));
      file.write(QByteArray(int(size / 10), '\xFF'));
    }
    file.close();
    RasterView view;
    view.setScaleMode(RasterView::kScalePixels);
    view.resize(300, 200);
    view.load(path, 0, 1);
    ASSERT_TRUE(view.decodePending());
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(300, 200));
    for (int y = 0; y < 180; y += 7)  // clear of the position bars
      for (int x = 0; x < 280; x += 11) ASSERT_EQ(shown.pixel(x, y), image.pixel(x, y)) << x << "," << y;
    // The damaged rest is not left on screen as if the page were whole.
    QTRY_VERIFY_WITH_TIMEOUT(!view.decodePending(), 20000);
    EXPECT_FALSE(view.hasBitmap());
  }
}

// A page that would take more than the engine's memory limit together with the reduced copies a
// view makes comes reduced, in one decode, and is not decoded ahead of time at full size.
TEST(RowsFirst, APageOverTheMemoryLimitComesReduced) {
  QTemporaryDir dir;
  const raster::Limits saved = raster::limits();
  const std::shared_ptr<void> restore(nullptr, [&](void *) { raster::setLimits(saved); });
  raster::Limits small = saved;
  small.maxMemoryBytes = 64 << 20;  // 4000 x 4000 needs 61 MB and 21 MB for its copies
  raster::setLimits(small);
  // Flat 2 x 2 blocks: a reduction to half size gives each block's colour.
  QImage image(4000, 4000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x / 2) & 255, (y / 2) & 255, ((x / 32) ^ (y / 32)) & 255);
  }
  for (const Kind &kind : {kKinds[0], kKinds[2]}) {
    SCOPED_TRACE(kind.name);
    const QString path = write(dir, image, kind);
    const raster::FileInfo info = raster::fileInfo(path);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(displayDecodeSize(info), QSize(2000, 2000));
    PagePrefetch::instance().prefetch(path, 1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(PagePrefetch::instance().pending(), 0, 10000);
    EXPECT_TRUE(PagePrefetch::instance().take(path, 1, 0).isNull());

    const int64_t before = raster::decodesStarted();
    RasterView view;
    view.setScaleMode(RasterView::kScalePixels);
    view.load(path, 0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!view.decodePending(), 20000);
    const QImage shown = view.bitmap();
    ASSERT_EQ(shown.size(), QSize(2000, 2000));
    EXPECT_EQ(QSizeF(view.bitmapWidth(), view.bitmapHeight()), QSizeF(2000, 2000));
    EXPECT_EQ(raster::decodesStarted() - before, 1);
    const int tolerance = kind.format == raster::SaveFormat::Png ? 0 : 12;
    for (const QPoint p : {QPoint(0, 0), QPoint(777, 1234), QPoint(1999, 1999), QPoint(1500, 20)}) {
      const QRgb want = image.pixel(p * 2), got = shown.pixel(p);
      EXPECT_LE(std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got)) +
                    std::abs(qBlue(want) - qBlue(got)),
                tolerance)
          << p.x() << "," << p.y();
    }
  }
}

// A progressive JPEG is on screen as a coarse picture from its first scans, long before its final
// pass. Here the scans after the first cannot be decoded (the second scan header is spoiled), so
// what the view shows while the decode is pending came before any final pass. The coarse pass
// covers the rows the view shows first, not the whole page, so the final picture comes no later
// than from a plain decode.
TEST(RowsFirst, AProgressiveJpegShowsACoarsePictureOfTheFirstScreenFirst) {
  QTemporaryDir dir;
  const QImage image = pattern();
  const QString path = write(dir, image, kKinds[1]);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray data = file.readAll();
  int sos = data.indexOf("\xFF\xDA");
  ASSERT_GT(sos, 0);
  sos = data.indexOf("\xFF\xDA", sos + 2);
  ASSERT_GT(sos, 0);
  // FF DA, length, component count, two bytes a component, then the spectral selection: a
  // progressive scan may not start at the DC coefficient and end past it.
  const int ss = sos + 5 + 2 * uint8_t(data[sos + 4]);
  data[ss] = 0;
  data[ss + 1] = 63;
  file.seek(0);
  file.write(data);
  file.close();

  RasterView view;
  view.setScaleMode(RasterView::kScalePixels);
  view.resize(300, 300);
  view.load(path, 0, 1);
  ASSERT_TRUE(view.decodePending());
  // The decode ends at the spoiled scan after the coarse pass. Events wait: the failed decode's
  // end would take the page away.
  const raster::RowProgress *progress = view.decodeProgress();
  QElapsedTimer wait;
  wait.start();
  while (!progress->finished() && wait.elapsed() < 20000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(progress->finished());
  EXPECT_EQ(progress->pass(), 0);  // no final pass began
  const QSize screen = QGuiApplication::primaryScreen()->size();
  EXPECT_GE(progress->rows(), std::min(screen.height(), 3000));
  EXPECT_LT(progress->rows(), 3000);  // the rows below the first screen wait for the final pass
  // At 100 % the view shows the page's top left corner, coarse but close to the picture.
  const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  int count = 0;
  for (int y = 0; y < 288; y += 3)  // clear of the position bars
    for (int x = 0; x < 288; x += 5, ++count)
      sum += std::abs(qRed(shown.pixel(x, y)) - qRed(image.pixel(x, y))) +
             std::abs(qGreen(shown.pixel(x, y)) - qGreen(image.pixel(x, y)));
  EXPECT_LT(sum / count, 24);
  QTRY_VERIFY_WITH_TIMEOUT(!view.decodePending(), 20000);
  EXPECT_FALSE(view.hasBitmap());
}
