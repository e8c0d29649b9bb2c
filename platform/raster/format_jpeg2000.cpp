// JPEG 2000 (JP2 file format and bare code stream): the size marker read here, pixels through
// libvips.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Accepts either the 12-byte JP2 signature box or a bare code stream, which starts with the SOC
// marker followed at once by the SIZ marker.
bool jp2Sniff(const uint8_t *d, size_t n) {
  return (n >= 12 && std::memcmp(d, "\0\0\0\x0cjP  \r\n\x87\n", 12) == 0) ||
         (n >= 4 && std::memcmp(d, "\xff\x4f\xff\x51", 4) == 0);
}

void jp2Info(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  info.compression = QStringLiteral("JPEG 2000");
  size_t siz = 0;
  // In a bare stream the SIZ segment follows the first four bytes, so `siz` points past the SIZ
  // marker code.
  if (r.startsWith(0, "\xff\x4f\xff\x51", 4)) {
    info.formatCode = FormatCode::J2k;
    siz = 4;
  } else {
    info.formatCode = FormatCode::Jp2;
    // Find the code stream box and its SIZ marker.
    size_t pos = 0;
    // Walks the boxes for at most 1000 steps. A length of 1 means a 64-bit length follows the
    // type. A length of 0 means the box runs to the end of the data.
    for (int guard = 0; guard < 1000 && r.has(pos, 8); ++guard) {
      uint64_t len = r.be32(pos);
      size_t hdr = 8;
      if (len == 1) {
        len = (uint64_t(r.be32(pos + 8)) << 32) | r.be32(pos + 12);
        hdr = 16;
      } else if (len == 0) {
        len = s.size() - pos;
      }
      if (r.startsWith(pos + 4, "jp2c", 4)) {
        if (r.startsWith(pos + hdr, "\xff\x4f\xff\x51", 4)) siz = pos + hdr + 4;
        break;
      }
      // Stops on a box shorter than its own header or one running past the end, so `pos` only ever
      // moves forward inside the data.
      if (len < hdr || len > s.size() - pos) break;
      pos += size_t(len);
    }
    if (!siz) corrupt(s, "JPEG 2000 file without a code stream");
  }
  // Offsets are relative to `siz`: the image extents are at +4 and +8, the image offsets at +12
  // and +16, the component count at +36 and the first component's depth byte at +38. For example,
  // an extent of 1024 with an offset of 24 gives a width of 1000.
  const uint32_t xs = r.be32(siz + 4), ys = r.be32(siz + 8), xo = r.be32(siz + 12), yo = r.be32(siz + 16);
  const int comps = r.be16(siz + 36);
  // The top bit of the depth byte is the sign flag; the low seven bits hold the depth minus one.
  const int depth = (r.u8(siz + 38) & 0x7F) + 1;
  if (r.bad || xs <= xo || ys <= yo || comps < 1) corrupt(s, "bad JPEG 2000 size marker");
  info.width = int(std::min<uint32_t>(xs - xo, INT32_MAX));
  info.height = int(std::min<uint32_t>(ys - yo, INT32_MAX));
  info.bitsPerPixel = comps >= 4 ? 32 : (comps >= 3 ? 24 : (depth > 8 ? 16 : 8));
}

}  // namespace

constinit const Reader jpeg2000Reader{"jpeg2000", jp2Sniff, jp2Info, nullptr};

}  // namespace ombrix::raster::detail
