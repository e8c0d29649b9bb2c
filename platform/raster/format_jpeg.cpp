// JPEG through libjpeg-turbo: the header and Exif resolution for the information, DCT-scaled
// decodes for thumbnails, decodes that stop after the top rows a screen holds, progressive files
// shown to a viewer from their early scans first, truncated files shown as far as their data go
// (and marked damaged), and decodes that stop when their caller cancels them.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

bool jpegSniff(const uint8_t *d, size_t n) {
  return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

// Resolution from an Exif block (APP1 after "Exif\0\0"): IFD0 XResolution / YResolution / unit.
void exifResolution(const uint8_t *d, size_t n, FileInfo &info) {
  ByteReader r(d, n);
  if (n < 8) return;
  const bool le = d[0] == 'I' && d[1] == 'I';
  auto u16 = [&](size_t o) { return le ? r.le16(o) : r.be16(o); };
  auto u32 = [&](size_t o) { return le ? r.le32(o) : r.be32(o); };
  const uint32_t ifd = u32(4);
  const uint16_t count = u16(ifd);
  if (r.bad || count > 1000) return;
  double xres = 0, yres = 0;
  int unit = 2;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
    const uint16_t tag = u16(e);
    const uint16_t type = u16(e + 2);
    if (r.bad) return;
    if ((tag == 0x11A || tag == 0x11B) && type == 5) {
      const uint32_t off = u32(e + 8);
      const uint32_t num = u32(off), den = u32(off + 4);
      if (!r.bad && den) (tag == 0x11A ? xres : yres) = double(num) / den;
    } else if ((tag == 0x11A || tag == 0x11B) && (type == 3 || type == 4)) {
      // Some writers store the resolution as a plain integer.
      (tag == 0x11A ? xres : yres) = type == 3 ? u16(e + 8) : u32(e + 8);
    } else if (tag == 0x128) {
      unit = u16(e + 8);
    }
  }
  if (r.bad) return;
  const double f = unit == 3 ? 2.54 : (unit == 2 ? 1.0 : 0.0);
  if (f > 0 && xres > 0 && yres > 0) {
    info.xDpi = xres * f;
    info.yDpi = yres * f;
  }
}

void jpegInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  size_t pos = 2;
  bool haveJfifDpi = false;
  while (true) {
    // Skip fill bytes and any junk up to the next marker.
    while (pos < s.size() && s.data()[pos] != 0xFF) ++pos;
    while (pos < s.size() && s.data()[pos] == 0xFF) ++pos;
    if (pos >= s.size()) corrupt(s, "JPEG header ends before the frame header");
    const uint8_t marker = s.data()[pos++];
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) corrupt(s, "JPEG data without a frame header");
    const uint16_t len = r.be16(pos);
    if (r.bad || len < 2 || !r.has(pos, len)) corrupt(s, "truncated JPEG header");
    const uint8_t *seg = s.data() + pos + 2;
    const size_t segLen = len - 2u;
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
      if (comps < 1 || comps > 4 || segLen < size_t(6 + 3 * comps)) corrupt(s, "bad JPEG frame header");
      if (height == 0) corrupt(s, "JPEG without a height in its frame header");
      info.width = width;
      info.height = height;
      info.bitsPerPixel = comps == 1 ? 8 : 24;
      const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
      const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      info.compression = lossless
                             ? QStringLiteral("Lossless JPEG")
                             : (progressive ? QStringLiteral("Progressive JPEG") : QStringLiteral("JPEG"));
      Q_UNUSED(precision);
      int code = FormatCode::Jpeg444;
      if (comps >= 3 && !lossless) {
        const int h0 = seg[7] >> 4, v0 = seg[7] & 15;
        bool others1 = true;
        for (int c = 1; c < comps; ++c) others1 = others1 && seg[7 + 3 * c] == 0x11;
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
      return;
    }
    pos += len;
  }
}

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
  bool cancelled;
  // Output rows complete when the data ran out (-1: they did not); for progressive files, which
  // read all their data before giving a row, the page's height (every row carries the scans read).
  int truncatedAtRow;
  bool rowsStarted;  // jpeg_read_scanlines has been called
};

void jpegErrorExit(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<JpegError *>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
  auto *err = reinterpret_cast<JpegError *>(cinfo->err);
  if (level < 0) {
    // A premature end of data is a truncated file: libjpeg goes on with empty data, which gives
    // flat grey below the last row read. The rows read are kept; the page is marked damaged.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
      if (!err->truncated) {
        auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
        err->truncated = true;
        // Before the first row is asked for, a file of several scans is being read whole: each
        // row then carries the scans that were read.
        err->truncatedAtRow = err->rowsStarted ? int(d->output_scanline) : int(d->output_height);
        (*cinfo->err->format_message)(cinfo, err->message);
      }
      return;
    }
    if (++cinfo->err->num_warnings > 10000) {
      std::snprintf(err->message, sizeof err->message, "too many corrupt-data warnings");
      std::longjmp(err->jump, 1);
    }
  }
}

struct JpegProgress {
  jpeg_progress_mgr mgr;
  const std::atomic<bool> *cancel;
};

// Called by libjpeg between rows (and scans): stops a decode nobody wants any more, and hostile
// progressive files that hold thousands of tiny scans (a real file has a handful).
void jpegProgress(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<JpegError *>(cinfo->err);
  const auto *progress = reinterpret_cast<const JpegProgress *>(cinfo->progress);
  if (progress->cancel && progress->cancel->load(std::memory_order_relaxed)) {
    err->cancelled = true;
    std::snprintf(err->message, sizeof err->message, "the decode was cancelled");
    std::longjmp(err->jump, 1);
  }
  auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > 1000) {
    std::snprintf(err->message, sizeof err->message, "too many progressive scans");
    std::longjmp(err->jump, 1);
  }
}

// Everything a decode touches lives here, on the heap, so that a longjmp out of libjpeg skips no
// C++ destructor and leaves no automatic variable in an undefined state.
struct JpegJob {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  JpegProgress progress{};
  bool created = false;
  QImage image;
  std::vector<uint8_t> row;
  uint8_t *base = nullptr;  // the image's pixels
  size_t bytesPerLine = 0;
  RowProgress *sink = nullptr;
  bool cmyk = false;
  bool adobeInverted = false;
  bool pixelsLocked = false;  // holds the sink's pixel lock (a pass rewriting shown rows)
  void unlockPixels() {
    if (pixelsLocked) sink->pixelLock().unlock();
    pixelsLocked = false;
  }
  ~JpegJob() {
    unlockPixels();
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Rows of the current output pass up to `stopAt`, reported to the sink every 16 rows. A pass that
// rewrites rows already shown writes each batch while holding the sink's pixel lock, so no paint
// reads a row half written. False when libjpeg gives no row.
bool jpegReadRows(JpegJob &job, unsigned stopAt, bool rewriting) {
  j_decompress_ptr cinfo = &job.cinfo;
  while (cinfo->output_scanline < stopAt) {
    if (rewriting && !job.pixelsLocked) {
      job.sink->pixelLock().lock();
      job.pixelsLocked = true;
    }
    uint8_t *line = job.base + job.bytesPerLine * cinfo->output_scanline;
    JSAMPROW rows[1] = {job.cmyk ? job.row.data() : line};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    if (job.cmyk) {
      auto *out = reinterpret_cast<QRgb *>(line);
      const uint8_t *px = job.row.data();
      for (unsigned x = 0; x < cinfo->output_width; ++x) {
        int c = px[4 * x], m = px[4 * x + 1], y = px[4 * x + 2], k = px[4 * x + 3];
        if (!job.adobeInverted) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
      }
    }
    if (job.sink && (cinfo->output_scanline % 16 == 0 || cinfo->output_scanline == stopAt)) {
      job.unlockPixels();
      job.sink->setRows(int(cinfo->output_scanline));
    }
  }
  job.unlockPixels();
  return true;
}

bool cancelRequested(const DecodeHints &hints) {
  return hints.cancel && hints.cancel->load(std::memory_order_relaxed);
}

// A progressive page for a viewer that shows it while it decodes (buffered-image mode): the scans
// that give every colour component its DC coefficients are read (a fraction of the file), a quick
// output pass over them puts a coarse page into the buffer, row by row (the whole page, or the top
// rows the viewer shows first when it asks for fewer); then the rest of the file is read and the final pass rewrites the page from the top, as a plain decode would give
// it. The file is in memory, so libjpeg never waits for data. Cancelled between iMCU rows while
// reading and between rows while writing.
bool jpegRunPasses(JpegJob &job, const DecodeHints &hints) {
  j_decompress_ptr cinfo = &job.cinfo;
  const auto consumeUntil = [&](bool (*done)(j_decompress_ptr)) {
    while (true) {
      if (cancelRequested(hints)) {
        job.err.cancelled = true;
        std::snprintf(job.err.message, sizeof job.err.message, "the decode was cancelled");
        return false;
      }
      if (cinfo->input_scan_number > 1000) {
        std::snprintf(job.err.message, sizeof job.err.message, "too many progressive scans");
        return false;
      }
      const int status = jpeg_consume_input(cinfo);
      if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED) return true;
      if (status == JPEG_SCAN_COMPLETED && done(cinfo)) return true;
    }
  };
  const auto everyDc = [](j_decompress_ptr c) {
    for (int ci = 0; ci < c->num_components; ++ci)
      if (c->coef_bits[ci][0] < 0) return false;
    return true;
  };
  if (!consumeUntil(everyDc)) return false;
  if (!jpeg_input_complete(cinfo)) {
    // The coarse pass, made as cheap as it can be (it comes on top of the final one): the fast DCT,
    // and DC-only blocks left flat rather than smoothed (smoothing costs more than the pass itself).
    const J_DCT_METHOD method = cinfo->dct_method;
    const boolean smoothing = cinfo->do_block_smoothing;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_block_smoothing = FALSE;
    // Over the rows a viewer shows first only (libjpeg lets a buffered-image output pass end early);
    // the viewer may tell their number while the pass runs.
    const auto coarseRows = [&] {
      const int asked = job.sink->firstPassRows() > 0 ? job.sink->firstPassRows() : hints.firstPassRows;
      return asked > 0 ? std::min<unsigned>(unsigned(asked), cinfo->output_height) : cinfo->output_height;
    };
    jpeg_start_output(cinfo, cinfo->input_scan_number);
    while (cinfo->output_scanline < coarseRows())
      if (!jpegReadRows(job, std::min(coarseRows(), cinfo->output_scanline + 16), false)) return false;
    jpeg_finish_output(cinfo);
    job.sink->nextPass();
    if (!consumeUntil([](j_decompress_ptr) { return false; })) return false;
    cinfo->dct_method = method;
    cinfo->do_block_smoothing = smoothing;
  }
  job.err.rowsStarted = true;
  jpeg_start_output(cinfo, cinfo->input_scan_number);
  if (!jpegReadRows(job, cinfo->output_height, job.sink->pass() > 0)) return false;
  jpeg_finish_output(cinfo);
  return true;
}

// False after a libjpeg error (the message is in job.err.message). Throws the engine's errors for
// limits; no libjpeg call is active then.
bool jpegRun(JpegJob &job, const Source &s, const DecodeHints &hints) {
  job.cinfo.err = jpeg_std_error(&job.err.mgr);
  job.err.mgr.error_exit = jpegErrorExit;
  job.err.mgr.emit_message = jpegEmitMessage;
  if (setjmp(job.err.jump)) {
    job.unlockPixels();
    return false;
  }
  jpeg_create_decompress(&job.cinfo);
  job.created = true;
  job.progress.mgr.progress_monitor = jpegProgress;
  job.progress.cancel = hints.cancel;
  job.cinfo.progress = &job.progress.mgr;
  jpeg_mem_src(&job.cinfo, s.data(), static_cast<unsigned long>(s.size()));
  if (jpeg_read_header(&job.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  // A file that ends right after its first scan header holds no picture at all.
  if (job.cinfo.src->bytes_in_buffer == 0) {
    std::snprintf(job.err.message, sizeof job.err.message, "JPEG without picture data");
    return false;
  }
  const int width = int(job.cinfo.image_width), height = int(job.cinfo.image_height);
  checkDimensions(width, height, s.name());
  // DCT scaling: the smallest of 1/1, 1/2, 1/4, 1/8 that still covers the wanted size.
  int denom = 1;
  if (hints.maxSize.isValid() && !hints.maxSize.isEmpty()) {
    const QSize want = QSize(width, height).scaled(hints.maxSize, Qt::KeepAspectRatio);
    while (denom < 8 && width / (denom * 2) >= want.width() && height / (denom * 2) >= want.height())
      denom *= 2;
  }
  job.cinfo.scale_num = 1;
  job.cinfo.scale_denom = unsigned(denom);
  const J_COLOR_SPACE in = job.cinfo.jpeg_color_space;
  QImage::Format format = QImage::Format_RGB32;
  if (in == JCS_GRAYSCALE) {
    job.cinfo.out_color_space = JCS_GRAYSCALE;
    format = QImage::Format_Grayscale8;
  } else if (in == JCS_CMYK || in == JCS_YCCK) {
    job.cinfo.out_color_space = JCS_CMYK;
  } else if (hints.bitsPerPixel == 24) {
    // Asked for 24 bits: decoded straight into them rather than 32 and converted (a copy).
    job.cinfo.out_color_space = JCS_EXT_RGB;
    format = QImage::Format_RGB888;
  } else {
    job.cinfo.out_color_space = JCS_EXT_BGRX;
  }
  if (denom > 1) job.cinfo.dct_method = JDCT_IFAST;
  jpeg_calc_output_dimensions(&job.cinfo);
  job.image = allocImage(int(job.cinfo.output_width), int(job.cinfo.output_height), format, s.name());
  // A viewer showing a progressive page meanwhile gets its early scans first (see jpegRunPasses).
  const bool passes = hints.rows && job.cinfo.progressive_mode;
  job.cinfo.buffered_image = passes ? TRUE : FALSE;
  jpeg_start_decompress(&job.cinfo);
  job.cmyk = job.cinfo.out_color_space == JCS_CMYK;
  job.adobeInverted = job.cmyk && job.cinfo.saw_Adobe_marker;
  if (job.cmyk) job.row.resize(size_t(job.cinfo.output_width) * 4);
  // With a row sink the whole page goes into this one buffer and its rows are reported as they are
  // done, for a viewer to show meanwhile. Rows are written through a pointer taken before the
  // buffer is shared: writing through the shared image would copy it.
  job.base = job.image.bits();
  job.bytesPerLine = size_t(job.image.bytesPerLine());
  job.sink = hints.rows;
  if (job.sink) job.sink->publish(job.image);
  if (passes) {
    if (!jpegRunPasses(job, hints)) return false;
    if (job.err.truncated)
      jpeg_abort_decompress(&job.cinfo);
    else
      jpeg_finish_decompress(&job.cinfo);
    return true;
  }
  // A row limit (a partial load) applies to baseline files at full scale: progressive files only
  // give their rows once all their data are read.
  const unsigned stopAt =
      (hints.topRows > 0 && !job.sink && !job.cinfo.progressive_mode && denom == 1)
          ? std::min<unsigned>(unsigned(hints.topRows), job.cinfo.output_height)
          : job.cinfo.output_height;
  job.err.rowsStarted = true;
  if (!jpegReadRows(job, stopAt, false)) return false;
  if (stopAt < job.cinfo.output_height) {
    // The rest of the page is left for a later, complete decode.
    // All-zero rows are black in both formats (RGB32 ignores the alpha byte).
    for (int y = int(stopAt); y < job.image.height(); ++y)
      std::memset(job.image.scanLine(y), 0, size_t(job.image.bytesPerLine()));
    jpeg_abort_decompress(&job.cinfo);
    return true;
  }
  // A truncated file has no end marker to finish with; its rows are all there is.
  if (job.err.truncated)
    jpeg_abort_decompress(&job.cinfo);
  else
    jpeg_finish_decompress(&job.cinfo);
  return true;
}

QImage jpegDecodeImpl(const Source &s, const FileInfo &, const DecodeHints &hints) {
  auto job = std::make_unique<JpegJob>();
  if (!jpegRun(*job, s, hints)) {
    if (job->err.cancelled) failIfCancelled(hints, s);
    const QString message = QString::fromLatin1(job->err.message);
    fail(Result::Corrupt, QStringLiteral("%1: %2").arg(
                              s.name(), message.isEmpty() ? QStringLiteral("damaged JPEG data") : message));
  }
  if (job->err.truncated) {
    if (job->err.truncatedAtRow == 0) fail(Result::Corrupt, s.name() + QStringLiteral(": JPEG data end before the first row"));
    const QString damage = QStringLiteral("the JPEG data end early; %1 of %2 rows were read")
                               .arg(job->err.truncatedAtRow)
                               .arg(job->image.height());
    if (hints.rows)
      hints.rows->setDamage(damage);
    else
      markDamaged(job->image, damage);
  }
  return std::move(job->image);
}

QImage jpegDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  return jpegDecodeImpl(s, info, hints);
}

}  // namespace

constinit const Reader jpegReader{"jpeg", jpegSniff, jpegInfo, jpegDecode};

}  // namespace ombrix::raster::detail
