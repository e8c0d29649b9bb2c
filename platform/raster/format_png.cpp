// PNG: the header chunk and resolution read here, pixels through Qt's reader after a check of
// the chunk lengths.
#include <cmath>
#include <cstring>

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

QImage pngDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  // libpng allocates what a chunk's length field claims before it reads the data: a chunk that
  // claims more than the file holds is refused here (a 382-byte file could make it take 1.6 GB).
  ByteReader r(s.data(), s.size());
  size_t pos = 8;
  bool idat = false;
  for (int guard = 0; guard < 1'000'000 && r.has(pos, 8); ++guard) {
    const uint32_t len = r.be32(pos);
    if (len > s.size() - pos - 8) corrupt(s, "PNG chunk longer than the file");
    idat = idat || r.startsWith(pos + 4, "IDAT", 4);
    if (r.startsWith(pos + 4, "IEND", 4)) break;
    pos += size_t(len) + 12;
  }
  if (!idat) corrupt(s, "PNG without image data");
  return qtDecode(s, "png", page, hints, QSize(info.width, info.height), false);
}

}  // namespace

constinit const Reader pngReader{"png", pngSniff, pngInfo, pngDecode};

}  // namespace ombrix::raster::detail
