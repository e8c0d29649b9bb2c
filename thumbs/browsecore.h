// BrowseCore: the browse of one folder into thumbnails and file records, without a window.
//
// A thumbnail browser window owns one BrowseCore, gives it hooks for its events and its image list,
// and calls StartBrowse. The sequence the hooks see is the browse's, on the calling thread, inside
// StartBrowse:
//   browseStarted → clearThumbnails → progress(0) →
//   for each candidate i of N (folder order): progress(round(i / N × 100)) → insertThumbnail(i-th
//   good file, its item number) … → progress(0) → browseFinished(records).
// The per-file work runs on worker threads ahead of this sequence (ThumbnailRun); results are taken
// in folder order, so the n-th inserted thumbnail belongs to the n-th record. A file that cannot be
// read, decoded or inserted leaves neither a record nor a thumbnail, and the file after it gets no
// progress event of its own. A folder that cannot be listed raises no browseStarted and leaves the
// thumbnails alone; progress(0) and browseFinished follow with the records of the previous browse.
// StartBrowse while a browse runs (from a hook) is ignored, not queued. cancel() from a hook ends the
// running browse after the current file: the remaining files are dropped, the closing progress(0)
// and browseFinished still come.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "filedata/filerecords.h"
#include "thumbs/filejob.h"

namespace ombrix::thumbs {

class BrowseCore {
 public:
  struct Hooks {
    std::function<void()> browseStarted;
    std::function<void(int &percent)> progress;
    std::function<void(std::shared_ptr<clsFileLists> &records)> browseFinished;
    // Remove every thumbnail of the image list.
    std::function<void()> clearThumbnails;
    // Insert one thumbnail (result.thumbnail, captioned result.caption) as item number itemNumber
    // (1-based). Throwing skips the file: its record is taken back.
    std::function<void(const FileResult &result, int itemNumber)> insertThumbnail;
    // A file that is skipped, with the reason (for logs; not an event of the browse).
    std::function<void(const FileResult &result)> fileSkipped;
    // Called about every 20 ms while the next result is not ready (e.g. to process window events).
    std::function<void()> waiting;
  };

  BrowseCore();
  ~BrowseCore();

  Hooks &hooks() { return hooks_; }
  CellSettings &cell() { return cell_; }
  // Worker threads of a browse (0 = one per core).
  void setWorkers(int workers) { workers_ = workers; }
  // The shared thumbnail cache the next browses read and fill (none by default).
  void setSharedCache(std::shared_ptr<const SharedThumbCache> cache) { cache_ = std::move(cache); }

  // Empty folder: remove all thumbnails and empty the current records (the same collection object
  // the host received last), raising nothing. Otherwise browse the folder as described above.
  void StartBrowse(const QString &strSelectedDir);

  bool isIdle() const { return idle_; }
  void cancel();
  // The records of the last or running browse (an empty collection before the first).
  std::shared_ptr<clsFileLists> currentRecords() const { return records_; }
  // Candidates of the last browse (after the name filter).
  std::shared_ptr<clsFileInfos> candidates() const { return candidates_; }

 private:
  void browse(const QString &folder);
  void finish();

  Hooks hooks_;
  CellSettings cell_;
  int workers_ = 0;
  std::shared_ptr<const SharedThumbCache> cache_;
  bool idle_ = true;
  bool cancelRequested_ = false;
  std::shared_ptr<clsFileLists> records_;
  std::shared_ptr<clsFileInfos> candidates_;
};

// Progress of file i of n in percent: i / n × 100 rounded to a whole number, halves to even.
int progressPercent(int i, int n);

}  // namespace ombrix::thumbs
