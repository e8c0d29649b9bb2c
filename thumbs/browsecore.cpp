#include "thumbs/browsecore.h"

#include <exception>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/variant.h"
#include "thumbs/candidates.h"
#include "thumbs/thumbnailrun.h"

namespace ombrix::thumbs {

int progressPercent(int i, int n) {
  if (n <= 0) return 0;
  return static_cast<int>(roundHalfEven(static_cast<double>(i) / n * 100.0));
}

BrowseCore::BrowseCore()
    : records_(std::make_shared<clsFileLists>()), candidates_(std::make_shared<clsFileInfos>()) {}

BrowseCore::~BrowseCore() = default;

void BrowseCore::cancel() {
  if (!idle_) cancelRequested_ = true;
}

void BrowseCore::StartBrowse(const QString &strSelectedDir) {
  if (!idle_) return;
  if (strSelectedDir.isEmpty()) {
    if (hooks_.clearThumbnails) hooks_.clearThumbnails();
    records_->RemoveAll();
    return;
  }
  browse(strSelectedDir);
}

void BrowseCore::finish() {
  int zero = 0;
  if (hooks_.progress) hooks_.progress(zero);
  if (hooks_.browseFinished) {
    std::shared_ptr<clsFileLists> handed = records_;
    hooks_.browseFinished(handed);
  }
  // Idle only after the host has had the records: a request from its handler is still ignored.
  idle_ = true;
  cancelRequested_ = false;
}

void BrowseCore::browse(const QString &folder) {
  idle_ = false;
  cancelRequested_ = false;
  // A hook that throws ends the browse with its exception; the core is idle again either way.
  struct IdleAgain {
    BrowseCore *core;
    ~IdleAgain() {
      core->idle_ = true;
      core->cancelRequested_ = false;
    }
  } idleAgain{this};
  try {
    candidates_ = collectCandidates(folder);
  } catch (const std::exception &) {
    // The folder cannot be listed: the thumbnails and records of the previous browse stay.
    finish();
    return;
  }
  if (hooks_.browseStarted) hooks_.browseStarted();
  if (hooks_.clearThumbnails) hooks_.clearThumbnails();

  records_ = std::make_shared<clsFileLists>();
  int percent = 0;
  if (hooks_.progress) hooks_.progress(percent);

  const int n = candidates_->Count();
  std::vector<FileJob> jobs;
  jobs.reserve(static_cast<size_t>(n));
  int position = 0;
  for (const auto &file : candidates_->NewEnum()) jobs.push_back(FileJob{++position, *file, cell_, cache_});
  ThumbnailRun run(std::move(jobs), ThumbnailRun::Options{workers_, 0});

  int itemNumber = 1;
  bool previousFailed = false;
  for (int i = 1; i <= n && !cancelRequested_; ++i) {
    if (!previousFailed && hooks_.progress) {
      percent = progressPercent(i, n);
      hooks_.progress(percent);
    }
    if (cancelRequested_) break;
    std::optional<FileResult> result;
    bool done = false;
    while (!(result = run.next(20, &done)) && !done) {
      if (hooks_.waiting) hooks_.waiting();
      if (cancelRequested_) run.cancel();
    }
    if (!result) break;  // cancelled
    previousFailed = !result->ok;
    if (result->ok) {
      records_->Add(result->record);
      try {
        if (hooks_.insertThumbnail) hooks_.insertThumbnail(*result, itemNumber);
        ++itemNumber;
      } catch (...) {
        logIgnoredError("browse: insert a thumbnail into the grid");
        // The thumbnail could not be inserted: the file leaves no record either.
        records_->Remove(records_->Count());
        previousFailed = true;
        result->ok = false;
        result->error = QStringLiteral("the thumbnail could not be inserted");
      }
    }
    if (!result->ok && hooks_.fileSkipped) hooks_.fileSkipped(*result);
  }
  run.cancel();
  finish();
}

}  // namespace ombrix::thumbs
