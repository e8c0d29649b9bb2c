// Name filter and folder listing of a browse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures.h"
#include "thumbs/candidates.h"

using namespace ombrix;
using namespace ombrix::thumbs;

// Surrounding spaces are ignored and endings match in any case. A name needs something before the
// dot (".JPG" is rejected), and only the last ending counts (archive.jpg.txt).
TEST(NameFilter, AcceptedAndRejectedNames) {
  const std::pair<const char *, bool> cases[] = {
      {"a.bmp", true},      {"c.JPEG", true},  {"x.jpeg", true},
      {"scan.tiff", true},  {"x.gif", false},  {"x.webp", false},
      {".JPG", false},      {"a.JPG", true},   {"  a.bmp  ", true},
      {"photo.jpg ", true}, {"abcd", false},   {"a.b", false},
      {"pic.rgba", true},   {"x.Tif", true},   {"model.hpgl", true},
      {"notes.txt", false}, {"a. bmp", false}, {"archive.jpg.txt", false},
      {"image.svg", true},  {"", false},
  };
  for (const auto &[name, accepted] : cases) EXPECT_EQ(isAcceptedImageName(name), accepted) << name;
  // All 99 listed endings are four characters long. Each one is accepted after a one-letter stem
  // in lower case.
  EXPECT_EQ(acceptedEndings().size(), 99);
  for (const QString &e : acceptedEndings()) {
    EXPECT_EQ(e.size(), 4) << e.toStdString();
    EXPECT_TRUE(isAcceptedImageName("x" + e.toLower())) << e.toStdString();
  }
}

TEST(FolderListing, RegularVisibleFilesInCaseInsensitiveOrder) {
  QTemporaryDir dir;
  for (const char *n : {"b.bmp", "A.bmp", "c.JPEG", "a.png", ".hidden.bmp", "notes.txt"})
    fixtures::writeBytes(dir.filePath(n), "x");
  QDir(dir.path()).mkdir("sub.bmp");
  // mkfifo must succeed, or the case meant to exclude non-regular files would test nothing.
  ASSERT_EQ(::mkfifo(dir.filePath("pipe.bmp").toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(listFolder(dir.path()), QStringList({"A.bmp", "a.png", "b.bmp", "c.JPEG", "notes.txt"}));
}

// Both a missing folder and an empty path throw ComponentError numbered kErrFolderNotListable.
TEST(FolderListing, FolderThatCannotBeListedFails) {
  QTemporaryDir dir;
  for (const QString &bad : {dir.filePath("missing"), QString()}) {
    try {
      listFolder(bad);
      FAIL() << "listed " << bad.toStdString();
    } catch (const ComponentError &e) {
      EXPECT_EQ(e.number(), kErrFolderNotListable);
    }
  }
  fixtures::writeBytes(dir.filePath("file.bmp"), "x");
  // Passing a file instead of a folder to collectCandidates throws too.
  EXPECT_THROW(collectCandidates(dir.filePath("file.bmp")), ComponentError);
}

// Only accepted names become candidates (b.txt is dropped), numbered from 1, with full paths. A
// trailing "/" on the folder adds no doubled separator.
TEST(FolderListing, CandidatesCarryFullPathsAndFileTimes) {
  QTemporaryDir dir;
  fixtures::writeBytes(dir.filePath("a.bmp"), "x");
  fixtures::writeBytes(dir.filePath("b.txt"), "x");
  fixtures::writeBytes(dir.filePath("c.JPEG"), "x");
  fixtures::writeBytes(dir.filePath("d.png"), "x");
  // With read permission removed, d.png's times cannot be read, and all three of its dates fall
  // back to today().
  QFile::setPermissions(dir.filePath("d.png"), QFileDevice::WriteOwner);  // times cannot be read
  const QDateTime stamp(QDate(2021, 6, 15), QTime(10, 30, 0));
  {
    QFile f(dir.filePath("a.bmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  // The folder given with a trailing "/" gives the same paths.
  const auto infos = collectCandidates(dir.path() + "/");
  ASSERT_EQ(infos->Count(), 3);
  EXPECT_EQ(infos->Item(1)->FileName, dir.path() + "/a.bmp");
  EXPECT_EQ(infos->Item(2)->FileName, dir.path() + "/c.JPEG");
  EXPECT_EQ(infos->Item(3)->FileName, dir.path() + "/d.png");
  EXPECT_EQ(infos->Item(1)->ModifyDate.toText(), "2021-06-15 10:30:00");
  // Skipped when running as root, because root can read d.png's times despite the permissions.
  if (::geteuid() != 0) {  // root reads any file
    EXPECT_EQ(infos->Item(3)->ModifyDate, today());
    EXPECT_EQ(infos->Item(3)->CreateDate, today());
    EXPECT_EQ(infos->Item(3)->LastAccessDate, today());
  }
}
