// File names as raw bytes: lossless round trip, marked display, and listing, reading and saving a
// name that is not UTF-8.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/filenames.h"
#include "testutil.h"

using namespace ombrix;

TEST(FileNames, EveryByteStringComesBackUnchanged) {
  const struct {
    QByteArray bytes;
    QString display;  // empty: the same as Qt's own UTF-8 reading
  } cases[] = {
      {"plain.jpg", {}},
      {"caf\xc3\xa9 \xf0\x9f\x8c\x88.png", {}},                   // valid two- and four-byte sequences
      {"a\xff.jpg", QStringLiteral("a\\xff.jpg")},                // a byte UTF-8 never has
      {"latin1-\xe9t\xe9.tif", QStringLiteral("latin1-\\xe9t\\xe9.tif")},
      {"cut\xe2\x82", QStringLiteral("cut\\xe2\\x82")},          // a sequence that ends early
      {"over\xc0\xaf", QStringLiteral("over\\xc0\\xaf")},        // overlong "/"
      {"sur\xed\xa0\x80", QStringLiteral("sur\\xed\\xa0\\x80")},  // a surrogate
      {"big\xf4\x90\x80\x80", QStringLiteral("big\\xf4\\x90\\x80\\x80")},  // beyond U+10FFFF
      // Valid UTF-8 of a character in the range used for raw bytes: kept as bytes, so it still
      // comes back exactly.
      {"pua\xef\x9f\xbf", QStringLiteral("pua\\xef\\x9f\\xbf")},
  };
  for (const auto &c : cases) {
    const QString name = decodeFileName(c.bytes);
    EXPECT_EQ(encodeFileName(name), c.bytes) << c.bytes.toHex().constData();
    EXPECT_EQ(hasRawBytes(name), !c.display.isEmpty()) << c.bytes.toHex().constData();
    EXPECT_EQ(displayFileName(name), c.display.isEmpty() ? QString::fromUtf8(c.bytes) : c.display)
        << c.bytes.toHex().constData();
  }
  // Two different undecodable names stay two names (Qt would make both "a\uFFFD").
  EXPECT_NE(decodeFileName("a\xff"), decodeFileName("a\xfe"));
}

TEST(FileNames, NameWithByteFFListsReadsAndSaves) {
  QTemporaryDir dir;
  // QTemporaryDir removes through Qt, which cannot name these files.
  struct Cleanup {
    QString path;
    ~Cleanup() { (void)std::system(QStringLiteral("rm -rf '%1'/*").arg(path).toLocal8Bit().constData()); }
  } cleanup{dir.path()};
  const QByteArray folder = QFile::encodeName(dir.path()) + "/sub\xff";
  ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
  const QByteArray file = folder + "/pic\xff.jpg";
  ASSERT_TRUE(testutil::writeRawFile(file, "first", 0640));
  ASSERT_TRUE(testutil::writeRawFile(folder + "/.hidden\xff", "x"));
  ASSERT_EQ(::mkdir((folder + "/child\xfe").constData(), 0755), 0);

  const QString folderName = decodeFileName(folder);
  EXPECT_TRUE(isListableFolder(folderName));
  EXPECT_EQ(listFolderNames(folderName, ListKind::Files), QStringList{decodeFileName("pic\xff.jpg")});
  EXPECT_EQ(listFolderNames(folderName, ListKind::Folders), QStringList{decodeFileName("child\xfe")});

  const QString path = folderName + QLatin1Char('/') + listFolderNames(folderName, ListKind::Files).first();
  EXPECT_TRUE(isRegularFile(path));
  QByteArray content;
  QString error;
  ASSERT_TRUE(readWholeFile(path, content, error, 1 << 20)) << error.toStdString();
  EXPECT_EQ(content, "first");

  // Saving replaces the content under the same bytes and keeps the file's permissions.
  ASSERT_TRUE(writeFileAtomically(path, "second", error)) << error.toStdString();
  EXPECT_EQ(testutil::readRawFile(file), "second");
  struct stat st {};
  ASSERT_EQ(::stat(file.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(listFolderNames(folderName, ListKind::Files).size(), 1);  // no temporary left behind

  // A save that cannot happen leaves nothing and says why.
  EXPECT_FALSE(writeFileAtomically(folderName + QStringLiteral("/missing/x.jpg"), "x", error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(readWholeFile(folderName + QStringLiteral("/none.jpg"), content, error, 1 << 20));
  EXPECT_FALSE(readWholeFile(folderName, content, error, 1 << 20));  // a folder is no file
}

TEST(FileNames, ReadStopsAtTheBound) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f.bin"));
  ASSERT_TRUE(testutil::writeRawFile(QFile::encodeName(path), QByteArray(1000, 'a')));
  QByteArray content;
  QString error;
  EXPECT_FALSE(readWholeFile(path, content, error, 999));
  EXPECT_EQ(error, QStringLiteral("file too large"));
  ASSERT_TRUE(readWholeFile(path, content, error, 1000));
  EXPECT_EQ(content.size(), 1000);
}
