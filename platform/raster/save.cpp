// Saving bitmaps and converting files. Every format is encoded in memory first and then written
// through QSaveFile (a temporary file beside the target, renamed over it when complete), so a
// failed save leaves the file that was there untouched.
#include <tiffio.h>

#include <QBuffer>
#include <QImageWriter>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>

#include "platform/raster/rasterdetail.h"
#include "platform/runtime/filenames.h"

namespace ombrix::raster {

using detail::fail;

namespace {

// --- TIFF into memory --------------------------------------------------------------------------------

struct MemOut {
  // data holds the encoded TIFF as it grows, and pos is the offset where libtiff's next read or
  // write happens; both start empty and at zero, and only the callbacks below move them.
  QByteArray data;
  toff_t pos = 0;
};

// Serves libtiff's reads from the bytes written so far and returns 0 at or past the end. Example:
// with 100 bytes held, pos 90 and len 20, n is min(20, 10) = 10, and pos ends at 100.
tmsize_t outRead(thandle_t h, void *buf, tmsize_t len) {
  auto *m = static_cast<MemOut *>(h);
  if (len <= 0 || m->pos >= toff_t(m->data.size())) return 0;
  const tmsize_t n = std::min<tmsize_t>(len, tmsize_t(m->data.size() - qsizetype(m->pos)));
  std::memcpy(buf, m->data.constData() + m->pos, size_t(n));
  m->pos += toff_t(n);
  return n;
}
// Grows the buffer whenever pos + len runs past its end, so libtiff can seek back to patch earlier
// bytes or seek past the end and write there. A write ending beyond 4 × INT32_MAX bytes is refused
// with -1, which libtiff treats as a failed write.
tmsize_t outWrite(thandle_t h, void *buf, tmsize_t len) {
  auto *m = static_cast<MemOut *>(h);
  if (len < 0) return -1;
  const toff_t end = m->pos + toff_t(len);
  if (end > toff_t(INT32_MAX) * 4) return -1;
  if (end > toff_t(m->data.size())) m->data.resize(qsizetype(end));
  std::memcpy(m->data.data() + m->pos, buf, size_t(len));
  m->pos = end;
  return len;
}
// SEEK_CUR counts from pos, SEEK_END from the current size, and SEEK_SET or any other value from
// 0. A position past the end is accepted; the next write grows the buffer up to it.
toff_t outSeek(thandle_t h, toff_t off, int whence) {
  auto *m = static_cast<MemOut *>(h);
  const toff_t base = whence == SEEK_CUR ? m->pos : (whence == SEEK_END ? toff_t(m->data.size()) : 0);
  m->pos = base + off;
  return m->pos;
}
// There is nothing to release: the bytes live in the MemOut that encodeTiff owns, and they are
// read out after TIFFClose.
int outClose(thandle_t) {
  return 0;
}
// The size is the bytes written so far, and it grows as outWrite extends the buffer.
toff_t outSize(thandle_t h) {
  return toff_t(static_cast<MemOut *>(h)->data.size());
}
// Returning 0 tells libtiff the buffer cannot be memory-mapped, so it uses outRead instead.
int outMap(thandle_t, void **, toff_t *) {
  return 0;
}
void outUnmap(thandle_t, void *, toff_t) {}

// Picks one of five sample layouts from the image format and the compression, converting the image
// when the compression needs it. It then sets the TIFF tags for that layout, streams the rows one
// scanline at a time into a MemOut, and returns the finished bytes once TIFFClose has written the
// directory.
QByteArray encodeTiff(const QImage &source, const SaveOptions &options) {
  QImage image = source;
  const TiffCompression comp = options.tiffCompression;
  const bool ccitt = comp == TiffCompression::CcittG3 || comp == TiffCompression::CcittG4;
  // CCITT fax coding handles 1-bit data only, so any other depth is dithered to Format_Mono.
  // convertToDepth with 1 uses diffuse dithering.
  if (ccitt && image.format() != QImage::Format_Mono) image = convertToDepth(image, 1);
  // MonoLSB keeps the leftmost pixel in the low bit. The rows are copied to libtiff as they are,
  // so they must have the leftmost pixel in the high bit, as in Format_Mono.
  if (image.format() == QImage::Format_MonoLSB) image = image.convertToFormat(QImage::Format_Mono);
  // JPEG codes only 8-bit samples, so 1-bit and palette images become Grayscale8 when every colour
  // is grey, and RGB888 otherwise.
  if (comp == TiffCompression::Jpeg &&
      (image.format() == QImage::Format_Mono || image.format() == QImage::Format_Indexed8))
    image = image.convertToFormat(image.allGray() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);

  // kind fixes the samples per pixel, the bits per sample and the photometric tag below. The
  // switch assigns kind on every path.
  enum class Kind { Bilevel, Grey, Palette, Rgb, Rgba } kind;
  switch (image.format()) {
    case QImage::Format_Mono:
      kind = Kind::Bilevel;
      break;
    case QImage::Format_Grayscale8:
      kind = Kind::Grey;
      break;
    case QImage::Format_Indexed8:
      kind = Kind::Palette;
      break;
    // Every remaining format (RGB32, ARGB32, RGB555, Grayscale16 and so on) becomes tight 8-bit
    // RGB or RGBA. Alpha is dropped under JPEG, so under JPEG the kind is only ever Rgb or Grey.
    default:
      if (image.hasAlphaChannel() && comp != TiffCompression::Jpeg) {
        image = image.convertToFormat(QImage::Format_RGBA8888);
        kind = Kind::Rgba;
      } else {
        image = image.convertToFormat(QImage::Format_RGB888);
        kind = Kind::Rgb;
      }
  }

  MemOut out;
  // "w" creates a new TIFF. Every byte goes through the callbacks into out, so nothing touches the
  // disk here.
  TIFF *tif =
      TIFFClientOpen("save", "w", &out, outRead, outWrite, outSeek, outClose, outSize, outMap, outUnmap);
  if (!tif) fail(Result::WriteFailed, QStringLiteral("TIFF encoder cannot start"));
  const int w = image.width(), h = image.height();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // Rgb has 3 samples and Rgba 4. Bilevel, Grey and Palette each have a single sample, of 1 bit
  // for Bilevel and 8 bits otherwise.
  const int spp = kind == Kind::Rgb ? 3 : (kind == Kind::Rgba ? 4 : 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(kind == Kind::Bilevel ? 1 : 8));
  uint16_t compression = COMPRESSION_NONE;
  switch (comp) {
    case TiffCompression::None:
      compression = COMPRESSION_NONE;
      break;
    case TiffCompression::Lzw:
      compression = COMPRESSION_LZW;
      break;
    case TiffCompression::PackBits:
      compression = COMPRESSION_PACKBITS;
      break;
    case TiffCompression::Jpeg:
      compression = COMPRESSION_JPEG;
      break;
    case TiffCompression::Deflate:
      compression = COMPRESSION_ADOBE_DEFLATE;
      break;
    case TiffCompression::CcittG3:
      compression = COMPRESSION_CCITTFAX3;
      break;
    case TiffCompression::CcittG4:
      compression = COMPRESSION_CCITTFAX4;
      break;
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_JPEG) {
    // save has already rejected qualities outside 1 to 100; the clamp keeps this encoder within
    // range when it is called with other options.
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(options.quality, 1, 100));
    if (kind == Kind::Rgb) {
      // Colour JPEG is stored as YCbCr. JPEGCOLORMODE_RGB lets libtiff accept RGB scanlines and
      // convert them itself, which is why the rows below are plain RGB888.
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    }
  } else if (kind == Kind::Bilevel) {
    // Fax convention: 1 is black.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // Every Group 3 save uses 2D encoding, whichever Group 3 format code chose it.
    if (compression == COMPRESSION_CCITTFAX3)
      TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, uint32_t(GROUP3OPT_2DENCODING));
  } else if (kind == Kind::Grey) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  } else if (kind == Kind::Palette) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    // A TIFF colour map has 2^bitsPerSample entries, which is 256 here, each of 16 bits. Entries
    // beyond the image's colour table stay black.
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < std::min<int>(int(table.size()), 256); ++i) {
      // Multiplying by 257 spreads 0..255 over 0..65535 exactly: 255 × 257 = 65535 and 128 × 257 =
      // 32896.
      r[size_t(i)] = uint16_t(qRed(table[i]) * 257);
      g[size_t(i)] = uint16_t(qGreen(table[i]) * 257);
      b[size_t(i)] = uint16_t(qBlue(table[i]) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (kind == Kind::Rgba) {
      // RGBA8888 is not premultiplied, so the extra sample is declared as unassociated alpha.
      const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
  }
  // The horizontal predictor stores each sample as its difference from the sample to its left,
  // which helps LZW and Deflate on smooth 8-bit data. It is not used for palette indices or 1-bit
  // rows, where such differences mean nothing.
  if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) &&
      (kind == Kind::Rgb || kind == Kind::Rgba || kind == Kind::Grey))
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // Resolution is written only when both axes are known. Dots per metre become dots per inch by
  // multiplying by 0.0254, so 3780 dpm gives 96.012 dpi.
  const int dpmX = image.dotsPerMeterX(), dpmY = image.dotsPerMeterY();
  if (dpmX > 0 && dpmY > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpmX * 0.0254));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpmY * 0.0254));
  }
  // JPEG strips must hold whole rows of JPEG blocks, so the default height is rounded down to a
  // multiple of 16, with 16 as the least. For example, 100 becomes 96 and 10 becomes 16.
  const uint32_t rowsPerStrip = compression == COMPRESSION_JPEG
                                    ? 16 * std::max<uint32_t>(1, TIFFDefaultStripSize(tif, 0) / 16)
                                    : TIFFDefaultStripSize(tif, 0);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  // Bilevel rows: index 1 must be black for the fax convention.
  const bool flipBits =
      kind == Kind::Bilevel && image.colorCount() >= 2 && qGray(image.color(1)) > qGray(image.color(0));
  // Bilevel rows pack 8 pixels per byte, rounded up, so w = 10 gives 2 bytes. Other rows are w ×
  // spp bytes. Copying only rowBytes leaves out the padding at the end of each QImage scanline.
  const size_t rowBytes = kind == Kind::Bilevel ? size_t((w + 7) / 8) : size_t(w) * spp;
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < h; ++y) {
    // Each row is copied into a scratch buffer so the bit flip never alters the caller's image.
    // Padding bits past the width flip too but lie outside the picture.
    std::memcpy(row.data(), image.constScanLine(y), rowBytes);
    if (flipBits)
      for (uint8_t &b : row) b = uint8_t(~b);
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
      TIFFClose(tif);
      fail(Result::WriteFailed, QStringLiteral("TIFF encoding failed"));
    }
  }
  // TIFFClose flushes the last strip and the directory through outWrite and outSeek, so out.data
  // is complete only after it.
  TIFFClose(tif);
  return out.data;
}

// --- TGA ---------------------------------------------------------------------------------------------

QByteArray encodeTga(const QImage &source) {
  // TGA stores the width and the height in 16-bit fields.
  if (source.width() > 65535 || source.height() > 65535)
    fail(Result::Unsupported, QStringLiteral("TARGA holds at most 65535 x 65535 pixels"));
  // Grey output means image type 3 with one byte per pixel. Palette and 1-bit images qualify only
  // when every table colour is grey.
  const bool grey = source.format() == QImage::Format_Grayscale8 ||
                    ((source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono) &&
                     source.allGray());
  const bool alpha = source.hasAlphaChannel();
  const QImage image = grey ? source.convertToFormat(QImage::Format_Grayscale8)
                            : source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const int bytes = grey ? 1 : (alpha ? 4 : 3);
  QByteArray out;
  // The reserve covers the 18-byte header plus the pixels: 100 × 50 RGB needs 18 + 15000 bytes.
  out.reserve(18 + qsizetype(image.width()) * image.height() * bytes);
  const int w = image.width(), h = image.height();
  // Byte 2 is the image type, 2 for uncompressed colour or 3 for uncompressed grey. Bytes 12 to 15
  // hold the width and the height, low byte first, so 300 is stored as 0x2C, 0x01. Byte 16 is the
  // bits per pixel. In byte 17, 0x20 marks a top-left origin and the low bits give 8 alpha bits
  // when alpha is present.
  const char header[18] = {0,
                           0,
                           char(grey ? 3 : 2),
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           char(w & 0xFF),
                           char(w >> 8),
                           char(h & 0xFF),
                           char(h >> 8),
                           char(bytes * 8),
                           char(0x20 | (alpha ? 8 : 0))};
  out.append(header, 18);
  // Top-left origin; pixels as B, G, R (, A).
  for (int y = 0; y < h; ++y) {
    if (grey) {
      // Grey rows are copied straight, w bytes each, which leaves out the scanline padding.
      out.append(reinterpret_cast<const char *>(image.constScanLine(y)), w);
      continue;
    }
    // After the conversion each pixel is one QRgb word. qBlue, qGreen and qRed read the channels
    // independently of byte order.
    const auto *px = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(char(qBlue(px[x])));
      out.append(char(qGreen(px[x])));
      out.append(char(qRed(px[x])));
      if (alpha) out.append(char(qAlpha(px[x])));
    }
  }
  return out;
}

// Encodes with Qt's image plugins into a byte array that a QBuffer wraps.
QByteArray encodeQt(const QImage &image, const char *format, int quality, bool progressive) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // A negative quality leaves the writer's default in place; the lossless formats pass -1.
  if (quality >= 0) writer.setQuality(std::clamp(quality, 1, 100));
  if (progressive) writer.setProgressiveScanWrite(true);
  if (!writer.write(image))
    fail(Result::WriteFailed,
         QStringLiteral("%1 encoding failed: %2").arg(QLatin1String(format), writer.errorString()));
  return bytes;
}

// Why writing `size` bytes to `path` failed. A full disk is named as such: Qt reports a short write
// or a failed flush on a full disk as "Unknown error".
QString writeFailure(const QString &path, const QFileDevice &file, int sysError, qint64 size) {
  const QStorageInfo volume(QFileInfo(path).absolutePath());
  const bool full = sysError == ENOSPC || sysError == EDQUOT || file.errorString().contains("No space left") ||
                    (volume.isValid() && volume.bytesAvailable() < size);
  return QStringLiteral("%1: %2").arg(path, full ? QStringLiteral("disk full") : file.errorString());
}

void writeAtomically(const QString &path, const QByteArray &bytes) {
  // This path goes through writeFileAtomically, which reports its own error text.
  if (hasRawBytes(path)) {  // a name that is not UTF-8: QSaveFile could not name it
    QString error;
    if (!writeFileAtomically(path, bytes, error))
      fail(Result::WriteFailed, QStringLiteral("%1: %2").arg(displayFileName(path), error));
    return;
  }
  QSaveFile file(path);
  // errno is cleared before each call so a value left by an earlier call is not taken as the cause
  // of this failure.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) fail(Result::WriteFailed, writeFailure(path, file, errno, bytes.size()));
  qint64 done = 0;
  // write may accept fewer bytes than asked, so the loop continues from done until all bytes are
  // written or a call returns 0 or less.
  while (done < bytes.size()) {
    errno = 0;
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) {
      // The reason is captured before cancelWriting so that it describes the failed write.
      // cancelWriting discards the temporary file and leaves the target as it was.
      const QString why = writeFailure(path, file, errno, bytes.size() - done);
      file.cancelWriting();
      fail(Result::WriteFailed, why);
    }
    done += n;
  }
  errno = 0;
  // commit is where the temporary file replaces the target. Until it succeeds, the old file is
  // unchanged.
  if (!file.commit()) fail(Result::WriteFailed, writeFailure(path, file, errno, 0));
}

}  // namespace

// Maps a numeric format code onto SaveOptions and returns nullopt for an unknown code. Variants
// that differ only in subsampling, colour space, RLE or ASCII collapse onto the same options, and
// every field the switch does not set keeps the SaveOptions default.
std::optional<SaveOptions> saveOptionsForFormatCode(int code) {
  SaveOptions o;
  switch (code) {
    case FormatCode::Jpeg444:
    case FormatCode::Jpeg420:
    case FormatCode::Jpeg422:
      o.format = SaveFormat::Jpeg;
      break;
    case FormatCode::Png:
      o.format = SaveFormat::Png;
      break;
    case FormatCode::BmpRaw:
    case FormatCode::BmpRle:
      o.format = SaveFormat::Bmp;
      break;
    case FormatCode::Gif:
      o.format = SaveFormat::Gif;
      break;
    case FormatCode::Tga:
      o.format = SaveFormat::Tga;
      break;
    case FormatCode::PbmAscii:
    case FormatCode::PbmBinary:
      o.format = SaveFormat::Pbm;
      break;
    case FormatCode::PgmAscii:
    case FormatCode::PgmBinary:
      o.format = SaveFormat::Pgm;
      break;
    case FormatCode::PpmAscii:
    case FormatCode::PpmBinary:
      o.format = SaveFormat::Ppm;
      break;
    case FormatCode::WebP:
      o.format = SaveFormat::WebP;
      break;
    case FormatCode::TiffRaw:
    case FormatCode::TiffRawCmyk:
    case FormatCode::TiffRawYcc:
      o.format = SaveFormat::Tiff;
      o.tiffCompression = TiffCompression::None;
      break;
    case FormatCode::TiffLzw:
    case FormatCode::TiffLzwCmyk:
    case FormatCode::TiffLzwYcc:
      o.format = SaveFormat::Tiff;
      o.tiffCompression = TiffCompression::Lzw;
      break;
    case FormatCode::TiffPackBits:
    case FormatCode::TiffPackBitsCmyk:
    case FormatCode::TiffPackBitsYcc:
      o.format = SaveFormat::Tiff;
      o.tiffCompression = TiffCompression::PackBits;
      break;
    case FormatCode::TiffJpeg444:
    case FormatCode::TiffJpeg420:
    case FormatCode::TiffJpeg422:
      o.format = SaveFormat::Tiff;
      o.tiffCompression = TiffCompression::Jpeg;
      break;
    case FormatCode::TiffG3_1D:
    case FormatCode::TiffG3_2D:
      o.format = SaveFormat::Tiff;
      o.tiffCompression = TiffCompression::CcittG3;
      // CCITT codes force a depth of 1, so save dithers to 1 bit before encodeTiff runs.
      o.bitsPerPixel = 1;
      break;
    case FormatCode::TiffG4:
    case FormatCode::TiffCcitt:
      o.format = SaveFormat::Tiff;
      o.tiffCompression = TiffCompression::CcittG4;
      o.bitsPerPixel = 1;
      break;
    case FormatCode::TiffDeflate:
      o.format = SaveFormat::Tiff;
      o.tiffCompression = TiffCompression::Deflate;
      break;
    default:
      return std::nullopt;
  }
  return o;
}

// Validates the arguments, converts the image to the requested depth when one is given, encodes it
// in memory for the chosen format, and only then replaces the file.
void save(const QImage &source, const QString &path, const SaveOptions &options) {
  if (source.isNull())
    fail(Result::InvalidArgument, QStringLiteral("%1: there is no bitmap to save").arg(path));
  if (path.isEmpty()) fail(Result::InvalidArgument, QStringLiteral("no file name to save to"));
  const int bpp = options.bitsPerPixel;
  // A depth of 0 keeps the source's own format; only the listed depths are accepted.
  if (bpp != 0 && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    fail(Result::InvalidArgument, QStringLiteral("bits per pixel %1 is not supported").arg(bpp));
  if (options.quality < 1 || options.quality > 100)
    fail(Result::InvalidArgument, QStringLiteral("quality %1 is outside 1 to 100").arg(options.quality));
  QImage image = bpp ? convertToDepth(source, bpp) : source;
  QByteArray bytes;
  switch (options.format) {
    case SaveFormat::Jpeg: {
      // JPEG holds grey or colour, no palette and no alpha.
      const bool grey = image.format() == QImage::Format_Grayscale8 ||
                        (image.format() == QImage::Format_Mono) ||
                        (image.format() == QImage::Format_Indexed8 && image.allGray());
      image = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
      bytes = encodeQt(image, "jpeg", options.quality, options.progressive);
      break;
    }
    case SaveFormat::Png:
      bytes = encodeQt(image, "png", -1, false);
      break;
    case SaveFormat::Bmp:
      // RGB555 and RGB888 are widened to RGB32. Grayscale8 becomes an 8-bit palette of 256 linear
      // greys through convertToDepth.
      if (image.format() == QImage::Format_RGB555 || image.format() == QImage::Format_RGB888 ||
          image.format() == QImage::Format_Grayscale8)
        image = image.format() == QImage::Format_Grayscale8 ? convertToDepth(image, 8)
                                                            : image.convertToFormat(QImage::Format_RGB32);
      bytes = encodeQt(image, "bmp", -1, false);
      break;
    case SaveFormat::Tiff:
      bytes = encodeTiff(image, options);
      break;
    case SaveFormat::Gif:
      // GIF goes through libvips. The last argument is the requested depth capped at 8, or 8 when
      // no depth was asked: 24 gives 8, 4 gives 4 and 0 gives 8.
      bytes = detail::vipsEncode(image, ".gif", options.quality, bpp ? std::min(bpp, 8) : 8);
      break;
    case SaveFormat::Tga:
      bytes = encodeTga(image);
      break;
    case SaveFormat::Pbm:
      // PBM is always 1 bit, so any image is dithered to 1 bit first.
      bytes = encodeQt(convertToDepth(image, 1), "pbm", -1, false);
      break;
    case SaveFormat::Pgm:
      bytes = encodeQt(image.convertToFormat(QImage::Format_Grayscale8), "pgm", -1, false);
      break;
    case SaveFormat::Ppm:
      bytes = encodeQt(image.convertToFormat(QImage::Format_RGB32), "ppm", -1, false);
      break;
    case SaveFormat::WebP:
      bytes = encodeQt(image, "webp", options.quality, false);
      break;
  }
  // An empty result counts as a failure, so a zero-length file never replaces the target.
  if (bytes.isEmpty())
    fail(Result::WriteFailed, QStringLiteral("%1: the encoder produced no data").arg(path));
  writeAtomically(path, bytes);
}

void convertFile(const QString &source, int page, const QString &target, const SaveOptions &options) {
  // Only the one requested page is loaded and saved, with the same options as save.
  const QImage image = loadPage(source, page, 0);
  save(image, target, options);
}

}  // namespace ombrix::raster
