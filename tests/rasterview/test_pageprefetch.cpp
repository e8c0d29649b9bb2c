// Pages decoded ahead of time: served once, never stale, dropped when the user moves on.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "platform/raster/rasterengine.h"
#include "platform/rasterview/pageprefetch.h"
#include "platform/rasterview/rasterview.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {
void waitIdle() {
  QTRY_COMPARE_WITH_TIMEOUT(PagePrefetch::instance().pending(), 0, 10000);
}
}  // namespace

TEST(PagePrefetch, ServesADecodedPageOnceAndOnlyWhileTheFileIsUnchanged) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.png");
  ASSERT_TRUE(QFile::copy(testutil::dataFile("good/hopper.png"), a));
  PagePrefetch &cache = PagePrefetch::instance();
  cache.clear();
  cache.prefetch(a, 1, 0);
  waitIdle();
  const QImage first = cache.take(a, 1, 0);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first, raster::loadPage(a, 1, 0));
  EXPECT_TRUE(cache.take(a, 1, 0).isNull());  // handed out once

  cache.prefetch(a, 1, 0);
  waitIdle();
  // The file is replaced by another image: the cached page must not be served.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  QFile::remove(a);
  ASSERT_TRUE(QFile::copy(testutil::dataFile("good/hopper.bmp"), a));
  QFile f(a);
  f.open(QIODevice::Append);
  f.write(QByteArray(7, '\0'));  // a different size as well as a new time
  f.close();
  EXPECT_TRUE(cache.take(a, 1, 0).isNull());
  // A different depth is a different page.
  cache.prefetch(a, 1, 8);
  waitIdle();
  EXPECT_TRUE(cache.take(a, 1, 0).isNull());
  EXPECT_FALSE(cache.take(a, 1, 8).isNull());
}

TEST(PagePrefetch, KeepOnlyDropsOthersAndFailuresAreNotCached) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.png"), b = dir.filePath("b.png"), bad = dir.filePath("bad.png");
  ASSERT_TRUE(QFile::copy(testutil::dataFile("good/hopper.png"), a));
  ASSERT_TRUE(QFile::copy(testutil::dataFile("good/hopper.png"), b));
  QFile f(bad);
  f.open(QIODevice::WriteOnly);
  f.write("\x89PNG\r\n\x1a\n damaged");
  f.close();
  PagePrefetch &cache = PagePrefetch::instance();
  cache.clear();
  for (const QString &p : {a, b, bad}) cache.prefetch(p, 1, 0);
  waitIdle();
  EXPECT_TRUE(cache.take(bad, 1, 0).isNull());
  cache.keepOnly({b});
  EXPECT_TRUE(cache.take(a, 1, 0).isNull());
  EXPECT_FALSE(cache.take(b, 1, 0).isNull());
  EXPECT_EQ(cache.cachedBytes(), 0);
}

// The budget bounds what is held: a page larger than it is never decoded ahead, nor one that does
// not fit beside the pages already held; 0 decodes nothing ahead.
TEST(PagePrefetch, BudgetBoundsWhatIsDecodedAhead) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.png"), b = dir.filePath("b.png");
  ASSERT_TRUE(QFile::copy(testutil::dataFile("good/hopper.png"), a));
  ASSERT_TRUE(QFile::copy(testutil::dataFile("good/hopper.png"), b));
  const int64_t page = raster::loadPage(a, 1, 24).sizeInBytes();
  PagePrefetch &cache = PagePrefetch::instance();
  cache.clear();
  struct Case {
    int64_t budget;
    bool aDecoded, bDecoded;
  };
  for (const Case &c : {Case{page - 1, false, false}, Case{page * 3 / 2, true, false}, Case{page * 2, true, true},
                        Case{0, false, false}}) {
    SCOPED_TRACE(c.budget);
    cache.setBudget(c.budget);
    const int64_t decodesBefore = raster::decodesStarted();
    cache.prefetch(a, 1, 24);
    cache.prefetch(b, 1, 24);
    waitIdle();
    EXPECT_LE(cache.cachedBytes(), c.budget);
    EXPECT_EQ(raster::decodesStarted() - decodesBefore, int(c.aDecoded) + int(c.bDecoded));
    EXPECT_EQ(cache.take(a, 1, 24).isNull(), !c.aDecoded);
    EXPECT_EQ(cache.take(b, 1, 24).isNull(), !c.bDecoded);
  }
  // Lowering the budget drops cached pages down to it.
  cache.setBudget(page * 2);
  cache.prefetch(a, 1, 24);
  cache.prefetch(b, 1, 24);
  waitIdle();
  EXPECT_EQ(cache.cachedBytes(), page * 2);
  cache.setBudget(page);
  EXPECT_EQ(cache.cachedBytes(), page);
  cache.setBudget(PagePrefetch::kDefaultBudget);
  cache.clear();
}

// A large page shows its top rows at once and becomes the whole page when its decode arrives.
TEST(TopRowsFirst, LargeJpegCompletesToTheWholePage) {
  QTemporaryDir dir;
  QImage big(3000, 3200, QImage::Format_RGB32);
  for (int y = 0; y < big.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(big.scanLine(y));
    for (int x = 0; x < big.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  const QString path = dir.filePath("big.jpg");
  ASSERT_TRUE(big.save(path, "JPEG", 90));
  const QImage whole = raster::loadPage(path, 1, 0);

  RasterView view;
  view.load(path, 0, 1);
  ASSERT_TRUE(view.decodePending());  // only the top rows so far
  EXPECT_EQ(view.bitmapWidth(), 3000 * view.unitsPerPixelX());
  QTRY_VERIFY_WITH_TIMEOUT(!view.decodePending(), 10000);
  EXPECT_EQ(view.bitmap(), whole);

  // Asking for the bitmap while the rest is still decoding waits for it.
  view.load(path, 0, 1);
  EXPECT_EQ(view.bitmap(), whole);
  EXPECT_FALSE(view.decodePending());

  // A page whose rest is cut off stays as far as its data go, marked damaged (as a small one is),
  // not as if it were whole.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QByteArray data = file.readAll();
  file.resize(data.size() * 2 / 3);
  file.close();
  RasterView damaged;
  try {
    damaged.load(path, 0, 1);
  } catch (...) {
  }
  QTRY_VERIFY_WITH_TIMEOUT(!damaged.decodePending(), 10000);
  EXPECT_TRUE(damaged.hasBitmap());
  EXPECT_FALSE(damaged.bitmapDamage().isEmpty());
}
