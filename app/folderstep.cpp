#include "app/folderstep.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/raster/rasterengine.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/handoff.h"
#include "platform/runtime/shutdown.h"
#include "thumbs/candidates.h"
#include "thumbs/filejob.h"

namespace ombrix {

namespace {

struct Listing {
  QThreadPool pool;
  std::atomic<bool> stopping{false};

  Listing() { pool.setMaxThreadCount(1); }
};

Listing &listing() {
  static Listing l;
  static const bool registered = [] {
    addShutdownStep("folder listing", [] {
      listing().stopping = true;
      listing().pool.waitForDone();
      listing().stopping = false;
    });
    return true;
  }();
  Q_UNUSED(registered);
  return l;
}

}  // namespace

QList<clsFileList> folderRecords(const QString &folder, const std::atomic<bool> *cancel) {
  QList<clsFileList> records;
  std::shared_ptr<clsFileInfos> candidates;
  try {
    candidates = thumbs::collectCandidates(folder);
  } catch (...) {
    logIgnoredError("folder listing: list the folder of the opened file");
    return records;
  }
  for (const auto &file : candidates->NewEnum()) {
    if (cancel && *cancel) break;
    // Only the header is read, as for the explorer's records; a file that cannot be read is left
    // out as the explorer leaves it out.
    const raster::FileInfo info = raster::fileInfo(file->FileName, 1);
    if (info.ok()) records.append(thumbs::recordFromInfo(info, *file));
  }
  return records;
}

void listFolderInBackground(const QString &folder, QObject *context,
                            std::function<void(const QList<clsFileList> &)> done) {
  if (shutdownStarted()) return;
  Listing &l = listing();
  // The context is only looked at on the GUI thread, in the call queued to the application object
  // (which outlives the pool: the shutdown step joins it first).
  startTask(l.pool, [folder, context = QPointer<QObject>(context), done = std::move(done)]() mutable {
    QList<clsFileList> records = folderRecords(folder, &listing().stopping);
    if (listing().stopping) return;
    handOff();
    QMetaObject::invokeMethod(
        qApp,
        [context = std::move(context), done = std::move(done), records = std::move(records)] {
          takeOver();
          if (context) done(records);
        },
        Qt::QueuedConnection);
    handOff();  // the queued call itself
  });
}

}  // namespace ombrix
