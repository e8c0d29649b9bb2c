#include "pageprefetch.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <stdexcept>

#include "platform/rasterview/rasterview.h"
#include "platform/runtime/handoff.h"
#include "platform/runtime/shutdown.h"

namespace ombrix {

namespace {

struct Key {
  QString path;
  int page;
  int bits;
  qint64 size;
  qint64 mtime;
  bool operator==(const Key &o) const {
    return path == o.path && page == o.page && bits == o.bits && size == o.size && mtime == o.mtime;
  }
};

Key keyFor(const QString &path, int page, int bits) {
  const QFileInfo fi(path);
  return Key{fi.absoluteFilePath(), page, bits, fi.size(), fi.lastModified().toMSecsSinceEpoch()};
}

struct Entry {
  Key key;
  enum class Status { Queued, Running, Done, Cancelled } status = Status::Queued;
  QImage image;
  int64_t reserved = 0;  // while running: the size its page will have
  std::atomic<bool> cancel{false};  // read by the decode; set with status Cancelled

  void markCancelled() {
    status = Status::Cancelled;
    cancel = true;
  }
};

// The bytes a decode of `info`'s page at `bits` (0 = the file's own) comes to: the depth's format
// (4 bits come as 8), or for the file's own depth at most a 32-bit page.
int64_t pageBytes(const raster::FileInfo &info, int bits) {
  if (bits == 0) bits = info.bitsPerPixel == 1 ? 1 : info.bitsPerPixel <= 8 ? 8 : 32;
  return raster::memorySize(info.width, info.height, bits == 4 ? 8 : bits);
}

}  // namespace

struct PagePrefetch::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::list<std::shared_ptr<Entry>> entries;  // oldest first
  int64_t budget = kDefaultBudget;
  Stats stats;
  QThreadPool pool;

  int64_t bytesLocked() const {
    int64_t total = 0;
    for (const auto &e : entries) {
      if (e->status == Entry::Status::Done) total += e->image.sizeInBytes();
      if (e->status == Entry::Status::Running) total += e->reserved;
    }
    return total;
  }
  void trimLocked() {
    while (bytesLocked() > budget) {
      auto it = std::find_if(entries.begin(), entries.end(),
                             [](const auto &e) { return e->status == Entry::Status::Done; });
      if (it == entries.end()) break;
      entries.erase(it);
    }
  }
};

PagePrefetch &PagePrefetch::instance() {
  static PagePrefetch prefetch;
  return prefetch;
}

PagePrefetch::PagePrefetch() : d(std::make_unique<State>()) {
  // One decode at a time beside the UI thread: the page being shown keeps the other core.
  d->pool.setMaxThreadCount(1);
  addShutdownStep("page prefetch", [this] { shutdown(); });
}

PagePrefetch::~PagePrefetch() { shutdown(); }

void PagePrefetch::shutdown() {
  clear();
  d->pool.waitForDone();
}

void PagePrefetch::prefetch(const QString &path, int page, int bitsPerPixel, const raster::LoadOptions &options) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  const Key key = keyFor(path, page, bitsPerPixel);
  auto entry = std::make_shared<Entry>();
  entry->key = key;
  {
    std::lock_guard lock(d->mutex);
    if (d->budget <= 0) return;
    for (const auto &e : d->entries)
      if (e->key == key && e->status != Entry::Status::Cancelled) return;
    d->entries.push_back(entry);
  }
  startTask(d->pool, [this, entry, options] {
    {
      std::lock_guard lock(d->mutex);
      if (entry->status == Entry::Status::Cancelled) return;
      entry->status = Entry::Status::Running;
    }
    QImage image;
    raster::LoadOptions load = options;
    load.cancel = &entry->cancel;
    try {
      // A page the view would decode reduced, or one that does not fit the budget beside what is
      // held, is left to the view: decoding it here would only add its full size to the memory a
      // step takes.
      const raster::FileInfo info = raster::fileInfo(entry->key.path, entry->key.page);
      if (info.ok() && !info.isVector) {
        const int64_t need = pageBytes(info, entry->key.bits);
        std::lock_guard lock(d->mutex);
        if (displayDecodeSize(info) != QSize(info.width, info.height) || d->bytesLocked() + need > d->budget) {
          ++d->stats.skipped;
          throw std::runtime_error("not prefetched");
        }
        entry->reserved = need;
      }
      image = raster::loadPage(entry->key.path, entry->key.page, entry->key.bits, load);
    } catch (...) {
      image = QImage();  // the viewer's own load reports the failure (or the decode was cancelled)
    }
    {
      std::lock_guard lock(d->mutex);
      if (entry->status == Entry::Status::Cancelled) {
        ++(image.isNull() ? d->stats.cancelled : d->stats.staleCompleted);
        d->entries.remove(entry);
      } else if (image.isNull()) {
        d->entries.remove(entry);
      } else {
        ++d->stats.completed;
        entry->image = std::move(image);
        entry->status = Entry::Status::Done;
        d->trimLocked();
      }
    }
    d->changed.notify_all();
  });
}

QImage PagePrefetch::take(const QString &path, int page, int bitsPerPixel) {
  if (path.isEmpty()) return {};
  const Key key = keyFor(path, page, bitsPerPixel);
  std::unique_lock lock(d->mutex);
  for (;;) {
    auto it = std::find_if(d->entries.begin(), d->entries.end(), [&](const auto &e) {
      return e->key == key && e->status != Entry::Status::Cancelled;
    });
    if (it == d->entries.end()) return {};
    auto entry = *it;
    if (entry->status == Entry::Status::Done) {
      d->entries.erase(it);
      return std::move(entry->image);
    }
    if (entry->status == Entry::Status::Queued) {
      // Not started yet: the caller decodes it now rather than wait behind other work.
      entry->markCancelled();
      d->entries.erase(it);
      return {};
    }
    d->changed.wait(lock);  // running: its result comes sooner than a second decode
  }
}

void PagePrefetch::keepOnly(const QStringList &paths) {
  QStringList absolute;
  for (const QString &p : paths) absolute << QFileInfo(p).absoluteFilePath();
  std::lock_guard lock(d->mutex);
  for (auto it = d->entries.begin(); it != d->entries.end();) {
    if (absolute.contains((*it)->key.path)) {
      ++it;
      continue;
    }
    if ((*it)->status == Entry::Status::Running) {
      (*it)->markCancelled();  // the decode stops early; what it made is dropped
      ++it;
    } else {
      (*it)->markCancelled();
      it = d->entries.erase(it);
    }
  }
}

void PagePrefetch::clear() { keepOnly({}); }

void PagePrefetch::setBudget(int64_t bytes) {
  std::lock_guard lock(d->mutex);
  d->budget = std::max<int64_t>(bytes, 0);
  d->trimLocked();
}

int64_t PagePrefetch::budget() const {
  std::lock_guard lock(d->mutex);
  return d->budget;
}

int64_t PagePrefetch::cachedBytes() const {
  std::lock_guard lock(d->mutex);
  return d->bytesLocked();
}

PagePrefetch::Stats PagePrefetch::stats() const {
  std::lock_guard lock(d->mutex);
  return d->stats;
}

int PagePrefetch::pending() const {
  std::lock_guard lock(d->mutex);
  int n = 0;
  for (const auto &e : d->entries)
    if (e->status == Entry::Status::Queued || e->status == Entry::Status::Running) ++n;
  return n;
}

}  // namespace ombrix
