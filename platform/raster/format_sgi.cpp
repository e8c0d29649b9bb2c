// SGI image (.sgi, .rgb, .bw): 1 to 4 channels of 8 or 16 bits, raw or RLE, stored bottom-up.
#include <cstring>
#include <vector>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// storage is 0 for raw and 1 for RLE, bpc is bytes per sample (1 or 2), and depth is the channel
// count.
struct SgiHeader {
  int storage, bpc, dimension, width, height, depth;
};

// The header fields sit at fixed big-endian offsets. A dimension of 1 means one row, and a
// dimension up to 2 means one channel, whatever the height and depth fields hold. The 32-bit field
// at 104 must be zero.
SgiHeader sgiParse(const Source &s) {
  ByteReader r(s.data(), s.size());
  SgiHeader h{};
  h.storage = r.u8(2);
  h.bpc = r.u8(3);
  h.dimension = r.be16(4);
  h.width = r.be16(6);
  h.height = r.be16(8);
  h.depth = r.be16(10);
  if (h.dimension == 1) h.height = 1;
  if (h.dimension <= 2) h.depth = 1;
  if (h.storage > 1 || (h.bpc != 1 && h.bpc != 2) || h.dimension < 1 || h.dimension > 3 || h.depth < 1 ||
      h.depth > 4 || r.be32(104) != 0)
    corrupt(s.name(), "SGI image with an unsupported layout");
  return h;
}

bool sgiSniff(const uint8_t *d, size_t n) {
  // The whole 512-byte header must be present; the third byte is the storage kind, 0 or 1.
  return n >= 512 && d[0] == 0x01 && d[1] == 0xDA && d[2] <= 1;
}

void sgiInfo(const Source &s, int, FileInfo &info) {
  const SgiHeader h = sgiParse(s);
  info.width = h.width;
  info.height = h.height;
  // Two channels (grey and alpha) report 32 because they decode to ARGB.
  info.bitsPerPixel = h.depth == 1 ? 8 : (h.depth == 3 ? 24 : 32);
  info.formatCode = h.storage ? FormatCode::SgiRle : FormatCode::SgiRaw;
  info.compression = h.storage ? QStringLiteral("RLE") : QStringLiteral("None");
}

QImage sgiDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  const SgiHeader h = sgiParse(s);
  checkDimensions(h.width, h.height, s.name());
  ByteReader r(s.data(), s.size());
  const uint8_t *d = s.data();
  const size_t n = s.size();
  QImage image =
      allocImage(h.width, h.height,
                 h.depth == 1 ? QImage::Format_Grayscale8
                              : (h.depth == 2 || h.depth == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32),
                 s.name());
  // Each channel plane sets one component, so starting from opaque black leaves alpha at 255 where
  // no alpha plane exists.
  if (h.depth != 1) image.fill(0xFF000000);
  std::vector<uint8_t> row(size_t(h.width));
  const size_t rowsTotal = size_t(h.height) * h.depth;
  // RLE files hold two tables after the header, row starts and then row lengths, with 4 bytes per
  // row of every channel. For example, 100 rows × 3 channels need 2400 bytes.
  if (h.storage == 1 && (n < 512 || (n - 512) / 8 < rowsTotal))
    corrupt(s.name(), "SGI offset tables beyond the end of the file");
  // Raw data is one plane per channel, each height rows of width × bpc bytes, starting at 512.
  if (h.storage == 0 && uint64_t(n - 512) < uint64_t(rowsTotal) * h.width * h.bpc)
    corrupt(s.name(), "SGI data ends early");
  for (int z = 0; z < h.depth; ++z) {
    for (int yy = 0; yy < h.height; ++yy) {
      const size_t index = size_t(z) * h.height + yy;
      if (h.storage == 0) {
        // With 2 bytes a sample, only the first (high) byte is kept.
        const uint8_t *p = d + 512 + index * h.width * h.bpc;
        for (int x = 0; x < h.width; ++x) row[x] = p[size_t(x) * h.bpc];
      } else {
        const uint32_t start = r.be32(512 + 4 * index);
        const uint32_t length = r.be32(512 + 4 * rowsTotal + 4 * index);
        // start is checked before the subtraction so that it cannot wrap.
        if (start > n || length > n - start) corrupt(s.name(), "SGI row beyond the end of the file");
        size_t p = start;
        const size_t end = size_t(start) + length;
        int x = 0;
        while (true) {
          if (p + h.bpc > end) corrupt(s.name(), "SGI row ends early");
          const uint32_t item = h.bpc == 2 ? r.be16(p) : d[p];
          p += size_t(h.bpc);
          // The low 7 bits are a count, and a count of 0 ends the row. With 0x80 set, count
          // literal samples follow; otherwise the next sample repeats count times. For example,
          // 0x83 means three literal samples, and 0x05 means one sample five times.
          const int count = int(item & 0x7F);
          if (count == 0) break;
          if (x + count > h.width) corrupt(s.name(), "SGI run beyond its row");
          if (item & 0x80) {
            if (size_t(count) * h.bpc > end - p) corrupt(s.name(), "SGI row ends early");
            for (int i = 0; i < count; ++i) row[x + i] = d[p + size_t(i) * h.bpc];
            p += size_t(count) * h.bpc;
          } else {
            if (p + h.bpc > end) corrupt(s.name(), "SGI row ends early");
            std::memset(row.data() + x, d[p], size_t(count));
            p += size_t(h.bpc);
          }
          x += count;
        }
      }
      // Rows are stored bottom-up.
      uint8_t *out = image.scanLine(h.height - 1 - yy);
      if (h.depth == 1) {
        std::memcpy(out, row.data(), size_t(h.width));
      } else {
        auto *px = reinterpret_cast<QRgb *>(out);
        for (int x = 0; x < h.width; ++x) {
          // Planes arrive one after another, so each pass updates one component of pixels written
          // by earlier passes. With 2 channels, plane 0 is grey and plane 1 alpha; otherwise
          // planes 0 to 3 are red, green, blue and alpha.
          QRgb p = px[x];
          const int v = row[x];
          if (h.depth == 2)
            p = z == 0 ? qRgba(v, v, v, qAlpha(p)) : qRgba(qRed(p), qGreen(p), qBlue(p), v);
          else if (z == 0)
            p = qRgba(v, qGreen(p), qBlue(p), qAlpha(p));
          else if (z == 1)
            p = qRgba(qRed(p), v, qBlue(p), qAlpha(p));
          else if (z == 2)
            p = qRgba(qRed(p), qGreen(p), v, qAlpha(p));
          else
            p = qRgba(qRed(p), qGreen(p), qBlue(p), v);
          px[x] = p;
        }
      }
    }
  }
  return image;
}

}  // namespace

// Registered under "sgi" with its sniff, info and decode functions.
constinit const Reader sgiReader{"sgi", sgiSniff, sgiInfo, sgiDecode};

}  // namespace ombrix::raster::detail
