#include "platform/runtime/filenames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace ombrix {
namespace {

constexpr char32_t kRawFirst = 0xF780;  // stands for byte 0x80
constexpr char32_t kRawLast = 0xF7FF;   // stands for byte 0xFF

bool isRaw(char32_t c) { return c >= kRawFirst && c <= kRawLast; }

// Length of the valid UTF-8 sequence at p (strict: no overlong forms, no surrogates, at most
// U+10FFFF), or 0; its code point goes to `cp`.
int utf8Sequence(const unsigned char *p, qsizetype left, char32_t &cp) {
  const unsigned char b = p[0];
  int len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < len) return 0;
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

QString decodeFileName(QByteArrayView bytes) {
  QString out;
  out.reserve(bytes.size());
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    char32_t cp = 0;
    const int len = utf8Sequence(p + i, n - i, cp);
    // A valid sequence that spells a character of the raw range is kept as its bytes too, so that
    // encodeFileName gives back exactly these bytes.
    if (len > 0 && !isRaw(cp)) {
      const char32_t one[1] = {cp};
      out.append(QString::fromUcs4(one, 1));
      i += len;
    } else if (len > 0) {
      for (int k = 0; k < len; ++k) out.append(QChar(char16_t(kRawFirst + (p[i + k] - 0x80))));
      i += len;
    } else {
      out.append(QChar(char16_t(kRawFirst + (p[i] - 0x80))));
      ++i;
    }
  }
  return out;
}

QByteArray encodeFileName(const QString &name) {
  if (!hasRawBytes(name)) return name.toUtf8();
  QByteArray out;
  out.reserve(name.size() * 3);
  qsizetype start = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name.at(i).unicode();
    if (!isRaw(c)) continue;
    out.append(QStringView(name).mid(start, i - start).toUtf8());
    out.append(char(0x80 + (c - kRawFirst)));
    start = i + 1;
  }
  out.append(QStringView(name).mid(start).toUtf8());
  return out;
}

bool hasRawBytes(const QString &name) {
  for (const QChar c : name)
    if (isRaw(c.unicode())) return true;
  return false;
}

QString displayFileName(const QString &name) {
  if (!hasRawBytes(name)) return name;
  QString out;
  out.reserve(name.size() + 8);
  for (const QChar c : name) {
    if (isRaw(c.unicode()))
      out += QString::asprintf("\\x%02x", unsigned(0x80 + (c.unicode() - kRawFirst)));
    else
      out += c;
  }
  return out;
}

namespace {
bool statPath(const QString &path, struct stat &st) {
  if (path.isEmpty()) return false;
  return ::stat(encodeFileName(path).constData(), &st) == 0;
}
}  // namespace

bool fileExists(const QString &path) {
  struct stat st;
  return statPath(path, st);
}

bool isRegularFile(const QString &path) {
  struct stat st;
  return statPath(path, st) && S_ISREG(st.st_mode);
}

bool isDirectory(const QString &path) {
  struct stat st;
  return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool isListableFolder(const QString &path) {
  return isDirectory(path) && ::access(encodeFileName(path).constData(), R_OK | X_OK) == 0;
}

QStringList listFolderNames(const QString &folder, ListKind kind) {
  QStringList names;
  const int dirFd = ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return names;
  DIR *d = ::fdopendir(dirFd);
  if (!d) {
    ::close(dirFd);
    return names;
  }
  while (const dirent *e = ::readdir(d)) {
    const char *n = e->d_name;
    if (n[0] == '.') continue;
    struct stat st {};
    if (::fstatat(dirFd, n, &st, 0) != 0) continue;  // dangling link or vanished entry
    if (kind == ListKind::Files ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode))
      names << decodeFileName(QByteArrayView(n, qsizetype(std::strlen(n))));
  }
  ::closedir(d);
  return names;
}

QString lossyFileName(const QString &name) {
  return hasRawBytes(name) ? QString::fromUtf8(encodeFileName(name)) : name;
}

std::optional<QString> resolveLossyPath(const QString &path) {
  if (!path.contains(QChar::ReplacementCharacter)) return path;
  const QStringList parts = path.split(QLatin1Char('/'));
  QString resolved = parts.front();
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString &part = parts[i];
    const QString asWritten = resolved + QLatin1Char('/') + part;
    if (!part.contains(QChar::ReplacementCharacter) || fileExists(asWritten)) {
      resolved = asWritten;
      continue;
    }
    QStringList matches;
    const QString folder = resolved.isEmpty() ? QStringLiteral("/") : resolved;
    if (DIR *d = ::opendir(encodeFileName(folder).constData())) {
      while (const dirent *e = ::readdir(d)) {
        const QByteArrayView bytes(e->d_name, qsizetype(std::strlen(e->d_name)));
        if (QString::fromUtf8(bytes) == part) matches << decodeFileName(bytes);
      }
      ::closedir(d);
    }
    if (matches.size() > 1) return std::nullopt;
    resolved += QLatin1Char('/') + (matches.isEmpty() ? part : matches.front());
  }
  return resolved;
}

namespace {
// A regular file opened for reading, with its status; -1 with `error` set when it cannot be opened
// or is a folder or anything else.
int openRegularFile(const QString &path, struct stat &st, QString &error) {
  const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? QStringLiteral("is a folder") : QStringLiteral("not a regular file");
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

bool readWholeFile(const QString &path, QByteArray &out, QString &error, qint64 maxBytes) {
  out.clear();
  struct stat st {};
  const int fd = openRegularFile(path, st, error);
  if (fd < 0) return false;
  if (st.st_size > maxBytes) {
    error = QStringLiteral("file too large");
    ::close(fd);
    return false;
  }
  // One byte beyond the size the file had: reaching it means the file grew while it was read.
  QByteArray buf(qsizetype(st.st_size) + 1, Qt::Uninitialized);
  qsizetype filled = 0;
  for (;;) {
    if (filled == buf.size()) {
      if (buf.size() > maxBytes) {
        error = QStringLiteral("file too large");
        ::close(fd);
        return false;
      }
      buf.resize(std::min<qint64>(maxBytes + 1, buf.size() * 2));
    }
    const ssize_t got = ::read(fd, buf.data() + filled, size_t(buf.size() - filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = QString::fromLocal8Bit(std::strerror(errno));
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    filled += got;
  }
  ::close(fd);
  buf.truncate(filled);
  out = std::move(buf);
  return true;
}

namespace {

mode_t currentUmask() {
  // /proc/self/status names it without changing it (umask() would, for every thread at once).
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
  }
  return 022;
}

QString errnoText(int e) {
  return e == ENOSPC || e == EDQUOT ? QStringLiteral("disk full") : QString::fromLocal8Bit(std::strerror(e));
}

}  // namespace

namespace {

// Writes all of `size` bytes to fd; 0 or the errno of the failure (a write of nothing counts as a
// full disk).
int writeAll(int fd, const char *data, qsizetype size) {
  qsizetype done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += n;
  }
  return 0;
}

// A temporary file beside `target` (mode 0600 until chosen), its name in `temp`; -1 on failure.
int makeTempBeside(const QByteArray &target, QByteArray &temp) {
  temp = target + ".XXXXXX";
  return ::mkstemp(temp.data());
}

// Ends a temporary file whose content `fill` wrote: permission bits, fsync and close, then the
// temporary takes the target's name (rename over it, or a link that fails when the target exists).
// A failure at any step removes the temporary and leaves the target as it was.
bool finishTemp(int fd, const QByteArray &temp, const QByteArray &target, mode_t mode, int failure,
                CopyTarget how, QString &error) {
  if (!failure && ::fchmod(fd, mode) != 0) failure = errno;
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (!failure) {
    if (how == CopyTarget::Replace) {
      if (::rename(temp.constData(), target.constData()) != 0) failure = errno;
    } else if (::link(temp.constData(), target.constData()) != 0) {
      failure = errno;
    } else {
      ::unlink(temp.constData());
    }
  }
  if (failure) {
    ::unlink(temp.constData());
    error = errnoText(failure);
    return false;
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &error) {
  const QByteArray target = encodeFileName(path);
  QByteArray temp;
  const int fd = makeTempBeside(target, temp);
  if (fd < 0) {
    error = errnoText(errno);
    return false;
  }
  struct stat st {};
  const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  return finishTemp(fd, temp, target, mode, writeAll(fd, bytes.constData(), bytes.size()), CopyTarget::Replace,
                    error);
}

bool copyFileAtomically(const QString &source, const QString &target, CopyTarget mode, QString &error) {
  struct stat st {};
  const int in = openRegularFile(source, st, error);
  if (in < 0) return false;
  const QByteArray to = encodeFileName(target);
  QByteArray temp;
  const int out = makeTempBeside(to, temp);
  if (out < 0) {
    error = errnoText(errno);
    ::close(in);
    return false;
  }
  int failure = 0;
  QByteArray buffer(1 << 17, Qt::Uninitialized);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    if (got <= 0) break;
    if ((failure = writeAll(out, buffer.constData(), got)) != 0) break;
  }
  ::close(in);
  return finishTemp(out, temp, to, st.st_mode & 07777, failure, mode, error);
}

bool makeFolders(const QString &path) {
  if (path.isEmpty()) return false;
  const QByteArray bytes = encodeFileName(path);
  // Each prefix that ends before a "/" is made in turn; existing ones are left as they are.
  for (qsizetype i = 1; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '/') continue;
    const QByteArray prefix = bytes.left(i);
    if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST) return false;
  }
  return isDirectory(path);
}

}  // namespace ombrix
