// ombrix-cli thumbnail and convert: what they write, and bad input that leaves everything as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "platform/raster/rasterengine.h"
#include "testutil.h"

using namespace ombrix;

namespace {

using CliRun = testutil::ProcessRun;

// Runs the tool at its build-configured path with 60000 as runProcess's limit. The exit code, the
// output and the error text come back for the checks.
CliRun cli(const QStringList &args) {
  return testutil::runProcess(QStringLiteral(OMBRIX_CLI_PATH), args, 60000);
}

// Paths are resolved under the source tree's install data folder, so names starting with
// ../orientation/ reach the sibling orientation folder.
QString data(const QString &name) {
  return testutil::sourceDir() + "/tests/data/install/" + name;
}

// Lists only files, hidden ones included, sorted by name, so comparing the list with a literal
// catches any stray or partial file a command leaves behind.
QStringList entries(const QString &dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(CliThumbnail, FitsThePageIntoTheSize) {
  QTemporaryDir dir;
  // The longer side is scaled to the size: 447x144 at 128 gives 128 by 144*128/447 = 41.2, so 41.
  // At 1000 the page stays 447x144 and is never enlarged. The fax page is taller than wide, so its
  // height becomes 256.
  for (const auto &[input, size, expected] : {std::tuple{"pcx_447x144.pcx", 128, QSize(128, 41)},
                                              std::tuple{"fax_g4_three_pages.tif", 256, QSize(181, 256)},
                                              std::tuple{"pcx_447x144.pcx", 1000, QSize(447, 144)},
                                              // 48 x 32 stored, orientation 6: turned as the explorer shows it
                                              std::tuple{"../orientation/quad_o6.tif", 128, QSize(32, 48)}}) {
    // The file is named by size, so both 128 cases write t128.png; each image is read back right
    // after its own run.
    const QString out = dir.filePath(QString("t%1.png").arg(size));
    const CliRun run = cli({"thumbnail", "-s", QString::number(size), data(input), out});
    EXPECT_EQ(run.code, 0) << input << run.err.toStdString();
    // A successful thumbnail run writes nothing to the error stream.
    EXPECT_EQ(run.err, "");
    const QImage image(out, "png");
    EXPECT_EQ(image.size(), expected) << input;
  }
}

TEST(CliConvert, KeepsTheStoredLayoutAndColours) {
  // Display options (both on by default) never reach a conversion: no turn, no colour change.
  QTemporaryDir dir;
  for (const char *name : {"quad_o6.tif", "green_a98.tif"}) {
    const QString source = data(QStringLiteral("../orientation/") + name);
    const QString target = dir.filePath(QStringLiteral("%1.png").arg(name));
    const CliRun run = cli({"convert", source, target});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Both sides are converted to RGB32, so only the pixels are compared, not the stored format.
    EXPECT_EQ(QImage(target).convertToFormat(QImage::Format_RGB32),
              raster::loadPage(source).convertToFormat(QImage::Format_RGB32))
        << name;
  }
}

TEST(CliConvert, WritesTheChosenTypeDepthAndPages) {
  QTemporaryDir dir;
  // --bits 1 must give a 1-bit file that keeps the source's width of 447.
  CliRun run = cli({"convert", data("pcx_447x144.pcx"), dir.filePath("a.tif"), "--bits", "1"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  raster::FileInfo info = raster::fileInfo(dir.filePath("a.tif"));
  EXPECT_EQ(info.width, 447);
  EXPECT_EQ(info.bitsPerPixel, 1);

  // The target has no extension, so --type alone sets the format. The error stream carries exactly
  // one progress line naming the page, the page count and the target.
  run = cli({"convert", data("fax_g4_three_pages.tif"), dir.filePath("p2"), "--type", "png", "--page", "2"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run.err, "page 2 of 3 -> " + dir.filePath("p2") + "\n");
  EXPECT_EQ(raster::fileInfo(dir.filePath("p2")).formatCode, raster::FormatCode::Png);

  // --all writes each page as the name plus -N before the extension, and reports one line per
  // page.
  run = cli({"convert", data("fax_g4_three_pages.tif"), dir.filePath("all.jpg"), "--all", "--quality", "40"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run.err.count('\n'), 3);
  // all.jpg itself is not written, only the numbered pages next to the earlier outputs.
  EXPECT_EQ(entries(dir.path()), QStringList({"a.tif", "all-1.jpg", "all-2.jpg", "all-3.jpg", "p2"}));
  EXPECT_EQ(raster::fileInfo(dir.filePath("all-3.jpg")).width, 3307);
}

TEST(CliFiles, BadInputWritesNothingAndSaysWhyOnOneLine) {
  QTemporaryDir dir;
  const QString garbage = dir.filePath("garbage.pcx");
  QFile g(garbage);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  // 300 bytes of 0x0a under a .pcx name: a file that exists but cannot be decoded.
  g.write(QByteArray(300, '\x0a'));
  g.close();
  const QString existing = dir.filePath("keep.png");
  QFile k(existing);
  ASSERT_TRUE(k.open(QIODevice::WriteOnly));
  k.write("keep me");
  k.close();
  const QString good = data("pcx_447x144.pcx");
  struct Case {
    QStringList args;
    int code;
  };
  // Exit codes: 1 for a missing input; 3 for input that cannot be read as a picture (a folder
  // included), a target folder that does not exist, or page 2 of a one-page file; 2 for bad
  // arguments such as size 0, an unknown extension, 4 bits for JPEG, or --page together with
  // --all.
  const std::vector<Case> cases = {
      {{"thumbnail", dir.filePath("missing.pcx"), existing}, 1},
      {{"thumbnail", garbage, existing}, 3},
      {{"thumbnail", dir.path(), existing}, 3},
      {{"thumbnail", good, dir.filePath("no/such/folder/t.png")}, 3},
      {{"thumbnail", "-s", "0", good, existing}, 2},
      {{"convert", dir.filePath("missing.pcx"), existing}, 1},
      {{"convert", garbage, existing}, 3},
      {{"convert", dir.path(), existing}, 3},
      {{"convert", good, dir.filePath("no/such/folder/c.png")}, 3},
      {{"convert", good, existing, "--page", "2"}, 3},
      {{"convert", good, dir.filePath("c.xyz")}, 2},
      {{"convert", good, dir.filePath("c.jpg"), "--bits", "4"}, 2},
      {{"convert", good, existing, "--page", "1", "--all"}, 2},
  };
  for (const Case &c : cases) {
    const CliRun run = cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
    // Only the cases with codes other than 2 must explain themselves in exactly one line.
    if (c.code != 2) {
      EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
    // After every case the folder holds just the two prepared files. A failing run creates
    // nothing, and the check at the end shows it does not overwrite keep.png either.
    EXPECT_EQ(entries(dir.path()), QStringList({"garbage.pcx", "keep.png"}))
        << c.args.join(' ').toStdString();
  }
  QFile check(existing);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), "keep me");
}

TEST(CliHelp, EveryCommandExplainsItself) {
  const CliRun all = cli({"--help"});
  EXPECT_EQ(all.code, 0);
  for (const char *command : {"convert", "info", "reg", "thumbnail", "thumbs"}) {
    // The general help lists each command on a line that starts with two spaces and has a space
    // after the name.
    EXPECT_TRUE(all.out.contains(QString("\n  ") + command + " ")) << command;
    for (const QStringList &args : {QStringList{command, "--help"}, QStringList{"help", command}}) {
      const CliRun one = cli(args);
      EXPECT_EQ(one.code, 0) << command;
      EXPECT_TRUE(one.out.startsWith("usage: ombrix-cli\n  " + QString(command) + " "))
          << one.out.toStdString();
    }
  }
}

TEST(CliThumbs, UsesTheSharedCacheUnlessTold) {
  // The tests' cache home is a private folder (tests/common/test_main.cpp), inherited by the tool.
  QTemporaryDir dir;
  for (const char *name : {"a.pcx", "b.pcx"}) QFile::copy(data("pcx_447x144.pcx"), dir.filePath(name));
  // The summary is the second-to-last piece of output, because the final newline leaves an empty
  // last piece. It is cut before ", seconds" so that timings do not enter the comparison.
  auto summary = [](const CliRun &run) { return run.out.section('\n', -2, -2).section(", seconds", 0, 0); };
  EXPECT_EQ(summary(cli({"thumbs", dir.path(), "--no-cache"})),
            "files 2, thumbnails 2, from cache 0, skipped 0");
  // The --no-cache run before this one put nothing in the cache, so this run still finds 0. The
  // next run then takes both thumbnails from it, and a later --no-cache run does not read it.
  EXPECT_EQ(summary(cli({"thumbs", dir.path()})), "files 2, thumbnails 2, from cache 0, skipped 0");
  EXPECT_EQ(summary(cli({"thumbs", dir.path()})), "files 2, thumbnails 2, from cache 2, skipped 0");
  EXPECT_EQ(summary(cli({"thumbs", dir.path(), "--no-cache"})),
            "files 2, thumbnails 2, from cache 0, skipped 0");
}

TEST(CliThumbs, OddNamesKeepEveryFileOnOneLineWithItsColumns) {
  QTemporaryDir dir;
  // Tab, newline and backslash in a name are escaped as \t, \n and \\, so each file stays on one
  // line with four tab-separated columns.
  ASSERT_TRUE(QFile::copy(data("pcx_447x144.pcx"), dir.filePath("a\tb\nc\\d.pcx")));
  // CR and byte 0x01 are escaped too. The content is not a picture, so this file shows up as a
  // skipped line of three columns that starts with "-".
  QFile broken(dir.filePath("e\rf\x01.pcx"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  const CliRun run = cli({"thumbs", dir.path(), "--no-cache"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n');
  ASSERT_EQ(lines.size(), 4) << run.out.toStdString();  // two files, the summary, the final newline
  const QStringList shown = lines[0].split('\t');
  ASSERT_EQ(shown.size(), 4) << lines[0].toStdString();
  EXPECT_EQ(shown[1], "a\\tb\\nc\\\\d.pcx");
  const QStringList skipped = lines[1].split('\t');
  ASSERT_EQ(skipped.size(), 3) << lines[1].toStdString();
  EXPECT_EQ(skipped[0], "-");
  EXPECT_EQ(skipped[1], "e\\rf\\x01.pcx");
  EXPECT_TRUE(lines[2].startsWith("files 2, thumbnails 1, from cache 0, skipped 1"));
}
