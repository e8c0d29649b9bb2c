// Raster engine: the public entry points, the file source, limits and errors.
#include "platform/raster/rasterengine.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtGlobal>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/raster/picturemeta.h"
#include "platform/runtime/filenames.h"
#include "platform/raster/rasterdetail.h"
#include "platform/raster/readerkit.h"

namespace ombrix::raster {

namespace {
std::mutex gLimitsMutex;
Limits gLimits;
}  // namespace

Limits limits() {
  std::lock_guard<std::mutex> lock(gLimitsMutex);
  return gLimits;
}

void setLimits(const Limits &value) {
  {
    std::lock_guard<std::mutex> lock(gLimitsMutex);
    gLimits = value;
  }
  detail::updateQtAllocationLimit(value);
}

Result resultOf(const ComponentError &error) {
  const int64_t offset = int64_t(error.number()) - int64_t(kRasterErrorBase);
  if (offset < 0 || offset > int64_t(Result::Cancelled)) return Result::Ok;
  return static_cast<Result>(offset);
}

QString resultText(Result result) {
  switch (result) {
    case Result::Ok:
      return QStringLiteral("success");
    case Result::FileNotFound:
      return QStringLiteral("file not found");
    case Result::ReadFailed:
      return QStringLiteral("file cannot be read");
    case Result::UnknownFormat:
      return QStringLiteral("unknown file format");
    case Result::Corrupt:
      return QStringLiteral("damaged or truncated file");
    case Result::TooLarge:
      return QStringLiteral("image too large");
    case Result::PageOutOfRange:
      return QStringLiteral("page out of range");
    case Result::Unsupported:
      return QStringLiteral("unsupported variant of the format");
    case Result::WriteFailed:
      return QStringLiteral("file cannot be written");
    case Result::InvalidArgument:
      return QStringLiteral("invalid argument");
    case Result::Clipboard:
      return QStringLiteral("clipboard unavailable or empty");
    case Result::Cancelled:
      return QStringLiteral("cancelled");
  }
  return QStringLiteral("error");
}

int64_t rowBytes(int width, int bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  return ((int64_t(width) * bitsPerPixel + 31) / 32) * 4;
}

int64_t memorySize(int width, int height, int bitsPerPixel) {
  if (height <= 0) return 0;
  return rowBytes(width, bitsPerPixel) * height;
}

namespace detail {

void fail(Result result, const QString &description) {
  throw ComponentError(kRasterErrorBase + static_cast<int32_t>(result),
                       QString::fromLatin1(kRasterErrorSource), description);
}

// The open file of a file source: the descriptor is read with pread only (no shared offset), so
// several readers of one Source never disturb each other.
struct Source::File {
  int fd = -1;
  std::mutex mutex;  // held while the whole content is read
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// Fills `out` with `len` bytes at `offset`: the count read (less only at the end of the file), or
// -1 with errno set.
int64_t preadFully(int fd, void *out, size_t len, uint64_t offset) {
  size_t filled = 0;
  while (filled < len) {
    const ssize_t got = ::pread(fd, static_cast<char *>(out) + filled, len - filled, off_t(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += size_t(got);
  }
  return int64_t(filled);
}

}  // namespace

QString readErrorText(int error) {
  return error == ENODATA ? QStringLiteral("the file changed while it was read")
                          : QString::fromLocal8Bit(std::strerror(error));
}

Source::Source() = default;

Source Source::fromFile(const QString &path, size_t headBytes) {
  Source s;
  s.path_ = path;
  s.name_ = displayFileName(path);
  if (!isRegularFile(path))
    fail(Result::FileNotFound, QStringLiteral("%1: file not found").arg(s.name_));
  s.file_ = std::make_unique<File>();
  s.file_->fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (s.file_->fd < 0)
    fail(Result::ReadFailed, QStringLiteral("%1: %2").arg(s.name_, readErrorText(errno)));
  struct stat st {};
  if (::fstat(s.file_->fd, &st) != 0 || !S_ISREG(st.st_mode))
    fail(Result::ReadFailed, QStringLiteral("%1: not a regular file").arg(s.name_));
  if (st.st_size <= 0) fail(Result::Corrupt, QStringLiteral("%1: the file is empty").arg(s.name_));
  s.size_ = size_t(st.st_size);
  const size_t want = std::min(std::max<size_t>(headBytes, 1), s.size_);
  s.head_.resize(qsizetype(want));
  const int64_t got = preadFully(s.file_->fd, s.head_.data(), want, 0);
  if (got < 0) fail(Result::ReadFailed, QStringLiteral("%1: %2").arg(s.name_, readErrorText(errno)));
  // A file that shrank since fstat is read as it is now.
  if (size_t(got) < want) s.size_ = size_t(got);
  if (s.size_ == 0) fail(Result::Corrupt, QStringLiteral("%1: the file is empty").arg(s.name_));
  s.head_.truncate(qsizetype(got));
  if (size_t(got) == s.size_) {
    // A small file is whole after its first read.
    s.owned_ = s.head_;
    s.data_.store(reinterpret_cast<const uint8_t *>(s.owned_.constData()), std::memory_order_release);
  }
  return s;
}

const uint8_t *Source::readAll() const {
  if (!file_) return nullptr;
  std::lock_guard lock(file_->mutex);
  if (const uint8_t *d = data_.load(std::memory_order_acquire)) return d;
  if (size_ > size_t(std::numeric_limits<qsizetype>::max() / 2))
    fail(Result::TooLarge, QStringLiteral("%1: file too large").arg(name_));
  QByteArray all;
  try {
    all.resize(qsizetype(size_));
  } catch (const std::bad_alloc &) {
    fail(Result::TooLarge, QStringLiteral("%1: file too large").arg(name_));
  }
  const size_t headLen = size_t(head_.size());
  std::memcpy(all.data(), head_.constData(), headLen);
  const int64_t got = preadFully(file_->fd, all.data() + headLen, size_ - headLen, headLen);
  if (got < 0) fail(Result::ReadFailed, QStringLiteral("%1: %2").arg(name_, readErrorText(errno)));
  // Readers were told the size: a file that lost bytes since it was opened cannot be read as it was.
  if (size_t(got) < size_ - headLen)
    fail(Result::ReadFailed, QStringLiteral("%1: %2").arg(name_, readErrorText(ENODATA)));
  owned_ = std::move(all);
  const auto *d = reinterpret_cast<const uint8_t *>(owned_.constData());
  data_.store(d, std::memory_order_release);
  return d;
}

int64_t Source::readAt(uint64_t offset, void *out, size_t len) const noexcept {
  if (offset >= size_) return 0;
  const size_t n = size_t(std::min<uint64_t>(len, size_ - offset));
  if (const uint8_t *d = data_.load(std::memory_order_acquire)) {
    std::memcpy(out, d + offset, n);
    return int64_t(n);
  }
  if (offset + n <= size_t(head_.size())) {
    std::memcpy(out, head_.constData() + offset, n);
    return int64_t(n);
  }
  const int64_t got = preadFully(file_->fd, out, n, offset);
  if (got >= 0 && size_t(got) < n) {
    errno = ENODATA;  // the file ends before the size it had when opened
    return -1;
  }
  return got;
}

const uint8_t *Source::head() const {
  const uint8_t *d = data_.load(std::memory_order_acquire);
  return d ? d : reinterpret_cast<const uint8_t *>(head_.constData());
}

size_t Source::headSize() const {
  return loaded() ? size_ : size_t(head_.size());
}

Source Source::fromData(const QByteArray &data, const QString &name) {
  Source s;
  s.name_ = name;
  s.owned_ = data;
  if (data.isEmpty()) fail(Result::Corrupt, QStringLiteral("%1: no data").arg(name));
  s.data_.store(reinterpret_cast<const uint8_t *>(s.owned_.constData()), std::memory_order_release);
  s.size_ = size_t(s.owned_.size());
  return s;
}

Source::Source(Source &&o) noexcept {
  *this = std::move(o);
}

Source &Source::operator=(Source &&o) noexcept {
  if (this != &o) {
    file_ = std::move(o.file_);
    head_ = std::move(o.head_);
    owned_ = std::move(o.owned_);
    // The pointer goes with the buffer it points into (a QByteArray move keeps its data).
    data_.store(o.data_.exchange(nullptr), std::memory_order_release);
    size_ = o.size_;
    name_ = std::move(o.name_);
    path_ = std::move(o.path_);
    o.size_ = 0;
  }
  return *this;
}

Source::~Source() = default;

QByteArray Source::bytes() const {
  return QByteArray::fromRawData(reinterpret_cast<const char *>(data()), qsizetype(size_));
}

void checkDimensions(int width, int height, const QString &name) {
  if (width <= 0 || height <= 0)
    fail(Result::Corrupt, QStringLiteral("%1: invalid image size %2 x %3").arg(name).arg(width).arg(height));
  const Limits lim = limits();
  if (width > lim.maxDimension || height > lim.maxDimension || int64_t(width) * height > lim.maxPixels)
    fail(Result::TooLarge,
         QStringLiteral("%1: image of %2 x %3 pixels exceeds the limit").arg(name).arg(width).arg(height));
}

QImage allocImage(int width, int height, QImage::Format format, const QString &name) {
  checkDimensions(width, height, name);
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  if (memorySize(width, height, depth) > limits().maxMemoryBytes)
    fail(Result::TooLarge, QStringLiteral("%1: image of %2 x %3 pixels needs more memory than allowed")
                               .arg(name)
                               .arg(width)
                               .arg(height));
  QImage image(width, height, format);
  if (image.isNull())
    fail(Result::TooLarge,
         QStringLiteral("%1: out of memory for %2 x %3 pixels").arg(name).arg(width).arg(height));
  return image;
}

void failIfCancelled(const DecodeHints &hints, const Source &source) {
  if (hints.cancel && hints.cancel->load(std::memory_order_relaxed))
    fail(Result::Cancelled, QStringLiteral("%1: the decode was cancelled").arg(source.name()));
}

}  // namespace detail

using namespace detail;

namespace {

// The reader of a source's format. Only the TIFF reader walks a file by offsets (through
// Source::readAt); any other format gets the whole file read here, before its reader starts.
// A file start that is a TIFF header is a TIFF file whatever follows: the readers ahead of it
// in the table recognise their own signatures at the start, and TIFF's comes first.
const Reader *findSourceReader(const Source &source) {
  if (!source.loaded() && findReader(source.head(), source.headSize()) == &tiffReader) return &tiffReader;
  return findReader(source.data(), source.size());
}

FileInfo readInfo(const Source &source, int page, const Reader *&reader) {
  FileInfo info;
  info.page = page;
  info.sizeDisk = int64_t(source.size());
  if (page < 1)
    fail(Result::PageOutOfRange, QStringLiteral("%1: page %2 does not exist").arg(source.name()).arg(page));
  reader = findSourceReader(source);
  if (!reader) fail(Result::UnknownFormat, QStringLiteral("%1: unknown file format").arg(source.name()));
  info.formatName = QString::fromLatin1(reader->name);
  info.pageCount = 1;
  reader->info(source, page, info);
  info.orientation = readPictureMeta(source, info.formatName, page, false).orientation;
  if (info.pageCount < 1)
    fail(Result::Corrupt, QStringLiteral("%1: the file holds no image").arg(source.name()));
  if (page > info.pageCount)
    fail(Result::PageOutOfRange, QStringLiteral("%1: page %2 does not exist (%3 pages)")
                                     .arg(source.name())
                                     .arg(page)
                                     .arg(info.pageCount));
  checkDimensions(info.width, info.height, source.name());
  if (!info.isVector &&
      memorySize(info.width, info.height, std::max(info.bitsPerPixel, 8)) > limits().maxMemoryBytes)
    fail(Result::TooLarge, QStringLiteral("%1: image of %2 x %3 pixels needs more memory than allowed")
                               .arg(source.name())
                               .arg(info.width)
                               .arg(info.height));
  // A resolution no scanner or screen has is a damaged field, not a fact about the image.
  if (!(info.xDpi > 0 && info.xDpi <= 100000 && info.yDpi > 0 && info.yDpi <= 100000))
    info.xDpi = info.yDpi = 0;
  info.sizeMemory = memorySize(info.width, info.height, info.bitsPerPixel);
  info.result = 0;
  info.error.clear();
  return info;
}

// The information `read` gives, or the error it throws as the information's result. `sizeDisk`
// is the file's size when it was opened before the error.
FileInfo infoOrError(int page, const std::function<FileInfo(int64_t &sizeDisk)> &read) {
  FileInfo info;
  info.page = page;
  try {
    return read(info.sizeDisk);
  } catch (const ComponentError &e) {
    const Result r = resultOf(e);
    info.result = static_cast<int>(r == Result::Ok ? Result::Corrupt : r);
    info.error = e.description();
  } catch (const std::bad_alloc &) {
    info.result = static_cast<int>(Result::TooLarge);
    info.error = QStringLiteral("out of memory");
  }
  return info;
}

std::atomic<int64_t> gDecodesStarted{0};

QImage decodePage(const Source &source, const Reader *reader, int page, const FileInfo &info,
                  const DecodeHints &hints) {
  gDecodesStarted.fetch_add(1, std::memory_order_relaxed);
  QImage image;
  try {
    if (reader != &tiffReader) source.data();  // the whole file, read before the reader starts
    image =
        reader->decode ? reader->decode(source, page, info, hints) : vipsDecode(source, page, info, hints);
  } catch (const std::bad_alloc &) {
    fail(Result::TooLarge, QStringLiteral("%1: out of memory while decoding").arg(source.name()));
  }
  if (image.isNull())
    fail(Result::Corrupt, QStringLiteral("%1: the image cannot be decoded").arg(source.name()));
  return image;
}

QImage loadFrom(const Source &source, int page, int bitsPerPixel, const LoadOptions &options) {
  if (bitsPerPixel != 0 && bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 &&
      bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    fail(Result::InvalidArgument, QStringLiteral("bits per pixel %1 is not supported").arg(bitsPerPixel));
  const Reader *reader = nullptr;
  const FileInfo info = readInfo(source, page, reader);
  DecodeHints hints;
  hints.maxSize = options.maxSize;
  hints.topRows = options.topRows;
  hints.firstPassRows = options.firstPassRows;
  hints.vector = options.vector;
  hints.cancel = options.cancel;
  hints.rows = options.rows;
  hints.bitsPerPixel = bitsPerPixel;
  failIfCancelled(hints, source);
  QImage image = decodePage(source, reader, page, info, hints);
  failIfCancelled(hints, source);
  image = prepareForDisplay(std::move(image), source, info, options.display);
  if (bitsPerPixel != 0) image = convertToDepth(image, bitsPerPixel);
  // Turning or converting a large page takes a while too: a cancel during it ends the load, so a
  // load that returns a picture had no cancel until its very end.
  failIfCancelled(hints, source);
  return image;
}

}  // namespace

int64_t decodesStarted() { return gDecodesStarted.load(std::memory_order_relaxed); }

void RowProgress::publish(const QImage &page) {
  {
    std::lock_guard lock(mutex_);
    page_ = page;
  }
  changed_.notify_all();
}

void RowProgress::setRows(int rows) {
  passRows_.store(rows, std::memory_order_release);
  // A coarse first pass may have covered only the top rows: a later pass adds the rows below.
  if (rows > rows_.load(std::memory_order_relaxed)) rows_.store(rows, std::memory_order_release);
  // Waiters check under the lock: taking it here orders the store before their check.
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void RowProgress::nextPass() {
  {
    std::lock_guard lock(mutex_);
    passRows_.store(0, std::memory_order_release);
    pass_.fetch_add(1, std::memory_order_acq_rel);
  }
  changed_.notify_all();
}

void RowProgress::setDamage(const QString &what) {
  std::lock_guard lock(mutex_);
  damage_ = what;
}

void RowProgress::markDamage(QImage &page) {
  QString damage;
  {
    std::lock_guard lock(mutex_);
    page_ = QImage();
    damage = damage_;
  }
  if (!damage.isEmpty()) markDamaged(page, damage);
}

QImage RowProgress::page() const {
  std::lock_guard lock(mutex_);
  return page_;
}

void RowProgress::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

bool RowProgress::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void RowProgress::waitFor(int rows) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return finished_ || rows_.load(std::memory_order_acquire) >= rows; });
}

namespace {

// Whether the header of a JPEG or PNG in `d` reaches the image data (the first scan, the first
// IDAT chunk): everything its information and orientation are read from lies before it.
bool headerComplete(const uint8_t *d, size_t n, const QString &format) {
  ByteReader r(d, n);
  if (format == QLatin1String("png")) {
    for (size_t pos = 8; r.has(pos, 8);) {
      if (r.startsWith(pos + 4, "IDAT", 4) || r.startsWith(pos + 4, "IEND", 4)) return true;
      pos += size_t(r.be32(pos)) + 12;
    }
    return false;
  }
  if (format == QLatin1String("jpeg")) {
    for (size_t pos = 2; r.has(pos, 4);) {
      if (r.u8(pos) != 0xFF) return false;  // stray bytes: the readers differ there, read it all
      const uint8_t marker = r.u8(pos + 1);
      if (marker == 0xDA || marker == 0xD9) return true;
      if (marker == 0xFF) {
        ++pos;
      } else if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {
        pos += 2;
      } else {
        pos += 2 + size_t(r.be16(pos + 2));
      }
    }
  }
  return false;
}

}  // namespace

FileInfo fileInfo(const QString &path, int page) {
  // JPEG and PNG keep all their information ahead of the image data: for them only the start of
  // the file is read when it holds that whole header (a 30 MB PNG opens without reading it all
  // once more for its size). A TIFF file is walked by its directories and reads only those. Any
  // other file, or a header that goes on past that start, is read whole.
  constexpr size_t kHeaderBytes = 256 * 1024;
  return infoOrError(page, [&](int64_t &sizeDisk) {
    const Source source = Source::fromFile(path);
    sizeDisk = int64_t(source.size());
    const Reader *reader = source.loaded() ? nullptr : findReader(source.head(), source.headSize());
    if ((reader == &jpegReader || reader == &pngReader) && source.size() > kHeaderBytes) {
      try {
        QByteArray bytes(qsizetype(kHeaderBytes), Qt::Uninitialized);
        if (source.readAt(0, bytes.data(), kHeaderBytes) != int64_t(kHeaderBytes))
          fail(Result::ReadFailed, source.name());
        const Source start = Source::fromData(bytes, source.name());
        FileInfo info = readInfo(start, page, reader);
        if (headerComplete(start.data(), start.size(), info.formatName)) {
          info.sizeDisk = sizeDisk;
          return info;
        }
      } catch (...) {
        // The whole file gives the error (or the information after all).
      }
    }
    return readInfo(source, page, reader);
  });
}

FileInfo fileInfoFromData(const QByteArray &data, int page) {
  return infoOrError(page, [&](int64_t &sizeDisk) {
    const Source source = Source::fromData(data);
    sizeDisk = int64_t(source.size());
    const Reader *reader = nullptr;
    return readInfo(source, page, reader);
  });
}

QImage loadPage(const QString &path, int page, int bitsPerPixel, const LoadOptions &options) {
  const Source source = Source::fromFile(path);
  return loadFrom(source, page, bitsPerPixel, options);
}

QImage loadPageFromData(const QByteArray &data, int page, int bitsPerPixel, const LoadOptions &options) {
  const Source source = Source::fromData(data);
  return loadFrom(source, page, bitsPerPixel, options);
}

std::vector<QImage> loadPages(const QString &path, int firstPage, int count, int bitsPerPixel,
                              const LoadOptions &options) {
  if (bitsPerPixel != 0 && bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 &&
      bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    fail(Result::InvalidArgument, QStringLiteral("bits per pixel %1 is not supported").arg(bitsPerPixel));
  const Source source = Source::fromFile(path);
  const Reader *reader = nullptr;
  const FileInfo first = readInfo(source, firstPage, reader);
  const int last = count < 0 ? first.pageCount : firstPage + count - 1;
  if (count == 0 || last < firstPage) return {};
  if (last > first.pageCount)
    fail(Result::PageOutOfRange,
         QStringLiteral("%1: page %2 does not exist (%3 pages)").arg(path).arg(last).arg(first.pageCount));
  std::vector<QImage> pages;
  if (reader == &tiffReader) {
    pages = tiffDecodePages(source, firstPage, last - firstPage + 1);
    const DisplayOptions &display = options.display;
    if (display.applyOrientation || display.manageColour)
      for (size_t i = 0; i < pages.size(); ++i) {
        const int page = firstPage + int(i);
        const FileInfo info = page == firstPage ? first : readInfo(source, page, reader);
        pages[i] = prepareForDisplay(std::move(pages[i]), source, info, display);
      }
  } else {
    DecodeHints hints;
    hints.maxSize = options.maxSize;
    hints.vector = options.vector;
    int64_t total = 0;
    for (int page = firstPage; page <= last; ++page) {
      const FileInfo info = page == firstPage ? first : readInfo(source, page, reader);
      pages.push_back(prepareForDisplay(decodePage(source, reader, page, info, hints), source, info,
                                        options.display));
      total += pages.back().sizeInBytes();
      if (total > limits().maxMemoryBytes)
        fail(Result::TooLarge, QStringLiteral("%1: the pages need more memory than allowed").arg(path));
    }
  }
  if (bitsPerPixel != 0)
    for (QImage &image : pages) image = convertToDepth(image, bitsPerPixel);
  return pages;
}

int colourDepthBits(int colourDepth) {
  switch (colourDepth) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 8;
    case 3:
      return 16;
    case 4:
      return 24;
    default:
      return -1;
  }
}

QSize thumbnailSize(int width, int height, int cellWidth, int cellHeight) {
  if (width <= 0 || height <= 0 || cellWidth <= 0 || cellHeight <= 0)
    return QSize(std::max(width, 0), std::max(height, 0));
  if (width <= cellWidth && height <= cellHeight) return QSize(width, height);
  const float imageRatio = float(width) / float(height);
  const float cellRatio = float(cellWidth) / float(cellHeight);
  int w, h;
  if (imageRatio >= cellRatio) {
    w = cellWidth;
    h = int(std::nearbyint(double(float(height) * (float(cellWidth) / float(width)))));
  } else {
    h = cellHeight;
    w = int(std::nearbyint(double(float(width) * (float(cellHeight) / float(height)))));
  }
  return QSize(std::max(w, 1), std::max(h, 1));
}

namespace {

// Area average of a one-bit bitmap straight into grey: fax pages are reduced by factors of 20 to
// 40, and counting set bits a byte at a time is far cheaper than widening the page to 32 bits.
QImage reduceMono(const QImage &mono, QSize size) {
  const int W = mono.width(), H = mono.height(), tw = size.width(), th = size.height();
  const int g0 = qGray(mono.color(0)), g1 = mono.colorCount() > 1 ? qGray(mono.color(1)) : 255 - g0;
  const bool lsb = mono.format() == QImage::Format_MonoLSB;
  std::vector<int> column(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) column[size_t(x)] = int(int64_t(x) * tw / W);
  const int bytes = (W + 7) / 8;
  std::vector<int> firstCol(static_cast<size_t>(bytes)), lastCol(static_cast<size_t>(bytes));
  for (int b = 0; b < bytes; ++b) {
    firstCol[size_t(b)] = column[size_t(b * 8)];
    lastCol[size_t(b)] = column[size_t(std::min(b * 8 + 7, W - 1))];
  }
  std::vector<int> colWidth(static_cast<size_t>(tw), 0);
  for (int x = 0; x < W; ++x) ++colWidth[size_t(column[size_t(x)])];
  QImage out = allocImage(tw, th, QImage::Format_Grayscale8, QStringLiteral("thumbnail"));
  std::vector<int64_t> ones(static_cast<size_t>(tw));
  int y = 0;
  for (int oy = 0; oy < th; ++oy) {
    const int yEnd = int(int64_t(oy + 1) * H / th);
    std::fill(ones.begin(), ones.end(), 0);
    const int rows = std::max(yEnd - y, 0);
    for (; y < yEnd; ++y) {
      const uint8_t *line = mono.constScanLine(y);
      for (int b = 0; b < bytes; ++b) {
        uint8_t v = line[b];
        if (b == bytes - 1 && (W & 7)) v &= lsb ? uint8_t((1u << (W & 7)) - 1) : uint8_t(0xFF00 >> (W & 7));
        if (!v) continue;
        if (firstCol[size_t(b)] == lastCol[size_t(b)]) {
          ones[size_t(firstCol[size_t(b)])] += __builtin_popcount(v);
        } else {
          for (int i = 0; i < 8 && b * 8 + i < W; ++i)
            if (v & (lsb ? (1 << i) : (0x80 >> i))) ++ones[size_t(column[size_t(b * 8 + i)])];
        }
      }
    }
    uint8_t *o = out.scanLine(oy);
    for (int ox = 0; ox < tw; ++ox) {
      const int64_t total = int64_t(colWidth[size_t(ox)]) * rows;
      o[ox] = total ? uint8_t((ones[size_t(ox)] * g1 + (total - ones[size_t(ox)]) * g0 + total / 2) / total)
                    : uint8_t(g0);
    }
  }
  return out;
}

// Area average of a 32-bit or grey bitmap over whole source boxes: for reductions by a factor of
// two or more this is the smooth result at a fraction of the cost of Qt's general scaler.
QImage reduceBox(const QImage &image, QSize size) {
  const bool grey = image.format() == QImage::Format_Grayscale8;
  const bool alpha = !grey && image.hasAlphaChannel();
  const QImage src =
      grey ? image
           : image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  const int W = src.width(), H = src.height(), tw = size.width(), th = size.height();
  const int channels = grey ? 1 : 4;
  std::vector<int> column(static_cast<size_t>(W));
  std::vector<int> colWidth(static_cast<size_t>(tw), 0);
  for (int x = 0; x < W; ++x) {
    column[size_t(x)] = int(int64_t(x) * tw / W);
    ++colWidth[size_t(column[size_t(x)])];
  }
  QImage out =
      allocImage(tw, th, grey ? QImage::Format_Grayscale8 : src.format(), QStringLiteral("thumbnail"));
  std::vector<uint64_t> sums(static_cast<size_t>(tw) * channels);
  int y = 0;
  for (int oy = 0; oy < th; ++oy) {
    const int yEnd = int(int64_t(oy + 1) * H / th);
    const int rows = std::max(yEnd - y, 1);
    std::fill(sums.begin(), sums.end(), 0);
    for (; y < yEnd; ++y) {
      const uint8_t *line = src.constScanLine(y);
      if (grey) {
        for (int x = 0; x < W; ++x) sums[size_t(column[size_t(x)])] += line[x];
      } else {
        const auto *px = reinterpret_cast<const QRgb *>(line);
        for (int x = 0; x < W; ++x) {
          uint64_t *s = &sums[size_t(column[size_t(x)]) * 4];
          const QRgb p = px[x];
          s[0] += qRed(p);
          s[1] += qGreen(p);
          s[2] += qBlue(p);
          s[3] += qAlpha(p);
        }
      }
    }
    uint8_t *o = out.scanLine(oy);
    for (int ox = 0; ox < tw; ++ox) {
      const uint64_t n = uint64_t(colWidth[size_t(ox)]) * rows;
      if (grey) {
        o[ox] = uint8_t((sums[size_t(ox)] + n / 2) / n);
      } else {
        const uint64_t *s = &sums[size_t(ox) * 4];
        reinterpret_cast<QRgb *>(o)[ox] = qRgba(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n),
                                                int((s[2] + n / 2) / n), int((s[3] + n / 2) / n));
      }
    }
  }
  return alpha ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

// A smooth reduction that works for every source format.
QImage scaleSmooth(const QImage &image, QSize size) {
  if (image.size() == size) return image;
  if ((image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) &&
      image.width() >= size.width() && image.height() >= size.height())
    return reduceMono(image, size);
  if (image.width() >= 2 * size.width() && image.height() >= 2 * size.height() &&
      (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
       image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_Grayscale8))
    return reduceBox(image, size);
  QImage src = image;
  switch (src.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
      src = src.convertToFormat(src.allGray()
                                    ? QImage::Format_Grayscale8
                                    : (src.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));
      break;
    default:
      break;
  }
  return src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage thumbnail(const ThumbnailRequest &request, FileInfo *infoOut) {
  if (request.cellWidth <= 0 || request.cellHeight <= 0)
    fail(Result::InvalidArgument,
         QStringLiteral("thumbnail cell %1 x %2 is empty").arg(request.cellWidth).arg(request.cellHeight));
  int bits = colourDepthBits(request.colourDepth);
  if (bits < 0) bits = 0;
  const Source source = Source::fromFile(request.path);
  const Reader *reader = nullptr;
  const FileInfo info = readInfo(source, request.page, reader);
  if (infoOut) *infoOut = info;
  // Fitted by the size as shown; decoded and reduced in the stored layout, turned once small.
  const QSize upright = uprightSize(info, request.display);
  const QSize shown = thumbnailSize(upright.width(), upright.height(), request.cellWidth, request.cellHeight);
  const QSize target = upright.width() == info.width ? shown : shown.transposed();

  DecodeHints hints;
  hints.vector = request.vector;
  hints.maxSize = target;
  QImage image;
  const int64_t pixels = int64_t(info.width) * info.height;
  const bool scalesOnDecode = info.isVector || info.formatName == QLatin1String("jpeg") ||
                              info.formatName == QLatin1String("webp") || info.bitsPerPixel == 1;
  constexpr int64_t kHugePixels = 48LL * 1000 * 1000;
  if (pixels > kHugePixels && !scalesOnDecode) {
    // Shrink-on-load through libvips streams the file instead of holding all of it.
    try {
      image = vipsThumbnail(source, request.page, target.width(), target.height());
    } catch (const ComponentError &) {
      image = QImage();
    }
  }
  if (image.isNull()) image = decodePage(source, reader, request.page, info, hints);
  // The reductions make new bitmaps: the colour space the decoder found goes with them.
  const QColorSpace decodedSpace = image.colorSpace();
  image = scaleSmooth(image, target);
  if (!image.colorSpace().isValid()) image.setColorSpace(decodedSpace);
  image = prepareForDisplay(std::move(image), source, info, request.display);
  if (bits != 0) image = convertToDepth(image, bits);
  if (request.invert) image = invert(image);
  return image;
}

QColor colorFromRef(uint32_t colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

void copyToClipboard(const QImage &image) {
  if (image.isNull()) fail(Result::Clipboard, QStringLiteral("there is no bitmap to copy"));
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!app || !QGuiApplication::clipboard())
    fail(Result::Clipboard, QStringLiteral("the clipboard is not available"));
  QGuiApplication::clipboard()->setImage(image);
}

QImage imageFromClipboard() {
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!app || !QGuiApplication::clipboard()) return QImage();
  return QGuiApplication::clipboard()->image();
}

}  // namespace ombrix::raster
