// The file named on the command line is decoded before the window exists: the view that opens it
// takes that decode over (one decode per picture) and shows what its own load would have shown.
// A page shown rows first is taken over while it runs, or after it ended.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/raster/rasterengine.h"
#include "platform/rasterview/pageprefetch.h"
#include "platform/rasterview/rasterview.h"
#include "platform/runtime/componenterror.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

QImage pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x & 255, y & 255, ((x >> 4) ^ (y >> 4)) * 16 & 255);
  }
  return image;
}

QString save(const QTemporaryDir &dir, const QString &name, const QImage &image, raster::SaveFormat format) {
  raster::SaveOptions options;
  options.format = format;
  options.quality = 90;
  const QString path = dir.filePath(name);
  raster::save(image, path, options);
  return path;
}

// What a view shows after loading `path` as the viewer does (at the page's own bits per pixel),
// or the load's error.
struct Outcome {
  QImage page;
  QString error;
};
Outcome open(const QString &path) {
  Outcome out;
  try {
    RasterView view;
    view.load(path, raster::fileInfo(path, 1).bitsPerPixel, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!view.decodePending(), 20000);
    out.page = view.hasBitmap() ? view.bitmap() : QImage();
  } catch (const ComponentError &e) {
    out.error = e.description();
  }
  return out;
}

raster::DisplayOptions plainDisplay() { return {}; }

}  // namespace

TEST(EarlyDecode, TheViewTakesItOverAndShowsWhatItsOwnLoadWould) {
  QTemporaryDir dir;
  PagePrefetch::instance().clear();
  const QString small = save(dir, "small.png", pattern(200, 150), raster::SaveFormat::Png);
  QString cut = dir.filePath("cut.png");
  ASSERT_TRUE(QFile::copy(small, cut));
  {
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() * 6 / 10));
  }
  // Large enough to open rows first: the view takes the running decode over, still one decode.
  const QString largeJpeg = save(dir, "large.jpg", pattern(3000, 3000), raster::SaveFormat::Jpeg);
  const QString largePng = save(dir, "large.png", pattern(3000, 3000), raster::SaveFormat::Png);
  for (const QString &path : {small, cut, largeJpeg, largePng}) {
    SCOPED_TRACE(path.toStdString());
    const Outcome expected = open(path);
    const int64_t before = raster::decodesStarted();
    RasterView::startEarlyDecode(path, plainDisplay);
    const Outcome got = open(path);
    EXPECT_EQ(got.error, expected.error);
    EXPECT_EQ(got.page, expected.page);
    EXPECT_EQ(raster::decodesStarted() - before, 1);
  }
  // An early decode of a large page that ended before the view took it over: nobody was told of
  // its end, and the view still completes with its page.
  const QImage expected = open(largePng).page;
  ASSERT_FALSE(expected.isNull());
  const RasterView::DecodeStats stats = RasterView::decodeStats();
  const int64_t before = raster::decodesStarted();
  RasterView::startEarlyDecode(largePng, plainDisplay);
  QTRY_VERIFY_WITH_TIMEOUT(RasterView::decodeStats().completed == stats.completed + 1, 20000);
  EXPECT_EQ(open(largePng).page, expected);
  EXPECT_EQ(raster::decodesStarted() - before, 1);
}

// Started for something the view does not open (another file, other options, a FIFO that never
// gets a writer): the view decodes its own page, and nothing waits for the early one.
TEST(EarlyDecode, AnotherPageOrOtherOptionsAreDecodedByTheView) {
  QTemporaryDir dir;
  PagePrefetch::instance().clear();
  const QString a = save(dir, "a.png", pattern(120, 90), raster::SaveFormat::Png);
  const QString b = save(dir, "b.jpg", pattern(90, 120), raster::SaveFormat::Jpeg);
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const Outcome expected = open(b);
  for (const QString &started : {a, fifo}) {
    RasterView::startEarlyDecode(started, plainDisplay);
    const Outcome got = open(b);
    EXPECT_EQ(got.page, expected.page);
  }
  // Other display options than the view's: once the early decode is under way, the view still
  // decodes its own page.
  const int64_t before = raster::decodesStarted();
  RasterView::startEarlyDecode(b, [] {
    raster::DisplayOptions display;
    display.applyOrientation = true;
    return display;
  });
  QTRY_VERIFY_WITH_TIMEOUT(raster::decodesStarted() - before == 1, 10000);
  EXPECT_EQ(open(b).page, expected.page);
  EXPECT_EQ(raster::decodesStarted() - before, 2);
  // A decode nobody took is dropped; the next view loads as usual.
  RasterView::startEarlyDecode(a, plainDisplay);
  RasterView::dropEarlyDecode();
  EXPECT_EQ(open(a).page.size(), QSize(120, 90));
}
