// Small readers of our own for simple raster formats that Qt does not read and that would
// otherwise go through ImageMagick at many times the cost: PCX/DCX, TGA, PSD (the merged image),
// PNM, SGI, Sun raster, MS Paint, FLIC and PhotoCD (base resolution).
//
// Each reader checks every offset and count against the data it has: a damaged file ends with
// Result::Corrupt, never with a read outside the buffer. Truncated pixel data is refused rather
// than shown half grey.
#include <QTransform>
#include <cmath>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster::detail {

namespace {

// Decodes PCX and DCX, TGA, PSD, PNM, SGI, Sun raster, MS Paint, FLIC, XWD and PhotoCD images held
// in memory by a Source. Each format has an info function that fills FileInfo and a decode
// function that builds the QImage, and most formats share a parse function between the two.
// Failures end through corrupt or fail and never return a half-built image. Indexed images are
// made through makeIndexed and greyPalette. FLIC frames are replayed in file order through
// FlicPlayer, which keeps the pixels and palette from one frame to the next.
[[noreturn]] void corrupt(const QString &name, const char *what) {
  fail(Result::Corrupt, QStringLiteral("%1: %2").arg(name, QLatin1String(what)));
}

// Every indexed reader below builds its 8-bit image here, with the palette as its colour table
// exactly as passed.
QImage makeIndexed(int w, int h, const QString &name, const QVector<QRgb> &palette) {
  QImage image = allocImage(w, h, QImage::Format_Indexed8, name);
  image.setColorTable(palette);
  return image;
}

// Spreads the levels evenly from 0 to 255, so 4 levels give 0, 85, 170 and 255; a single level is
// black, and 0 levels give an empty table.
QVector<QRgb> greyPalette(int levels) {
  QVector<QRgb> p(levels);
  for (int i = 0; i < levels; ++i) {
    const int v = levels > 1 ? i * 255 / (levels - 1) : 0;
    p[i] = qRgb(v, v, v);
  }
  return p;
}

// --- PCX --------------------------------------------------------------------------------------------

struct PcxHeader {
  // Width and height come from the inclusive window corners; bits counts per plane, so bits×planes
  // is the bits per pixel.
  int width, height, bits, planes, bytesPerLine, version, encoding;
  // The resolution as stored; pcxFill passes it on only when both values are above 0 and below
  // 10000.
  double xdpi, ydpi;
};

PcxHeader pcxHeader(const uint8_t *d, size_t n, const QString &name) {
  ByteReader r(d, n);
  if (n < 128 || d[0] != 0x0A) corrupt(name, "not a PCX image");
  PcxHeader h{};
  h.version = d[1];
  h.encoding = d[2];
  h.bits = d[3];
  // The window is inclusive: xmin 0 with xmax 639 gives width 640.
  const int xmin = r.le16(4), ymin = r.le16(6), xmax = r.le16(8), ymax = r.le16(10);
  h.xdpi = r.le16(12);
  h.ydpi = r.le16(14);
  h.planes = d[65];
  h.bytesPerLine = r.le16(66);
  if (xmax < xmin || ymax < ymin) corrupt(name, "PCX with an invalid window");
  h.width = xmax - xmin + 1;
  h.height = ymax - ymin + 1;
  // Layouts: up to 4 bits of palette index in 1 to 4 planes, 8-bit index in one plane, or 8-bit
  // red, green, blue (and alpha) planes.
  const bool indexed = h.bits * h.planes <= 4 && (h.bits == 1 || h.bits == 2 || h.bits == 4);
  const bool vga = h.bits == 8 && h.planes == 1;
  const bool rgb = h.bits == 8 && (h.planes == 3 || h.planes == 4);
  // Accepted bits×planes: 1×1 to 1×4, 2×1, 2×2 and 4×1 are indexed; 8×1 uses a 256-colour palette;
  // 8×3 is RGB and 8×4 is RGBA.
  if (!indexed && !vga && !rgb) corrupt(name, "PCX with an unsupported plane layout");
  // bytesPerLine sizes the packed line and the plane stride in pcxImage, so a zero is refused
  // here, before any buffer is made from it.
  if (h.bytesPerLine == 0) corrupt(name, "PCX with an empty line length");
  return h;
}

// Maps the layout to the reported depth: 1 bit stays 1, 2 to 4 bits report 4, 8 report 8, and the
// plane layouts report 24, or 32 with a fourth plane.
int pcxBpp(const PcxHeader &h) {
  const int total = h.bits * h.planes;
  if (total == 1) return 1;
  if (total <= 4) return 4;
  if (total == 8) return 8;
  return h.planes == 4 ? 32 : 24;
}

// Shared by PCX and DCX info; d and n start at the PCX image itself, which in a DCX file is one
// page somewhere inside it.
void pcxFill(const uint8_t *d, size_t n, const QString &name, FileInfo &info) {
  const PcxHeader h = pcxHeader(d, n, name);
  info.width = h.width;
  info.height = h.height;
  info.bitsPerPixel = pcxBpp(h);
  info.formatCode = FormatCode::Pcx;
  info.compression = h.encoding == 1 ? QStringLiteral("RLE") : QStringLiteral("None");
  if (h.xdpi > 0 && h.ydpi > 0 && h.xdpi < 10000 && h.ydpi < 10000) {
    info.xDpi = h.xdpi;
    info.yDpi = h.ydpi;
  }
}

// Decodes one PCX image starting at d. It picks a Mono, indexed or 32-bit image by depth, then
// decodes every line into packed planes and unpacks them into the scan line.
QImage pcxImage(const uint8_t *d, size_t n, const QString &name) {
  const PcxHeader h = pcxHeader(d, n, name);
  checkDimensions(h.width, h.height, name);
  // The stream holds bytesPerLine bytes per plane and line. Some writers store a line length
  // shorter than the width: the pixels beyond it are taken as 0.
  const size_t stored = size_t(h.bytesPerLine);
  // planeStride is the larger of the stored length and the bytes the width needs, so unpacking
  // width pixels never reads past a plane; both buffers are sized once and reused for every line.
  const size_t planeStride = std::max(stored, (size_t(h.width) * h.bits + 7) / 8);
  const size_t lineTotal = stored * size_t(h.planes);
  // The line buffer is checked against the memory limit before it is allocated, in 64 bits.
  if (int64_t(planeStride) * h.planes > limits().maxMemoryBytes)
    fail(Result::TooLarge, name + ": PCX too large");
  std::vector<uint8_t> line(planeStride * size_t(h.planes));
  std::vector<uint8_t> packed(lineTotal);
  size_t pos = 128;
  // The 256-colour palette sits after the pixel data: 0x0C and 768 bytes.
  const bool vgaPalette = h.bits == 8 && h.planes == 1 && n >= 128 + 769 && d[n - 769] == 0x0C;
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
      // Without a 256-colour trailer, the up to 16 colours of lower depths come from the 3-byte
      // entries of the header palette, starting at offset 16.
      for (int i = 0; i < 16; ++i) palette.append(qRgb(d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]));
    }
    image = makeIndexed(h.width, h.height, name, palette);
  } else {
    image = allocImage(h.width, h.height, h.planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32, name);
  }

  int runLeft = 0;
  uint8_t runValue = 0;
  for (int y = 0; y < h.height; ++y) {
    // Runs may cross line ends in files of some writers: the stream is decoded continuously.
    if (h.encoding == 1) {
      size_t i = 0;
      while (i < lineTotal) {
        if (runLeft > 0) {
          const size_t take = std::min<size_t>(size_t(runLeft), lineTotal - i);
          std::memset(packed.data() + i, runValue, take);
          i += take;
          runLeft -= int(take);
          continue;
        }
        if (pos >= dataEnd) corrupt(name, "PCX data ends early");
        const uint8_t b = d[pos++];
        // A byte with both top bits set is a count of 0 to 63 in its low six bits, and the byte
        // after it is the value; any other byte is a literal. For example, C3 7F writes three
        // bytes of 0x7F.
        if ((b & 0xC0) == 0xC0) {
          if (pos >= dataEnd) corrupt(name, "PCX data ends early");
          runLeft = b & 0x3F;
          runValue = d[pos++];
        } else {
          packed[i++] = b;
        }
      }
    } else {
      // pos is clamped to dataEnd so that the subtraction cannot wrap once pos has run past the
      // end.
      if (dataEnd - std::min(pos, dataEnd) < lineTotal) corrupt(name, "PCX data ends early");
      std::memcpy(packed.data(), d + pos, lineTotal);
      pos += lineTotal;
    }
    // Moves each plane from bytesPerLine apart in the stream to planeStride apart in line; the
    // bytes past stored in each plane are never written, so they stay zero from the vector's
    // creation.
    for (int p = 0; p < h.planes; ++p)
      std::memcpy(line.data() + size_t(p) * planeStride, packed.data() + size_t(p) * stored, stored);
    uint8_t *out = image.scanLine(y);
    if (bpp == 1) {
      std::memcpy(out, line.data(), size_t((h.width + 7) / 8));
    } else if (bpp <= 8) {
      if (h.planes == 1) {
        for (int x = 0; x < h.width; ++x) {
          const size_t bit = size_t(x) * h.bits;
          // Pixels are packed most significant bits first. With 2 bits, x 5 starts at bit 10,
          // which is byte 1, shifted right by 8−2−2 = 4.
          out[x] = uint8_t((line[bit >> 3] >> (8 - h.bits - (bit & 7))) & ((1 << h.bits) - 1));
        }
      } else {
        for (int x = 0; x < h.width; ++x) {
          int v = 0;
          for (int p = 0; p < h.planes; ++p) {
            const size_t bit = size_t(x) * h.bits;
            const uint8_t *plane = line.data() + size_t(p) * planeStride;
            // Plane p supplies bits p×bits and up of the index, so with four 1-bit planes plane 0
            // gives the lowest bit; the result is kept below 16.
            v |= ((plane[bit >> 3] >> (8 - h.bits - (bit & 7))) & ((1 << h.bits) - 1)) << (p * h.bits);
          }
          out[x] = uint8_t(v & 15);
        }
      }
    } else {
      auto *px = reinterpret_cast<QRgb *>(out);
      // These lines hold whole planes of one byte per pixel: red, then green and blue, and with
      // four planes alpha, each planeStride apart.
      const uint8_t *r = line.data(), *g = r + planeStride, *b = g + planeStride;
      const uint8_t *a = h.planes == 4 ? b + planeStride : nullptr;
      for (int x = 0; x < h.width; ++x) px[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
    }
  }
  return image;
}

// The byte offsets of the PCX pages inside a DCX file, in table order.
struct DcxPages {
  std::vector<uint32_t> offsets;
};

// Reads the offset table from byte 4, at most 1023 entries, and stops at the first zero or once
// the reader's bad flag is set; an offset at or past the end of the file is refused, and so is an
// empty table.
DcxPages dcxPages(const Source &s) {
  ByteReader r(s.data(), s.size());
  DcxPages pages;
  for (size_t i = 0; i < 1023; ++i) {
    const uint32_t off = r.le32(4 + 4 * i);
    if (r.bad || off == 0) break;
    if (off >= s.size()) corrupt(s.name(), "DCX page offset beyond the end of the file");
    pages.offsets.push_back(off);
  }
  if (pages.offsets.empty()) corrupt(s.name(), "DCX without pages");
  return pages;
}

// --- TGA --------------------------------------------------------------------------------------------

struct TgaHeader {
  // The header fields as stored. cmapFirst is the first palette index the map fills, cmapEntry is
  // the bits per map entry, and descriptor holds the alpha bit count in its low nibble and the row
  // and column order in bits 5 and 4.
  int idLength, cmapType, type, cmapFirst, cmapLength, cmapEntry, width, height, depth, descriptor;
  // Where the colour map and the pixel data start; both are set by tgaParse.
  size_t cmapOffset, dataOffset;
};

// Returns false rather than failing, so that sniffing can use it; the info and decode paths turn
// false into Corrupt.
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
  // Bit 3 of the type marks RLE; the remaining base must be 1 (a colour map with 8-bit indices), 2
  // (colour pixels) or 3 (grey).
  const int base = h.type & ~8;
  if (h.type != base && h.type != (base | 8)) return false;
  if (base != 1 && base != 2 && base != 3) return false;
  if (base == 1 && (h.cmapType != 1 || h.depth != 8)) return false;
  if (base == 2 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32) return false;
  if (base == 3 && h.depth != 8 && h.depth != 16) return false;
  if (h.cmapType == 1 && h.cmapEntry != 15 && h.cmapEntry != 16 && h.cmapEntry != 24 && h.cmapEntry != 32)
    return false;
  if (h.width == 0 || h.height == 0 || (h.descriptor & 0xC0)) return false;
  h.cmapOffset = 18 + size_t(h.idLength);
  // The colour map takes entries × whole bytes per entry, so 256 entries of 24 bits take 768
  // bytes; 15-bit entries round up to 2 bytes each.
  h.dataOffset = h.cmapOffset + (h.cmapType ? size_t(h.cmapLength) * ((h.cmapEntry + 7) / 8) : 0);
  if (h.dataOffset > n) return false;
  // Uncompressed files must hold every pixel, so 100×50 at 24 bits needs dataOffset + 15000 bytes;
  // RLE data is checked while it is decoded instead.
  if (!(h.type & 8) && uint64_t(h.dataOffset) + uint64_t(h.width) * h.height * ((h.depth + 7) / 8) > n)
    return false;
  return true;
}

// Turns one stored pixel into a QRgb. 24- and 32-bit pixels are stored blue first. 15- and 16-bit
// pixels hold 5 bits per channel, widened by repeating the top bits, so 31 becomes 255 and 16
// becomes 132. Bit 15 gives full or no alpha only when alpha is asked for at 16 bits.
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

// --- PSD --------------------------------------------------------------------------------------------

struct PsdHeader {
  // The header values, plus the offsets and lengths of the colour data and resources and the
  // offset of the merged image data, all found by walking the section lengths.
  int version, channels, width, height, depth, mode;
  size_t colourData, colourLen, resources, resourcesLen, imageData;
};

// Reads the fixed header, then walks past the length-prefixed colour, resource and layer sections
// to the merged image data; version 2 uses an 8-byte length for the layer section.
PsdHeader psdParse(const Source &s) {
  ByteReader r(s.data(), s.size());
  PsdHeader h{};
  h.version = r.be16(4);
  h.channels = r.be16(12);
  // Sizes above INT32_MAX are clamped so that the conversion to int cannot turn negative.
  h.height = int(std::min<uint32_t>(r.be32(14), INT32_MAX));
  h.width = int(std::min<uint32_t>(r.be32(18), INT32_MAX));
  h.depth = r.be16(22);
  h.mode = r.be16(24);
  if (h.version != 1 && h.version != 2) corrupt(s.name(), "PSD of an unknown version");
  if (h.channels < 1 || h.channels > 56) corrupt(s.name(), "PSD with an invalid channel count");
  if (h.depth != 1 && h.depth != 8 && h.depth != 16 && h.depth != 32)
    corrupt(s.name(), "PSD with an invalid depth");
  size_t pos = 26;
  h.colourLen = r.be32(pos);
  h.colourData = pos + 4;
  pos = h.colourData + h.colourLen;
  h.resourcesLen = r.be32(pos);
  h.resources = pos + 4;
  pos = h.resources + h.resourcesLen;
  uint64_t layers = h.version == 2 ? (uint64_t(r.be32(pos)) << 32 | r.be32(pos + 4)) : r.be32(pos);
  pos += h.version == 2 ? 8 : 4;
  // layers is compared on its own first, so that a huge value cannot wrap pos + layers before that
  // sum is tested.
  if (r.bad || layers > s.size() || pos + layers > s.size()) corrupt(s.name(), "truncated PSD sections");
  h.imageData = pos + size_t(layers);
  // The 2 bytes at imageData hold the compression code that psdInfo and psdDecode both read.
  if (!r.has(h.imageData, 2)) corrupt(s.name(), "PSD without image data");
  return h;
}

// The reported depth by colour mode and channel count; a channel beyond those the mode needs is
// counted as alpha, so mode 3 reports 32 with 4 channels and 24 with 3.
int psdBpp(const PsdHeader &h) {
  switch (h.mode) {
    case 0:
      return 1;
    case 1:
    case 8:
      return h.channels >= 2 ? 32 : 8;
    case 2:
      return 8;
    case 3:
    case 9:
      return h.channels >= 4 ? 32 : 24;
    case 4:
      return h.channels >= 5 ? 32 : 24;
    default:
      return h.channels >= 3 ? 24 : 8;
  }
}

// PackBits into exactly `out.size()` bytes from [p, end); false when the data run short.
bool unpackBits(const uint8_t *p, const uint8_t *end, uint8_t *out, size_t outLen) {
  size_t i = 0;
  while (i < outLen) {
    if (p >= end) return false;
    const int8_t c = int8_t(*p++);
    // A control byte c of 0 to 127 copies the next c+1 bytes, -1 to -127 repeats the next byte 1−c
    // times, and -128 is skipped, so FD 41 gives four bytes of 0x41.
    if (c >= 0) {
      const size_t len = size_t(c) + 1;
      // Both the input left and the output left are checked, so a run can neither read past end
      // nor overfill out; a run longer than the room left fails rather than being cut.
      if (size_t(end - p) < len || outLen - i < len) return false;
      std::memcpy(out + i, p, len);
      p += len;
      i += len;
    } else if (c != -128) {
      const size_t len = size_t(1 - c);
      if (p >= end || outLen - i < len) return false;
      std::memset(out + i, *p++, len);
      i += len;
    }
  }
  return true;
}

// --- PNM --------------------------------------------------------------------------------------------

struct PnmHeader {
  // The digit after P, from '1' to '6'; 1 to 3 hold decimal text and 4 to 6 hold binary data.
  char kind;
  int width, height, maxval;
  // One past the last header token, the position binary data is read from.
  size_t dataOffset;
};

// Reads the next decimal token, skipping white space and comments; -1 when there is none.
int64_t pnmToken(const uint8_t *d, size_t n, size_t &pos) {
  while (pos < n) {
    if (d[pos] == '#') {
      while (pos < n && d[pos] != '\n' && d[pos] != '\r') ++pos;
    } else if (d[pos] == ' ' || d[pos] == '\t' || d[pos] == '\n' || d[pos] == '\r' || d[pos] == '\v' ||
               d[pos] == '\f') {
      ++pos;
    } else {
      break;
    }
  }
  if (pos >= n || d[pos] < '0' || d[pos] > '9') return -1;
  int64_t v = 0;
  while (pos < n && d[pos] >= '0' && d[pos] <= '9') {
    v = v * 10 + (d[pos] - '0');
    // Values above INT32_MAX return -1, so an over-long number is refused instead of overflowing.
    if (v > INT32_MAX) return -1;
    ++pos;
  }
  return v;
}

// Reads width, height and, for every kind except 1 and 4, the maximum value, leaving pos on the
// byte right after the last token.
PnmHeader pnmParse(const Source &s) {
  const uint8_t *d = s.data();
  const size_t n = s.size();
  PnmHeader h{};
  h.kind = char(d[1]);
  size_t pos = 2;
  const int64_t w = pnmToken(d, n, pos), hh = pnmToken(d, n, pos);
  if (w <= 0 || hh <= 0) corrupt(s.name(), "PNM with an invalid size");
  h.width = int(w);
  h.height = int(hh);
  h.maxval = 1;
  if (h.kind != '1' && h.kind != '4') {
    const int64_t m = pnmToken(d, n, pos);
    if (m <= 0 || m > 65535) corrupt(s.name(), "PNM with an invalid maximum value");
    h.maxval = int(m);
  }
  // Exactly one white-space character separates the header from binary data.
  if (pos >= n && (h.kind >= '4')) corrupt(s.name(), "PNM without image data");
  // pos sits on the separator after the last digit, and +1 steps over it; pnmDecode backs up by
  // one for the text kinds, because pnmToken skips any amount of white space there.
  h.dataOffset = pos + 1;
  return h;
}

// --- SGI --------------------------------------------------------------------------------------------

struct SgiHeader {
  // storage 1 marks RLE rows, bpc is the bytes per channel sample (1 or 2), and depth is the
  // channel count from 1 to 4.
  int storage, bpc, dimension, width, height, depth;
};

SgiHeader sgiParse(const Source &s) {
  ByteReader r(s.data(), s.size());
  SgiHeader h{};
  h.storage = r.u8(2);
  h.bpc = r.u8(3);
  h.dimension = r.be16(4);
  h.width = r.be16(6);
  h.height = r.be16(8);
  h.depth = r.be16(10);
  // A one-dimensional image is a single row, and up to two dimensions means a single channel,
  // whatever the stored fields say.
  if (h.dimension == 1) h.height = 1;
  if (h.dimension <= 2) h.depth = 1;
  if (h.storage > 1 || (h.bpc != 1 && h.bpc != 2) || h.dimension < 1 || h.dimension > 3 || h.depth < 1 ||
      h.depth > 4 || r.be32(104) != 0)
    corrupt(s.name(), "SGI image with an unsupported layout");
  return h;
}

// --- Sun raster ------------------------------------------------------------------------------------

struct SunHeader {
  int width, height, depth, type, mapType, mapLength;
};

SunHeader sunParse(const Source &s) {
  ByteReader r(s.data(), s.size());
  SunHeader h{};
  h.width = int(std::min<uint32_t>(r.be32(4), INT32_MAX));
  h.height = int(std::min<uint32_t>(r.be32(8), INT32_MAX));
  // Depth, type and map type are clamped to 64 before the conversion, which still fails every
  // check below without any int overflow.
  h.depth = int(std::min<uint32_t>(r.be32(12), 64));
  h.type = int(std::min<uint32_t>(r.be32(20), 64));
  h.mapType = int(std::min<uint32_t>(r.be32(24), 64));
  h.mapLength = int(std::min<uint32_t>(r.be32(28), INT32_MAX));
  if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32)
    corrupt(s.name(), "Sun raster with an invalid depth");
  // The map length is compared with the bytes that follow the 32-byte header.
  if (h.type > 3 || h.mapType > 1 || size_t(h.mapLength) > s.size() - 32)
    corrupt(s.name(), "Sun raster with an invalid header");
  return h;
}

// --- FLIC -------------------------------------------------------------------------------------------

struct FlicPlayer {
  const uint8_t *d;
  size_t n;
  QString name;
  int w, h;
  // One byte per pixel, w×h and row-major. Each chunk changes it in place, so a frame is only
  // right after every frame before it has been played.
  std::vector<uint8_t> pixels;
  // Starts all black; colour chunks replace entries from their index onward and keep whatever
  // earlier frames set elsewhere.
  QVector<QRgb> palette = QVector<QRgb>(256, qRgb(0, 0, 0));

  // Reads packets of a skip count and a colour count, where a count of 0 means 256. shift 2
  // multiplies each component by 4, so 63 becomes 252, and colours past index 255 are dropped.
  void chunkColour(size_t p, size_t end, int shift) {
    ByteReader r(d, end);
    const int packets = r.le16(p);
    p += 2;
    int index = 0;
    for (int k = 0; k < packets && p + 2 <= end; ++k) {
      index += d[p];
      int count = d[p + 1];
      p += 2;
      if (count == 0) count = 256;
      for (int c = 0; c < count && index < 256; ++c, ++index) {
        if (p + 3 > end) corrupt(name, "FLIC palette ends early");
        palette[index] = qRgb(clamp8(d[p] << shift), clamp8(d[p + 1] << shift), clamp8(d[p + 2] << shift));
        p += 3;
      }
    }
  }
  // Rebuilds every line from runs, ignoring the old per-line byte: a positive count repeats the
  // next byte, a negative count copies that many literal bytes, and a count of 0 ends the line.
  void chunkBrun(size_t p, size_t end) {
    for (int y = 0; y < h; ++y) {
      if (p >= end) corrupt(name, "FLIC frame ends early");
      ++p;  // packet count of old files; the width decides
      int x = 0;
      uint8_t *row = pixels.data() + size_t(y) * w;
      while (x < w) {
        if (p >= end) corrupt(name, "FLIC frame ends early");
        const int8_t c = int8_t(d[p++]);
        if (c >= 0) {
          if (p >= end) corrupt(name, "FLIC frame ends early");
          // Repeat runs are cut at the line end, while a literal run that overshoots the line is
          // Corrupt.
          const int len = std::min(int(c), w - x);
          std::memset(row + x, d[p++], size_t(len));
          x += len;
          if (c == 0) break;
        } else {
          const int len = -c;
          if (size_t(len) > end - p || len > w - x) corrupt(name, "FLIC run beyond its line");
          std::memcpy(row + x, d + p, size_t(len));
          p += size_t(len);
          x += len;
        }
      }
    }
  }
  // Changes a band of lines, starting at the line given first. Each line has packets made of a
  // skip followed by a signed count: a positive count copies that many literal bytes, a negative
  // one repeats one byte −count times.
  void chunkLc(size_t p, size_t end) {
    ByteReader r(d, end);
    int y = r.le16(p);
    const int lines = r.le16(p + 2);
    p += 4;
    // Lines past the image height are ignored rather than refused.
    for (int l = 0; l < lines && y < h; ++l, ++y) {
      if (p >= end) corrupt(name, "FLIC frame ends early");
      const int packets = d[p++];
      int x = 0;
      uint8_t *row = pixels.data() + size_t(y) * w;
      for (int k = 0; k < packets; ++k) {
        if (p + 2 > end) corrupt(name, "FLIC frame ends early");
        x += d[p++];
        const int8_t c = int8_t(d[p++]);
        if (c >= 0) {
          if (size_t(c) > end - p || x + c > w) corrupt(name, "FLIC run beyond its line");
          std::memcpy(row + x, d + p, size_t(c));
          p += size_t(c);
          x += c;
        } else {
          if (p >= end || x - c > w) corrupt(name, "FLIC run beyond its line");
          std::memset(row + x, d[p++], size_t(-c));
          x -= c;
        }
      }
    }
  }
  // Works in 16-bit words. Each line begins with words whose top two bits decide what they are.
  // With both bits set the word is a negative line skip; with only the top bit set its low byte
  // goes to the line's last pixel and a packet count follows; otherwise the word is the packet
  // count. Every count inside a packet counts pairs of bytes.
  void chunkSs2(size_t p, size_t end) {
    ByteReader r(d, end);
    int lines = r.le16(p);
    p += 2;
    int y = 0;
    while (lines > 0 && y < h) {
      if (p + 2 > end) corrupt(name, "FLIC frame ends early");
      const uint16_t word = r.le16(p);
      p += 2;
      if ((word & 0xC000) == 0xC000) {
        // 0x10000 − word turns the skip into a positive line count, so 0xFFFE skips 2 lines; skips
        // do not use up the lines counter.
        y += 0x10000 - word;
        continue;
      }
      uint8_t *row = pixels.data() + size_t(y) * w;
      int packets = word;
      if ((word & 0xC000) == 0x8000) {
        row[w - 1] = uint8_t(word & 0xFF);
        if (p + 2 > end) corrupt(name, "FLIC frame ends early");
        packets = r.le16(p);
        p += 2;
      }
      int x = 0;
      for (int k = 0; k < packets; ++k) {
        if (p + 2 > end) corrupt(name, "FLIC frame ends early");
        x += d[p++];
        const int8_t c = int8_t(d[p++]);
        if (c >= 0) {
          const size_t len = size_t(c) * 2;
          if (len > end - p || x + int(len) > w) corrupt(name, "FLIC run beyond its line");
          std::memcpy(row + x, d + p, len);
          p += len;
          x += int(len);
        } else {
          const int len = -c * 2;
          if (p + 2 > end || x + len > w) corrupt(name, "FLIC run beyond its line");
          // A negative count repeats the same two bytes −c times, so c = −3 writes six bytes.
          for (int i = 0; i < len; i += 2) {
            row[x + i] = d[p];
            row[x + i + 1] = d[p + 1];
          }
          p += 2;
          x += len;
        }
      }
      ++y;
      --lines;
    }
  }
  // Plays one frame. The chunk count sits at offset 6 of the 16-byte frame header, and each chunk
  // is a 4-byte size and a 2-byte type followed by its body. A chunk larger than what is left of
  // the frame is Corrupt.
  void frame(size_t p, size_t frameEnd) {
    ByteReader r(d, frameEnd);
    const int chunks = r.le16(p + 6);
    p += 16;
    for (int c = 0; c < chunks && p + 6 <= frameEnd; ++c) {
      const uint32_t size = r.le32(p);
      const int type = r.le16(p + 4);
      if (size < 6 || size > frameEnd - p) corrupt(name, "FLIC chunk beyond its frame");
      const size_t body = p + 6, end = p + size;
      // Types 4 and 11 differ only in component scale, 13 clears every pixel to index 0, and the
      // others rewrite pixels through the handlers above.
      switch (type) {
        case 4:
          chunkColour(body, end, 0);
          break;
        case 11:
          chunkColour(body, end, 2);
          break;
        case 13:
          std::fill(pixels.begin(), pixels.end(), 0);
          break;
        case 15:
          chunkBrun(body, end);
          break;
        case 16:
          // Type 16 is a whole frame of raw bytes, width×height of them copied at once.
          if (end - body < pixels.size()) corrupt(name, "FLIC frame ends early");
          std::memcpy(pixels.data(), d + body, pixels.size());
          break;
        case 12:
          chunkLc(body, end);
          break;
        case 7:
          chunkSs2(body, end);
          break;
        default:
          break;  // stamps and unknown chunks carry no pixels of the frame
      }
      p = end;
    }
  }
};

}  // namespace

// --- PCX / DCX entry points --------------------------------------------------------------------------

void pcxInfo(const Source &s, int, FileInfo &info) {
  pcxFill(s.data(), s.size(), s.name(), info);
}

QImage pcxDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  return pcxImage(s.data(), s.size(), s.name());
}

// Pages count from 1. The size, depth and compression fields describe the chosen page, while
// pageCount always counts every page in the file.
void dcxInfo(const Source &s, int page, FileInfo &info) {
  const DcxPages pages = dcxPages(s);
  info.pageCount = int(pages.offsets.size());
  // For a page past the count, only pageCount is filled.
  if (page > info.pageCount) return;
  const uint32_t off = pages.offsets[size_t(page - 1)];
  pcxFill(s.data() + off, s.size() - off, s.name(), info);
  // Set after pcxFill, which writes the PCX code first.
  info.formatCode = FormatCode::Dcx;
}

QImage dcxDecode(const Source &s, int page, const FileInfo &, const DecodeHints &) {
  const DcxPages pages = dcxPages(s);
  if (page < 1 || page > int(pages.offsets.size()))
    fail(Result::PageOutOfRange, s.name() + ": page does not exist");
  const uint32_t off = pages.offsets[size_t(page - 1)];
  return pcxImage(s.data() + off, s.size() - off, s.name());
}

// --- TGA entry points --------------------------------------------------------------------------------

bool tgaSniff(const uint8_t *d, size_t n) {
  TgaHeader h;
  return tgaParse(d, n, h);
}

void tgaInfo(const Source &s, int, FileInfo &info) {
  TgaHeader h;
  if (!tgaParse(s.data(), s.size(), h)) corrupt(s.name(), "bad TARGA header");
  info.width = h.width;
  info.height = h.height;
  // 15-bit pixels are reported as 16 bits, the two bytes they take in the file.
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
  const int alphaBits = h.descriptor & 15;
  // Alpha is used at 32 bits when the descriptor names alpha bits, for 16-bit grey (value byte
  // then alpha byte), and at 16 bits with exactly one alpha bit.
  const bool alpha =
      (h.depth == 32 && alphaBits > 0) || (h.depth == 16 && base == 3) || (h.depth == 16 && alphaBits == 1);
  QVector<QRgb> palette;
  if (base == 1) {
    const int eb = (h.cmapEntry + 7) / 8;
    // 256 entries, black by default; map entries are placed from cmapFirst onward, and those that
    // land at 256 or beyond are dropped.
    palette.resize(256, qRgb(0, 0, 0));
    for (int i = 0; i < h.cmapLength; ++i) {
      const int index = h.cmapFirst + i;
      if (index >= 256) break;
      // 32-bit map entries keep their alpha, and all other entries are opaque.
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

  // Without descriptor bit 5 the rows run bottom-up, so the first row of data lands on the last
  // scan line; bit 4 mirrors the columns the same way.
  const bool topDown = h.descriptor & 0x20;
  const bool rightToLeft = h.descriptor & 0x10;
  size_t pos = h.dataOffset;
  int runLeft = 0;
  bool runRepeat = false;
  const uint8_t *runPixel = nullptr;
  for (int row = 0; row < h.height; ++row) {
    const int y = topDown ? row : h.height - 1 - row;
    uint8_t *out = image.scanLine(y);
    for (int i = 0; i < h.width; ++i) {
      const uint8_t *px;
      // The low seven bits of an RLE header byte give count−1 and its top bit marks a repeated
      // pixel, so 0x83 repeats the next pixel 4 times and 0x03 takes 4 literal pixels. The run
      // state carries over line ends.
      if (h.type & 8) {
        if (runLeft == 0) {
          if (pos >= n) corrupt(s.name(), "TARGA data ends early");
          const uint8_t head = d[pos++];
          runLeft = (head & 0x7F) + 1;
          runRepeat = head & 0x80;
          if (runRepeat) {
            if (n - pos < size_t(bytes)) corrupt(s.name(), "TARGA data ends early");
            // runPixel points into the file, so a repeated pixel is read once and then reused for
            // the whole run.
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
      if (base == 1 || (base == 3 && h.depth == 8)) {
        // Colour-mapped and 8-bit grey images store the byte as it is, as a palette index or a
        // grey level.
        out[x] = px[0];
      } else if (base == 3) {
        // 16-bit grey holds the value byte and then the alpha byte.
        reinterpret_cast<QRgb *>(out)[x] = qRgba(px[0], px[0], px[0], px[1]);
      } else {
        reinterpret_cast<QRgb *>(out)[x] = tgaColour(px, h.depth, alpha);
      }
    }
  }
  return image;
}

// --- PSD entry points --------------------------------------------------------------------------------

void psdInfo(const Source &s, int, FileInfo &info) {
  const PsdHeader h = psdParse(s);
  ByteReader r(s.data(), s.size());
  info.width = h.width;
  info.height = h.height;
  info.bitsPerPixel = psdBpp(h);
  info.formatCode = FormatCode::Psd;
  const int compression = r.be16(h.imageData);
  // Every code other than 0 and 1 is reported as ZIP.
  info.compression = compression == 1 ? QStringLiteral("RLE")
                                      : (compression == 0 ? QStringLiteral("None") : QStringLiteral("ZIP"));
  // Resolution resource 0x03ED.
  size_t p = h.resources;
  const size_t end = std::min(h.resources + h.resourcesLen, s.size());
  // Walks the 8BIM resources. Each one holds an id, a name with its length byte padded to an even
  // size, a 4-byte length, and a body padded to an even size. The walk stops at anything else, at
  // a length past the section, or after 10000 entries.
  for (int guard = 0; guard < 10000 && p + 12 <= end; ++guard) {
    if (!r.startsWith(p, "8BIM", 4)) break;
    const int id = r.be16(p + 4);
    const int nameLen = r.u8(p + 6);
    // The length byte and the name together take an even number of bytes, so nameLen 0 takes 2 and
    // nameLen 3 takes 4.
    size_t q = p + 6 + ((nameLen + 2) & ~1);
    const uint32_t len = r.be32(q);
    q += 4;
    if (r.bad || len > end - std::min(q, end)) break;
    if (id == 0x03ED && len >= 16) {
      // The resolutions are 16.16 fixed point. A unit word of 2 at q+4 multiplies them by 2.54,
      // and the results are rounded to two decimals, so 118.11 becomes 300.
      const double hres = r.be32(q) / 65536.0, vres = r.be32(q + 8) / 65536.0;
      const double f = r.be16(q + 4) == 2 ? 2.54 : 1.0;
      info.xDpi = std::round(hres * f * 100) / 100;
      info.yDpi = std::round(vres * f * 100) / 100;
    }
    p = q + len + (len & 1);
  }
}

QImage psdDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  const PsdHeader h = psdParse(s);
  checkDimensions(h.width, h.height, s.name());
  ByteReader r(s.data(), s.size());
  const int compression = r.be16(h.imageData);
  // Only raw data (0) and PackBits data (1) are decoded.
  if (compression > 1) fail(Result::Unsupported, s.name() + ": PSD with ZIP-compressed image data");
  const size_t rowLen = (size_t(h.width) * h.depth + 7) / 8;
  // The merged image: channels one after the other, rows top-down.
  const int used = std::min(h.channels, 4);
  const uint8_t *end = s.data() + s.size();
  // One start and one length for each used channel and row, at index c×height + y.
  std::vector<const uint8_t *> rowStart(size_t(used) * h.height);
  std::vector<uint32_t> rowSize(size_t(used) * h.height);
  size_t pos = h.imageData + 2;
  if (compression == 1) {
    const size_t countBytes = h.version == 2 ? 4 : 2;
    // The row length table lists every channel, not only the used ones, so the first row's data
    // starts after channels×height entries; the entries take 2 bytes in version 1 and 4 bytes in
    // version 2.
    const uint64_t tableLen = uint64_t(h.channels) * h.height * countBytes;
    if (tableLen > s.size() - pos) corrupt(s.name(), "PSD row table beyond the end of the file");
    size_t data = pos + size_t(tableLen);
    for (int c = 0; c < used; ++c) {
      for (int y = 0; y < h.height; ++y) {
        const size_t at = pos + (size_t(c) * h.height + y) * countBytes;
        const uint32_t len = countBytes == 4 ? r.be32(at) : r.be16(at);
        if (len > s.size() - std::min(data, s.size()))
          corrupt(s.name(), "PSD row beyond the end of the file");
        // Each row's length is checked against the bytes left from where it starts, and its start
        // is kept here for the decode loop.
        rowStart[size_t(c) * h.height + y] = s.data() + data;
        rowSize[size_t(c) * h.height + y] = len;
        data += len;
      }
    }
  } else {
    // Raw data is channel-major, so channel c, row y starts at (c×height + y)×rowLen.
    if (uint64_t(rowLen) * h.height * used > s.size() - pos) corrupt(s.name(), "PSD image data ends early");
    for (int c = 0; c < used; ++c)
      for (int y = 0; y < h.height; ++y)
        rowStart[size_t(c) * h.height + y] = s.data() + pos + (size_t(c) * h.height + y) * rowLen;
  }

  QImage image;
  const bool bitmap = h.mode == 0;
  const bool indexed = h.mode == 2;
  // Modes 1 and 8, and mode 7 with fewer than 3 channels, come out grey; a second channel counts
  // as alpha, except in mode 7.
  const bool grey = h.mode == 1 || h.mode == 8 || (h.mode == 7 && h.channels < 3);
  const bool hasAlpha = (grey && h.channels >= 2 && h.mode != 7) || ((h.mode == 3) && h.channels >= 4);
  if (bitmap) {
    image = allocImage(h.width, h.height, QImage::Format_Mono, s.name());
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  } else if (indexed) {
    QVector<QRgb> palette(256, qRgb(0, 0, 0));
    // The colour data holds 256 reds, then 256 greens, then 256 blues, rather than interleaved
    // triples.
    if (h.colourLen >= 768 && r.has(h.colourData, 768))
      for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(s.data()[h.colourData + i], s.data()[h.colourData + 256 + i],
                          s.data()[h.colourData + 512 + i]);
    image = makeIndexed(h.width, h.height, s.name(), palette);
  } else if (grey && !hasAlpha) {
    image = allocImage(h.width, h.height, QImage::Format_Grayscale8, s.name());
  } else {
    image = allocImage(h.width, h.height, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, s.name());
  }

  std::vector<uint8_t> rows(rowLen * size_t(used));
  // Holds one 8-bit line per used channel, rebuilt for every row.
  std::vector<uint8_t> eight(size_t(h.width) * used);
  for (int y = 0; y < h.height; ++y) {
    for (int c = 0; c < used; ++c) {
      uint8_t *dst = rows.data() + size_t(c) * rowLen;
      const size_t k = size_t(c) * h.height + y;
      if (compression == 1) {
        if (!unpackBits(rowStart[k], std::min(end, rowStart[k] + rowSize[k]), dst, rowLen))
          corrupt(s.name(), "damaged PSD row");
      } else {
        std::memcpy(dst, rowStart[k], rowLen);
      }
      // Samples to 8 bits.
      uint8_t *e = eight.data() + size_t(c) * h.width;
      // 8-bit samples are copied as they are, and 16-bit samples keep their first byte, the high
      // one in this big-endian data.
      if (h.depth == 8)
        std::memcpy(e, dst, size_t(h.width));
      else if (h.depth == 16)
        for (int x = 0; x < h.width; ++x) e[x] = dst[2 * x];
      else if (h.depth == 32) {
        for (int x = 0; x < h.width; ++x) {
          // 32-bit samples are big-endian floats, clamped to 0..1, raised to 1/2.2 and scaled, so
          // 0.5 gives 186; NaN or infinity gives 0.
          uint32_t bits = (uint32_t(dst[4 * x]) << 24) | (uint32_t(dst[4 * x + 1]) << 16) |
                          (uint32_t(dst[4 * x + 2]) << 8) | dst[4 * x + 3];
          float f;
          std::memcpy(&f, &bits, 4);
          e[x] = std::isfinite(f)
                     ? clamp8(int(std::lround(std::pow(std::clamp(f, 0.0f, 1.0f), 1 / 2.2f) * 255)))
                     : 0;
        }
      }
    }
    uint8_t *out = image.scanLine(y);
    const uint8_t *c0 = eight.data(), *c1 = c0 + h.width, *c2 = c1 + h.width, *c3 = c2 + h.width;
    if (bitmap) {
      // Bitmap mode copies channel 0's packed 1-bit row as it is, without going through the 8-bit
      // samples.
      std::memcpy(out, rows.data(), (size_t(h.width) + 7) / 8);
    } else if (indexed || (grey && !hasAlpha)) {
      std::memcpy(out, c0, size_t(h.width));
    } else {
      auto *px = reinterpret_cast<QRgb *>(out);
      for (int x = 0; x < h.width; ++x) {
        if (grey)
          px[x] = qRgba(c0[x], c0[x], c0[x], c1[x]);
        else if (h.mode == 4) {
          // CMYK samples are stored inverted (255 = no ink).
          const int k = used >= 4 ? c3[x] : 255;
          // Each channel is scaled by the fourth one: c0 200 with k 128 gives 100, and without a
          // fourth channel k is 255.
          px[x] = qRgb(c0[x] * k / 255, c1[x] * k / 255, c2[x] * k / 255);
        } else if (h.mode == 9) {
          // Lab to sRGB (D50 white, simple gamma).
          const double L = c0[x] * 100.0 / 255, a = c1[x] - 128.0, b = c2[x] - 128.0;
          const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
          auto finv = [](double t) {
            return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29);
          };
          const double X = 0.9642 * finv(fx), Y = finv(fy), Z = 0.8249 * finv(fz);
          auto g = [](double v) {
            return clamp8(
                int(std::lround(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055))));
          };
          px[x] = qRgb(g(3.1339 * X - 1.6169 * Y - 0.4906 * Z), g(-0.9788 * X + 1.9161 * Y + 0.0335 * Z),
                       g(0.0719 * X - 0.2290 * Y + 1.4052 * Z));
        } else {
          // Missing colour channels fall back to channel 0, and alpha comes from channel 3 only
          // when hasAlpha is set.
          px[x] = qRgba(c0[x], used > 1 ? c1[x] : c0[x], used > 2 ? c2[x] : c0[x], hasAlpha ? c3[x] : 255);
        }
      }
    }
  }
  return image;
}

// --- PNM entry points --------------------------------------------------------------------------------

bool pnmSniff(const uint8_t *d, size_t n) {
  return n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
         (d[2] == ' ' || d[2] == '\t' || d[2] == '\n' || d[2] == '\r' || d[2] == '#');
}

void pnmInfo(const Source &s, int, FileInfo &info) {
  const PnmHeader h = pnmParse(s);
  info.width = h.width;
  info.height = h.height;
  const int k = h.kind - '0';
  info.bitsPerPixel = (k == 1 || k == 4) ? 1 : ((k == 2 || k == 5) ? 8 : 24);
  static const int codes[] = {0,
                              FormatCode::PbmAscii,
                              FormatCode::PgmAscii,
                              FormatCode::PpmAscii,
                              FormatCode::PbmBinary,
                              FormatCode::PgmBinary,
                              FormatCode::PpmBinary};
  info.formatCode = codes[k];
  // Kinds 1 to 3 hold decimal text and are reported as ASCII.
  info.compression = k <= 3 ? QStringLiteral("ASCII") : QStringLiteral("None");
}

QImage pnmDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  const PnmHeader h = pnmParse(s);
  checkDimensions(h.width, h.height, s.name());
  const uint8_t *d = s.data();
  const size_t n = s.size();
  const int k = h.kind - '0';
  const bool ascii = k <= 3;
  const int samples = (k == 3 || k == 6) ? 3 : 1;
  QImage image;
  if (k == 1 || k == 4) {
    image = allocImage(h.width, h.height, QImage::Format_Mono, s.name());
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // 1 is black
  } else if (samples == 1) {
    image = allocImage(h.width, h.height, QImage::Format_Grayscale8, s.name());
  } else {
    image = allocImage(h.width, h.height, QImage::Format_RGB32, s.name());
  }
  // Text data starts at the separator itself, which pnmToken skips as white space, while binary
  // data starts on the byte after it.
  size_t pos = ascii ? h.dataOffset - 1 : h.dataOffset;
  // A maximum value above 255 means two bytes per sample, most significant first.
  const int wide = h.maxval > 255 ? 2 : 1;
  // Clamps a sample to the maximum value, then scales it to 0..255, so maxval 1023 with v 512
  // gives 127.
  auto scale = [&](uint32_t v) {
    return uint8_t(std::min<uint32_t>(v, uint32_t(h.maxval)) * 255 / uint32_t(h.maxval));
  };
  if (k == 4) {
    const size_t rb = size_t((h.width + 7) / 8);
    // P4 rows are packed bits padded to whole bytes (width 10 takes 2 bytes); dividing the bytes
    // left by the row size checks the height without a multiplication that could overflow.
    if ((n - std::min(pos, n)) / rb < size_t(h.height)) corrupt(s.name(), "PBM data ends early");
    for (int y = 0; y < h.height; ++y) std::memcpy(image.scanLine(y), d + pos + size_t(y) * rb, rb);
    return image;
  }
  // The binary size check is done in 64 bits: width×height×samples×bytes per sample.
  if (!ascii && uint64_t(n - std::min(pos, n)) < uint64_t(h.width) * h.height * samples * wide)
    corrupt(s.name(), "PNM data ends early");
  for (int y = 0; y < h.height; ++y) {
    uint8_t *out = image.scanLine(y);
    // Plain PBM sets bits one at a time, so each row is cleared first.
    if (k == 1) std::memset(out, 0, size_t(image.bytesPerLine()));
    for (int x = 0; x < h.width; ++x) {
      uint32_t v[3] = {0, 0, 0};
      for (int c = 0; c < samples; ++c) {
        if (k == 1) {
          // Plain PBM digits need no separators.
          while (pos < n &&
                 (d[pos] == ' ' || d[pos] == '\n' || d[pos] == '\r' || d[pos] == '\t' || d[pos] == '#')) {
            if (d[pos] == '#')
              while (pos < n && d[pos] != '\n') ++pos;
            else
              ++pos;
          }
          if (pos >= n || (d[pos] != '0' && d[pos] != '1')) corrupt(s.name(), "PBM data ends early");
          v[c] = d[pos++] - '0';
        } else if (ascii) {
          const int64_t t = pnmToken(d, n, pos);
          if (t < 0) corrupt(s.name(), "PNM data ends early");
          v[c] = uint32_t(t);
        } else if (wide == 2) {
          v[c] = (uint32_t(d[pos]) << 8) | d[pos + 1];
          pos += 2;
        } else {
          v[c] = d[pos++];
        }
      }
      if (k == 1) {
        // A 1 sets the bit, and the colour table makes a set bit black.
        if (v[0]) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      } else if (samples == 1) {
        out[x] = scale(v[0]);
      } else {
        reinterpret_cast<QRgb *>(out)[x] = qRgb(scale(v[0]), scale(v[1]), scale(v[2]));
      }
    }
  }
  return image;
}

// --- SGI entry points --------------------------------------------------------------------------------

void sgiInfo(const Source &s, int, FileInfo &info) {
  const SgiHeader h = sgiParse(s);
  info.width = h.width;
  info.height = h.height;
  // One channel reports 8 bits, three report 24, and two or four report 32.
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
  // Colour images start opaque black, because each channel pass below changes only its own
  // component of every pixel.
  if (h.depth != 1) image.fill(0xFF000000);
  std::vector<uint8_t> row(size_t(h.width));
  const size_t rowsTotal = size_t(h.height) * h.depth;
  // RLE files keep two tables after the 512-byte header, row starts and then row lengths, with one
  // 4-byte entry per row of every channel; height 100 with 3 channels needs 2400 bytes.
  if (h.storage == 1 && (n < 512 || (n - 512) / 8 < rowsTotal))
    corrupt(s.name(), "SGI offset tables beyond the end of the file");
  if (h.storage == 0 && uint64_t(n - 512) < uint64_t(rowsTotal) * h.width * h.bpc)
    corrupt(s.name(), "SGI data ends early");
  for (int z = 0; z < h.depth; ++z) {
    for (int yy = 0; yy < h.height; ++yy) {
      const size_t index = size_t(z) * h.height + yy;
      if (h.storage == 0) {
        // Raw data is channel-major after the 512-byte header; with 2-byte samples only the first
        // byte, the high one, is kept.
        const uint8_t *p = d + 512 + index * h.width * h.bpc;
        for (int x = 0; x < h.width; ++x) row[x] = p[size_t(x) * h.bpc];
      } else {
        const uint32_t start = r.be32(512 + 4 * index);
        const uint32_t length = r.be32(512 + 4 * rowsTotal + 4 * index);
        if (start > n || length > n - start) corrupt(s.name(), "SGI row beyond the end of the file");
        size_t p = start;
        const size_t end = size_t(start) + length;
        int x = 0;
        while (true) {
          // Each RLE item takes bpc bytes. Its low seven bits are a count, and a count of 0 ends
          // the row. With the top bit set, count literal samples follow; otherwise one sample is
          // repeated count times.
          if (p + h.bpc > end) corrupt(s.name(), "SGI row ends early");
          const uint32_t item = h.bpc == 2 ? r.be16(p) : d[p];
          p += size_t(h.bpc);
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
          QRgb p = px[x];
          const int v = row[x];
          // Channel z fills one component. With two channels, z 0 is grey and z 1 is alpha;
          // otherwise 0 is red, 1 green, 2 blue and 3 alpha.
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

// --- Sun raster entry points -----------------------------------------------------------------------

void sunInfo(const Source &s, int, FileInfo &info) {
  const SunHeader h = sunParse(s);
  info.width = h.width;
  info.height = h.height;
  info.bitsPerPixel = h.depth;
  info.formatCode = FormatCode::SunRaster;
  // Only type 2 is run-length encoded; type 3 differs from the others only in its channel order.
  info.compression = h.type == 2 ? QStringLiteral("RLE") : QStringLiteral("None");
}

QImage sunDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  const SunHeader h = sunParse(s);
  checkDimensions(h.width, h.height, s.name());
  const uint8_t *d = s.data();
  const size_t n = s.size();
  // Rows are padded to a multiple of 16 bits, so width 10 at 1 bit takes 2 bytes, width 3 at 8
  // bits takes 4, and width 10 at 24 bits takes 30.
  const size_t rowBytes = ((size_t(h.width) * h.depth + 15) / 16) * 2;
  if (uint64_t(rowBytes) * h.height > uint64_t(limits().maxMemoryBytes))
    fail(Result::TooLarge, s.name() + ": too large");
  std::vector<uint8_t> data(rowBytes * size_t(h.height));
  // Pixel data follows the 32-byte header and the colour map.
  size_t pos = 32 + size_t(h.mapLength);
  if (h.type == 2) {
    size_t i = 0;
    while (i < data.size()) {
      if (pos >= n) corrupt(s.name(), "Sun raster data ends early");
      const uint8_t b = d[pos++];
      // 0x80 is the escape: 80 00 is one literal 0x80, and 80 n v repeats v n+1 times; a run is
      // cut where the buffer ends.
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
    if (n - std::min(pos, n) < data.size()) corrupt(s.name(), "Sun raster data ends early");
    std::memcpy(data.data(), d + pos, data.size());
  }
  QImage image;
  if (h.depth == 1) {
    image = allocImage(h.width, h.height, QImage::Format_Mono, s.name());
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  } else if (h.depth == 8) {
    QVector<QRgb> palette = greyPalette(256);
    // The map holds all reds, then all greens, then all blues, a third of mapLength each, and
    // entries it does not cover keep their grey.
    const int entries = h.mapType == 1 ? h.mapLength / 3 : 0;
    for (int i = 0; i < std::min(entries, 256); ++i)
      palette[i] = qRgb(d[32 + i], d[32 + entries + i], d[32 + 2 * entries + i]);
    image = makeIndexed(h.width, h.height, s.name(), palette);
  } else {
    image = allocImage(h.width, h.height, QImage::Format_RGB32, s.name());
  }
  const bool rgbOrder = h.type == 3;
  for (int y = 0; y < h.height; ++y) {
    const uint8_t *row = data.data() + size_t(y) * rowBytes;
    uint8_t *out = image.scanLine(y);
    if (h.depth <= 8) {
      std::memcpy(out, row, h.depth == 1 ? size_t((h.width + 7) / 8) : size_t(h.width));
    } else {
      auto *px = reinterpret_cast<QRgb *>(out);
      const int step = h.depth / 8;
      for (int x = 0; x < h.width; ++x) {
        // 32-bit pixels skip their first byte; type 3 stores red first, and the other types store
        // blue first.
        const uint8_t *p = row + size_t(x) * step + (step == 4 ? 1 : 0);
        px[x] = rgbOrder ? qRgb(p[0], p[1], p[2]) : qRgb(p[2], p[1], p[0]);
      }
    }
  }
  return image;
}

// --- MS Paint entry points ---------------------------------------------------------------------------

void mspInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  uint16_t sum = 0;
  // The 16 little-endian words of the 32-byte header must XOR to zero.
  for (size_t i = 0; i < 32; i += 2) sum ^= r.le16(i);
  if (sum != 0) corrupt(s.name(), "MS Paint header checksum does not match");
  info.width = r.le16(4);
  info.height = r.le16(6);
  info.bitsPerPixel = 1;
  info.formatCode = FormatCode::MsPaint;
  // A LinS tag is reported as RLE and anything else as None; mspDecode instead takes only DanM as
  // raw.
  info.compression = r.startsWith(0, "LinS", 4) ? QStringLiteral("RLE") : QStringLiteral("None");
}

QImage mspDecode(const Source &s, int, const FileInfo &info, const DecodeHints &) {
  ByteReader r(s.data(), s.size());
  const int w = info.width, h = info.height;
  QImage image = allocImage(w, h, QImage::Format_Mono, s.name());
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  const size_t rb = size_t((w + 7) / 8);
  const uint8_t *d = s.data();
  const size_t n = s.size();
  // DanM files hold the packed rows raw, right after the 32-byte header.
  if (r.startsWith(0, "DanM", 4)) {
    if ((n - 32) / rb < size_t(h)) corrupt(s.name(), "MS Paint data ends early");
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), d + 32 + size_t(y) * rb, rb);
    return image;
  }
  // The other files have a table of 2-byte row lengths after the header, then the rows back to
  // back.
  const size_t mapEnd = 32 + size_t(h) * 2;
  if (mapEnd > n) corrupt(s.name(), "MS Paint row map beyond the end of the file");
  size_t pos = mapEnd;
  for (int y = 0; y < h; ++y) {
    const size_t len = r.le16(32 + size_t(y) * 2);
    uint8_t *out = image.scanLine(y);
    // An empty row is all white, because a set bit is white in this colour table.
    if (len == 0) {
      std::memset(out, 0xFF, rb);
      continue;
    }
    if (len > n - pos) corrupt(s.name(), "MS Paint row beyond the end of the file");
    size_t p = pos, x = 0;
    const size_t end = pos + len;
    while (p < end && x < rb) {
      const uint8_t type = d[p++];
      // Type 0 is a run of a count and a byte value, and any other type is that many literal
      // bytes. Both are cut at the row end, literal bytes past it are skipped, and bytes left
      // unfilled become white.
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
        p += type;
        x += count;
      }
    }
    if (x < rb) std::memset(out + x, 0xFF, rb - x);
    pos = end;
  }
  return image;
}

// --- FLIC entry points -------------------------------------------------------------------------------

void flicInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  info.width = r.le16(8);
  info.height = r.le16(10);
  info.pageCount = r.le16(6);
  info.bitsPerPixel = 8;
  // Magic 0xAF11 gives one format code, and any other value gives the other.
  info.formatCode = r.le16(4) == 0xAF11 ? FormatCode::Flic : FormatCode::FlicPro;
  info.compression = QStringLiteral("RLE");
  // Files of old writers give 0 for the size: the standard 320 x 200.
  if (info.width == 0) info.width = 320;
  if (info.height == 0) info.height = 200;
}

QImage flicDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &) {
  ByteReader r(s.data(), s.size());
  FlicPlayer player{s.data(), s.size(), s.name(), info.width, info.height, {}};
  checkDimensions(info.width, info.height, s.name());
  player.pixels.assign(size_t(info.width) * info.height, 0);
  size_t pos = 128;
  // 0xAF12 files give the offset of the first frame at 80, which is used when it lies in the file
  // past the 128-byte header; otherwise frames start at 128.
  if (r.le16(4) == 0xAF12) {
    const uint32_t first = r.le32(80);
    if (first >= 128 && first < s.size()) pos = first;
  }
  int frame = 0;
  // Frames are played from the first up to the page asked for, so page 3 runs three frames; blocks
  // of other types are stepped over, and the guard bounds the walk.
  for (int guard = 0; frame < page && guard < 1'000'000; ++guard) {
    if (!r.has(pos, 16)) corrupt(s.name(), "FLIC frame beyond the end of the file");
    const uint32_t size = r.le32(pos);
    const int type = r.le16(pos + 4);
    // size must cover the 16-byte frame header and fit in the rest of the file.
    if (size < 16 || size > s.size() - pos) corrupt(s.name(), "FLIC frame beyond the end of the file");
    if (type == 0xF1FA) {
      player.frame(pos, pos + size);
      ++frame;
    }
    pos += size;
  }
  QImage image = makeIndexed(info.width, info.height, s.name(), player.palette);
  for (int y = 0; y < info.height; ++y)
    std::memcpy(image.scanLine(y), player.pixels.data() + size_t(y) * info.width, size_t(info.width));
  return image;
}

// --- XWD (X11 window dump) ---------------------------------------------------------------------------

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
  if (ncolors > 65536 || uint64_t(bytesPerLine) * 8 < uint64_t(w) * bpp)
    corrupt(s.name(), "XWD with an invalid layout");
  const size_t mapOffset = headerSize;
  // Map entries are 12 bytes each: a 4-byte pixel value, then 16-bit red, green and blue, of which
  // only the high byte is kept.
  const size_t dataOffset = mapOffset + size_t(ncolors) * 12;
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
    if (pixel < 256) map[pixel] = qRgb(red, green, blue);
  }
  auto channel = [](uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t m = mask >> shift;
    // For example, mask 0x07E0 with v 0x0400 gives shift 5 and m 63, so the field 32 becomes
    // 32×255/63 = 129.
    return int(((v >> shift) & m) * 255 / m);
  };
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
          // Reverses the byte's bit order to match Format_Mono, so 0x01 becomes 0x80.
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
      for (int k = 0; k < step; ++k) v |= uint32_t(p[k]) << (byteOrder == 0 ? 8 * k : 8 * (step - 1 - k));
      // True-colour pixels go through the three masks; the others index the map by their low byte.
      if (trueColour)
        out[x] = qRgb(channel(v, redMask), channel(v, greenMask), channel(v, blueMask));
      else
        out[x] = map[v & 0xFF];
    }
  }
  return image;
}

// --- PhotoCD entry points ----------------------------------------------------------------------------

void pcdInfo(const Source &s, int, FileInfo &info) {
  // The orientation is the low two bits of the byte at 0x0E02, and values 1 and 3 turn the 768×512
  // base image to portrait.
  const int orientation = s.size() > 0x0E02 ? (s.data()[0x0E02] & 3) : 0;
  const bool turned = orientation == 1 || orientation == 3;
  info.width = turned ? 512 : 768;
  info.height = turned ? 768 : 512;
  info.bitsPerPixel = 24;
  info.formatCode = FormatCode::PhotoCd;
  info.compression = QStringLiteral("PhotoYCC");
  // The base image starts at 0x30000 and takes 1.5 bytes per pixel, 589824 bytes in all.
  if (s.size() < 0x30000 + size_t(768) * 512 * 3 / 2) corrupt(s.name(), "PhotoCD without its base image");
}

QImage pcdDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  constexpr int W = 768, H = 512;
  const uint8_t *d = s.data();
  const size_t base = 0x30000;
  if (s.size() < base + size_t(W) * H * 3 / 2) corrupt(s.name(), "PhotoCD without its base image");
  QImage image = allocImage(W, H, QImage::Format_RGB32, s.name());
  // The base image comes in groups of two lines: two full luminance lines, then one half-width
  // line of each chroma channel, shared by both lines; each group takes 3×768 bytes.
  for (int pair = 0; pair < H / 2; ++pair) {
    const uint8_t *y1 = d + base + size_t(pair) * (W * 3);
    const uint8_t *y2 = y1 + W;
    const uint8_t *c1 = y2 + W;
    const uint8_t *c2 = c1 + W / 2;
    for (int row = 0; row < 2; ++row) {
      const uint8_t *yy = row ? y2 : y1;
      auto *out = reinterpret_cast<QRgb *>(image.scanLine(pair * 2 + row));
      for (int x = 0; x < W; ++x) {
        // PhotoYCC to RGB.
        const double L = 1.3584 * yy[x];
        const double a = 2.2179 * (c1[x / 2] - 156);
        const double b = 1.8215 * (c2[x / 2] - 137);
        out[x] = qRgb(clamp8(int(L + b)), clamp8(int(L - 0.194 * a - 0.509 * b)), clamp8(int(L + a)));
      }
    }
  }
  const int orientation = d[0x0E02] & 3;
  // Orientation 1 is turned by −90 degrees and orientation 3 by 90, which matches the portrait
  // size pcdInfo reports for both.
  if (orientation == 1)
    image = image.transformed(QTransform().rotate(-90));
  else if (orientation == 3)
    image = image.transformed(QTransform().rotate(90));
  return image;
}

}  // namespace ombrix::raster::detail
