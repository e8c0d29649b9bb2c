// WebP (lossy, lossless, extended and animated): size and frames from the RIFF chunks; pixels
// through Qt's reader, scaled on decode for thumbnails.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Recognises WebP by its RIFF and WEBP tags and reads size, depth and frame count from the chunk
// at offset 12, which must be a lossy, lossless or extended chunk; any other chunk is Corrupt.
// Pixels are not decoded here: webpDecode hands the bytes to qtDecode under the name webp, with
// the page, the hints and the size that webpInfo found.
bool webpSniff(const uint8_t *d, size_t n) {
  return n >= 30 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

void webpInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  info.formatCode = FormatCode::WebP;
  info.bitsPerPixel = 24;
  if (r.startsWith(12, "VP8 ", 4)) {
    if (!r.startsWith(23, "\x9d\x01\x2a", 3)) corrupt(s, "WebP without a key frame");
    // The lossy frame header stores width and height as 16-bit words at 26 and 28, of which only
    // the low 14 bits are kept.
    info.width = r.le16(26) & 0x3FFF;
    info.height = r.le16(28) & 0x3FFF;
    info.compression = QStringLiteral("VP8");
  } else if (r.startsWith(12, "VP8L", 4)) {
    if (r.u8(20) != 0x2F) corrupt(s, "WebP lossless without its signature");
    const uint32_t b = r.le32(21);
    // The lossless header packs width−1 and height−1 in 14 bits each, from bit 0 and from bit 14,
    // and bit 28 flags alpha: b = 0xC0FF gives width 256 and height 4.
    info.width = int(b & 0x3FFF) + 1;
    info.height = int((b >> 14) & 0x3FFF) + 1;
    info.bitsPerPixel = (b >> 28) & 1 ? 32 : 24;
    info.compression = QStringLiteral("VP8L");
  } else if (r.startsWith(12, "VP8X", 4)) {
    const uint8_t flags = r.u8(20);
    // The extended header holds width−1 and height−1 in 24 bits each at 24 and 27, taken as the
    // low three bytes of a 32-bit word.
    info.width = int(r.le32(24) & 0xFFFFFF) + 1;
    info.height = int(r.le32(27) & 0xFFFFFF) + 1;
    info.bitsPerPixel = (flags & 0x10) ? 32 : 24;
    info.compression = QStringLiteral("VP8");
    if (flags & 0x02) {
      // Animation: count the frames.
      int frames = 0;
      size_t pos = 12;
      // Each chunk is an 8-byte tag and length followed by a body padded to an even size; the walk
      // stops at the end of the data, at a length larger than the file, or once maxPages frames
      // are counted.
      while (r.has(pos, 8) && frames < limits().maxPages) {
        if (r.startsWith(pos, "ANMF", 4)) ++frames;
        const uint32_t len = r.le32(pos + 4);
        if (len > s.size()) break;
        pos += 8 + size_t(len) + (len & 1);
      }
      info.pageCount = std::max(frames, 1);
    }
  } else {
    corrupt(s, "WebP with an unknown chunk");
  }
  if (r.bad) corrupt(s, "truncated WebP header");
}

QImage webpDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "webp", page, hints, QSize(info.width, info.height), true);
}

}  // namespace

constinit const Reader webpReader{"webp", webpSniff, webpInfo, webpDecode};

}  // namespace ombrix::raster::detail
