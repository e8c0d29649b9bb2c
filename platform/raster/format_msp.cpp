// MS Paint: 1-bit pictures, version 1 raw, version 2 run-length encoded per scan line.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// The whole 32-byte header must be present, so mspInfo can read its sixteen 16-bit words; both
// signatures lead to this one reader.
bool mspSniff(const uint8_t *d, size_t n) {
  return n >= 32 && (std::memcmp(d, "DanM", 4) == 0 || std::memcmp(d, "LinS", 4) == 0);
}

void mspInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  uint16_t sum = 0;
  // The header is accepted only when XORing its sixteen little-endian words gives zero.
  for (size_t i = 0; i < 32; i += 2) sum ^= r.le16(i);
  if (sum != 0) corrupt(s.name(), "MS Paint header checksum does not match");
  info.width = r.le16(4);
  info.height = r.le16(6);
  info.bitsPerPixel = 1;
  info.formatCode = FormatCode::MsPaint;
  // A "LinS" header means run-length rows, and a "DanM" header means raw rows.
  info.compression = r.startsWith(0, "LinS", 4) ? QStringLiteral("RLE") : QStringLiteral("None");
}

QImage mspDecode(const Source &s, int, const FileInfo &info, const DecodeHints &) {
  ByteReader r(s.data(), s.size());
  const int w = info.width, h = info.height;
  QImage image = allocImage(w, h, QImage::Format_Mono, s.name());
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // Bytes per row are rounded up to whole bytes, so a width of 10 gives 2 bytes per row.
  const size_t rb = size_t((w + 7) / 8);
  const uint8_t *d = s.data();
  const size_t n = s.size();
  if (r.startsWith(0, "DanM", 4)) {
    // Raw rows follow the 32-byte header back to back; dividing instead of multiplying h by rb
    // keeps the size test from overflowing.
    if ((n - 32) / rb < size_t(h)) corrupt(s.name(), "MS Paint data ends early");
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), d + 32 + size_t(y) * rb, rb);
    return image;
  }
  // A table of h 16-bit row lengths follows the header, and row data starts right after it; for
  // example, h = 3 puts the first row at offset 38.
  const size_t mapEnd = 32 + size_t(h) * 2;
  if (mapEnd > n) corrupt(s.name(), "MS Paint row map beyond the end of the file");
  size_t pos = mapEnd;
  for (int y = 0; y < h; ++y) {
    const size_t len = r.le16(32 + size_t(y) * 2);
    uint8_t *out = image.scanLine(y);
    if (len == 0) {
      // A zero-length row is filled with 0xFF, which is colour index 1, white.
      std::memset(out, 0xFF, rb);
      continue;
    }
    if (len > n - pos) corrupt(s.name(), "MS Paint row beyond the end of the file");
    size_t p = pos, x = 0;
    const size_t end = pos + len;
    while (p < end && x < rb) {
      const uint8_t type = d[p++];
      // Type 0 is a run: a count byte, then a value byte; the count is clipped to the bytes left
      // in the row.
      if (type == 0) {
        if (p + 2 > end) corrupt(s.name(), "MS Paint row ends early");
        const size_t count = std::min<size_t>(d[p], rb - x);
        std::memset(out + x, d[p + 1], count);
        p += 2;
        x += count;
      } else {
        const size_t count = std::min<size_t>(type, rb - x);
        if (count > end - p) corrupt(s.name(), "MS Paint row ends early");
        std::memcpy(out + x, d + p, count);
        // p moves past all type bytes even when count was clipped, so the extra literal bytes are
        // skipped.
        p += type;
        x += count;
      }
    }
    // A row that decodes short is padded with white.
    if (x < rb) std::memset(out + x, 0xFF, rb - x);
    // The next row starts at this row's stated end, however many bytes the loop consumed.
    pos = end;
  }
  return image;
}

}  // namespace

constinit const Reader mspReader{"msp", mspSniff, mspInfo, mspDecode};

}  // namespace ombrix::raster::detail
