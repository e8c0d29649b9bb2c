/*
 * Serves thumbnails through the desktop's shared cache. thumbnail() stamps the file (mtime, size),
 * refuses files with a matching failure entry, and tries the entry of the cell's size class.
 * read() checks the entry's header size, URI, MTime and Size. On a miss it decodes a full-colour
 * picture fitted to the class square and stores it with its text chunks. derive() then fits that
 * picture to the cell and applies colour depth and inversion. writePngWithText splices tEXt chunks
 * after IHDR and publishes each entry by renaming a temporary file.
 */
#include "thumbs/thumbcache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>
#include <array>
#include <cerrno>

#include "platform/runtime/variant.h"
#include "settings/clsappsettings.h"
#include "thumbs/filejob.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/filenames.h"

#ifndef OMBRIX_VERSION
#define OMBRIX_VERSION "0"
#endif

namespace ombrix::thumbs {

namespace {

// Size classes in ascending order, matched against bucketFolder's names; bucketFor returns the
// first one that holds the cell.
constexpr std::array<int, 4> kBuckets{128, 256, 512, 1024};

// Table-driven CRC as each PNG chunk carries. The table is built once on first use; the ~crc
// before and after lets calls be chained through the crc argument.
uint32_t crc32(const char *data, size_t size, uint32_t crc = 0) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void appendBigEndian(QByteArray &out, uint32_t v) {
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// PNG chunk layout: the length counts only the data (key, NUL, value), hence size - 4 for the
// type; the CRC covers type and data.
QByteArray textChunk(const QByteArray &key, const QByteArray &value) {
  QByteArray body = "tEXt" + key + '\0' + value;
  QByteArray chunk;
  appendBigEndian(chunk, uint32_t(body.size() - 4));
  chunk += body;
  appendBigEndian(chunk, crc32(body.constData(), size_t(body.size())));
  return chunk;
}

// A copy of the pixels without the text the source image carried (a decoded PNG may bring keys of
// its own, even Thumb::URI).
QImage withoutText(const QImage &image) {
  // Wraps the same pixels and stride in a fresh QImage, which carries none of the source's text
  // keys; the writer uses it at once.
  QImage bare(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
  if (!image.colorTable().isEmpty()) bare.setColorTable(image.colorTable());
  return bare;
}

// A folder of the cache, made 0700 when missing (its parents as the user's umask gives them).
bool ensureFolder(const QString &path) {
  if (QFileInfo(path).isDir()) return true;
  const QFileInfo fi(path);
  // Parents are made first, so only the last folder gets mode 0700.
  if (!QDir().mkpath(fi.absolutePath())) return false;
  // EEXIST covers another process making the folder between the isDir check and mkdir.
  return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const QByteArray &bytes) {
  const char *p = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    // write() may write only part of the buffer, so the loop advances by n. EINTR is retried, and
    // a zero-byte write counts as failure so the loop cannot spin.
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

// Only results tied to the file's content earn a failure entry, since they will repeat while the
// file is unchanged.
bool contentFailure(const ComponentError &e) {
  switch (raster::resultOf(e)) {
    case raster::Result::UnknownFormat:
    case raster::Result::Corrupt:
    case raster::Result::Unsupported:
      return true;
    default:
      return false;  // not found, unreadable, beyond the limits in force…: may differ next time
  }
}

// Raises the same ComponentError code and source that the raster engine uses, so callers cannot
// tell a cached failure from a fresh one.
[[noreturn]] void failAs(int result, const QString &description) {
  throw ComponentError(raster::kRasterErrorBase + result, QString::fromLatin1(raster::kRasterErrorSource),
                       description);
}

// Within one pixel either way: other programs round the fitted size their own way.
bool closeTo(QSize a, QSize b) {
  return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

// How an entry's picture was prepared for display, as its "Ombrix::Display" text records it: an
// entry made under other options is made again rather than shown turned or coloured the other way.
QByteArray displayKey(const raster::DisplayOptions &display) {
  return QByteArray("orientation=") + (display.applyOrientation ? "1" : "0") +
         " colour=" + (display.manageColour ? "1" : "0");
}

// The cell's thumbnail from the full-colour picture: fitted, at the colour depth, inverted when asked.
QImage derive(const QImage &picture, const raster::FileInfo &info, const raster::ThumbnailRequest &request) {
  // Target size is computed from the upright page size, not from the cached picture, so a
  // one-pixel rounding difference in the entry is corrected here.
  const QSize shown = raster::uprightSize(info, request.display);
  const QSize target = raster::thumbnailSize(shown.width(), shown.height(), request.cellWidth, request.cellHeight);
  QImage image = picture.size() == target ? picture
                                          : raster::resample(picture, target.width(), target.height(),
                                                             raster::ResampleMode::Smooth);
  const int bits = raster::colourDepthBits(request.colourDepth);
  // A depth mapping to 0 bits leaves the full-colour picture as it is.
  if (bits > 0) image = raster::convertToDepth(image, bits);
  if (request.invert) image = raster::invert(image);
  return image;
}

}  // namespace

bool writePngWithText(const QImage &image, const QList<std::pair<QByteArray, QByteArray>> &text,
                      const QString &path) {
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The temporary buffer is closed before the bytes are edited.
    if (!writer.write(withoutText(image))) return false;
  }
  // Signature (8 bytes), then IHDR: length, type, 13 bytes, CRC.
  constexpr int kAfterHeader = 8 + 4 + 4 + 13 + 4;
  // The header check guards the splice: 33 bytes is signature 8 plus IHDR's length 4, type 4, data
  // 13 and CRC 4, and bytes 12–15 must be IHDR's type.
  if (png.size() < kAfterHeader || png.mid(12, 4) != "IHDR") return false;
  QByteArray chunks;
  for (const auto &[key, value] : text) chunks += textChunk(key, value);
  png.insert(kAfterHeader, chunks);

  const QFileInfo target(path);
  QByteArray temp = QFile::encodeName(target.absolutePath() + QStringLiteral("/.ombrix-XXXXXX"));
  // The temporary file is in the target's folder so that rename stays on one file system and
  // replaces the entry in one step.
  const int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  bool ok = writeAll(fd, png);
  // close is called even after a failed write, so the descriptor is always released.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
  // Any failure removes the temporary file, so a failed write leaves nothing behind.
  if (!ok) ::unlink(temp.constData());
  return ok;
}

SharedThumbCache::SharedThumbCache(QString root) : root_(QDir::cleanPath(std::move(root))) {}

QString SharedThumbCache::defaultRoot() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored, as are empty values.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.cache");
  return QDir::cleanPath(base + QStringLiteral("/thumbnails"));
}

bool SharedThumbCache::enabledBySetting() {
  try {
    clsAppSettings settings;
    settings.Init(QStringLiteral("Zentrel"), QStringLiteral("Ombrix 1"));
    return settings
        .GetSetting(QStringLiteral("Option"), QStringLiteral("UseSharedThumbnailCache"), Variant(true))
        .toBool();
  } catch (...) {
    logIgnoredError("Shared thumbnail cache: read its option");
    // Falls back to on, matching the default passed to GetSetting.
    return true;  // a missing or unreadable option is on
  }
}

int SharedThumbCache::bucketFor(int cellWidth, int cellHeight) {
  const int side = std::max(cellWidth, cellHeight);
  for (int bucket : kBuckets) {
    // Example: a 200×150 cell gives side 200, so 256 ("large"); 1500×100 fits no class and gives
    // 0.
    if (side <= bucket) return bucket;
  }
  return 0;
}

QString SharedThumbCache::bucketFolder(int bucket) {
  switch (bucket) {
    case 128:
      return QStringLiteral("normal");
    case 256:
      return QStringLiteral("large");
    case 512:
      return QStringLiteral("x-large");
    case 1024:
      return QStringLiteral("xx-large");
    default:
      return QString();
  }
}

QString SharedThumbCache::uriOf(const QString &absolutePath) {
  // A name that is not UTF-8 goes into the URI as its own bytes, percent-encoded.
  if (hasRawBytes(absolutePath))
    return QStringLiteral("file://") +
           QString::fromLatin1(QUrl::toPercentEncoding(encodeFileName(absolutePath), "/!$&'()*+,;=:@"));
  return QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded);
}

QString SharedThumbCache::entryName(const QString &uri) {
  return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
         QStringLiteral(".png");
}

QString SharedThumbCache::entryPath(const QString &absolutePath, int bucket) const {
  return root_ + u'/' + bucketFolder(bucket) + u'/' + entryName(uriOf(absolutePath));
}

QString SharedThumbCache::failurePath(const QString &absolutePath) const {
  // The failure folder carries the version, so a new build retries files an older one could not
  // thumbnail.
  return root_ + QStringLiteral("/fail/ombrix-" OMBRIX_VERSION "/") + entryName(uriOf(absolutePath));
}

std::optional<SharedThumbCache::Stamp> SharedThumbCache::stampOf(const QString &absolutePath) {
  struct stat st {};
  // Only regular files get a stamp; a missing file, folder or device yields no stamp and is never
  // cached.
  if (::stat(encodeFileName(absolutePath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  // Seconds only, matching Thumb::MTime, so sub-second changes do not invalidate an entry.
  return Stamp{qint64(st.st_mtim.tv_sec), qint64(st.st_size)};
}

QImage SharedThumbCache::read(const QString &entry, const QString &uri, const Stamp &stamp,
                              int bucket) const {
  QImageReader reader(entry, "png");
  // The size comes with the header: nothing larger than the size class is decoded.
  const QSize dims = reader.size();
  // With bucket 1, as hasFailure passes, only a 1×1 picture passes, which is what storeFailure
  // writes.
  if (!dims.isValid() || dims.width() > bucket || dims.height() > bucket) return QImage();
  // Qt's header-only text lookup splits keys at ':', so the keys are read with the picture.
  QImage image = reader.read();  // null when the data are damaged
  if (image.isNull() || image.text(QStringLiteral("Thumb::URI")) != uri) return QImage();
  bool ok = false;
  // A missing or non-numeric MTime fails through ok, even when its value would match.
  if (image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok) != stamp.mtime || !ok) return QImage();
  const QString size = image.text(QStringLiteral("Thumb::Size"));
  // Size is optional because other programs may omit it; when present it must match.
  if (!size.isEmpty() && size.toLongLong() != stamp.size) return QImage();
  return image;
}

QImage SharedThumbCache::lookup(const QString &absolutePath, int bucket) const {
  const std::optional<Stamp> stamp = stampOf(absolutePath);
  if (!stamp || bucketFolder(bucket).isEmpty()) return QImage();
  return read(entryPath(absolutePath, bucket), uriOf(absolutePath), *stamp, bucket);
}

bool SharedThumbCache::hasFailure(const QString &absolutePath, const QString &uri, const Stamp &stamp) const {
  // A failure entry is valid under the same URI and stamp rules as a thumbnail, so a changed file
  // is retried.
  return !read(failurePath(absolutePath), uri, stamp, 1).isNull();
}

void SharedThumbCache::store(const QString &entry, const QString &uri, const Stamp &stamp,
                             const QImage &picture, const raster::FileInfo &info,
                             const raster::DisplayOptions &display) const {
  // Any folder that cannot be made skips the store silently; the thumbnail is still returned.
  if (!ensureFolder(root_) || !ensureFolder(QFileInfo(entry).absolutePath())) return;
  writePngWithText(picture,
                   {{"Thumb::URI", uri.toLatin1()},
                    {"Thumb::MTime", QByteArray::number(stamp.mtime)},
                    {"Thumb::Size", QByteArray::number(stamp.size)},
                    {"Thumb::Image::Width", QByteArray::number(info.width)},
                    {"Thumb::Image::Height", QByteArray::number(info.height)},
                    {"Ombrix::Display", displayKey(display)},
                    {"Software", "Ombrix " OMBRIX_VERSION}},
                   entry);
}

void SharedThumbCache::storeFailure(const QString &absolutePath, const QString &uri,
                                    const Stamp &stamp) const {
  const QString path = failurePath(absolutePath);
  if (!ensureFolder(root_) || !ensureFolder(root_ + QStringLiteral("/fail")) ||
      !ensureFolder(QFileInfo(path).absolutePath()))
    return;
  // The failure entry's picture is a single transparent pixel; only its text chunks matter.
  QImage dot(1, 1, QImage::Format_ARGB32);
  dot.fill(Qt::transparent);
  writePngWithText(dot,
                   {{"Thumb::URI", uri.toLatin1()},
                    {"Thumb::MTime", QByteArray::number(stamp.mtime)},
                    {"Thumb::Size", QByteArray::number(stamp.size)},
                    {"Software", "Ombrix " OMBRIX_VERSION}},
                   path);
}

QImage SharedThumbCache::thumbnail(const raster::ThumbnailRequest &request, raster::FileInfo *info,
                                   bool *fromCache) const {
  if (fromCache) *fromCache = false;
  const int bucket = bucketFor(request.cellWidth, request.cellHeight);
  const QString path = QFileInfo(request.path).absoluteFilePath();
  const std::optional<Stamp> stamp = stampOf(path);
  // Thumbnails of the cache's own files would feed on themselves.
  if (request.page != 1 || bucket == 0 || !stamp || path.startsWith(root_ + u'/'))
    return raster::thumbnail(request, info);

  const QString uri = uriOf(path);
  if (hasFailure(path, uri, *stamp))
    failAs(int(raster::Result::Corrupt),
           path + QStringLiteral(": no thumbnail could be made the last time, and the file has not changed"));

  const QString entry = root_ + u'/' + bucketFolder(bucket) + u'/' + entryName(uri);
  bool storeIt = true;
  // A damaged, stale or foreign-URI entry reads as null and falls through to decoding.
  const QImage cached = read(entry, uri, *stamp, bucket);
  if (!cached.isNull()) {
    // The file's info is still read for the caller and the upright size; a failure there throws as
    // an uncached request would.
    const raster::FileInfo fileInfo = raster::fileInfo(path, 1);
    if (info) *info = fileInfo;
    if (!fileInfo.ok()) failAs(fileInfo.result, fileInfo.error);
    const QSize shown = raster::uprightSize(fileInfo, request.display);
    const QString made = cached.text(QStringLiteral("Ombrix::Display"));
    const bool ours = cached.text(QStringLiteral("Software")).startsWith(QLatin1String("Ombrix"));
    // Our own entries are used only when made under the same display options; other programs'
    // entries carry none (they are taken as upright sRGB pictures) and are judged by their shape.
    const bool sameOptions = ours ? made.toLatin1() == displayKey(request.display) : true;
    // Example: a 4000×3000 upright page in class 256 expects the thumbnailSize fit of 4000×3000 in
    // 256×256; an entry one pixel off either way is still accepted.
    if (sameOptions && closeTo(cached.size(), raster::thumbnailSize(shown.width(), shown.height(), bucket, bucket))) {
      if (fromCache) *fromCache = true;
      return derive(cached, fileInfo, request);
    }
    // Our own mismatched entry is rewritten; another program's valid entry of another shape is
    // left untouched.
    storeIt = ours;  // another program's valid entry of another shape: leave it
  }

  raster::ThumbnailRequest full = request;
  full.path = path;
  full.cellWidth = full.cellHeight = bucket;
  // The stored picture is full colour and not inverted, so one entry serves every depth and
  // inversion setting; derive applies them afterwards.
  full.colourDepth = 0;
  full.invert = false;
  full.vector = vectorSettingsForCell(bucket, bucket);
  raster::FileInfo fileInfo;
  QImage picture;
  try {
    picture = raster::thumbnail(full, &fileInfo);
  } catch (const ComponentError &e) {
    if (contentFailure(e)) {
      const std::optional<Stamp> now = stampOf(path);
      // The failure is recorded only if the stamp is unchanged since the start; a file still being
      // written is retried next time.
      if (now && now->mtime == stamp->mtime && now->size == stamp->size) storeFailure(path, uri, *stamp);
    }
    // The original error is rethrown either way.
    throw;
  }
  if (info) *info = fileInfo;
  // A null picture is returned as is, without storing or deriving.
  if (picture.isNull()) return picture;
  // A file that changed while it was decoded would get an entry that describes the old one.
  const std::optional<Stamp> now = stampOf(path);
  if (storeIt && now && now->mtime == stamp->mtime && now->size == stamp->size)
    store(entry, uri, *stamp, picture, fileInfo, request.display);
  return derive(picture, fileInfo, request);
}

}  // namespace ombrix::thumbs
