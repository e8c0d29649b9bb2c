// Stepping on from a large picture: decodes of pictures no longer shown (by the view, or outside
// the prefetch window) are cancelled, not left to run ahead of the next picture's work.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/raster/rasterengine.h"
#include "platform/rasterview/pageprefetch.h"
#include "platform/rasterview/rasterview.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

// `count` copies of one large baseline JPEG (shown from its top rows first), in `dir`.
QStringList largeJpegs(const QTemporaryDir &dir, int count) {
  QImage big(3000, 3200, QImage::Format_RGB32);
  for (int y = 0; y < big.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(big.scanLine(y));
    for (int x = 0; x < big.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  const QString first = dir.filePath("p00.jpg");
  if (!big.save(first, "JPEG", 90)) return {};
  QStringList paths{first};
  for (int i = 1; i < count; ++i) {
    const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    if (!QFile::copy(first, path)) return {};
    paths << path;
  }
  return paths;
}

int ended(const RasterView::DecodeStats &s) { return s.completed + s.cancelled; }

}  // namespace

TEST(Stepping, TwentyLargeJpegsLeaveNoStaleFullPageDecode) {
  QTemporaryDir dir;
  const QStringList files = largeJpegs(dir, 20);
  ASSERT_EQ(files.size(), 20);
  PagePrefetch::instance().clear();
  const RasterView::DecodeStats before = RasterView::decodeStats();

  // Quick steps: each picture shows its top rows at once and leaves the rest to a worker; no
  // events run between the steps.
  RasterView view;
  int started = 0;
  for (const QString &file : files) {
    view.load(file, 0, 1);
    if (view.decodePending()) ++started;
  }
  ASSERT_EQ(started, files.size());
  // The last picture is completed; every earlier decode ended.
  EXPECT_EQ(view.bitmap(), raster::loadPage(files.last(), 1, 0));
  QTRY_COMPARE_WITH_TIMEOUT(ended(RasterView::decodeStats()) - ended(before), started, 20000);
  const RasterView::DecodeStats after = RasterView::decodeStats();
  // Every replaced picture had its decode cancelled, and the decodes stopped for it (one that
  // finished before its cancel is fine: a slow step let it).
  EXPECT_EQ(after.cancelRequests - before.cancelRequests, started - 1);
  EXPECT_GE(after.cancelled - before.cancelled, 1);
}

TEST(Stepping, PrefetchedPagesOutsideTheWindowAreCancelled) {
  QTemporaryDir dir;
  const QStringList files = largeJpegs(dir, 4);
  ASSERT_EQ(files.size(), 4);
  PagePrefetch &prefetch = PagePrefetch::instance();
  prefetch.clear();
  const PagePrefetch::Stats before = prefetch.stats();
  for (const QString &f : files) prefetch.prefetch(f, 1, 0);
  prefetch.keepOnly({});  // the user went elsewhere before any of them was done
  QTRY_COMPARE_WITH_TIMEOUT(prefetch.pending(), 0, 20000);
  const PagePrefetch::Stats after = prefetch.stats();
  EXPECT_EQ(after.completed - before.completed, 0);
  EXPECT_EQ(after.staleCompleted - before.staleCompleted, 0);
  EXPECT_EQ(prefetch.cachedBytes(), 0);
}
