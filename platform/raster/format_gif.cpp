// GIF: size, colours and the frame count from the block structure; frames through Qt's reader.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

bool gifSniff(const uint8_t *d, size_t n) {
  return n >= 13 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0);
}

void gifInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  info.width = r.le16(6);
  info.height = r.le16(8);
  const uint8_t flags = r.u8(10);
  info.formatCode = FormatCode::Gif;
  info.compression = QStringLiteral("LZW");
  int bits = (flags & 0x80) ? (flags & 7) + 1 : 8;
  size_t pos = 13 + ((flags & 0x80) ? 3u * (1u << ((flags & 7) + 1)) : 0u);
  int frames = 0;
  const int maxPages = limits().maxPages;
  // Count the frames: walk the blocks up to the trailer or the end of the data.
  while (r.has(pos, 1) && frames < maxPages) {
    const uint8_t block = r.u8(pos);
    if (block == 0x3B) break;
    if (block == 0x2C) {
      const uint8_t lf = r.u8(pos + 9);
      if (frames == 0 && !(flags & 0x80) && (lf & 0x80)) bits = (lf & 7) + 1;
      if (frames == 0 && (info.width == 0 || info.height == 0)) {
        info.width = r.le16(pos + 5);
        info.height = r.le16(pos + 7);
      }
      pos += 10 + ((lf & 0x80) ? 3u * (1u << ((lf & 7) + 1)) : 0u) + 1;  // + LZW code size
      ++frames;
    } else if (block == 0x21) {
      pos += 2;
    } else {
      break;  // damaged stream: what was counted stands
    }
    while (r.has(pos, 1)) {
      const uint8_t len = r.u8(pos);
      pos += size_t(len) + 1;
      if (len == 0) break;
    }
  }
  if (frames == 0) corrupt(s, "GIF without an image");
  info.pageCount = frames;
  info.bitsPerPixel = bitsToBpp(bits);
}

QImage gifDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "gif", page, hints, QSize(info.width, info.height), false);
}

}  // namespace

constinit const Reader gifReader{"gif", gifSniff, gifInfo, gifDecode};

}  // namespace ombrix::raster::detail
