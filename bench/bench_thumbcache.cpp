// The shared thumbnail cache measured on a folder browse: the first (cold) browse decodes every
// photo and fills the cache, the next ones read the cache. Both are whole browses as the explorer
// runs them (BrowseCore: folder listing, records, thumbnails in folder order, one file per worker).
//
//   bench_thumbcache [DIR] [--photos N] [--size N] [--jobs N] [--repeat N]
//
// Without DIR, N photos (default 100) of 4000 × 3000 pixels are made in a temporary folder under
// /tmp and removed afterwards. The cache lives in a temporary folder too, never the user's. Each
// round empties the cache, browses cold, then browses again; the medians are reported with their
// ratio (the goal is at most 0.03) and, for comparison, a browse without the cache.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "thumbs/browsecore.h"
#include "thumbs/thumbcache.h"

using namespace ombrix::thumbs;

namespace {

// A photo-like picture: smooth colour fields with fine noise, which JPEG cannot squeeze away.
QImage makePhoto(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 140, 230));
  g.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 200, 90));
  p.fillRect(img.rect(), g);
  p.end();
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = int(rng.bounded(24)) - 12;
      const QRgb c = line[x];
      line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                     std::clamp(qBlue(c) + n, 0, 255));
    }
  }
  return img;
}

struct BrowseTime {
  double seconds = 0;
  int thumbnails = 0, fromCache = 0;
};

BrowseTime browse(const QString &dir, int size, int jobs, std::shared_ptr<const SharedThumbCache> cache) {
  BrowseCore core;
  core.cell().cellWidth = size;
  core.cell().cellHeight = size;
  core.setWorkers(jobs);
  core.setSharedCache(std::move(cache));
  BrowseTime t;
  core.hooks().insertThumbnail = [&](const FileResult &r, int) {
    ++t.thumbnails;
    if (r.fromCache) ++t.fromCache;
  };
  QElapsedTimer timer;
  timer.start();
  core.StartBrowse(dir);
  t.seconds = timer.nsecsElapsed() / 1e9;
  return t;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QString dir;
  int photos = 100, size = 120, jobs = 0, repeat = 3;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--photos" && more)
      photos = args[++i].toInt();
    else if (a == "--size" && more)
      size = args[++i].toInt();
    else if (a == "--jobs" && more)
      jobs = args[++i].toInt();
    else if (a == "--repeat" && more)
      repeat = std::max(1, args[++i].toInt());
    else if (!a.startsWith("--"))
      dir = a;
    else {
      std::fprintf(stderr, "usage: bench_thumbcache [DIR] [--photos N] [--size N] [--jobs N] [--repeat N]\n");
      return 2;
    }
  }

  QTemporaryDir made(QDir::tempPath() + "/ombrix-bench-photos-XXXXXX");
  if (dir.isEmpty()) {
    // A few distinct photos, copied under new names: each name is its own cache entry and decode.
    constexpr int kDistinct = 4;
    std::fprintf(stderr, "making %d photos of 4000 x 3000 in %s\n", photos, qPrintable(made.path()));
    for (int k = 0; k < kDistinct && k < photos; ++k)
      makePhoto(4000, 3000, k)
          .save(made.filePath(QString("photo-%1.jpg").arg(k, 3, 10, QChar('0'))), "jpg", 90);
    for (int k = kDistinct; k < photos; ++k)
      QFile::copy(made.filePath(QString("photo-%1.jpg").arg(k % kDistinct, 3, 10, QChar('0'))),
                  made.filePath(QString("photo-%1.jpg").arg(k, 3, 10, QChar('0'))));
    dir = made.path();
  }

  std::vector<double> cold, cached, none;
  BrowseTime last;
  for (int r = 0; r < repeat; ++r) {
    QTemporaryDir cacheHome;
    auto cache = std::make_shared<SharedThumbCache>(cacheHome.filePath("thumbnails"));
    const BrowseTime c = browse(dir, size, jobs, cache);
    last = browse(dir, size, jobs, cache);
    cold.push_back(c.seconds);
    cached.push_back(last.seconds);
    none.push_back(browse(dir, size, jobs, nullptr).seconds);
    std::printf("round %d: cold %.3f s (%d thumbnails), cached %.3f s (%d from the cache), no cache %.3f s\n",
                r + 1, c.seconds, c.thumbnails, last.seconds, last.fromCache, none.back());
  }
  const double ratio = median(cached) / median(cold);
  std::printf(
      "%d files at %d px, medians of %d: cold %.3f s, cached %.3f s, ratio %.4f (goal <= 0.03), "
      "browse without the cache %.3f s\n",
      last.thumbnails, size, repeat, median(cold), median(cached), ratio, median(none));
  return ratio <= 0.03 ? 0 : 1;
}
