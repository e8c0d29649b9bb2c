// PCX (1 to 4 planes of 1, 2, 4 or 8 bits, VGA palette, RGB planes) and DCX, its multi-page
// container.
#include <cstring>
#include <vector>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

struct PcxHeader {
  int width, height, bits, planes, bytesPerLine, version, encoding;
  double xdpi, ydpi;
};

PcxHeader pcxHeader(const uint8_t *d, size_t n, const QString &name) {
  ByteReader r(d, n);
  if (n < 128 || d[0] != 0x0A) corrupt(name, "not a PCX image");
  PcxHeader h{};
  h.version = d[1];
  h.encoding = d[2];
  h.bits = d[3];
  const int xmin = r.le16(4), ymin = r.le16(6), xmax = r.le16(8), ymax = r.le16(10);
  h.xdpi = r.le16(12);
  h.ydpi = r.le16(14);
  h.planes = d[65];
  h.bytesPerLine = r.le16(66);
  // The window is inclusive, so xmin 0 and xmax 639 give a width of 640.
  if (xmax < xmin || ymax < ymin) corrupt(name, "PCX with an invalid window");
  h.width = xmax - xmin + 1;
  h.height = ymax - ymin + 1;
  // Layouts: up to 4 bits of palette index in 1 to 4 planes, 8-bit index in one plane, or 8-bit
  // red, green, blue (and alpha) planes.
  const bool indexed = h.bits * h.planes <= 4 && (h.bits == 1 || h.bits == 2 || h.bits == 4);
  const bool vga = h.bits == 8 && h.planes == 1;
  const bool rgb = h.bits == 8 && (h.planes == 3 || h.planes == 4);
  if (!indexed && !vga && !rgb) corrupt(name, "PCX with an unsupported plane layout");
  // A zero line length would leave no stored bytes for any plane.
  if (h.bytesPerLine == 0) corrupt(name, "PCX with an empty line length");
  return h;
}

// Maps the plane layout to an output depth: 1 total bit gives 1; 2 to 4 bits, such as 2 planes of
// 2 bits, give 4; 8 gives 8; otherwise 24, or 32 when a fourth plane is present.
int pcxBpp(const PcxHeader &h) {
  const int total = h.bits * h.planes;
  if (total == 1) return 1;
  if (total <= 4) return 4;
  if (total == 8) return 8;
  return h.planes == 4 ? 32 : 24;
}

void pcxFill(const uint8_t *d, size_t n, const QString &name, FileInfo &info) {
  const PcxHeader h = pcxHeader(d, n, name);
  info.width = h.width;
  info.height = h.height;
  info.bitsPerPixel = pcxBpp(h);
  info.formatCode = FormatCode::Pcx;
  info.compression = h.encoding == 1 ? QStringLiteral("RLE") : QStringLiteral("None");
  // Resolutions are copied only when both lie between 0 and 10000, exclusive; otherwise info keeps
  // its earlier values.
  if (h.xdpi > 0 && h.ydpi > 0 && h.xdpi < 10000 && h.ydpi < 10000) {
    info.xDpi = h.xdpi;
    info.yDpi = h.ydpi;
  }
}

QImage pcxImage(const uint8_t *d, size_t n, const QString &name) {
  const PcxHeader h = pcxHeader(d, n, name);
  checkDimensions(h.width, h.height, name);
  // The stream holds bytesPerLine bytes per plane and line. Some writers store a line length
  // shorter than the width: the pixels beyond it are taken as 0.
  const size_t stored = size_t(h.bytesPerLine);
  // planeStride is large enough for the width. Bytes past the stored length are never written, so
  // they stay zero from the vector's initialisation; for example, width 100 at 1 bit needs 13
  // bytes even if only 12 are stored.
  const size_t planeStride = std::max(stored, (size_t(h.width) * h.bits + 7) / 8);
  const size_t lineTotal = stored * size_t(h.planes);
  if (int64_t(planeStride) * h.planes > limits().maxMemoryBytes)
    fail(Result::TooLarge, name + ": PCX too large");
  std::vector<uint8_t> line(planeStride * size_t(h.planes));
  std::vector<uint8_t> packed(lineTotal);
  size_t pos = 128;
  // The 256-colour palette sits after the pixel data: 0x0C and 768 bytes.
  const bool vgaPalette = h.bits == 8 && h.planes == 1 && n >= 128 + 769 && d[n - 769] == 0x0C;
  // Decoding stops before the palette, so its bytes are never read as pixels.
  const size_t dataEnd = vgaPalette ? n - 769 : n;

  QImage image;
  const int bpp = pcxBpp(h);
  if (bpp == 1) {
    image = allocImage(h.width, h.height, QImage::Format_Mono, name);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  } else if (bpp <= 8) {
    QVector<QRgb> palette;
    if (vgaPalette) {
      for (int i = 0; i < 256; ++i) {
        const uint8_t *p = d + n - 768 + 3 * i;
        palette.append(qRgb(p[0], p[1], p[2]));
      }
    } else if (bpp == 8) {
      palette = greyPalette(256);
    } else {
      // For up to 4 bits, the 16-colour palette comes from header bytes 16 to 63.
      for (int i = 0; i < 16; ++i) palette.append(qRgb(d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]));
    }
    image = makeIndexed(h.width, h.height, name, palette);
  } else {
    image = allocImage(h.width, h.height, h.planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32, name);
  }

  // The run state lives outside the row loop so that a run can carry into the next line.
  int runLeft = 0;
  uint8_t runValue = 0;
  for (int y = 0; y < h.height; ++y) {
    // Runs may cross line ends in files of some writers: the stream is decoded continuously.
    if (h.encoding == 1) {
      size_t i = 0;
      while (i < lineTotal) {
        if (runLeft > 0) {
          // For example, runLeft 10 with 4 bytes left in the line writes 4 bytes and carries 6
          // into the next line.
          const size_t take = std::min<size_t>(size_t(runLeft), lineTotal - i);
          std::memset(packed.data() + i, runValue, take);
          i += take;
          runLeft -= int(take);
          continue;
        }
        if (pos >= dataEnd) corrupt(name, "PCX data ends early");
        const uint8_t b = d[pos++];
        // A byte with its top two bits set is a run of 0 to 63 copies of the following byte; a
        // count of 0 writes nothing.
        if ((b & 0xC0) == 0xC0) {
          if (pos >= dataEnd) corrupt(name, "PCX data ends early");
          runLeft = b & 0x3F;
          runValue = d[pos++];
        } else {
          packed[i++] = b;
        }
      }
    } else {
      // Taking the minimum keeps the subtraction from wrapping when pos is already past dataEnd.
      if (dataEnd - std::min(pos, dataEnd) < lineTotal) corrupt(name, "PCX data ends early");
      std::memcpy(packed.data(), d + pos, lineTotal);
      pos += lineTotal;
    }
    // Each plane's stored bytes are placed at its stride-spaced slot, which leaves the zero
    // padding behind them in place.
    for (int p = 0; p < h.planes; ++p)
      std::memcpy(line.data() + size_t(p) * planeStride, packed.data() + size_t(p) * stored, stored);
    uint8_t *out = image.scanLine(y);
    if (bpp == 1) {
      std::memcpy(out, line.data(), size_t((h.width + 7) / 8));
    } else if (bpp <= 8) {
      if (h.planes == 1) {
        for (int x = 0; x < h.width; ++x) {
          const size_t bit = size_t(x) * h.bits;
          // Pixels are packed from the most significant bit; with 2 bits, x = 1 starts at bit 2
          // and shifts by 8 - 2 - 2 = 4.
          out[x] = uint8_t((line[bit >> 3] >> (8 - h.bits - (bit & 7))) & ((1 << h.bits) - 1));
        }
      } else {
        for (int x = 0; x < h.width; ++x) {
          int v = 0;
          for (int p = 0; p < h.planes; ++p) {
            const size_t bit = size_t(x) * h.bits;
            const uint8_t *plane = line.data() + size_t(p) * planeStride;
            // Plane p supplies bits p*bits and up, so 4 planes of 1 bit give a 4-bit index with
            // plane 0 as the lowest bit.
            v |= ((plane[bit >> 3] >> (8 - h.bits - (bit & 7))) & ((1 << h.bits) - 1)) << (p * h.bits);
          }
          out[x] = uint8_t(v & 15);
        }
      }
    } else {
      auto *px = reinterpret_cast<QRgb *>(out);
      const uint8_t *r = line.data(), *g = r + planeStride, *b = g + planeStride;
      const uint8_t *a = h.planes == 4 ? b + planeStride : nullptr;
      // Red, green and blue planes follow one another at planeStride; alpha is 255 when there is
      // no fourth plane.
      for (int x = 0; x < h.width; ++x) px[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
    }
  }
  return image;
}

struct DcxPages {
  std::vector<uint32_t> offsets;
};

DcxPages dcxPages(const Source &s) {
  ByteReader r(s.data(), s.size());
  DcxPages pages;
  // Up to 1023 offsets follow the 4-byte signature, and the list ends at the first zero or at a
  // failed read.
  for (size_t i = 0; i < 1023; ++i) {
    const uint32_t off = r.le32(4 + 4 * i);
    if (r.bad || off == 0) break;
    // Every offset must fall inside the file so that page parsing starts on real data.
    if (off >= s.size()) corrupt(s.name(), "DCX page offset beyond the end of the file");
    pages.offsets.push_back(off);
  }
  if (pages.offsets.empty()) corrupt(s.name(), "DCX without pages");
  return pages;
}

bool pcxSniff(const uint8_t *d, size_t n) {
  // Header versions 1 and above 5 are rejected, as are encodings other than 0 and 1.
  if (n < 128 || d[0] != 0x0A || d[1] > 5 || d[1] == 1 || d[2] > 1) return false;
  const int bits = d[3], planes = d[65];
  ByteReader r(d, n);
  return (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && planes <= 4 &&
         r.le16(8) >= r.le16(4) && r.le16(10) >= r.le16(6);
}

bool dcxSniff(const uint8_t *d, size_t n) {
  return n >= 8 && ByteReader(d, n).le32(0) == 987654321;
}

void pcxInfo(const Source &s, int, FileInfo &info) {
  pcxFill(s.data(), s.size(), s.name(), info);
}

QImage pcxDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  return pcxImage(s.data(), s.size(), s.name());
}

void dcxInfo(const Source &s, int page, FileInfo &info) {
  const DcxPages pages = dcxPages(s);
  info.pageCount = int(pages.offsets.size());
  // For a page past the end, only pageCount is filled in.
  if (page > info.pageCount) return;
  const uint32_t off = pages.offsets[size_t(page - 1)];
  pcxFill(s.data() + off, s.size() - off, s.name(), info);
  // The page is parsed as a plain PCX image, then its format code is replaced.
  info.formatCode = FormatCode::Dcx;
}

QImage dcxDecode(const Source &s, int page, const FileInfo &, const DecodeHints &) {
  const DcxPages pages = dcxPages(s);
  // Page numbers start at 1.
  if (page < 1 || page > int(pages.offsets.size()))
    fail(Result::PageOutOfRange, s.name() + ": page does not exist");
  const uint32_t off = pages.offsets[size_t(page - 1)];
  return pcxImage(s.data() + off, s.size() - off, s.name());
}

}  // namespace

constinit const Reader pcxReader{"pcx", pcxSniff, pcxInfo, pcxDecode};
constinit const Reader dcxReader{"dcx", dcxSniff, dcxInfo, dcxDecode};

}  // namespace ombrix::raster::detail
