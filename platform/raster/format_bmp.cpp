// BMP (Windows and OS/2) and the headerless device-independent bitmap of the clipboard (.dib):
// the information header read here, pixels through Qt's BMP reader.
#include <cmath>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Accepts a file only when it begins with the letters BM and the information-header size stored
// after the 14-byte file header is one of the listed values; 26 bytes are needed before that size
// can be read.
bool bmpSniff(const uint8_t *d, size_t n) {
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t hs = ByteReader(d, n).le32(14);
  return hs == 12 || hs == 16 || hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124;
}

// Fills `info` from the information header at `off`, which is 14 in a .bmp file and 0 in a .dib. A
// 12-byte header has 16-bit width, height and bit count. Every other size has 32-bit signed width
// and height, and headers of 40 bytes or more also carry the resolution.
void dibHeaderInfo(const Source &s, size_t off, FileInfo &info, bool fileHeader) {
  ByteReader r(s.data(), s.size());
  const uint32_t hs = r.le32(off);
  int bits;
  uint32_t compression = 0;
  if (hs == 12) {
    info.width = r.le16(off + 4);
    info.height = r.le16(off + 6);
    bits = r.le16(off + 10);
    info.formatCode = FormatCode::Os2Bmp1;
  } else {
    const int32_t w = int32_t(r.le32(off + 4)), h = int32_t(r.le32(off + 8));
    // A negative height stands for rows stored top-down, so only its magnitude is kept. INT32_MIN
    // is refused because negating it overflows.
    if (w <= 0 || h == 0 || h == INT32_MIN) corrupt(s, "bitmap with an invalid size");
    info.width = w;
    info.height = h < 0 ? -h : h;
    bits = r.le16(off + 14);
    // The compression field is read only when the header is long enough to hold it; otherwise the
    // page counts as uncompressed.
    compression = hs >= 20 ? r.le32(off + 16) : 0;
    if (hs >= 40) {
      const int32_t xppm = int32_t(r.le32(off + 24)), yppm = int32_t(r.le32(off + 28));
      if (xppm > 0 && yppm > 0) {
        // The header stores pixels per metre, and multiplying by 0.0254 gives dpi. For example,
        // 3780 becomes 96.
        info.xDpi = std::round(xppm * 0.0254);
        info.yDpi = std::round(yppm * 0.0254);
      }
    }
    if (hs == 16 || hs == 64)
      info.formatCode = FormatCode::Os2Bmp2;
    else if (compression == 1 || compression == 2)
      info.formatCode = FormatCode::BmpRle;
    else
      info.formatCode = FormatCode::BmpRaw;
    // Without a file header the format is reported as clipboard, whatever the header size or
    // compression.
    if (!fileHeader) info.formatCode = FormatCode::Clipboard;
  }
  // The ByteReader records reads past the end instead of failing each one, so truncation is
  // checked once, after all the reads.
  if (r.bad) corrupt(s, "truncated bitmap header");
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    corrupt(s, "bitmap with an invalid bit count");
  // A 2-bit count passes the check but is reported as 4 bits per pixel.
  info.bitsPerPixel = bits == 2 ? 4 : bits;
  static const char *const names[] = {"None", "RLE8", "RLE4", "Bitfields", "JPEG", "PNG"};
  // The compression field indexes the names, and values of 6 and above read as Unknown.
  info.compression = compression < 6 ? QString::fromLatin1(names[compression]) : QStringLiteral("Unknown");
}

void bmpInfo(const Source &s, int, FileInfo &info) {
  dibHeaderInfo(s, 14, info, true);
}

QImage bmpDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "bmp", page, hints, QSize(info.width, info.height), false);
}

// Clipboard data has no signature. It is recognised only by a 40-byte header with positive width,
// non-zero height, one plane, a listed bit count and a compression of 0 to 3.
bool dibSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  if (n < 40 || r.le32(0) != 40) return false;
  const int32_t w = int32_t(r.le32(4)), h = int32_t(r.le32(8));
  const int planes = r.le16(12), bits = r.le16(14);
  const uint32_t comp = r.le32(16);
  return w > 0 && h != 0 && planes == 1 &&
         (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) && comp <= 3;
}

void dibInfo(const Source &s, int, FileInfo &info) {
  dibHeaderInfo(s, 0, info, false);
}

QImage dibDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  // Give Qt's BMP reader the file header the clipboard format leaves out.
  ByteReader r(s.data(), s.size());
  const int bits = r.le16(14);
  const uint32_t comp = r.le32(16);
  uint32_t colours = r.le32(32);
  // A colour count of 0 means a full palette for 8 bits or fewer. For example, 4 bits gives 16
  // entries.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256) corrupt(s, "bitmap with an invalid palette size");
  // Compression 3 places 12 bytes of colour masks after the header.
  const uint32_t masks = comp == 3 ? 12 : 0;
  // The pixels start after the new file header, the 40-byte header, the masks and the 4-byte
  // palette entries. An 8-bit page with a full palette gives 14 + 40 + 0 + 1024 = 1078.
  const uint32_t offset = 14 + 40 + masks + colours * 4;
  QByteArray file;
  file.reserve(qsizetype(s.size() + 14));
  // The file-size field has 32 bits, so a larger total is capped.
  const uint32_t total = uint32_t(std::min<size_t>(s.size() + 14, UINT32_MAX));
  // Builds the file header in little-endian order: BM, the total size, four zero bytes, then the
  // pixel offset.
  const char header[14] = {
      'B', 'M', char(total), char(total >> 8), char(total >> 16), char(total >> 24),  0,
      0,   0,   0,           char(offset),     char(offset >> 8), char(offset >> 16), char(offset >> 24)};
  file.append(header, 14);
  file.append(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
  const Source full = Source::fromData(file, s.name());
  return qtDecode(full, "bmp", 1, hints, QSize(info.width, info.height), false);
}

}  // namespace

constinit const Reader bmpReader{"bmp", bmpSniff, bmpInfo, bmpDecode};
constinit const Reader dibReader{"dib", dibSniff, dibInfo, dibDecode};

}  // namespace ombrix::raster::detail
