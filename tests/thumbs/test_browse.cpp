// The browse sequence: events, records and thumbnails in step.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "thumbs/browsecore.h"

using namespace ombrix;
using namespace ombrix::thumbs;

namespace {

// Records what the hooks see, in order.
struct Recorder {
  // Events from every hook in arrival order, so tests can check interleaving, not just totals.
  QStringList events;
  std::vector<int> progress;
  // Each entry is the caption, the number the item was inserted under, and the thumbnail's width x
  // height.
  QStringList thumbnails;  // caption:itemNumber:WxH
  std::shared_ptr<clsFileLists> finished;

  // Replaces the core's hooks with recording lambdas that capture this, so the Recorder must
  // outlive every browse it watches.
  explicit Recorder(BrowseCore &core) {
    auto &h = core.hooks();
    h.browseStarted = [this] { events << "started"; };
    // The progress hook receives its percentage by non-const reference.
    h.progress = [this](int &p) {
      events << QString("progress %1").arg(p);
      progress.push_back(p);
    };
    h.browseFinished = [this](std::shared_ptr<clsFileLists> &r) {
      events << "finished";
      finished = r;
    };
    h.clearThumbnails = [this] {
      events << "clear";
      thumbnails.clear();
    };
    h.insertThumbnail = [this](const FileResult &r, int n) {
      events << "insert " + r.caption;
      thumbnails
          << QString("%1:%2:%3x%4").arg(r.caption).arg(n).arg(r.thumbnail.width()).arg(r.thumbnail.height());
    };
  }
};

}  // namespace

TEST(Browse, TwoImagesAndATextFile) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.bmp"), 1000, 500, "bmp");
  fixtures::writeBytes(dir.filePath("b.txt"), "hello");
  fixtures::writeImage(dir.filePath("c.JPEG"), 100, 80, "jpg");
  fixtures::writeImage(dir.filePath("x.gif"), 10, 10, "png");  // .GIF is not an accepted ending
  BrowseCore core;
  Recorder rec(core);
  core.StartBrowse(dir.path());
  // With two accepted images, progress is 0 at the start, then 50 and 100 each just before that
  // file's insert, and 0 again before finished. b.txt and x.gif raise nothing.
  EXPECT_EQ(rec.events, QStringList({"started", "clear", "progress 0", "progress 50", "insert a.bmp",
                                     "progress 100", "insert c.JPEG", "progress 0", "finished"}));
  // a.bmp 1000 × 500 shrinks to 160 × 80, while c.JPEG 100 × 80 already fits and is kept as is.
  // Items are numbered from 1 in folder order.
  EXPECT_EQ(rec.thumbnails, QStringList({"a.bmp:1:160x80", "c.JPEG:2:100x80"}));
  ASSERT_TRUE(rec.finished);
  // The collection passed to browseFinished is the very object the core keeps as its current
  // records.
  EXPECT_EQ(rec.finished, core.currentRecords());
  ASSERT_EQ(rec.finished->Count(), 2);
  EXPECT_EQ(rec.finished->Item(1)->FileName, dir.path() + "/a.bmp");
  EXPECT_EQ(rec.finished->Item(2)->FileName, dir.path() + "/c.JPEG");
  EXPECT_EQ(rec.finished->Item(2)->InfoWidth, 100);
  EXPECT_TRUE(core.isIdle());
}

TEST(Browse, CorruptFileLeavesNeitherRecordNorThumbnailAndTheNextFileNoProgress) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.png"), 30, 20, "png");
  fixtures::writeBytes(dir.filePath("b.png"), fixtures::corruptPng());
  fixtures::writeImage(dir.filePath("c.png"), 20, 30, "png");
  BrowseCore core;
  Recorder rec(core);
  QStringList skipped;
  core.hooks().fileSkipped = [&](const FileResult &r) { skipped << r.caption; };
  core.StartBrowse(dir.path());
  // Three candidates give 0, 33 and 67, then 0 at the end. There is no 100, because c.png, the
  // file after the corrupt one, raises no progress of its own.
  EXPECT_EQ(rec.progress, std::vector<int>({0, 33, 67, 0}));
  EXPECT_EQ(rec.thumbnails, QStringList({"a.png:1:30x20", "c.png:2:20x30"}));
  EXPECT_EQ(skipped, QStringList({"b.png"}));
  ASSERT_EQ(rec.finished->Count(), 2);
  EXPECT_TRUE(rec.finished->Item(2)->FileName.endsWith("/c.png"));
}

// A throw from insertThumbnail drops that file's record as well, so c.bmp becomes record and item
// 2. Progress runs as in the corrupt-file case.
TEST(Browse, FailedInsertTakesTheRecordBack) {
  QTemporaryDir dir;
  for (const char *n : {"a.bmp", "b.bmp", "c.bmp"}) fixtures::writeImage(dir.filePath(n), 10, 10, "bmp");
  BrowseCore core;
  Recorder rec(core);
  core.hooks().insertThumbnail = [&](const FileResult &r, int n) {
    if (r.caption == "b.bmp") throw std::runtime_error("image list full");
    rec.thumbnails << QString("%1:%2").arg(r.caption).arg(n);
  };
  core.StartBrowse(dir.path());
  EXPECT_EQ(rec.thumbnails, QStringList({"a.bmp:1", "c.bmp:2"}));
  ASSERT_EQ(rec.finished->Count(), 2);
  EXPECT_TRUE(rec.finished->Item(2)->FileName.endsWith("/c.bmp"));
  EXPECT_EQ(rec.progress, std::vector<int>({0, 33, 67, 0}));
}

// An empty folder name only clears the thumbnails: it raises no started, progress or finished. The
// collection handed out by the earlier browse is emptied in place.
TEST(Browse, EmptyFolderNameEmptiesTheRecordsHandedOutRaisingNothing) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.bmp"), 10, 10, "bmp");
  BrowseCore core;
  Recorder rec(core);
  core.StartBrowse(dir.path());
  const auto handed = rec.finished;
  ASSERT_EQ(handed->Count(), 1);
  rec.events.clear();
  core.StartBrowse("");
  EXPECT_EQ(rec.events, QStringList({"clear"}));  // the image list is emptied; no event
  EXPECT_EQ(handed->Count(), 0);
}

// An unlistable folder raises no started and no clear. It still reports progress 0 and finished,
// and hands back the previous, unchanged collection.
TEST(Browse, FolderThatCannotBeListedKeepsThePreviousRecords) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.bmp"), 10, 10, "bmp");
  BrowseCore core;
  Recorder rec(core);
  core.StartBrowse(dir.path());
  const auto previous = rec.finished;
  rec.events.clear();
  core.StartBrowse(dir.filePath("no such folder"));
  EXPECT_EQ(rec.events, QStringList({"progress 0", "finished"}));
  EXPECT_EQ(rec.finished, previous);
  EXPECT_EQ(previous->Count(), 1);
  EXPECT_TRUE(core.isIdle());
}

// Every StartBrowse made from browseStarted or browseFinished is ignored, including the empty-name
// one, so nested stays 1. The empty folder gives two progress 0 events and no insert.
TEST(Browse, EmptyFolderAndRequestsDuringABrowse) {
  QTemporaryDir dir, other;
  fixtures::writeImage(other.filePath("z.bmp"), 10, 10, "bmp");
  BrowseCore core;
  Recorder rec(core);
  int nested = 0;
  core.hooks().browseStarted = [&] {
    rec.events << "started";
    ++nested;
    core.StartBrowse(other.path());  // ignored: a browse is running
    core.StartBrowse("");
  };
  core.hooks().browseFinished = [&](std::shared_ptr<clsFileLists> &r) {
    rec.events << "finished";
    rec.finished = r;
    core.StartBrowse(other.path());  // still ignored
  };
  core.StartBrowse(dir.path());
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(rec.events, QStringList({"started", "clear", "progress 0", "progress 0", "finished"}));
  EXPECT_EQ(rec.finished->Count(), 0);
  EXPECT_TRUE(core.isIdle());
}

// Cancelling from the third insert stops further inserts even with two workers. It still ends with
// progress 0 and finished, carrying the three records so far.
TEST(Browse, CancelFromAHookEndsTheBrowseWithTheRecordsSoFar) {
  QTemporaryDir dir;
  for (int i = 0; i < 12; ++i)
    fixtures::writeImage(dir.filePath(QString("f%1.bmp").arg(i, 2, 10, QChar('0'))), 20, 20, "bmp");
  BrowseCore core;
  Recorder rec(core);
  core.setWorkers(2);
  core.hooks().insertThumbnail = [&](const FileResult &r, int n) {
    rec.thumbnails << r.caption;
    if (n == 3) core.cancel();
  };
  core.StartBrowse(dir.path());
  EXPECT_EQ(rec.thumbnails, QStringList({"f00.bmp", "f01.bmp", "f02.bmp"}));
  EXPECT_EQ(rec.finished->Count(), 3);
  EXPECT_EQ(rec.events.mid(rec.events.size() - 2), QStringList({"progress 0", "finished"}));
  EXPECT_TRUE(core.isIdle());
}

// Halves go to the even neighbour: 12.5 gives 12, 37.5 gives 38 and 0.5 gives 0. A total of 0
// gives 0.
TEST(Browse, ProgressPercentRoundsHalvesToEven) {
  EXPECT_EQ(progressPercent(1, 2), 50);
  EXPECT_EQ(progressPercent(1, 3), 33);
  EXPECT_EQ(progressPercent(2, 3), 67);
  EXPECT_EQ(progressPercent(1, 8), 12);   // 12.5 → 12
  EXPECT_EQ(progressPercent(3, 8), 38);   // 37.5 → 38
  EXPECT_EQ(progressPercent(1, 200), 0);  // 0.5 → 0
  EXPECT_EQ(progressPercent(0, 0), 0);
}

// A throw from a hook passes out of StartBrowse but leaves the core idle. Once the hook is
// removed, the next browse runs normally.
TEST(Browse, AHookThatThrowsLeavesTheCoreIdle) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.bmp"), 10, 10, "bmp");
  BrowseCore core;
  Recorder rec(core);
  core.hooks().browseStarted = [] { throw std::runtime_error("host failed"); };
  EXPECT_THROW(core.StartBrowse(dir.path()), std::runtime_error);
  EXPECT_TRUE(core.isIdle());
  core.hooks().browseStarted = nullptr;
  core.StartBrowse(dir.path());
  ASSERT_TRUE(rec.finished);
  EXPECT_EQ(rec.finished->Count(), 1);
}
