// The files of an opened file's folder as a viewer list: "Step Through the Folder of an Opened
// File" gives a file named on the command line its neighbours, in the explorer's order.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

#include "filedata/filerecords.h"

namespace ombrix {

// Records of the files of `folder` as a browse lists them: the explorer's name filter and order,
// only files whose information reads (one record per file, its first page). Blocking; stops early
// (returning what it has) when `cancel` is set. A folder that cannot be listed gives no records.
QList<clsFileList> folderRecords(const QString &folder, const std::atomic<bool> *cancel = nullptr);

// Runs folderRecords on a worker thread and hands the records to `done` on `context`'s thread
// (nothing is handed over when `context` is gone by then or the program is shutting down).
void listFolderInBackground(const QString &folder, QObject *context,
                            std::function<void(const QList<clsFileList> &)> done);

}  // namespace ombrix
