/*
 * Implements the file search, attribute and time queries with POSIX stat, opendir and statx,
 * converting names through encodeFileName and decodeFileName. attributesOf turns a stat result
 * into the attribute bits that findFirstFile and fileAttributes return. wildcardMatch decides
 * which directory entries findFirstFile reports. No state is kept between calls, so a search
 * reports only its first matching entry.
 */
#include "filefuncs.h"

#include <QDir>
#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/filenames.h"

namespace ombrix::win {

namespace {

// The directory and system bits never both apply. Read-only comes from access(W_OK) for the real
// user, and hidden from a leading dot on any name other than "." and "..". With no bit set the
// result is kAttrNormal, so normal never combines with another bit.
uint32_t attributesOf(const struct stat &st, const QString &name, const QByteArray &path) {
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
  else if (!S_ISREG(st.st_mode)) a |= kAttrSystem;
  if (::access(path.constData(), W_OK) != 0) a |= kAttrReadOnly;
  if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
    a |= kAttrHidden;
  return a == 0 ? kAttrNormal : a;
}

QDateTime fromTimespec(int64_t sec, uint32_t nsec) {
  // Truncates to whole milliseconds: sec 1, nsec 999500000 becomes 1999 ms.
  return QDateTime::fromMSecsSinceEpoch(sec * 1000 + nsec / 1000000).toLocalTime();
}

}  // namespace

bool wildcardMatch(const QString &pattern, const QString &name) {
  // Iterative matcher with backtracking to the last "*".
  int p = 0, n = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP >= 0) {
      p = starP + 1;
      // After a mismatch following a star, the star absorbs one more character. For example, "a*c"
      // against "abdc" retries from n=2, then from n=3, where "c" matches.
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Trailing stars may match nothing, so "ab*" matches "ab"; an empty pattern matches only an
  // empty name.
  return p == pattern.size();
}

std::optional<FindData> findFirstFile(const QString &pattern) {
  const int slash = pattern.lastIndexOf(QLatin1Char('/'));
  // dir keeps its trailing slash so that dir + name forms the full path; with no slash, the
  // current directory is searched.
  const QString dir = slash >= 0 ? pattern.left(slash + 1) : QString();
  const QString part = slash >= 0 ? pattern.mid(slash + 1) : pattern;
  if (part.isEmpty()) return std::nullopt;
  const bool wild = part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('?'));
  // Without wildcards the whole path is stat'ed directly, and part is reported as it was given.
  if (!wild) {
    struct stat st {};
    const QByteArray path = encodeFileName(pattern);
    if (::stat(path.constData(), &st) != 0) return std::nullopt;
    return FindData{part, attributesOf(st, part, path), static_cast<int64_t>(st.st_size)};
  }
  const QByteArray dirPath = encodeFileName(dir.isEmpty() ? QStringLiteral(".") : dir);
  DIR *d = ::opendir(dirPath.constData());
  if (!d) return std::nullopt;
  std::optional<FindData> found;
  // Entries come in readdir order, which is not sorted. The "." and ".." entries take part in
  // matching too, so "*" can return ".".
  while (dirent *e = ::readdir(d)) {
    const QString name = decodeFileName(e->d_name);
    if (!wildcardMatch(part, name)) continue;
    struct stat st {};
    const QByteArray full = encodeFileName(dir + name);
    if (::stat(full.constData(), &st) != 0) continue;  // dangling link or vanished entry
    found = FindData{name, attributesOf(st, name, full), static_cast<int64_t>(st.st_size)};
    break;
  }
  ::closedir(d);
  return found;
}

std::optional<uint32_t> fileAttributes(const QString &path) {
  if (path.isEmpty()) return std::nullopt;
  struct stat st {};
  const QByteArray p = encodeFileName(path);
  if (::stat(p.constData(), &st) != 0) return std::nullopt;
  // The name for the hidden test is the last path component, taken after trailing slashes are
  // stripped (a lone "/" is kept): "dir/sub/" gives "sub".
  QString name = path;
  while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  return attributesOf(st, name, p);
}

std::optional<FileTimes> fileTimes(const QString &path) {
  const QByteArray p = encodeFileName(path);
  // O_NONBLOCK keeps the open from waiting on a FIFO; the descriptor is closed before the statx
  // result is checked.
  const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct statx sx {};
  // AT_EMPTY_PATH with an empty name queries the open descriptor itself.
  const int rc = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx);
  ::close(fd);
  // Directories are refused here even when they could be opened.
  if (rc != 0 || S_ISDIR(sx.stx_mode)) return std::nullopt;
  FileTimes t;
  // STATX_BTIME is only requested; stx_mask says whether the file system filled it, and ctime
  // stands in when it did not.
  t.creation = (sx.stx_mask & STATX_BTIME) ? fromTimespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                           : fromTimespec(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
  t.lastAccess = fromTimespec(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  t.lastWrite = fromTimespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  return t;
}

}  // namespace ombrix::win
