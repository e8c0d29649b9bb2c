// TIFF through libtiff: per-page compression and colour space for the format code, and decoding
// of bilevel pages straight into 1-bit bitmaps (fax pages stay small), everything else through
// libtiff's RGBA interface. A file is read where libtiff asks (its directories, then its strips or
// tiles), never whole; every handle reports its errors to its own caller (no process-wide error
// state) and allocations are capped by the engine's limits.
#include <tiffio.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <mutex>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster::detail {

namespace {

// libtiff's view of a Source: reads go through Source::readAt, so a file source is read where
// libtiff asks (directories, then strip by strip or tile by tile) and never whole. A read that
// fails (an I/O error, or a file that lost bytes since it was opened) is kept to report as the
// reason, not taken as the end of the data.
struct Stream {
  const Source *source;
  toff_t pos = 0;
  int readError = 0;  // errno of the first failed read
};

tmsize_t streamRead(thandle_t h, void *buf, tmsize_t len) {
  auto *m = static_cast<Stream *>(h);
  if (len <= 0) return 0;
  const int64_t got = m->source->readAt(m->pos, buf, size_t(len));
  if (got < 0) {
    if (!m->readError) m->readError = errno ? errno : EIO;
    return -1;
  }
  m->pos += toff_t(got);
  return tmsize_t(got);
}
tmsize_t streamWrite(thandle_t, void *, tmsize_t) {
  return 0;
}
toff_t streamSeek(thandle_t h, toff_t off, int whence) {
  auto *m = static_cast<Stream *>(h);
  const toff_t size = m->source->size();
  toff_t base = whence == SEEK_CUR ? m->pos : (whence == SEEK_END ? size : 0);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
  const int64_t signedOff = int64_t(off);
  if (whence != SEEK_SET && signedOff < 0 && toff_t(-signedOff) > base) return toff_t(-1);
  m->pos = base + off;
  return m->pos;
}
int streamClose(thandle_t) {
  return 0;
}
toff_t streamSize(thandle_t h) {
  return static_cast<Stream *>(h)->source->size();
}
int streamMap(thandle_t, void **, toff_t *) {
  return 0;
}
void streamUnmap(thandle_t, void *, toff_t) {}

struct Messages {
  char text[512] = {0};
};

int errorHandler(TIFF *, void *user, const char *module, const char *fmt, va_list ap) {
  auto *msg = static_cast<Messages *>(user);
  if (msg && !msg->text[0]) {
    char body[400];
    std::vsnprintf(body, sizeof body, fmt, ap);
    std::snprintf(msg->text, sizeof msg->text, "%s%s%s", module ? module : "", module ? ": " : "", body);
  }
  return 1;
}

int warningHandler(TIFF *, void *, const char *, const char *, va_list) {
  return 1;
}

void silenceGlobalHandlers() {
  // Errors go to each handle's own handler; nothing is printed by libtiff itself.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// An open TIFF (in memory or read from its file as needed); closes on scope exit.
class Tiff {
 public:
  explicit Tiff(const Source &source) : stream_{&source}, name_(source.name()) {
    silenceGlobalHandlers();
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts,
                                        tmsize_t(std::min<int64_t>(limits().maxMemoryBytes, INT64_MAX / 2)));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, errorHandler, &messages_);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, warningHandler, nullptr);
    tif_ = TIFFClientOpenExt(name_.toLocal8Bit().constData(), "rm", &stream_, streamRead, streamWrite,
                             streamSeek, streamClose, streamSize, streamMap, streamUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) failHere(Result::Corrupt, "the TIFF file cannot be opened");
  }
  ~Tiff() {
    if (tif_) TIFFClose(tif_);
  }
  Tiff(const Tiff &) = delete;
  Tiff &operator=(const Tiff &) = delete;

  TIFF *get() const { return tif_; }
  // A failed read of the file is the reason for any failure after it: the data are not damaged.
  [[noreturn]] void failHere(Result r, const char *what) const {
    if (stream_.readError)
      fail(Result::ReadFailed, QStringLiteral("%1: %2").arg(name_, readErrorText(stream_.readError)));
    if (messages_.text[0])
      fail(r, QStringLiteral("%1: %2 (%3)")
                  .arg(name_, QLatin1String(what), QString::fromLocal8Bit(messages_.text)));
    fail(r, QStringLiteral("%1: %2").arg(name_, QLatin1String(what)));
  }
  int pageCount() const {
    const tdir_t n = TIFFNumberOfDirectories(tif_);
    checkReads();
    return int(std::min<tdir_t>(n, tdir_t(limits().maxPages)));
  }
  void selectPage(int page) const {
    if (page < 1 || !TIFFSetDirectory(tif_, tdir_t(page - 1)))
      failHere(Result::PageOutOfRange, "page cannot be read");
    checkReads();
  }
  // libtiff passes over some failed reads (a tag it cannot read is dropped with a warning): any
  // failed read fails what was read with it.
  void checkReads() const {
    if (stream_.readError) failHere(Result::ReadFailed, "the file cannot be read");
  }
  bool nextPage() const {
    const bool ok = TIFFReadDirectory(tif_) != 0;
    checkReads();
    return ok;
  }

 private:
  Stream stream_;
  QString name_;
  Messages messages_;
  TIFF *tif_ = nullptr;
};

struct PageFields {
  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE;
  uint16_t planar = PLANARCONFIG_CONTIG;
  bool hasPhotometric = false;
};

PageFields readFields(const Tiff &t) {
  PageFields f;
  TIFF *tif = t.get();
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &f.planar);
  f.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric) == 1;
  if (!f.hasPhotometric) f.photometric = f.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  return f;
}

void fillInfo(const Tiff &t, const PageFields &f, FileInfo &info) {
  TIFF *tif = t.get();
  info.width = int(std::min<uint32_t>(f.width, INT32_MAX));
  info.height = int(std::min<uint32_t>(f.height, INT32_MAX));
  const int64_t bits = int64_t(f.bps) * f.spp;
  switch (f.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      info.bitsPerPixel = f.spp >= 2 ? 32 : (f.bps == 1 ? 1 : (f.bps <= 4 ? 4 : 8));
      break;
    case PHOTOMETRIC_PALETTE:
      info.bitsPerPixel = f.bps == 1 ? 1 : (f.bps <= 4 ? 4 : 8);
      break;
    case PHOTOMETRIC_SEPARATED:
      info.bitsPerPixel = f.spp >= 5 ? 32 : 24;
      break;
    default:
      info.bitsPerPixel = (f.spp >= 4 && bits >= 32) ? 32 : 24;
      break;
  }
  const bool cmyk = f.photometric == PHOTOMETRIC_SEPARATED;
  const bool ycc = f.photometric == PHOTOMETRIC_YCBCR;
  int code = FormatCode::Other;
  QString text;
  switch (f.compression) {
    case COMPRESSION_NONE:
      code = cmyk ? FormatCode::TiffRawCmyk : (ycc ? FormatCode::TiffRawYcc : FormatCode::TiffRaw);
      text = QStringLiteral("None");
      break;
    case COMPRESSION_LZW:
      code = cmyk ? FormatCode::TiffLzwCmyk : (ycc ? FormatCode::TiffLzwYcc : FormatCode::TiffLzw);
      text = QStringLiteral("LZW");
      break;
    case COMPRESSION_PACKBITS:
      code = cmyk ? FormatCode::TiffPackBitsCmyk
                  : (ycc ? FormatCode::TiffPackBitsYcc : FormatCode::TiffPackBits);
      text = QStringLiteral("PackBits");
      break;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: {
      code = FormatCode::TiffJpeg444;
      if (ycc) {
        uint16_t h = 2, v = 2;
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v);
        if (h == 2 && v == 2)
          code = FormatCode::TiffJpeg420;
        else if (h == 2 && v == 1)
          code = FormatCode::TiffJpeg422;
        else if (h == 4)
          code = FormatCode::TiffJpeg420;
      }
      text = QStringLiteral("JPEG");
      break;
    }
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
      code = FormatCode::TiffCcitt;
      text = QStringLiteral("CCITT RLE");
      break;
    case COMPRESSION_CCITTFAX3: {
      uint32_t options = 0;
      TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options);
      code = (options & GROUP3OPT_2DENCODING) ? FormatCode::TiffG3_2D : FormatCode::TiffG3_1D;
      text = (options & GROUP3OPT_2DENCODING) ? QStringLiteral("CCITT Group 3 2D")
                                              : QStringLiteral("CCITT Group 3 1D");
      break;
    }
    case COMPRESSION_CCITTFAX4:
      code = FormatCode::TiffG4;
      text = QStringLiteral("CCITT Group 4");
      break;
    case COMPRESSION_JBIG:
      code = FormatCode::TiffJbig;
      text = QStringLiteral("JBIG");
      break;
    case 34712:  // JPEG 2000
      code = FormatCode::TiffJpeg2000;
      text = QStringLiteral("JPEG 2000");
      break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      code = FormatCode::TiffDeflate;
      text = QStringLiteral("Deflate");
      break;
    default:
      text = QStringLiteral("Compression %1").arg(f.compression);
      break;
  }
  info.formatCode = code;
  info.compression = text;
  float xr = 0, yr = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) &&
      std::isfinite(xr) && std::isfinite(yr) && xr > 0 && yr > 0) {
    const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : (unit == RESUNIT_INCH ? 1.0 : 0.0);
    info.xDpi = std::round(double(xr) * factor * 100) / 100;
    info.yDpi = std::round(double(yr) * factor * 100) / 100;
  }
}

// The page's strips read in order from the top, the first `rowBytes` of each row copied to
// `base` + row × `bytesPerLine`; the rows done so far go to `hints.rows`. False when cancelled.
bool readStrips(const Tiff &t, const PageFields &f, uint8_t *base, size_t bytesPerLine, size_t rowBytes,
                const DecodeHints &hints) {
  TIFF *tif = t.get();
  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  if (lineBytes < tmsize_t(rowBytes)) t.failHere(Result::Corrupt, "bad scanline size");
  uint32_t rowsPerStrip = f.height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, f.height));
  std::vector<uint8_t> strip(size_t(lineBytes) * rowsPerStrip);
  const tstrip_t strips = TIFFNumberOfStrips(tif);
  for (tstrip_t s = 0; s < strips; ++s) {
    if (hints.cancel && hints.cancel->load(std::memory_order_relaxed)) return false;
    const uint32_t row0 = s * rowsPerStrip;
    if (row0 >= f.height) break;
    const uint32_t rows = std::min(rowsPerStrip, f.height - row0);
    if (TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(lineBytes) * rows) < 0)
      t.failHere(Result::Corrupt, "damaged image data");
    for (uint32_t r = 0; r < rows; ++r)
      std::memcpy(base + bytesPerLine * (row0 + r), strip.data() + size_t(r) * size_t(lineBytes), rowBytes);
    if (hints.rows) hints.rows->setRows(int(row0 + rows));
  }
  return true;
}

// A bilevel page read strip by strip into a 1-bit bitmap.
QImage decodeBilevel(const Tiff &t, const PageFields &f, const QString &name, const DecodeHints &hints) {
  QImage image = allocImage(int(f.width), int(f.height), QImage::Format_Mono, name);
  if (f.photometric == PHOTOMETRIC_MINISWHITE)
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  else
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // The page is not published for rows-first display: only the cancel applies.
  DecodeHints cancelOnly;
  cancelOnly.cancel = hints.cancel;
  if (!readStrips(t, f, image.bits(), size_t(image.bytesPerLine()), (size_t(f.width) + 7) / 8, cancelOnly))
    return QImage();
  return image;
}

// Grey pages of unusual sample sizes (for example 12 bits) that libtiff's RGBA reader declines.
QImage decodeGreyAnyBits(const Tiff &t, const PageFields &f, const QString &name) {
  TIFF *tif = t.get();
  if (f.spp != 1 || f.bps == 0 || f.bps > 32 || TIFFIsTiled(tif))
    t.failHere(Result::Unsupported, "this TIFF sample layout cannot be decoded");
  QImage image = allocImage(int(f.width), int(f.height), QImage::Format_Grayscale8, name);
  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  if (uint64_t(lineBytes) * 8 < uint64_t(f.width) * f.bps) t.failHere(Result::Corrupt, "bad scanline size");
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  const bool white = f.photometric == PHOTOMETRIC_MINISWHITE;
  const uint64_t maxValue = (f.bps >= 32) ? 0xFFFFFFFFull : ((1ull << f.bps) - 1);
  for (uint32_t y = 0; y < f.height; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) t.failHere(Result::Corrupt, "damaged image data");
    uint8_t *out = image.scanLine(int(y));
    uint64_t bit = 0;
    for (uint32_t x = 0; x < f.width; ++x) {
      uint64_t v = 0;
      for (int b = 0; b < f.bps; ++b, ++bit) v = (v << 1) | ((line[bit >> 3] >> (7 - (bit & 7))) & 1);
      int g = int(v * 255 / maxValue);
      out[x] = uint8_t(white ? 255 - g : g);
    }
  }
  return image;
}

QImage decodeRgba(const Tiff &t, const PageFields &f, const QString &name) {
  TIFF *tif = t.get();
  char emsg[1024] = {0};
  if (!TIFFRGBAImageOK(tif, emsg)) {
    if (f.photometric == PHOTOMETRIC_MINISBLACK || f.photometric == PHOTOMETRIC_MINISWHITE)
      return decodeGreyAnyBits(t, f, name);
    fail(Result::Unsupported, QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(emsg)));
  }
  uint16_t extra = 0;
  uint16_t *extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  QImage image =
      allocImage(int(f.width), int(f.height), extra ? QImage::Format_ARGB32 : QImage::Format_RGB32, name);
  auto *raster = reinterpret_cast<uint32_t *>(image.bits());
  // Rows of a QImage are 4-byte aligned, so a 32-bit image has exactly width pixels per row.
  // Asking for the page's own orientation gives the rows as stored, as the other decoders do; the
  // engine turns the page by its orientation tag when the caller wants it shown upright.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFReadRGBAImageOriented(tif, f.width, f.height, raster, orientation, 1))
    t.failHere(Result::Corrupt, "damaged image data");
  const size_t count = size_t(f.width) * f.height;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = raster[i];
    raster[i] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), extra ? int(TIFFGetA(p)) : 255);
  }
  if (extra && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA) {
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    image = image.convertToFormat(QImage::Format_ARGB32);
  }
  return image;
}

// 8-bit grey, RGB and RGB with unassociated alpha, stored top-left first with the samples of a
// pixel together: read strip by strip (or one row of tiles at a time) in the file's own layout,
// straight into the page, from the top down, with the rows reported as they are done.
bool rowLayout(const Tiff &t, const PageFields &f) {
  TIFF *tif = t.get();
  if (f.bps != 8 || f.planar != PLANARCONFIG_CONTIG || f.compression == COMPRESSION_OJPEG) return false;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (orientation != ORIENTATION_TOPLEFT) return false;
  uint16_t extra = 0;
  uint16_t *extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (f.photometric == PHOTOMETRIC_MINISBLACK) return f.spp == 1;
  if (f.photometric != PHOTOMETRIC_RGB) return false;
  if (f.spp == 3) return extra == 0;
  return f.spp == 4 && extra == 1 && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
}

QImage decodeRows(const Tiff &t, const PageFields &f, const QString &name, const DecodeHints &hints) {
  TIFF *tif = t.get();
  const QImage::Format format = f.spp == 1 ? QImage::Format_Grayscale8
                                : f.spp == 3 ? QImage::Format_RGB888
                                             : QImage::Format_RGBA8888;
  QImage image = allocImage(int(f.width), int(f.height), format, name);
  // Written through a pointer taken before the page is shared (see RowProgress).
  uint8_t *const base = image.bits();
  const size_t bytesPerLine = size_t(image.bytesPerLine());
  const size_t rowBytes = size_t(f.width) * f.spp;
  if (hints.rows) hints.rows->publish(image);
  if (TIFFIsTiled(tif)) {
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes < tmsize_t(uint64_t(tileWidth) * tileHeight * f.spp))
      t.failHere(Result::Corrupt, "bad tile size");
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    for (uint32_t y0 = 0; y0 < f.height; y0 += tileHeight) {
      if (hints.cancel && hints.cancel->load(std::memory_order_relaxed)) return QImage();
      const uint32_t rows = std::min(tileHeight, f.height - y0);
      for (uint32_t x0 = 0; x0 < f.width; x0 += tileWidth) {
        if (TIFFReadTile(tif, tile.data(), x0, y0, 0, 0) < 0) t.failHere(Result::Corrupt, "damaged image data");
        const size_t bytes = size_t(std::min(tileWidth, f.width - x0)) * f.spp;
        for (uint32_t r = 0; r < rows; ++r)
          std::memcpy(base + bytesPerLine * (y0 + r) + size_t(x0) * f.spp,
                      tile.data() + size_t(r) * tileWidth * f.spp, bytes);
      }
      if (hints.rows) hints.rows->setRows(int(y0 + rows));
    }
  } else if (!readStrips(t, f, base, bytesPerLine, rowBytes, hints)) {
    return QImage();
  }
  return image;
}

QImage decodePageOf(const Tiff &t, const QString &name, const DecodeHints &hints = {}) {
  const PageFields f = readFields(t);
  checkDimensions(int(std::min<uint32_t>(f.width, INT32_MAX)), int(std::min<uint32_t>(f.height, INT32_MAX)),
                  name);
  const bool bilevel = f.bps == 1 && f.spp == 1 &&
                       (f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK);
  QImage image = bilevel && !TIFFIsTiled(t.get()) ? decodeBilevel(t, f, name, hints)
                 : rowLayout(t, f)                  ? decodeRows(t, f, name, hints)
                                                    : decodeRgba(t, f, name);
  t.checkReads();
  return image;
}

bool tiffSniff(const uint8_t *d, size_t n) {
  return n >= 8 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0 ||
                    std::memcmp(d, "II+\0", 4) == 0 || std::memcmp(d, "MM\0+", 4) == 0);
}

void tiffInfo(const Source &s, int page, FileInfo &info) {
  const Tiff t(s);
  info.pageCount = t.pageCount();
  if (page > info.pageCount) return;
  t.selectPage(page);
  fillInfo(t, readFields(t), info);
  t.checkReads();
}

QImage tiffDecode(const Source &s, int page, const FileInfo &, const DecodeHints &hints) {
  const Tiff t(s);
  t.selectPage(page);
  QImage image = decodePageOf(t, s.name(), hints);
  failIfCancelled(hints, s);
  return image;
}

}  // namespace

constinit const Reader tiffReader{"tiff", tiffSniff, tiffInfo, tiffDecode};

std::vector<QImage> tiffDecodePages(const Source &s, int first, int count) {
  const Tiff t(s);
  t.selectPage(first);
  std::vector<QImage> pages;
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !t.nextPage())
      fail(Result::PageOutOfRange, QStringLiteral("%1: page %2 does not exist").arg(s.name()).arg(first + i));
    pages.push_back(decodePageOf(t, s.name()));
    total += pages.back().sizeInBytes();
    if (total > limits().maxMemoryBytes)
      fail(Result::TooLarge, QStringLiteral("%1: the pages need more memory than allowed").arg(s.name()));
  }
  return pages;
}

QImage tiffDecodeBuffer(const uint8_t *d, size_t n, const QString &name, int page, FileInfo *info) {
  // The caller's bytes, not copied.
  const Source source =
      Source::fromData(QByteArray::fromRawData(reinterpret_cast<const char *>(d), qsizetype(n)), name);
  const Tiff t(source);
  t.selectPage(std::max(page, 1));
  if (info) {
    fillInfo(t, readFields(t), *info);
    return QImage();
  }
  return decodePageOf(t, name);
}

}  // namespace ombrix::raster::detail
