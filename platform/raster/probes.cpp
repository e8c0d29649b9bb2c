// The table of format probes and the readers built on Qt's image readers and libjpeg-turbo.
//
// Order of precedence: formats with a long, unambiguous signature first (JPEG, PNG, GIF, TIFF, BMP,
// RIFF/WebP, PSD, JPEG 2000, EPS, metafiles), then short or weak signatures (ICO/CUR, headerless
// DIB, PCX, SGI, Sun raster, MS Paint, FLIC, PhotoCD, XWD, HEIF, SVG, XPM, XBM, PNM), then formats
// recognised only by the plausibility of their header (TGA, WBMP), and libvips (with its ImageMagick
// loader) last. Nothing is recognised by the file's ending.
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <mutex>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster::detail {

namespace {

// Builds the "file name: message" text that every probe error in this file carries.
QString tr1(const Source &s, const char *what) {
  return QStringLiteral("%1: %2").arg(s.name(), QLatin1String(what));
}

// Never returns, so callers write a check, call this, and then carry on as if the value they
// checked were valid.
[[noreturn]] void corrupt(const Source &s, const char *what) {
  fail(Result::Corrupt, tr1(s, what));
}

// Rounds a bit depth up to the nearest of 1, 4, 8, 16, 24 and 32. For example 2 gives 4 and 12
// gives 16; zero or negative gives 1, and anything above 24 gives 32.
int bitsToBpp(int bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// --- Qt's readers ---------------------------------------------------------------------------------

// Qt's allocation limit is one process-wide value: it is set once here and again by setLimits(),
// never per read, so that readers on several threads do not race on it.
void applyQtAllocationLimit() {
  // call_once makes a second thread that arrives during the first call wait until the limit is
  // set, so no Qt read starts with Qt's own default.
  static std::once_flag once;
  std::call_once(once, [] { updateQtAllocationLimit(limits()); });
}

// Decodes page `page` (1-based) with Qt's reader for `format`, forced rather than guessed, from an
// in-memory copy of the source. With `scaledDecode` the reader is asked for a reduced size;
// otherwise the page comes back at full size.
QImage qtDecode(const Source &s, const char *format, int page, const DecodeHints &hints, QSize natural,
                bool scaledDecode) {
  QByteArray bytes = s.bytes();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Auto-transform is off so the page keeps its stored layout, the one prepareForDisplay expects
  // before it turns the image.
  reader.setAutoTransform(false);
  applyQtAllocationLimit();
  // Scaling is asked for only when a non-empty maximum is given and the natural size exceeds it.
  // For example 4000x3000 into 1000x1000 gives 1000x750. expandedTo keeps a very thin page such as
  // 10000x1 from scaling to a zero height.
  if (scaledDecode && hints.maxSize.isValid() && !hints.maxSize.isEmpty() && natural.isValid() &&
      (natural.width() > hints.maxSize.width() || natural.height() > hints.maxSize.height())) {
    reader.setScaledSize(natural.scaled(hints.maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  QImage image;
  // Skips page - 1 frames. When jumpToNextImage fails, a read consumes the frame instead, and only
  // a failed read reports the page as unreachable.
  for (int i = 1; i < page; ++i) {
    if (!reader.jumpToNextImage()) {
      // Readers without random access: read through the frames before the wanted one.
      if (!reader.read(&image)) fail(Result::PageOutOfRange, tr1(s, "page cannot be reached"));
    }
  }
  // A failure on the wanted page itself is reported as damage, with Qt's own error text.
  if (!reader.read(&image))
    fail(Result::Corrupt, QStringLiteral("%1: %2").arg(s.name(), reader.errorString()));
  return image;
}

// --- JPEG --------------------------------------------------------------------------------------------

bool jpegSniff(const uint8_t *d, size_t n) {
  // SOI (FF D8) followed by the 0xFF of the next marker.
  return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

// Resolution from an Exif block (APP1 after "Exif\0\0"): IFD0 XResolution / YResolution / unit.
void exifResolution(const uint8_t *d, size_t n, FileInfo &info) {
  // Reads outside the block set r.bad rather than failing one by one, so bad is checked after each
  // group of reads.
  ByteReader r(d, n);
  if (n < 8) return;
  // Anything other than "II" is read as big-endian; no "MM" check is made here.
  const bool le = d[0] == 'I' && d[1] == 'I';
  auto u16 = [&](size_t o) { return le ? r.le16(o) : r.be16(o); };
  auto u32 = [&](size_t o) { return le ? r.le32(o) : r.be32(o); };
  const uint32_t ifd = u32(4);
  const uint16_t count = u16(ifd);
  // An entry count above 1000 is taken as garbage, which also bounds the loop.
  if (r.bad || count > 1000) return;
  double xres = 0, yres = 0;
  // Starts as inches (2), so a block without a unit tag still gives dots per inch.
  int unit = 2;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
    const uint16_t tag = u16(e);
    const uint16_t type = u16(e + 2);
    if (r.bad) return;
    // A RATIONAL value lives at the offset in the entry as numerator and denominator; for example
    // 300/1 gives 300. A zero denominator leaves the value unset.
    if ((tag == 0x11A || tag == 0x11B) && type == 5) {
      const uint32_t off = u32(e + 8);
      const uint32_t num = u32(off), den = u32(off + 4);
      if (!r.bad && den) (tag == 0x11A ? xres : yres) = double(num) / den;
    } else if ((tag == 0x11A || tag == 0x11B) && (type == 3 || type == 4)) {
      // Some writers store the resolution as a plain integer.
      (tag == 0x11A ? xres : yres) = type == 3 ? u16(e + 8) : u32(e + 8);
    } else if (tag == 0x128) {
      // The unit's SHORT value sits in the first two bytes of the value field.
      unit = u16(e + 8);
    }
  }
  if (r.bad) return;
  // Centimetres (3) are scaled by 2.54, so 118.11 per cm gives 300 dpi. Inches are kept as they
  // are. Any other unit (1, no unit) gives 0 and leaves the dpi untouched.
  const double f = unit == 3 ? 2.54 : (unit == 2 ? 1.0 : 0.0);
  if (f > 0 && xres > 0 && yres > 0) {
    info.xDpi = xres * f;
    info.yDpi = yres * f;
  }
}

// Walks the markers after SOI up to the first frame header, taking the resolution from JFIF or
// EXIF on the way. Size, depth, compression and subsampling come from that frame header, and the
// walk stops there. SOS or EOI before any frame header, or a segment running past the end, is
// reported as damage.
void jpegInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  size_t pos = 2;
  bool haveJfifDpi = false;
  while (true) {
    // Skip fill bytes and any junk up to the next marker.
    while (pos < s.size() && s.data()[pos] != 0xFF) ++pos;
    while (pos < s.size() && s.data()[pos] == 0xFF) ++pos;
    // Running out of bytes before a frame header is damage; the loop has no other exit apart from
    // the frame header and errors.
    if (pos >= s.size()) corrupt(s, "JPEG header ends before the frame header");
    const uint8_t marker = s.data()[pos++];
    // SOI, TEM and RST0..7 stand alone without a length field.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) corrupt(s, "JPEG data without a frame header");
    // pos is at the length field, and the length counts its own two bytes, so has(pos, len) keeps
    // the whole segment inside the file.
    const uint16_t len = r.be16(pos);
    if (r.bad || len < 2 || !r.has(pos, len)) corrupt(s, "truncated JPEG header");
    const uint8_t *seg = s.data() + pos + 2;
    const size_t segLen = len - 2u;
    // JFIF units sit at byte 7 and the two big-endian densities at 8 and 10. Unit 1 is per inch;
    // unit 2 is per cm and is multiplied by 2.54, so 28 per cm gives 71.12 dpi.
    if (marker == 0xE0 && segLen >= 12 && std::memcmp(seg, "JFIF\0", 5) == 0) {
      const int unit = seg[7];
      const int xd = (seg[8] << 8) | seg[9], yd = (seg[10] << 8) | seg[11];
      if ((unit == 1 || unit == 2) && xd > 0 && yd > 0) {
        const double f = unit == 2 ? 2.54 : 1.0;
        info.xDpi = xd * f;
        info.yDpi = yd * f;
        haveJfifDpi = true;
      }
    } else if (marker == 0xE1 && segLen > 14 && std::memcmp(seg, "Exif\0\0", 6) == 0 && !haveJfifDpi) {
      exifResolution(seg + 6, segLen - 6, info);
    } else if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (segLen < 6) corrupt(s, "truncated JPEG frame header");
      const int precision = seg[0];
      const int height = (seg[1] << 8) | seg[2];
      const int width = (seg[3] << 8) | seg[4];
      const int comps = seg[5];
      // Each component adds three bytes (id, sampling factors, table) after the six fixed bytes.
      if (comps < 1 || comps > 4 || segLen < size_t(6 + 3 * comps)) corrupt(s, "bad JPEG frame header");
      // A zero height, which would have to be given later in the stream, is refused.
      if (height == 0) corrupt(s, "JPEG without a height in its frame header");
      info.width = width;
      info.height = height;
      // Four-component (CMYK) files are also counted as 24 bits, the depth they are shown at.
      info.bitsPerPixel = comps == 1 ? 8 : 24;
      // Lossless is SOF3/7/11/15 and progressive is SOF2/6/10/14; the rest are treated as
      // sequential.
      const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
      const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      info.compression = lossless
                             ? QStringLiteral("Lossless JPEG")
                             : (progressive ? QStringLiteral("Progressive JPEG") : QStringLiteral("JPEG"));
      Q_UNUSED(precision);
      int code = FormatCode::Jpeg444;
      if (comps >= 3 && !lossless) {
        // Component 0's sampling byte holds horizontal in the high nibble and vertical in the low
        // one; component c's byte is at 7 + 3c.
        const int h0 = seg[7] >> 4, v0 = seg[7] & 15;
        bool others1 = true;
        for (int c = 1; c < comps; ++c) others1 = others1 && seg[7 + 3 * c] == 0x11;
        // Subsampling is named only for three components whose chroma are 1x1. For example a Y
        // byte of 0x22 gives 4:2:0 and 0x21 gives 4:2:2. Anything else stays 4:4:4.
        if (others1 && comps == 3) {
          if (h0 == 2 && v0 == 2)
            code = FormatCode::Jpeg420;
          else if (h0 == 2 && v0 == 1)
            code = FormatCode::Jpeg422;
          else if (h0 == 4 && v0 == 1)
            code = FormatCode::Jpeg420;  // 4:1:1
          else if (h0 == 1 && v0 == 2)
            code = FormatCode::Jpeg422;  // 4:4:0, the 4:2:2 family turned
        }
      }
      info.formatCode = code;
      // The rest of the file, including later segments, is never looked at.
      return;
    }
    // Moves past the length field and body to the next marker.
    pos += len;
  }
}

// mgr must stay the first member: libjpeg only holds a pointer to it, and the handlers cast that
// pointer back to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

// Replaces libjpeg's default, which ends the process. It keeps the message and jumps back to the
// setjmp in jpegRun.
void jpegErrorExit(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<JpegError *>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
  auto *err = reinterpret_cast<JpegError *>(cinfo->err);
  // Only warnings (level < 0) are acted on; trace messages are dropped.
  if (level < 0) {
    // A premature end of data is a truncated file: refuse it instead of showing grey fill.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
      err->truncated = true;
      (*cinfo->err->format_message)(cinfo, err->message);
      std::longjmp(err->jump, 1);
    }
    // The default handler that would count warnings is replaced, so the count is kept here. A
    // flood of corrupt-data warnings is cut off at 10000.
    if (++cinfo->err->num_warnings > 10000) {
      std::snprintf(err->message, sizeof err->message, "too many corrupt-data warnings");
      std::longjmp(err->jump, 1);
    }
  }
}

// mgr comes first for the same cast-back reason as JpegError.
struct JpegProgress {
  jpeg_progress_mgr mgr;
  j_decompress_ptr cinfo;
};

void jpegProgress(j_common_ptr cinfo) {
  // Hostile progressive files can hold thousands of tiny scans; a real file has a handful.
  auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // Counting scans only makes sense for a decompressor, hence the is_decompressor check on the
  // common pointer.
  if (d->is_decompressor && d->input_scan_number > 1000) {
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "too many progressive scans");
    std::longjmp(err->jump, 1);
  }
}

// Everything a decode touches lives here, on the heap, so that a longjmp out of libjpeg skips no
// C++ destructor and leaves no automatic variable in an undefined state.
struct JpegJob {
  // Zero-initialised, so err.message is an empty string until a handler writes it.
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  JpegProgress progress{};
  // Set only once jpeg_create_decompress has run, so the destructor never destroys an uncreated
  // object.
  bool created = false;
  QImage image;
  std::vector<uint8_t> row;
  // Runs on success, on a libjpeg error caught by setjmp, and on an engine error thrown from
  // jpegRun, because the job is owned by the unique_ptr in jpegDecodeImpl.
  ~JpegJob() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// False after a libjpeg error (the message is in job.err.message). Throws the engine's errors for
// limits; no libjpeg call is active then.
bool jpegRun(JpegJob &job, const Source &s, const DecodeHints &hints) {
  // The error manager is installed before create, because creating can itself raise an error.
  job.cinfo.err = jpeg_std_error(&job.err.mgr);
  job.err.mgr.error_exit = jpegErrorExit;
  job.err.mgr.emit_message = jpegEmitMessage;
  // Returns 0 when first called. After a longjmp from any handler it returns non-zero, and the
  // decode ends with false.
  if (setjmp(job.err.jump)) return false;
  jpeg_create_decompress(&job.cinfo);
  job.created = true;
  job.progress.mgr.progress_monitor = jpegProgress;
  job.cinfo.progress = &job.progress.mgr;
  // The whole file is given to libjpeg from memory.
  jpeg_mem_src(&job.cinfo, s.data(), static_cast<unsigned long>(s.size()));
  // With TRUE a tables-only stream raises an error, so any result other than OK is a failure.
  if (jpeg_read_header(&job.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  const int width = int(job.cinfo.image_width), height = int(job.cinfo.image_height);
  // This and allocImage may throw engine errors; libjpeg has no call running at those points.
  checkDimensions(width, height, s.name());
  // DCT scaling: the smallest of 1/1, 1/2, 1/4, 1/8 that still covers the wanted size.
  int denom = 1;
  if (hints.maxSize.isValid() && !hints.maxSize.isEmpty()) {
    const QSize want = QSize(width, height).scaled(hints.maxSize, Qt::KeepAspectRatio);
    // Doubles the denominator while the reduced size still covers the target. For example
    // 4000x3000 for 1000x750 reaches 4 (1000x750), and 8 would give 500, so it stops there.
    while (denom < 8 && width / (denom * 2) >= want.width() && height / (denom * 2) >= want.height())
      denom *= 2;
  }
  job.cinfo.scale_num = 1;
  job.cinfo.scale_denom = unsigned(denom);
  // Grey stays grey. CMYK and YCCK are decoded to CMYK and converted below. Everything else is
  // decoded to BGRX, whose byte order is Format_RGB32's on little-endian machines, so rows go
  // straight into the image.
  const J_COLOR_SPACE in = job.cinfo.jpeg_color_space;
  QImage::Format format = QImage::Format_RGB32;
  if (in == JCS_GRAYSCALE) {
    job.cinfo.out_color_space = JCS_GRAYSCALE;
    format = QImage::Format_Grayscale8;
  } else if (in == JCS_CMYK || in == JCS_YCCK) {
    job.cinfo.out_color_space = JCS_CMYK;
  } else {
    job.cinfo.out_color_space = JCS_EXT_BGRX;
  }
  // The faster, less exact DCT is used only for reduced output.
  if (denom > 1) job.cinfo.dct_method = JDCT_IFAST;
  // Computes output_width/height for the chosen scale, so the image is allocated at the reduced
  // size.
  jpeg_calc_output_dimensions(&job.cinfo);
  job.image = allocImage(int(job.cinfo.output_width), int(job.cinfo.output_height), format, s.name());
  jpeg_start_decompress(&job.cinfo);
  const bool cmyk = job.cinfo.out_color_space == JCS_CMYK;
  // With an Adobe marker the CMYK values are stored inverted and are used as they are. Without one
  // they are inverted below, so both cases end up in the same form.
  const bool adobeInverted = cmyk && job.cinfo.saw_Adobe_marker;
  // Only CMYK needs a separate 4-byte-per-pixel row; other spaces decode straight into the image's
  // scan line.
  if (cmyk) job.row.resize(size_t(job.cinfo.output_width) * 4);
  // Progressive files only give their rows at the end; the row limit applies to baseline files.
  const unsigned stopAt = (hints.topRows > 0 && !job.cinfo.progressive_mode && denom == 1)
                              ? std::min<unsigned>(unsigned(hints.topRows), job.cinfo.output_height)
                              : job.cinfo.output_height;
  while (job.cinfo.output_scanline < stopAt) {
    uint8_t *line = job.image.scanLine(int(job.cinfo.output_scanline));
    JSAMPROW rows[1] = {cmyk ? job.row.data() : line};
    // Anything but exactly one row is a failure, and the message stays empty unless a handler
    // wrote one.
    if (jpeg_read_scanlines(&job.cinfo, rows, 1) != 1) return false;
    if (cmyk) {
      auto *out = reinterpret_cast<QRgb *>(line);
      const uint8_t *px = job.row.data();
      for (unsigned x = 0; x < job.cinfo.output_width; ++x) {
        int c = px[4 * x], m = px[4 * x + 1], y = px[4 * x + 2], k = px[4 * x + 3];
        if (!adobeInverted) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        // Each channel is multiplied by the inverted black. For example c = 255, k = 255 (no cyan,
        // no black) gives 255, full red.
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
      }
    }
  }
  // Stopping early needs jpeg_abort_decompress, because finish would raise an error for the rows
  // not read.
  if (stopAt < job.cinfo.output_height) {
    // The rest of the page is left for a later, complete decode.
    // All-zero rows are black in both formats (RGB32 ignores the alpha byte).
    for (int y = int(stopAt); y < job.image.height(); ++y)
      std::memset(job.image.scanLine(y), 0, size_t(job.image.bytesPerLine()));
    jpeg_abort_decompress(&job.cinfo);
    return true;
  }
  // Reads on to the end of the stream, where a truncation warning can still jump to the setjmp.
  jpeg_finish_decompress(&job.cinfo);
  return true;
}

QImage jpegDecodeImpl(const Source &s, const FileInfo &, const DecodeHints &hints) {
  auto job = std::make_unique<JpegJob>();
  if (!jpegRun(*job, s, hints)) {
    // The message is empty when libjpeg stopped without an error, for example when a header was
    // not OK; the generic text is used then.
    const QString message = QString::fromLatin1(job->err.message);
    fail(Result::Corrupt, QStringLiteral("%1: %2").arg(
                              s.name(), message.isEmpty() ? QStringLiteral("damaged JPEG data") : message));
  }
  // The image is moved out before the job, and with it libjpeg's state, is destroyed.
  return std::move(job->image);
}

// The page argument is ignored: a JPEG has one page.
QImage jpegDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  return jpegDecodeImpl(s, info, hints);
}

// --- PNG -----------------------------------------------------------------------------------------------

bool pngSniff(const uint8_t *d, size_t n) {
  // The fixed 8-byte PNG signature.
  return n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0;
}

void pngInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  // IHDR must be the first chunk, with its fixed length of 13, right after the signature.
  if (r.be32(8) != 13 || !r.startsWith(12, "IHDR", 4)) corrupt(s, "PNG without a header chunk");
  // Clamped so that a huge unsigned value does not turn negative in int.
  info.width = int(std::min<uint32_t>(r.be32(16), INT32_MAX));
  info.height = int(std::min<uint32_t>(r.be32(20), INT32_MAX));
  // Bit depth, colour type and interlace method sit at fixed IHDR offsets 24, 25 and 28.
  const int depth = r.u8(24), colour = r.u8(25), interlace = r.u8(28);
  if (r.bad) corrupt(s, "truncated PNG header");
  // Grey (0) counts at most 8 bits and RGB (2) 24 even at 16-bit depth, palette (3) by its depth,
  // and grey+alpha (4) and RGBA (6) 32. Any other type is damage.
  switch (colour) {
    case 0:
      info.bitsPerPixel = bitsToBpp(std::min(depth, 8));
      break;
    case 2:
      info.bitsPerPixel = 24;
      break;
    case 3:
      info.bitsPerPixel = bitsToBpp(depth);
      break;
    case 4:
    case 6:
      info.bitsPerPixel = 32;
      break;
    default:
      corrupt(s, "PNG with an unknown colour type");
  }
  info.formatCode = FormatCode::Png;
  info.compression = interlace ? QStringLiteral("Deflate, interlaced") : QStringLiteral("Deflate");
  // Resolution: pHYs before the first IDAT.
  size_t pos = 33;
  // Chunks start at 33 (8 signature + 12 framing + 13 IHDR). The walk stops at the first IDAT,
  // because pHYs counts only before the image data.
  for (int guard = 0; guard < 10000 && r.has(pos, 8); ++guard) {
    const uint32_t len = r.be32(pos);
    if (r.startsWith(pos + 4, "IDAT", 4) || r.startsWith(pos + 4, "IEND", 4)) break;
    // Unit 1 is pixels per metre: times 0.0254, rounded to two decimals. For example 2835 gives
    // 72.01.
    if (r.startsWith(pos + 4, "pHYs", 4) && len >= 9 && r.has(pos + 8, 9)) {
      const uint32_t x = r.be32(pos + 8), y = r.be32(pos + 12);
      if (r.u8(pos + 16) == 1) {
        info.xDpi = std::round(x * 0.0254 * 100) / 100;
        info.yDpi = std::round(y * 0.0254 * 100) / 100;
      }
    }
    // A length beyond the file ends the walk before pos can run past the data or overflow.
    if (len > s.size()) break;
    pos += size_t(len) + 12;
  }
}

QImage pngDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  // libpng allocates what a chunk's length field claims before it reads the data: a chunk that
  // claims more than the file holds is refused here (a 382-byte file could make it take 1.6 GB).
  ByteReader r(s.data(), s.size());
  size_t pos = 8;
  bool idat = false;
  // r.has(pos, 8) keeps size - pos - 8 below from wrapping; each chunk's data must fit in what
  // follows its header.
  for (int guard = 0; guard < 1'000'000 && r.has(pos, 8); ++guard) {
    const uint32_t len = r.be32(pos);
    if (len > s.size() - pos - 8) corrupt(s, "PNG chunk longer than the file");
    // At least one IDAT must come before IEND; what follows IEND is not checked.
    idat = idat || r.startsWith(pos + 4, "IDAT", 4);
    if (r.startsWith(pos + 4, "IEND", 4)) break;
    pos += size_t(len) + 12;
  }
  if (!idat) corrupt(s, "PNG without image data");
  // PNG is decoded at full size; the hints apply only through the page index.
  return qtDecode(s, "png", page, hints, QSize(info.width, info.height), false);
}

// --- GIF -----------------------------------------------------------------------------------------------

bool gifSniff(const uint8_t *d, size_t n) {
  // 13 bytes covers the header and the logical screen descriptor read by gifInfo.
  return n >= 13 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0);
}

void gifInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  // Screen width and height sit at 6 and 8. In the flags at 10, bit 7 means a global colour table
  // and the low 3 bits give its size.
  info.width = r.le16(6);
  info.height = r.le16(8);
  const uint8_t flags = r.u8(10);
  info.formatCode = FormatCode::Gif;
  info.compression = QStringLiteral("LZW");
  // The colour table exponent plus one is the depth. Without a global table it is 8, until the
  // first frame's local table says otherwise.
  int bits = (flags & 0x80) ? (flags & 7) + 1 : 8;
  // A table of 2^(n+1) three-byte entries follows the header. For example flags 0xF7 gives 256
  // entries, and the blocks begin at 781.
  size_t pos = 13 + ((flags & 0x80) ? 3u * (1u << ((flags & 7) + 1)) : 0u);
  int frames = 0;
  const int maxPages = limits().maxPages;
  // Count the frames: walk the blocks up to the trailer or the end of the data.
  while (r.has(pos, 1) && frames < maxPages) {
    // The walk is capped at maxPages frames, so a long animation is counted only up to the limit.
    const uint8_t block = r.u8(pos);
    if (block == 0x3B) break;
    if (block == 0x2C) {
      // Image descriptor: left and top at +1 and +3, width and height at +5 and +7, flags at +9.
      const uint8_t lf = r.u8(pos + 9);
      if (frames == 0 && !(flags & 0x80) && (lf & 0x80)) bits = (lf & 7) + 1;
      // A zero screen size is replaced by the first frame's size.
      if (frames == 0 && (info.width == 0 || info.height == 0)) {
        info.width = r.le16(pos + 5);
        info.height = r.le16(pos + 7);
      }
      // Moves past the 10-byte descriptor, the local table and the LZW code-size byte; the data
      // sub-blocks are skipped below.
      pos += 10 + ((lf & 0x80) ? 3u * (1u << ((lf & 7) + 1)) : 0u) + 1;  // + LZW code size
      ++frames;
    } else if (block == 0x21) {
      // An extension is 0x21 and a label, followed by sub-blocks like image data.
      pos += 2;
    } else {
      break;  // damaged stream: what was counted stands
    }
    // Each sub-block is a length byte and that many bytes; a zero length ends the chain.
    while (r.has(pos, 1)) {
      const uint8_t len = r.u8(pos);
      pos += size_t(len) + 1;
      if (len == 0) break;
    }
  }
  // No frame at all, not even before damage, makes the file unusable.
  if (frames == 0) corrupt(s, "GIF without an image");
  info.pageCount = frames;
  info.bitsPerPixel = bitsToBpp(bits);
}

QImage gifDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "gif", page, hints, QSize(info.width, info.height), false);
}

// --- BMP and headerless DIB ---------------------------------------------------------------------

bool bmpSniff(const uint8_t *d, size_t n) {
  // "BM" plus a known info header size at 14 (the sizes of the core, OS/2 and Windows header
  // variants).
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t hs = ByteReader(d, n).le32(14);
  return hs == 12 || hs == 16 || hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124;
}

// Reads the info header at `off`: 14 after a file header, or 0 for a clipboard DIB. Sizes, depth,
// compression and dpi go into info, and a bad size or bit count is damage.
void dibHeaderInfo(const Source &s, size_t off, FileInfo &info, bool fileHeader) {
  ByteReader r(s.data(), s.size());
  const uint32_t hs = r.le32(off);
  int bits;
  uint32_t compression = 0;
  // The 12-byte core header has 16-bit sizes and no compression field.
  if (hs == 12) {
    info.width = r.le16(off + 4);
    info.height = r.le16(off + 6);
    bits = r.le16(off + 10);
    info.formatCode = FormatCode::Os2Bmp1;
  } else {
    const int32_t w = int32_t(r.le32(off + 4)), h = int32_t(r.le32(off + 8));
    // A negative height means the rows run top-down. INT32_MIN is refused because negating it
    // overflows.
    if (w <= 0 || h == 0 || h == INT32_MIN) corrupt(s, "bitmap with an invalid size");
    info.width = w;
    info.height = h < 0 ? -h : h;
    bits = r.le16(off + 14);
    // Only headers of at least 20 bytes carry a compression field.
    compression = hs >= 20 ? r.le32(off + 16) : 0;
    if (hs >= 40) {
      // Pixels per metre are turned into whole dpi; for example 3780 gives 96.
      const int32_t xppm = int32_t(r.le32(off + 24)), yppm = int32_t(r.le32(off + 28));
      if (xppm > 0 && yppm > 0) {
        info.xDpi = std::round(xppm * 0.0254);
        info.yDpi = std::round(yppm * 0.0254);
      }
    }
    // The 16- and 64-byte headers are the OS/2 2.x forms; RLE8/RLE4 otherwise mark an RLE bitmap.
    if (hs == 16 || hs == 64)
      info.formatCode = FormatCode::Os2Bmp2;
    else if (compression == 1 || compression == 2)
      info.formatCode = FormatCode::BmpRle;
    else
      info.formatCode = FormatCode::BmpRaw;
    // A header without a file header is always a clipboard bitmap, whatever its compression.
    if (!fileHeader) info.formatCode = FormatCode::Clipboard;
  }
  // The values read above are checked only now; on a short file they are discarded by corrupt().
  if (r.bad) corrupt(s, "truncated bitmap header");
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    corrupt(s, "bitmap with an invalid bit count");
  // 2-bit bitmaps are reported as 4 bits.
  info.bitsPerPixel = bits == 2 ? 4 : bits;
  // Compression codes 0..5 have names; higher ones are "Unknown".
  static const char *const names[] = {"None", "RLE8", "RLE4", "Bitfields", "JPEG", "PNG"};
  info.compression = compression < 6 ? QString::fromLatin1(names[compression]) : QStringLiteral("Unknown");
}

void bmpInfo(const Source &s, int, FileInfo &info) {
  // The info header follows the 14-byte file header.
  dibHeaderInfo(s, 14, info, true);
}

QImage bmpDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "bmp", page, hints, QSize(info.width, info.height), false);
}

bool dibSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  if (n < 40 || r.le32(0) != 40) return false;
  const int32_t w = int32_t(r.le32(4)), h = int32_t(r.le32(8));
  const int planes = r.le16(12), bits = r.le16(14);
  const uint32_t comp = r.le32(16);
  return w > 0 && h != 0 && planes == 1 &&
         (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) && comp <= 3;
}

void dibInfo(const Source &s, int, FileInfo &info) {
  dibHeaderInfo(s, 0, info, false);
}

// Builds a file header in front of the clipboard bitmap so that Qt's BMP reader can decode it.
QImage dibDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  // Give Qt's BMP reader the file header the clipboard format leaves out.
  ByteReader r(s.data(), s.size());
  const int bits = r.le16(14);
  const uint32_t comp = r.le32(16);
  uint32_t colours = r.le32(32);
  // A zero palette count means the full palette for depths up to 8; for example 8 bits gives 256.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256) corrupt(s, "bitmap with an invalid palette size");
  // Bitfields compression (3) has three 4-byte masks after the 40-byte header.
  const uint32_t masks = comp == 3 ? 12 : 0;
  // The pixel data offset counts the new file header. For example an 8-bit DIB with a full palette
  // gives 14 + 40 + 1024 = 1078.
  const uint32_t offset = 14 + 40 + masks + colours * 4;
  QByteArray file;
  file.reserve(qsizetype(s.size() + 14));
  // The file size field is 32 bits, so it is clamped.
  const uint32_t total = uint32_t(std::min<size_t>(s.size() + 14, UINT32_MAX));
  // "BM", the size as little-endian, four reserved zero bytes, then the offset as little-endian.
  const char header[14] = {
      'B', 'M', char(total), char(total >> 8), char(total >> 16), char(total >> 24),  0,
      0,   0,   0,           char(offset),     char(offset >> 8), char(offset >> 16), char(offset >> 24)};
  file.append(header, 14);
  file.append(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
  const Source full = Source::fromData(file, s.name());
  // A clipboard bitmap holds a single page, so page 1 is always decoded.
  return qtDecode(full, "bmp", 1, hints, QSize(info.width, info.height), false);
}

// --- ICO / CUR ---------------------------------------------------------------------------------------

bool icoSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  // Reserved field 0, type 1 (icon) or 2 (cursor), and a non-zero count.
  if (n < 22 || r.le16(0) != 0 || (r.le16(2) != 1 && r.le16(2) != 2)) return false;
  const uint16_t count = r.le16(4);
  if (count == 0) return false;
  // The whole directory, 16 bytes per entry, must lie inside the data.
  if (!r.has(6, size_t(count) * 16)) return false;
  const uint32_t size = r.le32(6 + 8), offset = r.le32(6 + 12);
  // Only the first entry is checked: reserved byte 0, data past the directory and inside the file,
  // non-zero size. For example three entries need an offset of at least 54.
  return r.u8(6 + 3) == 0 && offset >= 6u + 16u * count && offset < n && size > 0;
}

// Fills info for directory entry `page` (1-based), starting from the sizes in that entry and
// refining them from the entry's PNG or BMP data.
void icoInfo(const Source &s, int page, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  const bool cursor = r.le16(2) == 2;
  const uint16_t count = r.le16(4);
  info.formatCode = cursor ? FormatCode::Cur : FormatCode::Ico;
  info.pageCount = count;
  // A page past the count leaves only the format and page count set.
  if (page > count) return;
  const size_t e = 6 + size_t(page - 1) * 16;
  const uint32_t offset = r.le32(e + 12);
  // A size byte of 0 stands for 256.
  info.width = r.u8(e) ? r.u8(e) : 256;
  info.height = r.u8(e + 1) ? r.u8(e + 1) : 256;
  info.compression = QStringLiteral("None");
  // A PNG entry gives its size from IHDR (offsets 16 and 20 past the signature start) and is
  // counted as 32 bits.
  if (r.has(offset, 8) && std::memcmp(s.data() + offset, "\x89PNG\r\n\x1a\n", 8) == 0) {
    info.width = int(r.be32(offset + 16));
    info.height = int(r.be32(offset + 20));
    info.bitsPerPixel = 32;
    info.compression = QStringLiteral("PNG");
  } else if (r.le32(offset) == 40) {
    const int32_t w = int32_t(r.le32(offset + 4)), h = int32_t(r.le32(offset + 8));
    // A BMP entry's height covers both the colour and the mask bitmap, so it is halved. For
    // example 64 gives 32.
    if (w > 0 && h > 1) {
      info.width = w;
      info.height = h / 2;
    }
    info.bitsPerPixel = bitsToBpp(r.le16(offset + 14));
  } else {
    corrupt(s, "icon entry without image data");
  }
  if (r.bad) corrupt(s, "truncated icon file");
}

QImage icoDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  QByteArray bytes = s.bytes();
  QByteArray patched;
  // Type 2 marks a cursor; decoding uses a patched copy of the bytes.
  if (ByteReader(s.data(), s.size()).le16(2) == 2) {
    // Qt's icon reader takes cursors when they call themselves icons; the hot spot is not needed.
    patched = QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
    // The type field's low byte at offset 2 turns the cursor into an icon.
    patched[2] = 1;
    const Source copy = Source::fromData(patched, s.name());
    return qtDecode(copy, "ico", page, hints, QSize(info.width, info.height), false);
  }
  return qtDecode(s, "ico", page, hints, QSize(info.width, info.height), false);
}

// --- XPM, XBM -----------------------------------------------------------------------------------------

bool xpmSniff(const uint8_t *d, size_t n) {
  // The fixed XPM comment at the very start.
  return n >= 9 && std::memcmp(d, "/* XPM */", 9) == 0;
}

void xpmInfo(const Source &s, int, FileInfo &info) {
  // Only the first 64 KiB are searched for the values line.
  const size_t n = std::min<size_t>(s.size(), 64 * 1024);
  const QByteArray head(reinterpret_cast<const char *>(s.data()), qsizetype(n));
  qsizetype brace = head.indexOf('{');
  if (brace < 0) corrupt(s, "XPM without a pixel array");
  // The first string after the brace (skipping comments) holds "width height colours chars".
  qsizetype pos = brace + 1;
  while (pos < head.size()) {
    if (head.mid(pos, 2) == "/*") {
      const qsizetype end = head.indexOf("*/", pos + 2);
      if (end < 0) break;
      pos = end + 2;
    } else if (head[pos] == '"') {
      break;
    } else {
      ++pos;
    }
  }
  // The values line ends at the next quote; a missing one is damage.
  const qsizetype end = head.indexOf('"', pos + 1);
  if (pos >= head.size() || end < 0) corrupt(s, "XPM without its values line");
  // simplified() folds runs of spaces and tabs, so the split gives one part per number.
  const QList<QByteArray> parts = head.mid(pos + 1, end - pos - 1).simplified().split(' ');
  if (parts.size() < 4) corrupt(s, "XPM values line incomplete");
  bool ok1, ok2, ok3;
  info.width = parts[0].toInt(&ok1);
  info.height = parts[1].toInt(&ok2);
  const int colours = parts[2].toInt(&ok3);
  if (!ok1 || !ok2 || !ok3 || colours <= 0) corrupt(s, "XPM values line invalid");
  // Depth follows the colour count: 2 gives 1 bit, 16 gives 4, 256 gives 8, and more gives 24.
  info.bitsPerPixel = colours <= 2 ? 1 : (colours <= 16 ? 4 : (colours <= 256 ? 8 : 24));
  info.formatCode = FormatCode::Xpm;
  info.compression = QStringLiteral("None");
}

QImage xpmDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "xpm", page, hints, QSize(info.width, info.height), false);
}

bool xbmSniff(const uint8_t *d, size_t n) {
  // Needs "#define " at the start and "_width" within the first 512 bytes.
  const QByteArray head(reinterpret_cast<const char *>(d), qsizetype(std::min<size_t>(n, 512)));
  return head.startsWith("#define ") && head.contains("_width");
}

void xbmInfo(const Source &s, int, FileInfo &info) {
  const QByteArray head(reinterpret_cast<const char *>(s.data()),
                        qsizetype(std::min<size_t>(s.size(), 1024)));
  // Reads the digits after the first occurrence of `key`, skipping spaces and tabs. It gives -1
  // when the key is missing or no digits follow. For example "#define a_width 16" gives 16.
  auto value = [&](const char *key) {
    const qsizetype at = head.indexOf(key);
    if (at < 0) return -1;
    qsizetype p = at + qsizetype(std::strlen(key));
    while (p < head.size() && (head[p] == ' ' || head[p] == '\t')) ++p;
    qsizetype e = p;
    while (e < head.size() && head[e] >= '0' && head[e] <= '9') ++e;
    bool ok;
    const int v = head.mid(p, e - p).toInt(&ok);
    return ok ? v : -1;
  };
  info.width = value("_width");
  info.height = value("_height");
  if (info.width <= 0 || info.height <= 0) corrupt(s, "XBM without width and height");
  info.bitsPerPixel = 1;
  info.formatCode = FormatCode::Xbm;
  info.compression = QStringLiteral("None");
}

QImage xbmDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "xbm", page, hints, QSize(info.width, info.height), false);
}

// --- WebP ---------------------------------------------------------------------------------------------

bool webpSniff(const uint8_t *d, size_t n) {
  // 30 bytes cover the RIFF header and the fields of the first chunk read by webpInfo.
  return n >= 30 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

void webpInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  info.formatCode = FormatCode::WebP;
  info.bitsPerPixel = 24;
  // Simple lossy: key frame start code 9D 01 2A at 23, then 14-bit width and height. Their top two
  // bits are scaling bits and are masked off.
  if (r.startsWith(12, "VP8 ", 4)) {
    if (!r.startsWith(23, "\x9d\x01\x2a", 3)) corrupt(s, "WebP without a key frame");
    info.width = r.le16(26) & 0x3FFF;
    info.height = r.le16(28) & 0x3FFF;
    info.compression = QStringLiteral("VP8");
  } else if (r.startsWith(12, "VP8L", 4)) {
    if (r.u8(20) != 0x2F) corrupt(s, "WebP lossless without its signature");
    const uint32_t b = r.le32(21);
    info.width = int(b & 0x3FFF) + 1;
    info.height = int((b >> 14) & 0x3FFF) + 1;
    info.bitsPerPixel = (b >> 28) & 1 ? 32 : 24;
    info.compression = QStringLiteral("VP8L");
  } else if (r.startsWith(12, "VP8X", 4)) {
    const uint8_t flags = r.u8(20);
    info.width = int(r.le32(24) & 0xFFFFFF) + 1;
    info.height = int(r.le32(27) & 0xFFFFFF) + 1;
    info.bitsPerPixel = (flags & 0x10) ? 32 : 24;
    info.compression = QStringLiteral("VP8");
    if (flags & 0x02) {
      // Animation: count the frames.
      int frames = 0;
      // Walks every chunk from VP8X on, counting the ANMF frame chunks.
      size_t pos = 12;
      while (r.has(pos, 8) && frames < limits().maxPages) {
        if (r.startsWith(pos, "ANMF", 4)) ++frames;
        const uint32_t len = r.le32(pos + 4);
        if (len > s.size()) break;
        // Chunks are padded to even length; a length beyond the file ends the walk.
        pos += 8 + size_t(len) + (len & 1);
      }
      // An animation flag with no frames found still gives one page.
      info.pageCount = std::max(frames, 1);
    }
  } else {
    corrupt(s, "WebP with an unknown chunk");
  }
  // Reads past the end earlier in the function return no error themselves; they surface here.
  if (r.bad) corrupt(s, "truncated WebP header");
}

QImage webpDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  // WebP is the only Qt-read format here that is asked for a scaled decode.
  return qtDecode(s, "webp", page, hints, QSize(info.width, info.height), true);
}

// --- WBMP ------------------------------------------------------------------------------------------------

bool wbmpHeader(const uint8_t *d, size_t n, int &w, int &h, size_t &dataOffset) {
  // Type 0 and a zero fixed header, followed by width and height as multi-byte integers.
  if (n < 5 || d[0] != 0 || d[1] != 0) return false;
  size_t pos = 2;
  // Seven bits per byte, high bit set on all but the last, at most four bytes. For example 0x81
  // 0x00 gives 128.
  auto mb = [&](int &out) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos >= n) return false;
      const uint8_t b = d[pos++];
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        out = int(v);
        return true;
      }
    }
    return false;
  };
  // A zero or unterminated size rejects the header.
  if (!mb(w) || !mb(h) || w <= 0 || h <= 0) return false;
  dataOffset = pos;
  return true;
}

bool wbmpSniff(const uint8_t *d, size_t n) {
  int w, h;
  size_t off;
  // With no signature, the sizes are checked against the file length below.
  if (!wbmpHeader(d, n, w, h, off)) return false;
  // No signature: the data must fill the file exactly.
  return uint64_t(off) + uint64_t((w + 7) / 8) * uint64_t(h) == n;
}

void wbmpInfo(const Source &s, int, FileInfo &info) {
  size_t off;
  if (!wbmpHeader(s.data(), s.size(), info.width, info.height, off)) corrupt(s, "bad WBMP header");
  info.bitsPerPixel = 1;
  info.formatCode = FormatCode::Wbmp;
  info.compression = QStringLiteral("None");
}

// Copies the packed rows into a mono image; the row count and length come from the header.
QImage wbmpDecode(const Source &s, int, const FileInfo &info, const DecodeHints &) {
  int w, h;
  size_t off;
  wbmpHeader(s.data(), s.size(), w, h, off);
  QImage image = allocImage(w, h, QImage::Format_Mono, s.name());
  // Colour index 0 is black and 1 is white, matching WBMP's bit values.
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  const int rb = (w + 7) / 8;
  // Rows are whole bytes, (w + 7) / 8 each. For example a width of 10 takes 2 bytes per row.
  for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), s.data() + off + size_t(y) * rb, size_t(rb));
  Q_UNUSED(info);
  return image;
}

// --- JPEG 2000, XWD, HEIF (header here, pixels through libvips) ----------------------------------

bool jp2Sniff(const uint8_t *d, size_t n) {
  // Either the 12-byte JP2 signature box or a bare code stream starting with SOC and SIZ.
  return (n >= 12 && std::memcmp(d, "\0\0\0\x0cjP  \r\n\x87\n", 12) == 0) ||
         (n >= 4 && std::memcmp(d, "\xff\x4f\xff\x51", 4) == 0);
}

void jp2Info(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  info.compression = QStringLiteral("JPEG 2000");
  size_t siz = 0;
  // In a bare code stream the SIZ length field is at 4.
  if (r.startsWith(0, "\xff\x4f\xff\x51", 4)) {
    info.formatCode = FormatCode::J2k;
    siz = 4;
  } else {
    info.formatCode = FormatCode::Jp2;
    // Find the code stream box and its SIZ marker.
    size_t pos = 0;
    // Walks the top-level boxes to the contiguous code stream box, at most 1000 of them.
    for (int guard = 0; guard < 1000 && r.has(pos, 8); ++guard) {
      uint64_t len = r.be32(pos);
      size_t hdr = 8;
      // A length of 1 means a 64-bit length follows the type, and the header is 16 bytes.
      if (len == 1) {
        len = (uint64_t(r.be32(pos + 8)) << 32) | r.be32(pos + 12);
        hdr = 16;
      } else if (len == 0) {
        // A length of 0 means the box runs to the end of the file.
        len = s.size() - pos;
      }
      // The code stream must start right after the box header; otherwise siz stays 0 and the file
      // is damage.
      if (r.startsWith(pos + 4, "jp2c", 4)) {
        if (r.startsWith(pos + hdr, "\xff\x4f\xff\x51", 4)) siz = pos + hdr + 4;
        break;
      }
      // A length shorter than its header or past the file ends the walk before pos can move
      // backwards or overflow.
      if (len < hdr || len > s.size() - pos) break;
      pos += size_t(len);
    }
    if (!siz) corrupt(s, "JPEG 2000 file without a code stream");
  }
  // The reference grid size and image offset follow Lsiz and Rsiz in the SIZ marker.
  const uint32_t xs = r.be32(siz + 4), ys = r.be32(siz + 8), xo = r.be32(siz + 12), yo = r.be32(siz + 16);
  const int comps = r.be16(siz + 36);
  // Low 7 bits of component 0's Ssiz hold depth-1; the top bit marks signed samples.
  const int depth = (r.u8(siz + 38) & 0x7F) + 1;
  if (r.bad || xs <= xo || ys <= yo || comps < 1) corrupt(s, "bad JPEG 2000 size marker");
  // The image is the grid minus its offset, for example Xsiz 1100 and XOsiz 100 give 1000.
  info.width = int(std::min<uint32_t>(xs - xo, INT32_MAX));
  info.height = int(std::min<uint32_t>(ys - yo, INT32_MAX));
  // Four or more components count as 32 bits and three as 24. One or two components count as 16
  // above 8 bits, otherwise 8.
  info.bitsPerPixel = comps >= 4 ? 32 : (comps >= 3 ? 24 : (depth > 8 ? 16 : 8));
}

bool xwdSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  if (n < 100) return false;
  // Tries both byte orders: version 7 and a header size from 100 to 4095.
  for (bool be : {true, false}) {
    const uint32_t hs = be ? r.be32(0) : r.le32(0), version = be ? r.be32(4) : r.le32(4);
    if (version == 7 && hs >= 100 && hs < 4096) return true;
  }
  return false;
}

void xwdInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  // The byte order is the one in which the version field reads 7.
  const bool be = r.be32(4) == 7;
  auto u32 = [&](size_t o) { return be ? r.be32(o) : r.le32(o); };
  // Width at 16, height at 20 and bits per pixel at 44, clamped before conversion.
  info.width = int(std::min<uint32_t>(u32(16), INT32_MAX));
  info.height = int(std::min<uint32_t>(u32(20), INT32_MAX));
  info.bitsPerPixel = bitsToBpp(int(std::min<uint32_t>(u32(44), 32)));
  info.formatCode = FormatCode::Xwd11;
  info.compression = QStringLiteral("None");
}

bool heifSniff(const uint8_t *d, size_t n) {
  // Only the major brand after "ftyp" is matched; compatible brands are not read.
  if (n < 12 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
  static const char *const brands[] = {"heic", "heix", "hevc", "heim", "heis",
                                       "mif1", "msf1", "avif", "avis"};
  for (const char *b : brands)
    if (std::memcmp(d + 8, b, 4) == 0) return true;
  return false;
}

// --- SVG -------------------------------------------------------------------------------------------------

bool svgSniff(const uint8_t *d, size_t n) {
  // Only the first 4096 bytes are looked at.
  const QByteArray head(reinterpret_cast<const char *>(d), qsizetype(std::min<size_t>(n, 4096)));
  const QByteArray t = head.trimmed();
  // After trimming, the data must open with '<', as an XML declaration, comment or tag does.
  if (!t.startsWith('<')) return false;
  return head.contains("<svg");
}

// Parses the whole document to take its size. It falls back from the default size to the viewBox,
// then to 512x512, and counts the page at 96 dpi.
void svgInfo(const Source &s, int, FileInfo &info) {
  QSvgRenderer renderer(s.bytes());
  if (!renderer.isValid()) corrupt(s, "SVG cannot be parsed");
  QSize size = renderer.defaultSize();
  if (size.isEmpty()) size = renderer.viewBox().size();
  if (size.isEmpty()) size = QSize(512, 512);
  info.width = size.width();
  info.height = size.height();
  info.bitsPerPixel = 32;
  info.formatCode = FormatCode::Svg;
  info.compression = QStringLiteral("None");
  info.isVector = true;
  info.xDpi = info.yDpi = 96;
}

// Size to rasterise a vector page of natural size `natural` at.
QSize vectorTarget(QSize natural, const DecodeHints &hints) {
  // A viewport fits the page inside it, keeping the aspect ratio. Otherwise a resolution is taken
  // relative to 96 dpi, capped at 9600; for example 800x600 at 192 gives 1600x1200.
  QSize out = natural;
  const VectorSettings &v = hints.vector;
  if (v.viewportWidth > 0 && v.viewportHeight > 0) {
    out = natural.scaled(QSize(v.viewportWidth, v.viewportHeight), Qt::KeepAspectRatio);
  } else if (v.resolution > 0) {
    out = QSize(int(std::lround(natural.width() * std::min(v.resolution, 9600) / 96.0)),
                int(std::lround(natural.height() * std::min(v.resolution, 9600) / 96.0)));
  }
  // The maximum size bounds the result unless a viewport width was given. For example 1600x1200
  // bounded by 1000x1000 from 800x600 gives 1000x750.
  if (hints.maxSize.isValid() && !hints.maxSize.isEmpty() && v.viewportWidth <= 0)
    out = out.boundedTo(natural.scaled(hints.maxSize, Qt::KeepAspectRatio));
  return out.expandedTo(QSize(1, 1));
}

QImage svgDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  QSvgRenderer renderer(s.bytes());
  if (!renderer.isValid()) corrupt(s, "SVG cannot be parsed");
  const QSize size = vectorTarget(QSize(info.width, info.height), hints);
  // Premultiplied ARGB filled transparent, so areas the drawing leaves unpainted stay transparent.
  QImage image = allocImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied, s.name());
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  // Ends the painting before the image is returned.
  painter.end();
  return image;
}

// --- EPS -------------------------------------------------------------------------------------------------

bool epsSniff(const uint8_t *d, size_t n) {
  // A DOS EPS binary header (30 bytes) or plain PostScript with the DSC opening line.
  return (n >= 30 && std::memcmp(d, "\xc5\xd0\xd3\xc6", 4) == 0) ||
         (n >= 11 && std::memcmp(d, "%!PS-Adobe-", 11) == 0);
}

void epsInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  const uint8_t *ps = s.data();
  size_t psLen = s.size();
  info.formatCode = FormatCode::Eps;
  info.compression = QStringLiteral("None");
  if (r.startsWith(0, "\xc5\xd0\xd3\xc6", 4)) {
    // The DOS EPS header gives offset and length pairs for the PostScript, WMF preview and TIFF
    // preview.
    const uint32_t psOff = r.le32(4), psSize = r.le32(8), wmfOff = r.le32(12), wmfLen = r.le32(16);
    const uint32_t tiffOff = r.le32(20), tiffLen = r.le32(24);
    // The bounding box is looked for only in the PostScript section when that section fits.
    if (r.has(psOff, psSize)) {
      ps = s.data() + psOff;
      psLen = psSize;
    }
    // A TIFF preview wins over a WMF one; its decoded size and dpi stand for the page.
    if (tiffLen && r.has(tiffOff, tiffLen)) {
      FileInfo preview;
      tiffDecodeBuffer(s.data() + tiffOff, tiffLen, s.name(), 0, &preview);
      info.width = preview.width;
      info.height = preview.height;
      info.bitsPerPixel = preview.bitsPerPixel;
      info.xDpi = preview.xDpi;
      info.yDpi = preview.yDpi;
      // Codes 63 and 64 tell epsDecode which preview to decode from the header offsets.
      info.formatCode = 63;  // EPS with an embedded TIFF preview
      return;
    }
    if (wmfLen && r.has(wmfOff, wmfLen)) {
      const Source wmf = Source::fromData(
          QByteArray(reinterpret_cast<const char *>(s.data() + wmfOff), qsizetype(wmfLen)), s.name());
      wmfInfo(wmf, 1, info);
      info.formatCode = 64;  // EPS with an embedded WMF preview
      return;
    }
  }
  // Without a preview: the bounding box in points gives the natural size at 72 dpi.
  const QByteArray text(reinterpret_cast<const char *>(ps), qsizetype(std::min<size_t>(psLen, 64 * 1024)));
  // Only the first 64 KiB of PostScript are searched. For example "%%BoundingBox: 0 0 612 792"
  // gives 612x792 at 72 dpi.
  const qsizetype at = text.indexOf("%%BoundingBox:");
  if (at < 0) corrupt(s, "EPS without a bounding box");
  const qsizetype eol = text.indexOf('\n', at);
  const QList<QByteArray> v = text.mid(at + 14, eol < 0 ? -1 : eol - at - 14).simplified().split(' ');
  if (v.size() < 4) corrupt(s, "EPS bounding box incomplete");
  const double x0 = v[0].toDouble(), y0 = v[1].toDouble(), x1 = v[2].toDouble(), y1 = v[3].toDouble();
  const double w = x1 - x0, h = y1 - y0;
  // Anything that parses to a non-positive or absurd extent, including "(atend)", is damage.
  if (!(w > 0 && h > 0 && w < 1e7 && h < 1e7)) corrupt(s, "EPS bounding box invalid");
  info.width = int(std::lround(w));
  info.height = int(std::lround(h));
  info.bitsPerPixel = 24;
  info.isVector = true;
  info.xDpi = info.yDpi = 72;
}

QImage epsDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  ByteReader r(s.data(), s.size());
  // Offsets and lengths are read again from the binary header, as epsInfo used them.
  if (info.formatCode == 63) return tiffDecodeBuffer(s.data() + r.le32(20), r.le32(24), s.name(), 0, nullptr);
  if (info.formatCode == 64) {
    const Source wmf = Source::fromData(
        QByteArray(reinterpret_cast<const char *>(s.data() + r.le32(12)), qsizetype(r.le32(16))), s.name());
    FileInfo wi;
    wmfInfo(wmf, 1, wi);
    return metafileDecode(wmf, 1, wi, hints);
  }
  // Plain PostScript gets size information from epsInfo but is never rasterised.
  fail(Result::Unsupported,
       QStringLiteral("%1: PostScript without a preview image is not rendered (no interpreter is used)")
           .arg(s.name()));
}

// --- Metafiles ----------------------------------------------------------------------------------------

bool wmfSniff(const uint8_t *d, size_t n) {
  // The placeable metafile key, or a standard header: type 1 or 2, a 9-word header, version 0x100
  // or 0x300.
  if (n >= 22 && std::memcmp(d, "\xd7\xcd\xc6\x9a", 4) == 0) return true;
  ByteReader r(d, n);
  return n >= 18 && (r.le16(0) == 1 || r.le16(0) == 2) && r.le16(2) == 9 &&
         (r.le16(4) == 0x300 || r.le16(4) == 0x100);
}

bool emfSniff(const uint8_t *d, size_t n) {
  // The first record is EMR_HEADER (type 1) with the " EMF" signature at 40.
  return n >= 88 && ByteReader(d, n).le32(0) == 1 && std::memcmp(d + 40, " EMF", 4) == 0;
}

// --- simple signatures of the own readers ------------------------------------------------------

bool pcxSniff(const uint8_t *d, size_t n) {
  // Manufacturer 0x0A, version at most 5 but not 1, encoding 0 or 1.
  if (n < 128 || d[0] != 0x0A || d[1] > 5 || d[1] == 1 || d[2] > 1) return false;
  const int bits = d[3], planes = d[65];
  ByteReader r(d, n);
  // Plausible depth and plane count, and window maxima not below minima.
  return (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && planes <= 4 &&
         r.le16(8) >= r.le16(4) && r.le16(10) >= r.le16(6);
}
bool dcxSniff(const uint8_t *d, size_t n) {
  // The fixed DCX magic number as little-endian.
  return n >= 8 && ByteReader(d, n).le32(0) == 987654321;
}
bool psdSniff(const uint8_t *d, size_t n) {
  return n >= 26 && std::memcmp(d, "8BPS", 4) == 0;
}
bool sgiSniff(const uint8_t *d, size_t n) {
  // Magic 0x01DA, storage byte 0 (verbatim) or 1 (RLE), and a full 512-byte header.
  return n >= 512 && d[0] == 0x01 && d[1] == 0xDA && d[2] <= 1;
}
bool sunSniff(const uint8_t *d, size_t n) {
  return n >= 32 && std::memcmp(d, "\x59\xa6\x6a\x95", 4) == 0;
}
bool mspSniff(const uint8_t *d, size_t n) {
  return n >= 32 && (std::memcmp(d, "DanM", 4) == 0 || std::memcmp(d, "LinS", 4) == 0);
}
bool flicSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  // FLI (0xAF11) or FLC (0xAF12) magic at 4, with 8-bit depth.
  return n >= 128 && (r.le16(4) == 0xAF11 || r.le16(4) == 0xAF12) && r.le16(12) == 8;
}
bool pcdSniff(const uint8_t *d, size_t n) {
  // The "PCD_IPI" mark at 0x800, and a file large enough for the base image data.
  return n >= 0x30000 && std::memcmp(d + 0x800, "PCD_IPI", 7) == 0;
}

}  // namespace

// Qt takes the limit in MiB: dividing and adding one rounds up and keeps the value above 0, which
// Qt takes as no limit. For example 256 MiB gives 257.
void updateQtAllocationLimit(const Limits &l) {
  QImageReader::setAllocationLimit(int(std::min<int64_t>(l.maxMemoryBytes / (1024 * 1024) + 1, INT32_MAX)));
}

// Probes are tried in table order, so a weak signature further down never takes a file a stronger
// one matches. Entries with a null decoder have only a probe and a header reader here.
const std::vector<Reader> &readers() {
  static const std::vector<Reader> table = {
      {"jpeg", jpegSniff, jpegInfo, jpegDecode},  {"png", pngSniff, pngInfo, pngDecode},
      {"gif", gifSniff, gifInfo, gifDecode},      {"tiff", tiffSniff, tiffInfo, tiffDecode},
      {"bmp", bmpSniff, bmpInfo, bmpDecode},      {"webp", webpSniff, webpInfo, webpDecode},
      {"psd", psdSniff, psdInfo, psdDecode},      {"jpeg2000", jp2Sniff, jp2Info, nullptr},
      {"eps", epsSniff, epsInfo, epsDecode},      {"wmf", wmfSniff, wmfInfo, metafileDecode},
      {"emf", emfSniff, emfInfo, metafileDecode}, {"dcx", dcxSniff, dcxInfo, dcxDecode},
      {"pcd", pcdSniff, pcdInfo, pcdDecode},      {"ico", icoSniff, icoInfo, icoDecode},
      {"dib", dibSniff, dibInfo, dibDecode},      {"pcx", pcxSniff, pcxInfo, pcxDecode},
      {"sgi", sgiSniff, sgiInfo, sgiDecode},      {"sunras", sunSniff, sunInfo, sunDecode},
      {"msp", mspSniff, mspInfo, mspDecode},      {"flic", flicSniff, flicInfo, flicDecode},
      {"xwd", xwdSniff, xwdInfo, xwdDecode},      {"heif", heifSniff, vipsInfo, nullptr},
      {"svg", svgSniff, svgInfo, svgDecode},      {"xpm", xpmSniff, xpmInfo, xpmDecode},
      {"xbm", xbmSniff, xbmInfo, xbmDecode},      {"pnm", pnmSniff, pnmInfo, pnmDecode},
      {"tga", tgaSniff, tgaInfo, tgaDecode},      {"wbmp", wbmpSniff, wbmpInfo, wbmpDecode},
      {"vips", vipsSniff, vipsInfo, nullptr},
  };
  // The table is built once, on first use, and lives for the rest of the process.
  return table;
}

}  // namespace ombrix::raster::detail
