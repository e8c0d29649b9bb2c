// WBMP (wireless bitmap, type 0): no signature, so the header must describe the file exactly.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Recognises and decodes WBMP type 0 files. wbmpHeader checks the two leading zero bytes, reads
// width and height as multi-byte integers, and returns the offset where the pixel rows begin.
// Sniffing accepts a file only when those rows fill it exactly, one bit per pixel padded to whole
// bytes. Info and decode each parse the header again, and decode copies every row straight into a
// 1-bit image with 0 black and 1 white.
bool wbmpHeader(const uint8_t *d, size_t n, int &w, int &h, size_t &dataOffset) {
  if (n < 5 || d[0] != 0 || d[1] != 0) return false;
  size_t pos = 2;
  auto mb = [&](int &out) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos >= n) return false;
      const uint8_t b = d[pos++];
      // Each byte adds seven bits, most significant group first, and its top bit says another byte
      // follows, so bytes 0x81 0x00 give 128; at most four bytes are read, which keeps the value
      // below 2^28.
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        out = int(v);
        return true;
      }
    }
    return false;
  };
  if (!mb(w) || !mb(h) || w <= 0 || h <= 0) return false;
  dataOffset = pos;
  return true;
}

bool wbmpSniff(const uint8_t *d, size_t n) {
  int w, h;
  size_t off;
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

QImage wbmpDecode(const Source &s, int, const FileInfo &info, const DecodeHints &) {
  int w, h;
  size_t off;
  wbmpHeader(s.data(), s.size(), w, h, off);
  QImage image = allocImage(w, h, QImage::Format_Mono, s.name());
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  const int rb = (w + 7) / 8;
  for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), s.data() + off + size_t(y) * rb, size_t(rb));
  Q_UNUSED(info);
  return image;
}

}  // namespace

constinit const Reader wbmpReader{"wbmp", wbmpSniff, wbmpInfo, wbmpDecode};

}  // namespace ombrix::raster::detail
