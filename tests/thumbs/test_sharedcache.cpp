// The shared thumbnail cache in the browse: hits decode nothing, changed files are decoded again,
// damaged entries are replaced, and a cache that cannot be written never spoils a browse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QImageReader>
#include <csignal>

#include "fixtures.h"
#include "tests/common/testutil.h"
#include "settings/clsappsettings.h"
#include "thumbs/browsecore.h"
#include "thumbs/clsthumbnailbrowser.h"
#include "thumbs/thumbcache.h"

using namespace ombrix;
using namespace ombrix::thumbs;

namespace {

struct Shot {
  QString caption;
  bool fromCache;
  QImage image;
};

// Browses `folder` with 120 × 90 cells (the "normal" 128 px size class) through `cache`.
std::vector<Shot> browse(const QString &folder, const QString &cacheRoot, int depth = 0,
                         const raster::DisplayOptions &display = {}) {
  BrowseCore core;
  core.cell().cellWidth = 120;
  core.cell().cellHeight = 90;
  core.cell().colourDepth = depth;
  core.cell().display = display;
  core.setSharedCache(std::make_shared<SharedThumbCache>(cacheRoot));
  std::vector<Shot> shots;
  core.hooks().insertThumbnail = [&](const FileResult &r, int) {
    shots.push_back({r.caption, r.fromCache, r.thumbnail});
  };
  core.StartBrowse(folder);
  return shots;
}

QStringList captions(const std::vector<Shot> &shots, bool fromCache) {
  QStringList out;
  for (const Shot &s : shots)
    if (s.fromCache == fromCache) out << s.caption;
  return out;
}

const Shot &shot(const std::vector<Shot> &shots, const QString &caption) {
  for (const Shot &s : shots)
    if (s.caption == caption) return s;
  static const Shot none{};
  ADD_FAILURE() << "no thumbnail of " << caption.toStdString();
  return none;
}

QColor centre(const QImage &image) {
  return image.pixelColor(image.width() / 2, image.height() / 3);
}

// Rewrites a file with other pixels of the same size and gives it back its modification time.
void repaintKeepingTime(const QString &path, QColor colour, int w, int h) {
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  fixtures::writeImage(path, w, h, "bmp", colour);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void touchLater(const QString &path, int seconds) {
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += seconds;
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

int modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList filesUnder(const QString &root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next().mid(root.size() + 1);
  out.sort();
  return out;
}

// a.bmp 400 × 300 red, b.bmp 60 × 40 blue (smaller than the cell), c.png damaged.
struct Folder {
  QTemporaryDir dir, cache;
  Folder() {
    fixtures::writeImage(dir.filePath("a.bmp"), 400, 300, "bmp", QColor(220, 20, 20));
    fixtures::writeImage(dir.filePath("b.bmp"), 60, 40, "bmp", QColor(20, 20, 220));
    fixtures::writeBytes(dir.filePath("c.png"), fixtures::corruptPng());
  }
  QString root() const { return cache.filePath("thumbnails"); }
};

}  // namespace

TEST(SharedCache, SecondBrowseDecodesNothing) {
  Folder f;
  const std::vector<Shot> first = browse(f.dir.path(), f.root());
  EXPECT_EQ(captions(first, false), QStringList({"a.bmp", "b.bmp"}));

  // Entries as the desktop expects them: named after the URI's MD5, 0600 in 0700 folders, with the
  // file's URI and time, fitted into 128 px; the damaged file has a failure entry of Ombrix's own.
  const SharedThumbCache cache(f.root());
  const QString entry = cache.entryPath(f.dir.filePath("a.bmp"), 128);
  EXPECT_TRUE(entry.startsWith(f.root() + "/normal/"));
  const QImage stored(entry);
  EXPECT_EQ(stored.text("Thumb::URI"), QUrl::fromLocalFile(f.dir.filePath("a.bmp")).toString());
  EXPECT_EQ(stored.text("Thumb::MTime").toLongLong(),
            QFileInfo(f.dir.filePath("a.bmp")).lastModified().toSecsSinceEpoch());
  EXPECT_EQ(stored.size(), QSize(128, 96));
  EXPECT_EQ(modeOf(entry), 0600);
  EXPECT_EQ(modeOf(f.root() + "/normal"), 0700);
  EXPECT_EQ(modeOf(f.root()), 0700);
  EXPECT_TRUE(QFileInfo::exists(cache.failurePath(f.dir.filePath("c.png"))));
  EXPECT_TRUE(cache.failurePath(f.dir.filePath("c.png")).contains("/fail/ombrix-"));

  // Other pixels under the same time and size: a browse that decoded would show them.
  repaintKeepingTime(f.dir.filePath("a.bmp"), QColor(20, 200, 20), 400, 300);
  const std::vector<Shot> second = browse(f.dir.path(), f.root());
  EXPECT_EQ(captions(second, true), QStringList({"a.bmp", "b.bmp"}));
  EXPECT_EQ(captions(second, false), QStringList());
  EXPECT_EQ(shot(second, "a.bmp").image.size(), QSize(120, 90));
  EXPECT_EQ(shot(second, "b.bmp").image.size(), QSize(60, 40));
  EXPECT_GT(centre(shot(second, "a.bmp").image).red(), 180);
  EXPECT_LT(centre(shot(second, "a.bmp").image).green(), 60);
}

TEST(SharedCache, AChangedFileIsDecodedAgainAndItsEntryRenewed) {
  Folder f;
  browse(f.dir.path(), f.root());
  fixtures::writeImage(f.dir.filePath("a.bmp"), 400, 300, "bmp", QColor(20, 200, 20));
  touchLater(f.dir.filePath("a.bmp"), 5);
  const std::vector<Shot> again = browse(f.dir.path(), f.root());
  EXPECT_EQ(captions(again, false), QStringList({"a.bmp"}));
  EXPECT_GT(centre(shot(again, "a.bmp").image).green(), 180);
  const std::vector<Shot> third = browse(f.dir.path(), f.root());
  EXPECT_EQ(captions(third, true), QStringList({"a.bmp", "b.bmp"}));
  EXPECT_GT(centre(shot(third, "a.bmp").image).green(), 180);
}

TEST(SharedCache, DamagedOrForeignEntriesCountAsMissingAndAreReplaced) {
  Folder f;
  browse(f.dir.path(), f.root());
  const SharedThumbCache cache(f.root());
  const QString a = cache.entryPath(f.dir.filePath("a.bmp"), 128);
  const QString b = cache.entryPath(f.dir.filePath("b.bmp"), 128);
  // a: its pixel data cut off; b: a picture that names another file.
  QFile cut(a);
  ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
  ASSERT_TRUE(cut.resize(cut.size() / 2));
  cut.close();
  QImage foreign(60, 40, QImage::Format_RGB32);
  foreign.fill(Qt::yellow);
  ASSERT_TRUE(writePngWithText(foreign, {{"Thumb::URI", "file:///elsewhere.bmp"}, {"Thumb::MTime", "1"}}, b));

  const std::vector<Shot> again = browse(f.dir.path(), f.root());
  EXPECT_EQ(captions(again, false), QStringList({"a.bmp", "b.bmp"}));
  EXPECT_GT(centre(shot(again, "a.bmp").image).red(), 180);
  EXPECT_GT(centre(shot(again, "b.bmp").image).blue(), 180);
  EXPECT_FALSE(cache.lookup(f.dir.filePath("a.bmp"), 128).isNull());
  EXPECT_FALSE(cache.lookup(f.dir.filePath("b.bmp"), 128).isNull());
  EXPECT_EQ(captions(browse(f.dir.path(), f.root()), true), QStringList({"a.bmp", "b.bmp"}));
}

TEST(SharedCache, EntriesOfOtherProgramsAreUsedWhenTheyFit) {
  Folder f;
  const SharedThumbCache cache(f.root());
  ASSERT_TRUE(QDir().mkpath(f.root() + "/normal"));
  // Written through Qt's own PNG writer, as Qt-based file managers write them: a.bmp's fits, b.bmp's
  // is turned by a quarter, as a file manager that follows orientation tags might store it.
  auto foreignEntry = [&](const QString &name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = f.dir.filePath(name);
    image.setText("Thumb::URI", SharedThumbCache::uriOf(path));
    image.setText("Thumb::MTime", QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    EXPECT_TRUE(image.save(cache.entryPath(path, 128), "png"));
  };
  foreignEntry("a.bmp", QSize(128, 96), Qt::magenta);
  fixtures::writeImage(f.dir.filePath("b.bmp"), 300, 200, "bmp", QColor(20, 20, 220));
  foreignEntry("b.bmp", QSize(85, 128), Qt::yellow);

  const std::vector<Shot> shots = browse(f.dir.path(), f.root());
  EXPECT_EQ(captions(shots, true), QStringList({"a.bmp"}));
  EXPECT_EQ(centre(shot(shots, "a.bmp").image), QColor(Qt::magenta));
  EXPECT_EQ(shot(shots, "b.bmp").image.size(), QSize(120, 80));
  EXPECT_GT(centre(shot(shots, "b.bmp").image).blue(), 180);
  // The other program's entry of another shape stays as it was.
  EXPECT_EQ(QImage(cache.entryPath(f.dir.filePath("b.bmp"), 128)).size(), QSize(85, 128));
}

TEST(SharedCache, ACacheThatCannotBeWrittenLeavesTheBrowseWhole) {
  Folder f;
  // The cache's place is taken by a file: no folder can be made there.
  fixtures::writeBytes(f.root(), "in the way");
  std::vector<Shot> shots = browse(f.dir.path(), f.root());
  EXPECT_EQ(captions(shots, false), QStringList({"a.bmp", "b.bmp"}));

  // A full disk: no write may grow a file (the signal a process gets for that is ignored here, as
  // it would get ENOSPC from a full disk instead).
  QTemporaryDir full;
  const QString root = full.filePath("thumbnails");
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit none = old;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  shots = browse(f.dir.path(), root);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(captions(shots, false), QStringList({"a.bmp", "b.bmp"}));
  EXPECT_EQ(shot(shots, "a.bmp").image.size(), QSize(120, 90));
  // Nothing half-written is left behind, so the next browse fills the cache.
  EXPECT_EQ(filesUnder(root), QStringList());
  EXPECT_EQ(captions(browse(f.dir.path(), root), false), QStringList({"a.bmp", "b.bmp"}));
  EXPECT_EQ(captions(browse(f.dir.path(), root), true), QStringList({"a.bmp", "b.bmp"}));
}

TEST(SharedCache, TheColourDepthIsAppliedAfterReading) {
  Folder f;
  browse(f.dir.path(), f.root(), 0);
  for (const auto &[depth, bits] : {std::pair{1, 1}, std::pair{2, 8}, std::pair{4, 24}}) {
    const std::vector<Shot> shots = browse(f.dir.path(), f.root(), depth);
    EXPECT_EQ(captions(shots, true), QStringList({"a.bmp", "b.bmp"})) << depth;
    EXPECT_EQ(raster::bitsPerPixelOf(shot(shots, "a.bmp").image), bits) << depth;
  }
  // The full-colour entry stays as it was.
  const QImage entry = SharedThumbCache(f.root()).lookup(f.dir.filePath("a.bmp"), 128);
  EXPECT_GE(raster::bitsPerPixelOf(entry), 24);
}

TEST(SharedCache, SizeClassesOfCells) {
  EXPECT_EQ(SharedThumbCache::bucketFor(120, 90), 128);
  EXPECT_EQ(SharedThumbCache::bucketFor(128, 128), 128);
  EXPECT_EQ(SharedThumbCache::bucketFor(160, 120), 256);
  EXPECT_EQ(SharedThumbCache::bucketFor(300, 512), 512);
  EXPECT_EQ(SharedThumbCache::bucketFor(1024, 10), 1024);
  EXPECT_EQ(SharedThumbCache::bucketFor(1025, 10), 0);
  EXPECT_EQ(SharedThumbCache::uriOf("/tmp/My Pictures/ä.png"), "file:///tmp/My%20Pictures/%C3%A4.png");
}

TEST(SharedCache, TheBrowserFollowsTheOptionAtEachBrowse) {
  // The test run's cache home is a private folder (tests/common/test_main.cpp).
  const QString root = SharedThumbCache::defaultRoot();
  QDir(root).removeRecursively();
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.bmp"), 400, 300, "bmp");
  clsAppSettings settings;
  settings.Init("Zentrel", "Ombrix 1");
  EXPECT_TRUE(SharedThumbCache::enabledBySetting());  // missing: on

  clsThumbnailBrowser browser;
  browser.LoadForm();
  settings.SaveSetting("Option", "UseSharedThumbnailCache", Variant(false));
  EXPECT_FALSE(SharedThumbCache::enabledBySetting());
  browser.StartBrowse(dir.path());
  EXPECT_FALSE(QFileInfo::exists(root));

  settings.SaveSetting("Option", "UseSharedThumbnailCache", Variant(true));
  browser.StartBrowse(dir.path());
  EXPECT_EQ(filesUnder(root).size(), 1);
}

TEST(SharedCache, EntriesFollowTheDisplayOptions) {
  // 48 x 32 as stored (red top-left), orientation 6: shown 32 x 48 with blue top-left.
  QTemporaryDir dir, cache;
  ASSERT_TRUE(QFile::copy(testutil::dataFile("orientation/quad_o6.tif"), dir.filePath("q.tif")));
  const QString root = cache.filePath("thumbnails");
  raster::DisplayOptions upright;
  upright.applyOrientation = true;
  const raster::DisplayOptions asStored;
  const auto topLeft = [](const Shot &s) { return s.image.pixelColor(2, 2); };

  const struct {
    const raster::DisplayOptions *display;
    bool fromCache;
    QSize size;
    QColor topLeft;
  } steps[] = {
      {&upright, false, {32, 48}, Qt::blue},   // decoded, stored turned
      {&upright, true, {32, 48}, Qt::blue},    // the entry made under the same options
      {&asStored, false, {48, 32}, Qt::red},   // another option: decoded again, not the turned entry
      {&asStored, true, {48, 32}, Qt::red},
      {&upright, false, {32, 48}, Qt::blue},   // and back
  };
  int step = 0;
  for (const auto &st : steps) {
    const std::vector<Shot> shots = browse(dir.path(), root, 0, *st.display);
    ASSERT_EQ(shots.size(), 1u) << step;
    EXPECT_EQ(shots[0].fromCache, st.fromCache) << step;
    EXPECT_EQ(shots[0].image.size(), st.size) << step;
    EXPECT_EQ(topLeft(shots[0]), st.topLeft) << step;
    ++step;
  }

  // The browser reads both options at each browse (a missing value is on).
  clsAppSettings settings;
  settings.Init("Zentrel", "Ombrix 1");
  EXPECT_TRUE(displayOptionsBySetting().applyOrientation);
  EXPECT_TRUE(displayOptionsBySetting().manageColour);
  settings.SaveSetting("Option", "RotateByExifOrientation", Variant(int32_t(0)));
  settings.SaveSetting("Option", "ColourManagement", Variant(int32_t(0)));
  EXPECT_FALSE(displayOptionsBySetting().applyOrientation);
  EXPECT_FALSE(displayOptionsBySetting().manageColour);
  settings.SaveSetting("Option", "RotateByExifOrientation", Variant(int32_t(1)));
  settings.SaveSetting("Option", "ColourManagement", Variant(int32_t(1)));
}
