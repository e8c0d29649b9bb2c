// PagePrefetch: decodes the pages a viewer is likely to show next on worker threads, so that
// stepping to the next or previous file shows a page that is already decoded.
//
// Contract:
// - prefetch() queues decodes; entries are keyed by path, page, bits per pixel and the file's size
//   and modification time, so a file changed on disk is never served from the cache.
// - take() hands out a decoded page once (waiting for a decode of that page already running rather
//   than decoding it twice), or a null image when the page is not cached or not being decoded; the
//   caller then loads it itself. A failed decode is not cached: the caller's own load reports it.
// - keepOnly() drops everything else: cached images and queued decodes that have not started are
//   dropped, and a decode that is running is cancelled (it stops early; the user moved on).
// - Memory is bounded by a byte budget: the cached pages and the decode running (counted at the
//   size its page will have) never hold more. A page that does not fit beside what is held is not
//   decoded ahead (the view decodes it when it is shown); lowering the budget drops the oldest
//   cached pages.
// - The program's shutdown step (shutdownWorkers) cancels everything and joins the worker.
// Thread-safe; one process-wide instance.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/raster/rasterengine.h"

namespace ombrix {

class PagePrefetch {
 public:
  static PagePrefetch &instance();

  void prefetch(const QString &path, int page, int bitsPerPixel, const raster::LoadOptions &options = {});
  QImage take(const QString &path, int page, int bitsPerPixel);
  void keepOnly(const QStringList &paths);
  void clear();
  // Byte budget of the cache; 0 decodes nothing ahead.
  static constexpr int64_t kDefaultBudget = int64_t(256) * 1024 * 1024;
  void setBudget(int64_t bytes);
  int64_t budget() const;
  int64_t cachedBytes() const;
  int pending() const;
  // Cancels everything and waits for the decode in work (the shutdown step; also at exit).
  void shutdown();

  // What became of the decodes that started: completed and cached, cancelled while running, and
  // completed although they had been cancelled meanwhile (work nobody wanted); and the pages left
  // undecoded because they did not fit the budget (or the view decodes them reduced).
  struct Stats {
    int completed = 0;
    int cancelled = 0;
    int staleCompleted = 0;
    int skipped = 0;
  };
  Stats stats() const;

 private:
  PagePrefetch();
  ~PagePrefetch();
  struct State;
  std::unique_ptr<State> d;
};

}  // namespace ombrix
