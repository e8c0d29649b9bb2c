// XWD (X11 window dump, version 7, either byte order): Z-pixmap images of 1, 8, 16, 24 and 32 bits
// (true colour through the channel masks, else through the colour map) and 1-bit XY-bitmaps.
#include <vector>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Reads X11 window dumps in either byte order. The header's order is chosen by whether the version
// word at offset 4 reads 7 big-endian, and every header field is read in that order. The pixel
// byte order and bit order are separate fields that apply only to pixel data. Decoding checks the
// layout and sizes, builds a 256-entry colour map, and writes packed 1-bit rows or 32-bit pixels
// taken through the channel masks or the map.
bool xwdSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  if (n < 100) return false;
  for (bool be : {true, false}) {
    const uint32_t hs = be ? r.be32(0) : r.le32(0), version = be ? r.be32(4) : r.le32(4);
    // Both orders are tried, and a version of 7 with a header size from 100 to 4095 is accepted.
    if (version == 7 && hs >= 100 && hs < 4096) return true;
  }
  return false;
}

void xwdInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  // When the version does not read 7 big-endian, little-endian is taken without a second check.
  const bool be = r.be32(4) == 7;
  auto u32 = [&](size_t o) { return be ? r.be32(o) : r.le32(o); };
  info.width = int(std::min<uint32_t>(u32(16), INT32_MAX));
  info.height = int(std::min<uint32_t>(u32(20), INT32_MAX));
  // The pixel size is clamped to 32 before bitsToBpp sees it.
  info.bitsPerPixel = bitsToBpp(int(std::min<uint32_t>(u32(44), 32)));
  info.formatCode = FormatCode::Xwd11;
  info.compression = QStringLiteral("None");
}

QImage xwdDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  ByteReader r(s.data(), s.size());
  const bool be = r.be32(4) == 7;
  auto u32 = [&](size_t o) { return be ? r.be32(o) : r.le32(o); };
  const uint32_t headerSize = u32(0), format = u32(8), depth = u32(12);
  const int w = int(std::min<uint32_t>(u32(16), INT32_MAX)), h = int(std::min<uint32_t>(u32(20), INT32_MAX));
  const uint32_t byteOrder = u32(28), bitOrder = u32(36), bpp = u32(44), bytesPerLine = u32(48);
  const uint32_t visualClass = u32(52), redMask = u32(56), greenMask = u32(60), blueMask = u32(64);
  const uint32_t ncolors = u32(76);
  checkDimensions(w, h, s.name());
  if (format != 2 && !(format == 1 && depth == 1))
    fail(Result::Unsupported, s.name() + ": XWD plane layout is not supported");
  if (bpp != 1 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    corrupt(s.name(), "XWD with an invalid pixel size");
  // A line must hold at least width×bpp bits; for example, width 10 at 24 bits needs a
  // bytesPerLine of at least 30.
  if (ncolors > 65536 || uint64_t(bytesPerLine) * 8 < uint64_t(w) * bpp)
    corrupt(s.name(), "XWD with an invalid layout");
  const size_t mapOffset = headerSize;
  const size_t dataOffset = mapOffset + size_t(ncolors) * 12;
  // dataOffset is tested first so that the subtraction that follows cannot wrap; the row total is
  // then compared in 64 bits.
  if (dataOffset > s.size() || uint64_t(bytesPerLine) * h > s.size() - dataOffset)
    corrupt(s.name(), "XWD data ends early");
  // The colour map: pixel value → colour (16-bit channels).
  std::vector<QRgb> map(256, qRgb(0, 0, 0));
  for (uint32_t i = 0; i < ncolors; ++i) {
    const size_t e = mapOffset + size_t(i) * 12;
    const uint32_t pixel = u32(e);
    const int red = (be ? r.be16(e + 4) : r.le16(e + 4)) >> 8,
              green = (be ? r.be16(e + 6) : r.le16(e + 6)) >> 8,
              blue = (be ? r.be16(e + 8) : r.le16(e + 8)) >> 8;
    // Pixel values of 256 or more have no slot and are dropped, and values no entry names stay
    // black.
    if (pixel < 256) map[pixel] = qRgb(red, green, blue);
  }
  // Shifts the masked field down to bit 0 and scales it to 0..255: mask 0xF800 with v 0xF800 gives
  // shift 11, m 31 and 255.
  auto channel = [](uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t m = mask >> shift;
    return int(((v >> shift) & m) * 255 / m);
  };
  // Masks apply only for visual classes of 4 and up at 16 bits or more; every other pixel indexes
  // the map by its low byte.
  const bool trueColour = visualClass >= 4 && bpp >= 16;
  QImage image = allocImage(w, h, bpp == 1 ? QImage::Format_Mono : QImage::Format_RGB32, s.name());
  if (bpp == 1) image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = s.data() + dataOffset + size_t(y) * bytesPerLine;
    if (bpp == 1) {
      uint8_t *out = image.scanLine(y);
      for (int b = 0; b < (w + 7) / 8; ++b) {
        uint8_t v = row[b];
        if (bitOrder == 0) {  // least significant bit first
          // Reverses the bit order of the byte to match the most-significant-first rows of
          // Format_Mono, so 0x01 becomes 0x80.
          v = uint8_t(((v * 0x0802u & 0x22110u) | (v * 0x8020u & 0x88440u)) * 0x10101u >> 16);
        }
        out[b] = v;
      }
      continue;
    }
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    const int step = int(bpp / 8);
    for (int x = 0; x < w; ++x) {
      const uint8_t *p = row + size_t(x) * step;
      uint32_t v = 0;
      // byteOrder 0 builds the value least significant byte first: bytes 12 34 at 16 bits give
      // 0x3412, and any other order gives 0x1234.
      for (int k = 0; k < step; ++k) v |= uint32_t(p[k]) << (byteOrder == 0 ? 8 * k : 8 * (step - 1 - k));
      if (trueColour)
        out[x] = qRgb(channel(v, redMask), channel(v, greenMask), channel(v, blueMask));
      else
        out[x] = map[v & 0xFF];
    }
  }
  return image;
}

}  // namespace

constinit const Reader xwdReader{"xwd", xwdSniff, xwdInfo, xwdDecode};

}  // namespace ombrix::raster::detail
