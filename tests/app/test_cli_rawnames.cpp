// Names that are not UTF-8 on ombrix-cli's command line and in the folders it lists: the thumbnail
// run finds and decodes the file, shows the odd byte as \xff (-0: gives the exact bytes) and writes
// thumbnails under such names; convert reads and writes such names.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "platform/raster/rasterengine.h"
#include "testutil.h"

TEST(CliRawNames, ThumbsAndConvertHandleByteFF) {
  QTemporaryDir dir;
  // QTemporaryDir lists through Qt and cannot remove what it cannot name: the shell does.
  struct Cleanup {
    QString path;
    ~Cleanup() { testutil::runShell(QStringLiteral("rm -rf '%1'/*").arg(path)); }
  } cleanup{dir.path()};
  const QByteArray folder = QFile::encodeName(dir.path()) + "/sub\xff";
  ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
  const QString pcx = testutil::sourceDir() + "/tests/data/install/pcx_447x144.pcx";
  // Qt cannot name the target, so the shell copies it.
  const QString cli = QStringLiteral(OMBRIX_CLI_PATH);
  const QString cd = QStringLiteral("cd '%1' && ").arg(dir.path());
  ASSERT_EQ(testutil::runShell(cd + QStringLiteral("cp '%1' \"$(printf 'sub\\377/pic\\377.pcx')\"").arg(pcx)).code, 0);

  // The thumbnails go into a new folder whose name is not UTF-8 either, each named after its file.
  const testutil::ProcessRun thumbs = testutil::runShell(
      cd + QStringLiteral("'%1' thumbs \"$(printf 'sub\\377')\" --no-cache --size 64 --out \"$(printf 'th\\351/x')\"")
               .arg(cli));
  ASSERT_EQ(thumbs.code, 0) << thumbs.out.toStdString();
  const QStringList lines = thumbs.out.split('\n');
  ASSERT_GE(lines.size(), 2) << thumbs.out.toStdString();
  EXPECT_EQ(lines[0].section('\t', 1, 1), QStringLiteral("pic\\xff.pcx")) << thumbs.out.toStdString();
  EXPECT_TRUE(lines[1].startsWith("files 1, thumbnails 1, from cache 0, skipped 0")) << thumbs.out.toStdString();
  const QByteArray thumbnail = QFile::encodeName(dir.path()) + "/th\xe9/x/pic\xff.pcx.png";
  const QString thumbnailCopy = dir.filePath(QStringLiteral("thumbnail.png"));
  ASSERT_EQ(::rename(thumbnail.constData(), QFile::encodeName(thumbnailCopy).constData()), 0)
      << "no thumbnail under the exact name";
  EXPECT_EQ(QImage(thumbnailCopy).size(), QSize(64, 21));

  // For scripts, -0 gives three NUL-ended fields a file with the name's exact bytes, here one with a
  // tab as well.
  ASSERT_EQ(::rename((folder + "/pic\xff.pcx").constData(), (folder + "/p\tic\xff.pcx").constData()), 0);
  ASSERT_EQ(testutil::runShell(cd + QStringLiteral("'%1' thumbs \"$(printf 'sub\\377')\" --no-cache -0 >records")
                                        .arg(cli))
                .code,
            0);
  QFile records(dir.filePath(QStringLiteral("records")));
  ASSERT_TRUE(records.open(QIODevice::ReadOnly));
  const QList<QByteArray> fields = records.readAll().split('\0');
  ASSERT_EQ(fields.size(), 7) << fields.join('|').toStdString();  // two records and what follows the last NUL
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[1], "p\tic\xff.pcx");
  EXPECT_TRUE(fields[2].startsWith("447x144x1 -> ")) << fields[2].toStdString();
  EXPECT_EQ(fields[3], "total");
  EXPECT_EQ(fields[4], "");
  EXPECT_TRUE(fields[5].startsWith("files 1, thumbnails 1")) << fields[5].toStdString();
  EXPECT_EQ(fields[6], "");
  ASSERT_EQ(::rename((folder + "/p\tic\xff.pcx").constData(), (folder + "/pic\xff.pcx").constData()), 0);

  const testutil::ProcessRun convert = testutil::runShell(
      cd + QStringLiteral("'%1' convert \"$(printf 'sub\\377/pic\\377.pcx')\" \"$(printf 'sub\\377/out\\377.png')\"")
               .arg(cli));
  ASSERT_EQ(convert.code, 0) << convert.out.toStdString();
  // The target has exactly the bytes asked for; read it through a plain name to compare pixels.
  const QByteArray written = folder + "/out\xff.png";
  struct stat st {};
  ASSERT_EQ(::stat(written.constData(), &st), 0);
  const QString plain = dir.filePath(QStringLiteral("out.png"));
  ASSERT_EQ(::rename(written.constData(), QFile::encodeName(plain).constData()), 0);
  EXPECT_EQ(QImage(plain).convertToFormat(QImage::Format_RGB32),
            ombrix::raster::loadPage(pcx).convertToFormat(QImage::Format_RGB32));
}
