// The per-file work and the pool that hands results on in folder order.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <numeric>

#include "filedata/propertyreport.h"
#include "fileobj/clsfile.h"
#include "fixtures.h"
#include "tests/common/testutil.h"
#include "thumbs/candidates.h"
#include "thumbs/filejob.h"
#include "thumbs/thumbnailrun.h"

using namespace ombrix;
using namespace ombrix::thumbs;

namespace {

// The dates are set to day numbers 1, 2 and 3, so the tests can see that processFile copies them
// from the job instead of reading them from disk.
FileJob jobFor(const QString &path, int position = 1, CellSettings cell = {}) {
  FileJob job;
  job.position = position;
  job.file.FileName = path;
  job.file.CreateDate = AutomationDate{1};
  job.file.ModifyDate = AutomationDate{2};
  job.file.LastAccessDate = AutomationDate{3};
  job.cell = cell;
  return job;
}

}  // namespace

TEST(FileJob, RecordIsFilledAsTheBrowseFillsIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("wide.png");
  fixtures::writeImage(path, 1000, 500, "png");
  const FileResult r = processFile(jobFor(path, 4));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.position, 4);
  EXPECT_EQ(r.caption, "wide.png");
  const clsFileList &rec = r.record;
  EXPECT_EQ(rec.FileName, path);
  EXPECT_EQ(rec.CacheFileName, path);
  EXPECT_FALSE(rec.IsCacheFile);
  EXPECT_EQ(rec.InfoWidth, 1000);
  EXPECT_EQ(rec.InfoHeight, 500);
  EXPECT_EQ(rec.InfoBits, 24);
  EXPECT_EQ(rec.InfoPage, 1);
  EXPECT_EQ(rec.InfoTotalPages, 1);
  EXPECT_EQ(rec.InfoFileFormat, "Portable Network Graphics.");
  EXPECT_EQ(rec.InfoSizeDisk, QFileInfo(path).size());
  // 1000 pixels × 3 bytes per row × 500 rows gives 1,500,000 bytes.
  EXPECT_EQ(rec.InfoSizeMem, 3000 * 500);
  EXPECT_EQ(rec.CreateDate.days, 1);
  EXPECT_EQ(rec.ModifyDate.days, 2);
  EXPECT_EQ(rec.LastAccessDate.days, 3);
  // 1000 × 500 in a 160 × 120 cell becomes 160 × 80.
  EXPECT_EQ(r.thumbnail.size(), QSize(160, 80));
}

// A thumbnail fits inside the cell keeping its aspect ratio, and is never enlarged. A scaled side
// is rounded, not truncated: 49.7 and 49.6 both become 50.
TEST(FileJob, ThumbnailSizeFollowsTheCellRule) {
  QTemporaryDir dir;
  struct Case {
    int w, h, cellW, cellH;
    QSize expected;
  };
  const Case cases[] = {
      {100, 80, 160, 120, QSize(100, 80)},  // smaller: kept
      {1000, 500, 160, 120, QSize(160, 80)}, {500, 1000, 160, 120, QSize(60, 120)},
      {320, 240, 160, 120, QSize(160, 120)},  // same ratio as the cell
      {161, 50, 160, 120, QSize(160, 50)},    // 50 × 160 / 161 = 49.7
      {50, 121, 160, 120, QSize(50, 120)},    // 50 × 120 / 121 = 49.6
  };
  for (const Case &c : cases) {
    const QString path = dir.filePath(QString("img_%1x%2.bmp").arg(c.w).arg(c.h));
    fixtures::writeImage(path, c.w, c.h, "bmp");
    CellSettings cell;
    cell.cellWidth = c.cellW;
    cell.cellHeight = c.cellH;
    const FileResult r = processFile(jobFor(path, 1, cell));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.thumbnail.size(), c.expected) << c.w << "x" << c.h;
  }
}

TEST(FileJob, ColourDepthChoosesTheThumbnailsBitsPerPixel) {
  QTemporaryDir dir;
  const QString path = dir.filePath("photo.jpg");
  fixtures::writeImage(path, 400, 300, "jpg");
  // 0 keeps the file's own 24 bits, 1 to 4 give 1, 8, 16 and 24 bits, and values outside that
  // range (9, -1) give 24. InfoBits stays 24 throughout.
  const std::pair<int, int> cases[] = {{0, 24}, {1, 1}, {2, 8}, {3, 16}, {4, 24}, {9, 24}, {-1, 24}};
  for (const auto &[depth, bits] : cases) {
    CellSettings cell;
    cell.colourDepth = depth;
    const FileResult r = processFile(jobFor(path, 1, cell));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(raster::bitsPerPixelOf(r.thumbnail), bits) << "depth " << depth;
    EXPECT_EQ(r.record.InfoBits, 24) << "the record keeps the file's own depth";
  }
}

// Corrupt, non-image, empty and missing files all come back failed, with a non-empty reason, a
// null thumbnail and the job's position kept.
TEST(FileJob, UnreadableFilesComeBackWithAReason) {
  QTemporaryDir dir;
  fixtures::writeBytes(dir.filePath("corrupt_signature_only.png"), fixtures::corruptPng());
  fixtures::writeBytes(dir.filePath("text.jpg"), "this is not an image\n");
  fixtures::writeBytes(dir.filePath("empty.bmp"), QByteArray());
  for (const QString name : {"corrupt_signature_only.png", "text.jpg", "empty.bmp", "missing.bmp"}) {
    const FileResult r = processFile(jobFor(dir.filePath(name), 2));
    EXPECT_FALSE(r.ok) << name.toStdString();
    EXPECT_FALSE(r.error.isEmpty()) << name.toStdString();
    EXPECT_TRUE(r.thumbnail.isNull());
    EXPECT_EQ(r.position, 2);
  }
}

// The G4 TIFF is not reported as the FAX format, so asking for fax inversion must leave its
// thumbnail identical.
TEST(FileJob, FaxInversionLeavesOtherBilevelFilesAlone) {
  const QString g4 = testutil::dataFile("good/hopper_g4.tif");
  CellSettings plain, invert;
  invert.invertFax = true;
  const FileResult a = processFile(jobFor(g4, 1, plain));
  const FileResult b = processFile(jobFor(g4, 1, invert));
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_NE(a.record.InfoFileFormat, "Microsoft FAX format.");
  EXPECT_EQ(a.thumbnail, b.thumbnail);
}

// The vector viewport is twice the cell, 320 × 240 for 160 × 120. The resolution comes from the
// cell too, and the 100 × 100 cell's 42.5 rounds to the even 42.
TEST(FileJob, VectorFilesAreRasterisedAtTwiceTheCell) {
  const raster::VectorSettings v = vectorSettingsForCell(160, 120);
  EXPECT_EQ(v.viewMode, 0);
  EXPECT_EQ(v.viewportWidth, 320);
  EXPECT_EQ(v.viewportHeight, 240);
  EXPECT_EQ(v.resolution, 68);
  EXPECT_EQ(vectorSettingsForCell(100, 100).resolution, 42);  // 42.5 rounds to even
}

namespace {

// A folder whose first file is far slower than the rest, so workers finish out of order.
struct MixedFolder {
  // jobs holds one job per file, with positions 1 to smallFiles + 1 in name order.
  QTemporaryDir dir;
  std::vector<FileJob> jobs;
  explicit MixedFolder(int smallFiles) {
    // The 3000 × 2000 JPEG comes first, so a single worker on it lets the small files finish ahead
    // of it.
    fixtures::writeImage(dir.filePath("000_big.jpg"), 3000, 2000, "jpg");
    jobs.push_back(jobFor(dir.filePath("000_big.jpg"), 1));
    for (int i = 1; i <= smallFiles; ++i) {
      const QString name = QString("%1_small.%2").arg(i, 3, 10, QChar('0')).arg(i % 5 == 0 ? "png" : "bmp");
      // Every 7th small file is written corrupt, and every 5th is saved as PNG instead of BMP.
      if (i % 7 == 0)
        fixtures::writeBytes(dir.filePath(name), fixtures::corruptPng());
      else
        fixtures::writeImage(dir.filePath(name), 20 + i, 10 + i, i % 5 == 0 ? "png" : "bmp");
      jobs.push_back(jobFor(dir.filePath(name), i + 1));
    }
  }
};

}  // namespace

// next() must yield every position from 1 up exactly once and in order, whatever the workers'
// finishing order. The 30-file folder has four corrupt files.
TEST(ThumbnailRun, ResultsComeInJobOrderExactlyOnce) {
  MixedFolder folder(30);
  for (int workers : {1, 2, 4}) {
    ThumbnailRun run(folder.jobs, ThumbnailRun::Options{workers, 3});
    std::vector<int> positions;
    int failures = 0;
    while (auto r = run.next()) {
      positions.push_back(r->position);
      EXPECT_EQ(r->path, folder.jobs[static_cast<size_t>(r->position - 1)].file.FileName);
      if (!r->ok) ++failures;
    }
    std::vector<int> expected(folder.jobs.size());
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(positions, expected) << workers << " workers";
    EXPECT_EQ(failures, 4) << "the corrupt files 7, 14, 21, 28";
    bool done = false;
    // After the last result, next(0, &done) returns nothing and sets done.
    EXPECT_FALSE(run.next(0, &done));
    EXPECT_TRUE(done);
  }
}

// The same jobs must produce identical thumbnails with one or three workers.
TEST(ThumbnailRun, SameResultsWhateverTheNumberOfWorkers) {
  MixedFolder folder(12);
  std::vector<QImage> one, three;
  {
    ThumbnailRun run(folder.jobs, ThumbnailRun::Options{1, 0});
    while (auto r = run.next()) one.push_back(r->thumbnail);
  }
  {
    ThumbnailRun run(folder.jobs, ThumbnailRun::Options{3, 0});
    while (auto r = run.next()) three.push_back(r->thumbnail);
  }
  EXPECT_EQ(one, three);
}

// After cancel, next reports done and yields nothing more. waitForWorkers(30000) returning true
// shows the workers stopped within that time.
TEST(ThumbnailRun, CancelDropsStaleWorkAndDeliversNothingMore) {
  MixedFolder folder(40);
  ThumbnailRun run(folder.jobs, ThumbnailRun::Options{2, 4});
  ASSERT_TRUE(run.next());
  run.cancel();
  bool done = false;
  EXPECT_FALSE(run.next(0, &done));
  EXPECT_TRUE(done);
  EXPECT_FALSE(run.next());
  EXPECT_TRUE(run.waitForWorkers(30000));
  EXPECT_TRUE(run.isCancelled());
}

// Destroying an unread run must not block or disturb the next run on the same jobs. That run
// yields all 11 results: the big file plus 10 small ones.
TEST(ThumbnailRun, DestroyingAnUnreadRunDoesNotWaitForIt) {
  MixedFolder folder(10);
  { ThumbnailRun run(folder.jobs, ThumbnailRun::Options{2, 2}); }
  // A new run right after it works normally.
  ThumbnailRun again(folder.jobs, ThumbnailRun::Options{2, 2});
  int n = 0;
  while (again.next()) ++n;
  EXPECT_EQ(n, 11);
}

// With no jobs, next reports done at once, and waitForWorkers(0) succeeds immediately.
TEST(ThumbnailRun, EmptyRunEndsAtOnce) {
  ThumbnailRun run({});
  bool done = false;
  EXPECT_FALSE(run.next(0, &done));
  EXPECT_TRUE(done);
  EXPECT_TRUE(run.waitForWorkers(0));
}

// Page 3 of the three-page TIFF reads, while page 4 and a missing file both fail with an error
// text.
TEST(RecordForFile, ReadsTheAskedPageOrFails) {
  const QString multi = testutil::dataFile("good/multipage.tiff");
  QString error;
  const auto p3 = recordForFile(multi, 3, &error);
  ASSERT_TRUE(p3) << error.toStdString();
  EXPECT_EQ(p3->InfoPage, 3);
  EXPECT_EQ(p3->InfoTotalPages, 3);
  EXPECT_EQ(p3->InfoWidth, 20);
  EXPECT_FALSE(recordForFile(multi, 4, &error));
  EXPECT_FALSE(error.isEmpty());
  error.clear();
  EXPECT_FALSE(recordForFile(multi + ".missing", 1, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(RecordForFile, PropertyReportOfACorpusPhoto) {
  const QString jpg = testutil::dataFile("good/hopper.jpg");
  QString error;
  const auto rec = recordForFile(jpg, 1, &error);
  ASSERT_TRUE(rec) << error.toStdString();
  const QStringList lines = propertyReportLines(*rec);
  ASSERT_EQ(lines.size(), 15);
  EXPECT_EQ(lines[0], "File Path & Name = " + jpg);
  EXPECT_EQ(lines[1], "File Format = JPEG File Interchange Format with YUV 4:1:1 color space.");
  EXPECT_EQ(lines[2], "Color Depth (bit) =  24");
  EXPECT_EQ(lines[3], "Image Total Pages =  1");
  EXPECT_EQ(lines[4], "Image Current Page =  1");
  EXPECT_EQ(lines[6], "File Size - Disk (byte) =  " + QString::number(QFileInfo(jpg).size()));
  // 49152 is 128 rows × 384 bytes, each row being 128 pixels × 3 bytes.
  EXPECT_EQ(lines[7], "File Size - Memory (byte) =  49152");  // 128 rows of 384 bytes
  EXPECT_EQ(lines[8], "Image Size- Width (pixel) =  128");
  EXPECT_EQ(lines[9], "Image Size- Height (pixel) =  128");
  AutomationDate created, modified, accessed;
  // The modify date is compared with GetFileTimeInfo's own reading, so the test holds whatever the
  // file's time is.
  ASSERT_TRUE(clsFile().GetFileTimeInfo(jpg, &created, &modified, &accessed));
  EXPECT_EQ(lines[13], "Modify Date = " + modified.toText());
}
