// TGA (colour-mapped, true-colour and grey, raw or RLE, any origin): no signature, so the header
// must be plausible and fit the file.
#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Values taken from the 18-byte header. cmapOffset is where the colour map starts, after the ID
// field, and dataOffset is where the pixels start, after the map.
struct TgaHeader {
  int idLength, cmapType, type, cmapFirst, cmapLength, cmapEntry, width, height, depth, descriptor;
  size_t cmapOffset, dataOffset;
};

// With no signature to check, sniffing depends on this whole validation. It returns false rather
// than failing, so sniffing a file of another format is harmless.
bool tgaParse(const uint8_t *d, size_t n, TgaHeader &h) {
  if (n < 18) return false;
  ByteReader r(d, n);
  h.idLength = d[0];
  h.cmapType = d[1];
  h.type = d[2];
  h.cmapFirst = r.le16(3);
  h.cmapLength = r.le16(5);
  h.cmapEntry = d[7];
  h.width = r.le16(12);
  h.height = r.le16(14);
  h.depth = d[16];
  h.descriptor = d[17];
  if (h.cmapType > 1) return false;
  // Bit 8 marks RLE. The base type is 1 for colour-mapped, 2 for true colour and 3 for grey, so
  // types 9, 10 and 11 are their RLE forms.
  const int base = h.type & ~8;
  if (h.type != base && h.type != (base | 8)) return false;
  if (base != 1 && base != 2 && base != 3) return false;
  if (base == 1 && (h.cmapType != 1 || h.depth != 8)) return false;
  if (base == 2 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32) return false;
  if (base == 3 && h.depth != 8 && h.depth != 16) return false;
  if (h.cmapType == 1 && h.cmapEntry != 15 && h.cmapEntry != 16 && h.cmapEntry != 24 && h.cmapEntry != 32)
    return false;
  // Zero sizes are refused, and so is any file with descriptor bits 6 and 7 set.
  if (h.width == 0 || h.height == 0 || (h.descriptor & 0xC0)) return false;
  h.cmapOffset = 18 + size_t(h.idLength);
  // For example, a map of 256 entries at 24 bits each takes 768 bytes, so the pixels start at 18 +
  // idLength + 768.
  h.dataOffset = h.cmapOffset + (h.cmapType ? size_t(h.cmapLength) * ((h.cmapEntry + 7) / 8) : 0);
  if (h.dataOffset > n) return false;
  // Only raw data can have its length checked in advance. For example, 100×50 pixels at 24 bits
  // need 15000 bytes. RLE data is checked while it is decoded.
  if (!(h.type & 8) && uint64_t(h.dataOffset) + uint64_t(h.width) * h.height * ((h.depth + 7) / 8) > n)
    return false;
  return true;
}

// 15- and 16-bit pixels are little-endian 5-5-5 values, widened by copying their high bits into
// the low bits, so 31 becomes 255 and 16 becomes 132. The top bit is used as alpha only for 16
// bits with alpha on. 24- and 32-bit pixels are stored as BGR(A).
QRgb tgaColour(const uint8_t *p, int bits, bool alpha) {
  switch (bits) {
    case 15:
    case 16: {
      const int v = p[0] | (p[1] << 8);
      const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      return qRgba((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2),
                   (alpha && bits == 16) ? ((v & 0x8000) ? 255 : 0) : 255);
    }
    case 24:
      return qRgb(p[2], p[1], p[0]);
    default:
      return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
  }
}

bool tgaSniff(const uint8_t *d, size_t n) {
  TgaHeader h;
  return tgaParse(d, n, h);
}

void tgaInfo(const Source &s, int, FileInfo &info) {
  TgaHeader h;
  if (!tgaParse(s.data(), s.size(), h)) corrupt(s.name(), "bad TARGA header");
  info.width = h.width;
  info.height = h.height;
  // 15-bit pixels are reported as 16 bits.
  info.bitsPerPixel = h.depth == 15 ? 16 : h.depth;
  info.formatCode = FormatCode::Tga;
  info.compression = (h.type & 8) ? QStringLiteral("RLE") : QStringLiteral("None");
}

QImage tgaDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  TgaHeader h;
  const uint8_t *d = s.data();
  const size_t n = s.size();
  if (!tgaParse(d, n, h)) corrupt(s.name(), "bad TARGA header");
  const int base = h.type & ~8;
  const int bytes = (h.depth + 7) / 8;
  // The low four descriptor bits give the count of alpha bits. A 16-bit grey pixel always carries
  // alpha in its second byte.
  const int alphaBits = h.descriptor & 15;
  const bool alpha =
      (h.depth == 32 && alphaBits > 0) || (h.depth == 16 && base == 3) || (h.depth == 16 && alphaBits == 1);
  QVector<QRgb> palette;
  if (base == 1) {
    const int eb = (h.cmapEntry + 7) / 8;
    // Palette indices start at cmapFirst, and any index past 255 is dropped. tgaParse has already
    // ensured that the map lies within the file.
    palette.resize(256, qRgb(0, 0, 0));
    for (int i = 0; i < h.cmapLength; ++i) {
      const int index = h.cmapFirst + i;
      if (index >= 256) break;
      palette[index] = tgaColour(d + h.cmapOffset + size_t(i) * eb, h.cmapEntry, h.cmapEntry == 32);
    }
  }
  QImage image;
  if (base == 1)
    image = makeIndexed(h.width, h.height, s.name(), palette);
  else if (base == 3 && h.depth == 8)
    image = allocImage(h.width, h.height, QImage::Format_Grayscale8, s.name());
  else
    image = allocImage(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, s.name());

  // Rows run from the bottom up unless descriptor bit 5 is set. Bit 4 reverses each row.
  const bool topDown = h.descriptor & 0x20;
  const bool rightToLeft = h.descriptor & 0x10;
  size_t pos = h.dataOffset;
  // The run state is kept across rows, because an RLE packet may cross a row boundary.
  int runLeft = 0;
  bool runRepeat = false;
  const uint8_t *runPixel = nullptr;
  for (int row = 0; row < h.height; ++row) {
    const int y = topDown ? row : h.height - 1 - row;
    uint8_t *out = image.scanLine(y);
    for (int i = 0; i < h.width; ++i) {
      const uint8_t *px;
      if (h.type & 8) {
        if (runLeft == 0) {
          if (pos >= n) corrupt(s.name(), "TARGA data ends early");
          const uint8_t head = d[pos++];
          // In a packet header, the low 7 bits hold the count minus one and the high bit marks a
          // repeat. So 0x83 gives four copies of one stored pixel, and 0x02 gives three literal
          // pixels.
          runLeft = (head & 0x7F) + 1;
          runRepeat = head & 0x80;
          if (runRepeat) {
            if (n - pos < size_t(bytes)) corrupt(s.name(), "TARGA data ends early");
            runPixel = d + pos;
            pos += size_t(bytes);
          }
        }
        if (runRepeat) {
          px = runPixel;
        } else {
          if (n - std::min(pos, n) < size_t(bytes)) corrupt(s.name(), "TARGA data ends early");
          px = d + pos;
          pos += size_t(bytes);
        }
        --runLeft;
      } else {
        if (n - std::min(pos, n) < size_t(bytes)) corrupt(s.name(), "TARGA data ends early");
        px = d + pos;
        pos += size_t(bytes);
      }
      const int x = rightToLeft ? h.width - 1 - i : i;
      // Indexed and 8-bit grey pixels are stored as single bytes. A 16-bit grey pixel is read as a
      // grey byte followed by an alpha byte.
      if (base == 1 || (base == 3 && h.depth == 8)) {
        out[x] = px[0];
      } else if (base == 3) {
        reinterpret_cast<QRgb *>(out)[x] = qRgba(px[0], px[0], px[0], px[1]);
      } else {
        reinterpret_cast<QRgb *>(out)[x] = tgaColour(px, h.depth, alpha);
      }
    }
  }
  return image;
}

}  // namespace

constinit const Reader tgaReader{"tga", tgaSniff, tgaInfo, tgaDecode};

}  // namespace ombrix::raster::detail
