// Sun raster: 1, 8, 24 and 32 bits, raw or RLE, with or without a colour map.
#include <cstring>
#include <vector>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Header words as sunParse leaves them: each big-endian value is clamped so it fits an int, and
// depth, type and mapType are clamped to 64 before they are checked.
struct SunHeader {
  int width, height, depth, type, mapType, mapLength;
};

// Reads the big-endian words of the 32-byte header at offsets 4 to 28 and refuses, through
// corrupt, any depth, type or colour-map setting that sunDecode does not handle.
SunHeader sunParse(const Source &s) {
  ByteReader r(s.data(), s.size());
  SunHeader h{};
  h.width = int(std::min<uint32_t>(r.be32(4), INT32_MAX));
  h.height = int(std::min<uint32_t>(r.be32(8), INT32_MAX));
  h.depth = int(std::min<uint32_t>(r.be32(12), 64));
  h.type = int(std::min<uint32_t>(r.be32(20), 64));
  h.mapType = int(std::min<uint32_t>(r.be32(24), 64));
  h.mapLength = int(std::min<uint32_t>(r.be32(28), INT32_MAX));
  if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32)
    corrupt(s.name(), "Sun raster with an invalid depth");
  // Types above 3 and map types above 1 are refused. The colour map must also fit in the bytes
  // after the header, because the pixel data start right after it.
  if (h.type > 3 || h.mapType > 1 || size_t(h.mapLength) > s.size() - 32)
    corrupt(s.name(), "Sun raster with an invalid header");
  return h;
}

bool sunSniff(const uint8_t *d, size_t n) {
  return n >= 32 && std::memcmp(d, "\x59\xa6\x6a\x95", 4) == 0;
}

void sunInfo(const Source &s, int, FileInfo &info) {
  const SunHeader h = sunParse(s);
  info.width = h.width;
  info.height = h.height;
  info.bitsPerPixel = h.depth;
  info.formatCode = FormatCode::SunRaster;
  info.compression = h.type == 2 ? QStringLiteral("RLE") : QStringLiteral("None");
}

QImage sunDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  const SunHeader h = sunParse(s);
  checkDimensions(h.width, h.height, s.name());
  const uint8_t *d = s.data();
  const size_t n = s.size();
  // Each row is padded to a multiple of 16 bits. For example, width 10 at depth 1 gives 2 bytes,
  // and width 5 at depth 24 gives (120 + 15) / 16 × 2 = 16 bytes.
  const size_t rowBytes = ((size_t(h.width) * h.depth + 15) / 16) * 2;
  if (uint64_t(rowBytes) * h.height > uint64_t(limits().maxMemoryBytes))
    fail(Result::TooLarge, s.name() + ": too large");
  std::vector<uint8_t> data(rowBytes * size_t(h.height));
  size_t pos = 32 + size_t(h.mapLength);
  // In RLE data, 0x80 is an escape byte. The pair 0x80 0x00 gives one literal 0x80, and 0x80 n v
  // gives n + 1 copies of v, so 80 03 FF writes four 0xFF bytes. A run that would pass the end of
  // the buffer is cut short.
  if (h.type == 2) {
    size_t i = 0;
    while (i < data.size()) {
      if (pos >= n) corrupt(s.name(), "Sun raster data ends early");
      const uint8_t b = d[pos++];
      if (b != 0x80) {
        data[i++] = b;
        continue;
      }
      if (pos >= n) corrupt(s.name(), "Sun raster data ends early");
      const uint8_t count = d[pos++];
      if (count == 0) {
        data[i++] = 0x80;
        continue;
      }
      if (pos >= n) corrupt(s.name(), "Sun raster data ends early");
      const size_t len = std::min<size_t>(size_t(count) + 1, data.size() - i);
      std::memset(data.data() + i, d[pos++], len);
      i += len;
    }
  } else {
    // Raw data must hold every padded row. Taking min(pos, n) keeps the subtraction from wrapping.
    if (n - std::min(pos, n) < data.size()) corrupt(s.name(), "Sun raster data ends early");
    std::memcpy(data.data(), d + pos, data.size());
  }
  QImage image;
  if (h.depth == 1) {
    image = allocImage(h.width, h.height, QImage::Format_Mono, s.name());
    // A set bit is drawn black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  } else if (h.depth == 8) {
    QVector<QRgb> palette = greyPalette(256);
    // The colour map is stored as three planes: all reds, then all greens, then all blues, each
    // mapLength / 3 bytes long. Entries past 256 are ignored, and any that are not given keep
    // their grey value.
    const int entries = h.mapType == 1 ? h.mapLength / 3 : 0;
    for (int i = 0; i < std::min(entries, 256); ++i)
      palette[i] = qRgb(d[32 + i], d[32 + entries + i], d[32 + 2 * entries + i]);
    image = makeIndexed(h.width, h.height, s.name(), palette);
  } else {
    image = allocImage(h.width, h.height, QImage::Format_RGB32, s.name());
  }
  // Type 3 stores pixels as RGB; every other type stores them as BGR.
  const bool rgbOrder = h.type == 3;
  for (int y = 0; y < h.height; ++y) {
    const uint8_t *row = data.data() + size_t(y) * rowBytes;
    uint8_t *out = image.scanLine(y);
    if (h.depth <= 8) {
      // Only the bytes of the pixels are copied, so the row padding is left out.
      std::memcpy(out, row, h.depth == 1 ? size_t((h.width + 7) / 8) : size_t(h.width));
    } else {
      auto *px = reinterpret_cast<QRgb *>(out);
      const int step = h.depth / 8;
      for (int x = 0; x < h.width; ++x) {
        // A 32-bit pixel skips its leading byte. For example, x = 2 at step 4 reads from offset 9.
        const uint8_t *p = row + size_t(x) * step + (step == 4 ? 1 : 0);
        px[x] = rgbOrder ? qRgb(p[0], p[1], p[2]) : qRgb(p[2], p[1], p[0]);
      }
    }
  }
  return image;
}

}  // namespace

constinit const Reader sunrasReader{"sunras", sunSniff, sunInfo, sunDecode};

}  // namespace ombrix::raster::detail
