/*
 * Exercises clsFile through gtest: splitting paths into name, extension and folder; existence and
 * attribute queries; copy, move, delete and byte comparison; contents and file times; and names
 * whose bytes are not UTF-8. Calls that fail are expected to throw ComponentError, which errorOf
 * turns into its number after checking the source. Most tests build their files in a QTemporaryDir
 * with the Qt helpers below. The raw-byte tests use RawDir and the testutil helpers, so names
 * reach the file system byte for byte. A clsFile needs a name from Init before most calls, and
 * Init can be called again to point the same object at another file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileobj/clsfile.h"
#include "platform/runtime/componenterror.h"
#include "platform/runtime/filenames.h"
#include "testutil.h"

using namespace ombrix;

namespace {

// Runs f and returns the number of the ComponentError it throws, or 0 when f returns normally.
// Every error caught here must name ztFilectl.clsFile as its source, and its text is stored when a
// pointer is given. Exceptions of any other type pass straight through to the test.
template <typename F>
int32_t errorOf(F &&f, QString *description = nullptr) {
  try {
    f();
  } catch (const ComponentError &e) {
    if (description) *description = e.description();
    EXPECT_EQ(e.source(), "ztFilectl.clsFile");
    return e.number();
  }
  return 0;
}

// Replaces the file's contents with data. ASSERT_TRUE returns only from this void helper, so a
// failed open fails the test but the caller goes on.
void writeFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QByteArray readFile(const QString &path) {
  QFile f(path);
  // A file that cannot be opened reads as an empty array, so a missing file and an empty one look
  // the same here.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QByteArray &path) {
  struct stat st {};
  // Keeps the low twelve mode bits (permissions plus setuid, setgid and sticky), so a file written
  // with 0640 gives 0640. A failed stat gives 0.
  return ::stat(path.constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A temporary folder whose files Qt cannot name (it removes through its own listing).
struct RawDir {
  QTemporaryDir dir;
  // The folder path as raw bytes, onto which tests append byte names that are not valid UTF-8.
  QByteArray bytes = QFile::encodeName(dir.path());
  // Removes the folder's files through the shell, including dot files other than . and .., before
  // QTemporaryDir removes the folder itself. The shell globs match raw bytes.
  ~RawDir() { (void)std::system(("rm -rf '" + bytes + "'/* '" + bytes + "'/.[!.]*").constData()); }
  // Turns a raw byte name inside the folder into the QString form that clsFile and listFolderNames
  // take.
  QString name(const QByteArray &file) const { return decodeFileName(bytes + "/" + file); }
};

}  // namespace

TEST(FileObject, InitializationErrors) {
  clsFile f;
  QString description;
  EXPECT_EQ(errorOf([&] { f.Init(""); }, &description), eErrFile_InvalidFileName);
  EXPECT_EQ(description, "Invalid file name");
  // A failed Init leaves the object not initialised, so name queries raise this error.
  EXPECT_EQ(errorOf([&] { f.FileName(); }, &description), eErrFile_NotInitialized);
  EXPECT_EQ(description, "Object not properly initialized. Set the PathFileName property to a non-empty value first");
  // Not initialised is checked before the argument.
  EXPECT_EQ(errorOf([&] { f.Copy(""); }), eErrFile_NotInitialized);
  f.Init("/a/b.c");
  // A rejected name keeps the previous one, as the next check shows.
  EXPECT_EQ(errorOf([&] { f.setPathFileName(""); }), eErrFile_InvalidFileName);
  EXPECT_EQ(f.PathFileName(), "/a/b.c");
}

TEST(FileObject, PathRules) {
  clsFile f;
  struct Case { const char *path, *name, *ext, *dir; };
  // Each row gives a path, its name without extension, its extension and its folder. The extension
  // follows the last dot of the last segment, so photo.v1.jpg gives photo.v1 and jpg. A dot in a
  // folder (img.v2) makes no extension. A leading dot gives an empty name with hidden as
  // extension, and a bare name has an empty folder.
  for (const Case c : {Case{"/img/photo.v1.jpg", "photo.v1", "jpg", "/img/"}, {"/img.v2/photo", "photo", "", "/img.v2/"},
                       {"/img/readme", "readme", "", "/img/"}, {"a.jpg", "a", "jpg", ""}, {"/img/.hidden", "", "hidden", "/img/"}}) {
    f.Init(c.path);
    EXPECT_EQ(f.FileName(), c.name) << c.path;
    EXPECT_EQ(f.FileExt(), c.ext) << c.path;
    EXPECT_EQ(f.FilePath(), c.dir) << c.path;
  }
  struct Split { const char *full, *name, *path; };
  for (const Split s : {Split{"/img/a.jpg", "a.jpg", "/img/"}, {"a.jpg", "a.jpg", ""}, {"/img/", "", "/img/"}}) {
    // Both outputs start non-empty, so the test sees them overwritten, empty results included.
    QString name = "x", path = "y";
    f.GetFileNameAndPathFromFullPath(name, path, s.full);
    EXPECT_EQ(name, s.name);
    EXPECT_EQ(path, s.path);
    EXPECT_EQ(f.GetFileNameFromFullPath(s.full), s.name);
    EXPECT_EQ(f.GetPathFromFullPath(s.full), s.path);
  }
  EXPECT_EQ(f.AddBackslash("/img"), "/img/");
  EXPECT_EQ(f.AddBackslash("/img/"), "/img/");
  // An empty path becomes just the separator.
  EXPECT_EQ(f.AddBackslash(""), "/");
  // A custom separator is appended only when the last character differs from it.
  EXPECT_EQ(f.AddBackslash("a\\", "\\"), "a\\");
  EXPECT_EQ(f.AddBackslash("ab", "ab"), "abab");  // only one character is compared
}

TEST(FileObject, ExistenceAttributesAndSize) {
  QTemporaryDir dir;
  const QString file = dir.filePath("pic.png");
  writeFile(file, QByteArray(1234, 'x'));
  writeFile(dir.filePath(".secret"), "s");
  clsFile f;
  // Exists2 is true only for files and DirExists only for folders. A missing path is neither.
  EXPECT_FALSE(f.Exists2(dir.path()));
  EXPECT_TRUE(f.DirExists(dir.path()));
  EXPECT_TRUE(f.Exists2(file));
  EXPECT_FALSE(f.DirExists(file));
  EXPECT_FALSE(f.Exists2(dir.filePath("none")));
  EXPECT_FALSE(f.DirExists(dir.filePath("none")));

  f.Init(file);
  EXPECT_TRUE(f.Exists());
  EXPECT_EQ(f.Size(), 1234);
  EXPECT_EQ(f.Attributes(), uint32_t(eFileAttribute_Normal));
  EXPECT_FALSE(f.ReadOnly());
  EXPECT_EQ(f.ShortFileName(), file);
  // Exists matches wildcards against the folder's names: *.png and p?c.* find pic.png, while *.gif
  // finds nothing.
  f.Init(dir.filePath("*.png"));
  EXPECT_TRUE(f.Exists());
  f.Init(dir.filePath("p?c.*"));
  EXPECT_TRUE(f.Exists());
  f.Init(dir.filePath("*.gif"));
  EXPECT_FALSE(f.Exists());
  f.Init(dir.filePath(".secret"));
  // A name starting with a dot carries the hidden bit.
  EXPECT_EQ(f.Attributes() & eFileAttribute_Hidden, uint32_t(eFileAttribute_Hidden));
  f.Init(dir.path());
  EXPECT_EQ(f.Attributes() & eFileAttribute_Directory, uint32_t(eFileAttribute_Directory));

  if (geteuid() != 0) {  // root may write anything, so read-only cannot be seen there
    ::chmod(QFile::encodeName(file).constData(), 0444);
    f.Init(file);
    EXPECT_TRUE(f.ReadOnly());
  }
  f.Init(dir.filePath("missing.png"));
  // Each of these calls raises FileNotFound when the object's file is missing, Copy and Move
  // included.
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { f.Size(); }, [&] { f.Attributes(); }, [&] { f.ReadOnly(); }, [&] { f.ShortFileName(); },
           [&] { f.Contents(); }, [&] { f.Delete(); }, [&] { f.Copy("x"); }, [&] { f.Move("x"); }})
    EXPECT_EQ(errorOf(call), eErrFile_FileNotFound);
}

TEST(FileObject, CopyMoveDelete) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.bin"), b = dir.filePath("b.bin"), c = dir.filePath("c.bin");
  writeFile(a, "source");
  writeFile(b, "old target, longer than the source");
  clsFile f;
  f.Init(a);
  // An empty target is an invalid name even though the source exists.
  EXPECT_EQ(errorOf([&] { f.Copy(""); }), eErrFile_InvalidFileName);
  // The copy overwrites the longer target completely, and the object stays on its source name.
  f.Copy(" " + b + " ");  // names are trimmed
  EXPECT_EQ(readFile(b), "source");
  EXPECT_EQ(f.PathFileName(), a);
  // A copy into a folder that does not exist fails.
  EXPECT_EQ(errorOf([&] { f.Copy(dir.filePath("no/such/dir/x")); }), eErrFile_CopyFailed);

  QString description;
  // Unlike Copy, Move refuses an existing target and leaves the source where it was.
  EXPECT_EQ(errorOf([&] { f.Move(b); }, &description), eErrFile_MoveFailed);
  EXPECT_EQ(description, "File move failed");
  EXPECT_EQ(readFile(a), "source");
  f.Move(c);
  EXPECT_FALSE(QFile::exists(a));
  EXPECT_EQ(readFile(c), "source");
  // After a move the object still holds the old name. The next Init points it at the moved file.
  EXPECT_EQ(f.PathFileName(), a);

  f.Init(c);
  f.Delete();
  EXPECT_FALSE(QFile::exists(c));
  f.Init(dir.path());
  // Deleting a folder gives DeleteFailed, not FileNotFound.
  EXPECT_EQ(errorOf([&] { f.Delete(); }), eErrFile_DeleteFailed);
}

TEST(FileObject, IdenticalWith) {
  QTemporaryDir dir;
  QByteArray data(40000, '\0');
  // 40000 bytes of i*7 truncated to char. One file changes byte 20000, deep inside the data, and
  // another lacks only the last byte, so each difference is in content or in length alone.
  for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c"), d = dir.filePath("d");
  writeFile(a, data);
  writeFile(b, data);
  QByteArray changed = data;
  changed[20000] = static_cast<char>(changed[20000] + 1);
  writeFile(c, changed);
  writeFile(d, data.left(39999));
  clsFile f;
  f.Init(a);
  EXPECT_TRUE(f.IdenticalWith(b));
  EXPECT_FALSE(f.IdenticalWith(c));
  EXPECT_FALSE(f.IdenticalWith(d));
  EXPECT_EQ(errorOf([&] { f.IdenticalWith(""); }), eErrFile_InvalidFileName);
  EXPECT_EQ(errorOf([&] { f.IdenticalWith(dir.filePath("zz")); }), eErrFile_FileNotFound);
  // Same name in other letter case: true without opening anything (this name does not even exist).
  f.Init(dir.filePath("*"));
  // Upper-casing and then restoring the folder part leaves only the last segment free to differ in
  // case.
  EXPECT_TRUE(f.IdenticalWith(dir.filePath("*").toUpper().replace(dir.path().toUpper(), dir.path())));
}

TEST(FileObject, ContentsAndTimes) {
  QTemporaryDir dir;
  const QString p = dir.filePath("t.txt");
  clsFile f;
  f.Init(p);
  // setContents creates the file. A shorter text written afterwards leaves nothing of the longer
  // one, and é reads back unchanged.
  f.setContents("héllo");
  EXPECT_EQ(f.Contents(), "héllo");
  f.setContents("x");
  EXPECT_EQ(f.Contents(), "x");

  // The dates start at -1 days, so the test can see that a failed call leaves them untouched.
  AutomationDate created{-1}, modified{-1}, accessed{-1};
  EXPECT_FALSE(f.GetFileTimeInfo(dir.filePath("missing"), &created, &modified, &accessed));
  EXPECT_EQ(created.days, -1);
  EXPECT_EQ(modified.days, -1);
  ASSERT_TRUE(f.GetFileTimeInfo(p, &created, &modified, &accessed));
  // AutomationDate counts in days, so a tolerance of 1.0/24 allows one hour either way.
  const double now = AutomationDate::fromDateTime(QDateTime::currentDateTime()).days;
  EXPECT_NEAR(modified.days, now, 1.0 / 24);
  EXPECT_NEAR(created.days, now, 1.0 / 24);
  // 1e-6 days, under a tenth of a second, allows for rounding between the two stamps.
  EXPECT_LE(created.days, modified.days + 1e-6);
}

// Names holding bytes that are not UTF-8 (0xff, a lone Latin-1 0xe9) keep their exact bytes through
// copy, move, read, write and comparison; the content and the permission bits go with them.
TEST(FileObject, NamesThatAreNotUtf8KeepTheirBytes) {
  RawDir d;
  QByteArray content(300000, '\0');  // more than one copy buffer
  // A fixed pattern, so any lost or altered byte changes the comparison.
  for (int i = 0; i < content.size(); ++i) content[i] = char(i * 31 + 7);
  const QByteArray src = d.bytes + "/pic\xff.jpg", copy = d.bytes + "/caf\xe9.jpg", moved = d.bytes + "/m\xfe\xe9";
  // Written with mode 0640 so the copy's mode can be checked. The target already exists and gets
  // overwritten.
  ASSERT_TRUE(testutil::writeRawFile(src, content, 0640));
  ASSERT_TRUE(testutil::writeRawFile(copy, "old target"));

  clsFile f;
  f.Init(decodeFileName(src));
  EXPECT_EQ(f.Size(), content.size());
  f.Copy(decodeFileName(copy));
  EXPECT_EQ(testutil::readRawFile(copy), content);
  // The copy carries the source's permission bits.
  EXPECT_EQ(modeOf(copy), 0640u);
  EXPECT_TRUE(f.IdenticalWith(decodeFileName(copy)));
  // Nothing else appeared: no temporary file, no name spoilt into U+FFFD.
  QStringList names = listFolderNames(d.name(""), ListKind::Files);
  names.sort();
  // listFolderNames decodes raw names with decodeFileName, so the expected names are built the
  // same way.
  EXPECT_EQ(names, (QStringList{decodeFileName("caf\xe9.jpg"), decodeFileName("pic\xff.jpg")}));

  f.Init(decodeFileName(copy));
  f.Move(decodeFileName(moved));
  // readRawFile reports a file that does not exist as the text <missing>.
  EXPECT_EQ(testutil::readRawFile(copy), "<missing>");
  EXPECT_EQ(testutil::readRawFile(moved), content);

  f.Init(decodeFileName(d.bytes + "/t\xff.txt"));
  f.setContents("h\u00e9llo");
  EXPECT_EQ(f.Contents(), "h\u00e9llo");
}

// A move to another file system copies and removes; the target's name keeps its bytes, and an
// existing target there makes the move fail with both files kept.
TEST(FileObject, MoveToAnotherFileSystemKeepsNameAndContent) {
  RawDir d;
  const QByteArray src = d.bytes + "/pic\xff.jpg", other = d.bytes + "/other";
  ASSERT_TRUE(testutil::writeRawFile(src, "picture bytes", 0604));
  ASSERT_EQ(::mkdir(other.constData(), 0755), 0);
  // Runs the lambda with a small separate file system mounted on other and returns its code. The
  // lambda reports each failed step as a number from 10 to 16, and kNoPrivateMount means no such
  // mount is available here.
  const int code = testutil::runWithPrivateMount(QString::fromLocal8Bit(other), testutil::PrivateMount::SmallDisk, [&] {
    const QByteArray target = other + "/moved\xe9.jpg";
    if (!testutil::writeRawFile(other + "/taken\xff", "kept")) return 10;
    clsFile f;
    f.Init(decodeFileName(src));
    try {
      f.Move(decodeFileName(other + "/taken\xff"));
      return 11;  // an existing target must make the move fail
    } catch (const ComponentError &e) {
      if (e.number() != eErrFile_MoveFailed) return 12;
    }
    if (testutil::readRawFile(other + "/taken\xff") != "kept" || testutil::readRawFile(src) != "picture bytes") return 13;
    f.Move(decodeFileName(target));
    // Mode 0604 survives the move across file systems.
    if (testutil::readRawFile(target) != "picture bytes" || modeOf(target) != 0604) return 14;
    if (testutil::readRawFile(src) != "<missing>") return 15;
    // Exactly two files: the kept taken file and the moved target.
    if (listFolderNames(decodeFileName(other), ListKind::Files).size() != 2) return 16;  // no temporary left
    return 0;
  });
  if (code == testutil::kNoPrivateMount) GTEST_SKIP() << "no private mounts on this system";
  EXPECT_EQ(code, 0);
}
