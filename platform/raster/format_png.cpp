// PNG: the header chunk and resolution read here. 8-bit grey, RGB and alpha pictures are decoded
// row by row through libpng straight into the page (rows reported as they come, so a viewer shows
// the top of a large picture early); palette, low-bit and 16-bit ones go through Qt's reader. The
// chunk lengths are checked first.
#include <QColorSpace>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

bool pngSniff(const uint8_t *d, size_t n) {
  return n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0;
}

void pngInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  if (r.be32(8) != 13 || !r.startsWith(12, "IHDR", 4)) corrupt(s, "PNG without a header chunk");
  info.width = int(std::min<uint32_t>(r.be32(16), INT32_MAX));
  info.height = int(std::min<uint32_t>(r.be32(20), INT32_MAX));
  const int depth = r.u8(24), colour = r.u8(25), interlace = r.u8(28);
  if (r.bad) corrupt(s, "truncated PNG header");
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
  for (int guard = 0; guard < 10000 && r.has(pos, 8); ++guard) {
    const uint32_t len = r.be32(pos);
    if (r.startsWith(pos + 4, "IDAT", 4) || r.startsWith(pos + 4, "IEND", 4)) break;
    if (r.startsWith(pos + 4, "pHYs", 4) && len >= 9 && r.has(pos + 8, 9)) {
      const uint32_t x = r.be32(pos + 8), y = r.be32(pos + 12);
      if (r.u8(pos + 16) == 1) {
        info.xDpi = std::round(x * 0.0254 * 100) / 100;
        info.yDpi = std::round(y * 0.0254 * 100) / 100;
      }
    }
    if (len > s.size()) break;
    pos += size_t(len) + 12;
  }
}

// Everything a libpng decode touches lives here, on the heap, so that a longjmp out of libpng
// skips no C++ destructor.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const Source *source = nullptr;
  size_t pos = 0;
  const DecodeHints *hints = nullptr;
  char message[200] = {0};
  bool cancelled = false;
  QImage image;
  uint8_t *base = nullptr;
  size_t bytesPerLine = 0;
  int width = 0;
  int height = 0;
  int passes = 1;
  int factor = 1;                // a reduced decode: factor x factor pixels make one
  int channels = 4;
  std::vector<uint8_t> row;      // one decoded row (reduced decodes)
  std::vector<uint32_t> sums;    // the output row being summed
  ~PngJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void pngError(png_structp png, png_const_charp message) {
  auto *job = static_cast<PngJob *>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t length) {
  auto *job = static_cast<PngJob *>(png_get_io_ptr(png));
  if (length > job->source->size() - job->pos) png_error(png, "the PNG data end early");
  std::memcpy(out, job->source->data() + job->pos, length);
  job->pos += length;
}

// True after a decode of all rows; false after a libpng error (the message is in the job). Throws
// the engine's errors for limits; no libpng call is active then.
bool pngRun(PngJob &job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_read_fn(job.png, &job, pngRead);
  // The chunks' checksums are checked as they are read; the picture's size was checked already.
  // The image data's own Adler-32 at the end of the zlib stream is not: every byte it covers is
  // covered by the CRC of its data chunk, so it finds no damage those miss, and it costs a twentieth
  // of the decode.
  png_set_option(job.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(job.png, job.info);
  const int colour = png_get_color_type(job.png, job.info);
  const bool transparency = png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
  if (colour != PNG_COLOR_TYPE_GRAY || transparency) {
    // Rows as B, G, R, A bytes: Qt's 32-bit formats in memory on this (little-endian) machine.
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(job.png);
    if (transparency) png_set_tRNS_to_alpha(job.png);
    png_set_bgr(job.png);
    if (!transparency && !(colour & PNG_COLOR_MASK_ALPHA)) png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
  }
  job.passes = png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  return true;
}

// Adds one decoded row into the sums of its output row (a reduced decode: `factor` x `factor`
// pixels make one); writes the output row once its last input row is in.
void reduceRow(PngJob &job, int y) {
  const int f = job.factor, channels = job.channels;
  const int outWidth = job.image.width();
  const uint8_t *in = job.row.data();
  for (int ox = 0; ox < outWidth; ++ox) {
    const int x0 = ox * f, x1 = std::min(x0 + f, job.width);
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < channels; ++c) job.sums[size_t(ox) * channels + c] += in[size_t(x) * channels + c];
  }
  const int outY = y / f;
  if ((y + 1) % f != 0 && y + 1 != job.height) return;
  const int rowsIn = y - outY * f + 1;
  uint8_t *out = job.base + job.bytesPerLine * size_t(outY);
  for (int ox = 0; ox < outWidth; ++ox) {
    const int count = (std::min((ox + 1) * f, job.width) - ox * f) * rowsIn;
    for (int c = 0; c < channels; ++c) {
      uint32_t &sum = job.sums[size_t(ox) * channels + c];
      out[size_t(ox) * channels + c] = uint8_t((sum + uint32_t(count) / 2) / uint32_t(count));
      sum = 0;
    }
  }
}

bool pngRows(PngJob &job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  if (job.factor > 1) {
    // Reduced (never interlaced): each row is decoded into one row's buffer and summed.
    for (int y = 0; y < job.height; ++y) {
      if (job.hints->cancel && job.hints->cancel->load(std::memory_order_relaxed)) {
        job.cancelled = true;
        return false;
      }
      png_read_row(job.png, job.row.data(), nullptr);
      reduceRow(job, y);
      if (job.hints->rows && ((y + 1) % (16 * job.factor) == 0 || y + 1 == job.height))
        job.hints->rows->setRows((y + 1) / job.factor);
    }
    if (job.hints->rows) job.hints->rows->setRows(job.image.height());
    png_read_end(job.png, nullptr);
    return true;
  }
  // Interlaced pictures fill their rows pass by pass: they are reported once, when all are done.
  for (int pass = 0; pass < job.passes; ++pass) {
    for (int y = 0; y < job.height; ++y) {
      if (job.hints->cancel && job.hints->cancel->load(std::memory_order_relaxed)) {
        job.cancelled = true;
        return false;
      }
      png_read_row(job.png, job.base + job.bytesPerLine * size_t(y), nullptr);
      if (job.passes == 1 && job.hints->rows && ((y + 1) % 16 == 0 || y + 1 == job.height))
        job.hints->rows->setRows(y + 1);
    }
  }
  if (job.passes > 1 && job.hints->rows) job.hints->rows->setRows(job.height);
  png_read_end(job.png, nullptr);
  return true;
}

QImage pngDecodeRows(const Source &s, const FileInfo &info, const DecodeHints &hints) {
  auto job = std::make_unique<PngJob>();
  job->source = &s;
  job->hints = &hints;
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.get(), pngError, pngWarning);
  if (!job->png) fail(Result::TooLarge, s.name() + QStringLiteral(": out of memory"));
  job->info = png_create_info_struct(job->png);
  if (!job->info) fail(Result::TooLarge, s.name() + QStringLiteral(": out of memory"));
  if (!pngRun(*job))
    fail(Result::Corrupt, QStringLiteral("%1: %2").arg(s.name(), QString::fromLatin1(job->message)));
  const int colour = png_get_color_type(job->png, job->info);
  const bool grey = colour == PNG_COLOR_TYPE_GRAY && !png_get_valid(job->png, job->info, PNG_INFO_tRNS);
  const bool alpha = !grey && (png_get_valid(job->png, job->info, PNG_INFO_tRNS) ||
                               (colour & PNG_COLOR_MASK_ALPHA));
  const QImage::Format format =
      grey ? QImage::Format_Grayscale8 : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // Reduced by a power of two when the caller wants no more than a size it still covers (a page too
  // large for the memory it may take), streamed row by row: the whole page never exists.
  int factor = 1;
  if (job->passes == 1 && hints.maxSize.isValid() && !hints.maxSize.isEmpty()) {
    const QSize want = QSize(info.width, info.height).scaled(hints.maxSize, Qt::KeepAspectRatio);
    while (factor < 64 && info.width / (factor * 2) >= std::max(1, want.width()) &&
           info.height / (factor * 2) >= std::max(1, want.height()))
      factor *= 2;
  }
  job->factor = factor;
  job->width = info.width;
  job->channels = grey ? 1 : 4;
  job->image = allocImage((info.width + factor - 1) / factor, (info.height + factor - 1) / factor, format, s.name());
  if (factor > 1) {
    job->row.resize(png_get_rowbytes(job->png, job->info));
    job->sums.assign(size_t(job->image.width()) * size_t(job->channels), 0);
    if (job->row.size() < size_t(info.width) * size_t(job->channels)) corrupt(s, "PNG rows shorter than the picture");
  }
  if (factor == 1 && png_get_rowbytes(job->png, job->info) > size_t(job->image.bytesPerLine()))
    corrupt(s, "PNG rows longer than the picture");
  // Written through a pointer taken before the page is shared (see RowProgress).
  job->base = job->image.bits();
  job->bytesPerLine = size_t(job->image.bytesPerLine());
  job->height = info.height;
  png_uint_32 xppu = 0, yppu = 0;
  int unit = 0;
  if (png_get_pHYs(job->png, job->info, &xppu, &yppu, &unit) && unit == PNG_RESOLUTION_METER && xppu && yppu) {
    job->image.setDotsPerMeterX(int(std::min<png_uint_32>(xppu, INT32_MAX)));
    job->image.setDotsPerMeterY(int(std::min<png_uint_32>(yppu, INT32_MAX)));
  }
  // The colour space the file declares, as Qt's reader gives it.
  png_charp name = nullptr;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  int compression = 0, intent = 0;
  double gamma = 0;
  if (png_get_iCCP(job->png, job->info, &name, &compression, &profile, &profileLength) && profileLength > 0) {
    job->image.setColorSpace(QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char *>(profile), qsizetype(profileLength))));
  } else if (png_get_sRGB(job->png, job->info, &intent)) {
    job->image.setColorSpace(QColorSpace::SRgb);
  } else if (png_get_gAMA(job->png, job->info, &gamma) && gamma > 0 && std::abs(gamma - 1 / 2.2) > 0.01) {
    job->image.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / gamma)));
  }
  if (hints.rows) hints.rows->publish(job->image);
  if (!pngRows(*job)) {
    if (job->cancelled) failIfCancelled(hints, s);
    fail(Result::Corrupt, QStringLiteral("%1: %2").arg(s.name(), QString::fromLatin1(job->message)));
  }
  return std::move(job->image);
}

QImage pngDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  // libpng allocates what a chunk's length field claims before it reads the data: a chunk that
  // claims more than the file holds is refused here (a 382-byte file could make it take 1.6 GB).
  ByteReader r(s.data(), s.size());
  // 8-bit grey, RGB and alpha pictures (photographs, screenshots) row by row through libpng, which
  // streams the image data: there a cut image data chunk only ends the rows (with an error once
  // they run out, after the rows before were shown).
  const int depth = r.u8(24), colour = r.u8(25);
  const bool rows = depth == 8 && (colour == 0 || colour == 2 || colour == 4 || colour == 6) && page == 1 && !r.bad;
  size_t pos = 8;
  bool idat = false;
  for (int guard = 0; guard < 1'000'000 && r.has(pos, 8); ++guard) {
    const uint32_t len = r.be32(pos);
    const bool data = r.startsWith(pos + 4, "IDAT", 4);
    idat = idat || data;
    if (len > s.size() - pos - 8) {
      if (rows && data) break;
      corrupt(s, "PNG chunk longer than the file");
    }
    if (r.startsWith(pos + 4, "IEND", 4)) break;
    pos += size_t(len) + 12;
  }
  if (!idat) corrupt(s, "PNG without image data");
  if (rows) return pngDecodeRows(s, info, hints);
  return qtDecode(s, "png", page, hints, QSize(info.width, info.height), false);
}

}  // namespace

constinit const Reader pngReader{"png", pngSniff, pngInfo, pngDecode};

}  // namespace ombrix::raster::detail
