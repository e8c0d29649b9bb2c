/*
 * Wraps one file path kept in mstrPathFileName and answers questions about that file or acts on
 * it, reporting each failure by raising a ComponentError with a fixed number and description.
 * Members bound to the path first call requireInit, so they refuse to run until Init or
 * setPathFileName has stored a non-empty path, and most then check Exists before touching the
 * disk. Work that may throw other exceptions runs inside guarded, which turns them into
 * eErrFile_ComponentFailure. The directory, file-time and path-text helpers ignore the stored path
 * and use only their arguments.
 */
#include "clsfile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/filenames.h"
#include "platform/win/filefuncs.h"

namespace ombrix {

namespace {

const QString kSource = QStringLiteral("ztFilectl.clsFile");

// Maps an error number to its fixed description, and any number not listed gets the general
// component-failure text. It always throws.
[[noreturn]] void raise(int32_t number) {
  QString d;
  switch (number) {
    case eErrFile_NotInitialized:
      d = QStringLiteral("Object not properly initialized. Set the PathFileName property to a non-empty value first");
      break;
    case eErrFile_InvalidFileName: d = QStringLiteral("Invalid file name"); break;
    case eErrFile_FileNotFound: d = QStringLiteral("File not found"); break;
    case eErrFile_CopyFailed: d = QStringLiteral("File copy failed"); break;
    case eErrFile_MoveFailed: d = QStringLiteral("File move failed"); break;
    case eErrFile_DeleteFailed: d = QStringLiteral("File delete failed"); break;
    default: d = QStringLiteral("clsFile component failure"); break;
  }
  throw ComponentError(number, kSource, d);
}

// Runs a member body; our own errors pass, anything else becomes the component failure.
template <typename F>
auto guarded(F &&body) -> decltype(body()) {
  return guardedMember(std::forward<F>(body), [] { raise(eErrFile_ComponentFailure); });
}

// lastIndexOf gives -1 when the path has no '/', so mid(0) returns the whole text; "/a/b.txt"
// gives "b.txt".
QString filePart(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Opens a file by its exact name bytes (QFile would spoil a name that is not UTF-8).
bool openForReading(QFile &file, const QString &path) {
  const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // QFile takes over the descriptor only when this open succeeds, so a refused descriptor is
  // closed here.
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  return false;
}

}  // namespace

// Called at the start of every member that uses the stored path.
void clsFile::requireInit() const {
  if (mstrPathFileName.isEmpty()) raise(eErrFile_NotInitialized);
}

void clsFile::Init(const QString &PathFileName) { setPathFileName(PathFileName); }

void clsFile::setPathFileName(const QString &value) {
  // An empty path is refused, and the path stored before stays in place.
  if (value.isEmpty()) raise(eErrFile_InvalidFileName);
  mstrPathFileName = value;
}

bool clsFile::Exists() const {
  requireInit();
  return win::findFirstFile(mstrPathFileName).has_value();
}

uint32_t clsFile::Attributes() const {
  requireInit();
  const auto found = win::findFirstFile(mstrPathFileName);
  if (!found) raise(eErrFile_FileNotFound);
  return found->attributes;
}

// When nothing matches, Attributes raises FileNotFound, and that passes through here.
bool clsFile::ReadOnly() const { return (Attributes() & eFileAttribute_ReadOnly) != 0; }

QString clsFile::Contents() const {
  requireInit();
  if (!Exists()) raise(eErrFile_FileNotFound);
  // The read is capped at INT32_MAX bytes and the bytes are decoded as UTF-8; a failed read
  // becomes the component failure through guarded.
  return guarded([&] {
    QByteArray bytes;
    QString error;
    if (!readWholeFile(mstrPathFileName, bytes, error, std::numeric_limits<int32_t>::max()))
      throw std::runtime_error("read failed");
    return QString::fromUtf8(bytes);
  });
}

void clsFile::setContents(const QString &text) {
  requireInit();
  guarded([&] {
    // Replaces the whole file; written beside it first so that a failure keeps the old contents.
    QString error;
    // The text is stored as UTF-8.
    if (!writeFileAtomically(mstrPathFileName, text.toUtf8(), error)) throw std::runtime_error("write failed");
  });
}

QString clsFile::FileName() const {
  requireInit();
  const QString part = filePart(mstrPathFileName);
  // Example: "/d/archive.tar.gz" gives "archive.tar" here and "gz" from FileExt; in ".bashrc" the
  // dot is at 0, so FileName is empty and FileExt is "bashrc".
  const int dot = part.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? part : part.left(dot);
}

QString clsFile::FileExt() const {
  requireInit();
  const QString part = filePart(mstrPathFileName);
  const int dot = part.lastIndexOf(QLatin1Char('.'));
  // With no dot, FileExt is empty and FileName is the whole file part.
  return dot < 0 ? QString() : part.mid(dot + 1);
}

QString clsFile::FilePath() const {
  requireInit();
  // The result keeps the trailing '/', and it is empty for a path with no '/'.
  return GetPathFromFullPath(mstrPathFileName);
}

QString clsFile::ShortFileName() const {
  requireInit();
  if (!Exists()) raise(eErrFile_FileNotFound);
  return mstrPathFileName;
}

int32_t clsFile::Size() const {
  requireInit();
  if (!Exists()) raise(eErrFile_FileNotFound);
  return guarded([&] {
    struct stat st {};
    // A directory counts as a failure, since only a file's length is returned.
    if (::stat(encodeFileName(mstrPathFileName).constData(), &st) != 0 || S_ISDIR(st.st_mode))
      throw std::runtime_error("no length");
    // A length above INT32_MAX does not fit the return type, so it throws, and guarded reports
    // that as the component failure.
    if (st.st_size > INT32_MAX) throw std::overflow_error("Overflow");
    return static_cast<int32_t>(st.st_size);
  });
}

void clsFile::Copy(const QString &NewFileName) {
  requireInit();
  if (NewFileName.isEmpty()) raise(eErrFile_InvalidFileName);
  if (!Exists()) raise(eErrFile_FileNotFound);
  // Through a temporary file beside the target, so that a failed copy never leaves a damaged
  // target; the names go to the system as their exact bytes.
  QString error;
  // Both names pass through trimSpaces first, and CopyTarget::Replace lets the copy overwrite an
  // existing target.
  if (!copyFileAtomically(trimSpaces(mstrPathFileName), trimSpaces(NewFileName), CopyTarget::Replace, error))
    raise(eErrFile_CopyFailed);
}

void clsFile::Move(const QString &NewFileName) {
  requireInit();
  if (NewFileName.isEmpty()) raise(eErrFile_InvalidFileName);
  if (!Exists()) raise(eErrFile_FileNotFound);
  const QString source = trimSpaces(mstrPathFileName);
  const QString target = trimSpaces(NewFileName);
  const QByteArray src = encodeFileName(source);
  const QByteArray dst = encodeFileName(target);
  // An existing target makes the move fail; renameat2 checks that atomically.
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) return;
  // Any error other than EXDEV (source and target on different file systems) ends as a failed
  // move, and that includes a target that already exists.
  if (errno != EXDEV) raise(eErrFile_MoveFailed);
  // Another file system: a copy beside the target is linked into place (which fails when the
  // target exists), then the source is removed.
  QString error;
  // A directory is refused because only a file is copied, and KeepExisting carries the rename's
  // no-replace rule over to the copy.
  if (isDirectory(source) || !copyFileAtomically(source, target, CopyTarget::KeepExisting, error))
    raise(eErrFile_MoveFailed);
  ::unlink(src.constData());
}

void clsFile::Delete() {
  requireInit();
  if (!Exists()) raise(eErrFile_FileNotFound);
  const QString name = trimSpaces(mstrPathFileName);
  // A directory counts as a failed delete.
  if (isDirectory(name) || ::unlink(encodeFileName(name).constData()) != 0) raise(eErrFile_DeleteFailed);
}

bool clsFile::IdenticalWith(const QString &ReferenceFileName) const {
  requireInit();
  if (ReferenceFileName.isEmpty()) raise(eErrFile_InvalidFileName);
  if (!Exists() || !win::findFirstFile(ReferenceFileName)) raise(eErrFile_FileNotFound);
  // Names that differ only in letter case count as the same file, and neither file is read; the
  // names are compared without trimming.
  if (mstrPathFileName.compare(ReferenceFileName, Qt::CaseInsensitive) == 0) return true;
  return guarded([&] {
    QFile a, b;
    if (!openForReading(a, mstrPathFileName) || !openForReading(b, ReferenceFileName))
      throw std::runtime_error("open failed");
    // Different lengths settle the answer without reading any data.
    if (a.size() != b.size()) return false;
    constexpr qint64 kBlock = 16384;
    QByteArray ba, bb;
    // Example: files of 40000 bytes are read as 16384, 16384 and 7232; a short read on either file
    // throws, which guarded reports as the component failure.
    for (qint64 left = a.size(); left > 0; left -= kBlock) {
      const qint64 n = qMin(kBlock, left);
      ba = a.read(n);
      bb = b.read(n);
      if (ba.size() != n || bb.size() != n) throw std::runtime_error("read failed");
      if (ba != bb) return false;
    }
    return true;
  });
}

// Like Exists2, this works on its argument alone and needs no Init; a path without attributes
// gives false.
bool clsFile::DirExists(const QString &DirName) const {
  const auto a = win::fileAttributes(DirName);
  return a && (*a & win::kAttrDirectory);
}

bool clsFile::Exists2(const QString &FileName) const {
  const auto a = win::fileAttributes(FileName);
  return a && !(*a & win::kAttrDirectory);
}

// Example: "/tmp/x.png" gives "x.png" and "/tmp/"; "x.png" gives itself and an empty path.
void clsFile::GetFileNameAndPathFromFullPath(QString &strFileName, QString &strPath, const QString &strFUllPath) const {
  const int slash = strFUllPath.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) {
    strFileName = strFUllPath;
    strPath.clear();
  } else {
    strFileName = strFUllPath.mid(slash + 1);
    strPath = strFUllPath.left(slash + 1);
  }
}

QString clsFile::GetFileNameFromFullPath(const QString &strFUllPath) const {
  QString name, path;
  GetFileNameAndPathFromFullPath(name, path, strFUllPath);
  return name;
}

QString clsFile::GetPathFromFullPath(const QString &strFUllPath) const {
  QString name, path;
  GetFileNameAndPathFromFullPath(name, path, strFUllPath);
  return path;
}

QString clsFile::AddBackslash(const QString &Path, const QString &Char) const {
  // An empty path becomes Char itself, "dir" becomes "dir/" and "dir/" is returned unchanged.
  if (Path.isEmpty()) return Char;
  if (Path.right(1) == Char) return Path;
  return Path + Char;
}

bool clsFile::GetFileTimeInfo(const QString &FileName, AutomationDate *CreateDate, AutomationDate *ModifyDate,
                              AutomationDate *LastAccessDate) const {
  const auto times = win::fileTimes(FileName);
  // On failure nothing is written to the outputs; on success any null pointer is skipped.
  if (!times) return false;
  if (CreateDate) *CreateDate = AutomationDate::fromDateTime(times->creation);
  if (ModifyDate) *ModifyDate = AutomationDate::fromDateTime(times->lastWrite);
  if (LastAccessDate) *LastAccessDate = AutomationDate::fromDateTime(times->lastAccess);
  return true;
}

}  // namespace ombrix
