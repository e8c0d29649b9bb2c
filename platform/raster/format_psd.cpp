// PSD and PSB: the merged image of bitmap, grey, indexed, RGB, CMYK and Lab documents of 1, 8, 16
// or 32 bits a channel, raw or PackBits (ZIP-compressed data is refused).
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Header fields plus byte offsets from the start of the file: colourData and resources point just
// past the length words of the colour mode data and image resources sections, and imageData points
// at the two-byte compression field of the merged image.
struct PsdHeader {
  int version, channels, width, height, depth, mode;
  size_t colourData, colourLen, resources, resourcesLen, imageData;
};

// The fixed header covers bytes 4 to 25. After it come three sections, each a length word followed
// by that many bytes, so each section's start is derived from the one before. For example, a
// colourLen of 768 puts the resources length word at 26 + 4 + 768 = 798.
PsdHeader psdParse(const Source &s) {
  ByteReader r(s.data(), s.size());
  PsdHeader h{};
  h.version = r.be16(4);
  h.channels = r.be16(12);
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
  // PSB (version 2) gives the layer section an eight-byte length, high word first; PSD gives it
  // four bytes.
  uint64_t layers = h.version == 2 ? (uint64_t(r.be32(pos)) << 32 | r.be32(pos + 4)) : r.be32(pos);
  pos += h.version == 2 ? 8 : 4;
  // The length is compared with the file size on its own first, so that adding a huge 64-bit
  // length to pos cannot wrap around. r.bad catches a length word read past the end of the data.
  if (r.bad || layers > s.size() || pos + layers > s.size()) corrupt(s.name(), "truncated PSD sections");
  h.imageData = pos + size_t(layers);
  // At least the two-byte compression field must follow the layer section.
  if (!r.has(h.imageData, 2)) corrupt(s.name(), "PSD without image data");
  return h;
}

// Bits per pixel of the decoded picture by colour mode, where 0 is bitmap, 2 indexed, 3 RGB, 4
// CMYK and 9 Lab. A channel beyond the mode's colour channels counts as alpha and gives 32. For
// example, RGB with 4 channels gives 32 and with 3 gives 24.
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

// Only the signature is checked here; the 26 bytes are the fixed header that psdParse reads.
bool psdSniff(const uint8_t *d, size_t n) {
  return n >= 26 && std::memcmp(d, "8BPS", 4) == 0;
}

void psdInfo(const Source &s, int, FileInfo &info) {
  const PsdHeader h = psdParse(s);
  ByteReader r(s.data(), s.size());
  info.width = h.width;
  info.height = h.height;
  info.bitsPerPixel = psdBpp(h);
  info.formatCode = FormatCode::Psd;
  // 0 means raw and 1 PackBits; any other value is reported as ZIP.
  const int compression = r.be16(h.imageData);
  info.compression = compression == 1 ? QStringLiteral("RLE")
                                      : (compression == 0 ? QStringLiteral("None") : QStringLiteral("ZIP"));
  // Resolution resource 0x03ED.
  size_t p = h.resources;
  const size_t end = std::min(h.resources + h.resourcesLen, s.size());
  // Each resource block is "8BIM", a two-byte id, and a Pascal name whose length byte plus text is
  // padded to an even size. Then come a four-byte data length and the data, also padded to even.
  // For example, nameLen 0 puts the length at p + 8, and nameLen 3 puts it at p + 10.
  for (int guard = 0; guard < 10000 && p + 12 <= end; ++guard) {
    if (!r.startsWith(p, "8BIM", 4)) break;
    const int id = r.be16(p + 4);
    const int nameLen = r.u8(p + 6);
    size_t q = p + 6 + ((nameLen + 2) & ~1);
    const uint32_t len = r.be32(q);
    q += 4;
    // std::min(q, end) keeps the subtraction from wrapping when the name runs past the section.
    if (r.bad || len > end - std::min(q, end)) break;
    // Resolutions are 16.16 fixed point, horizontal at q and vertical at q + 8, each followed by a
    // unit word. Unit 2 (per centimetre) is multiplied by 2.54, so 28.35 becomes 72.01.
    if (id == 0x03ED && len >= 16) {
      const double hres = r.be32(q) / 65536.0, vres = r.be32(q + 8) / 65536.0;
      const double f = r.be16(q + 4) == 2 ? 2.54 : 1.0;
      info.xDpi = std::round(hres * f * 100) / 100;
      info.yDpi = std::round(vres * f * 100) / 100;
    }
    // The data is padded to an even length, so an odd length skips one more byte.
    p = q + len + (len & 1);
  }
}

QImage psdDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  const PsdHeader h = psdParse(s);
  checkDimensions(h.width, h.height, s.name());
  ByteReader r(s.data(), s.size());
  const int compression = r.be16(h.imageData);
  if (compression > 1) fail(Result::Unsupported, s.name() + ": PSD with ZIP-compressed image data");
  // Bytes in one channel row: a width of 10 gives 2 bytes at depth 1 and 20 at depth 16.
  const size_t rowLen = (size_t(h.width) * h.depth + 7) / 8;
  // The merged image: channels one after the other, rows top-down.
  const int used = std::min(h.channels, 4);
  const uint8_t *end = s.data() + s.size();
  // Both tables are indexed as channel × height + row, matching the order in which the rows are
  // stored.
  std::vector<const uint8_t *> rowStart(size_t(used) * h.height);
  std::vector<uint32_t> rowSize(size_t(used) * h.height);
  size_t pos = h.imageData + 2;
  if (compression == 1) {
    // A table of byte counts comes before PackBits data, one per row of each channel. Each count
    // is 2 bytes in PSD and 4 in PSB. The rows follow in the same order, so a row's start is the
    // sum of the counts before it.
    const size_t countBytes = h.version == 2 ? 4 : 2;
    const uint64_t tableLen = uint64_t(h.channels) * h.height * countBytes;
    if (tableLen > s.size() - pos) corrupt(s.name(), "PSD row table beyond the end of the file");
    size_t data = pos + size_t(tableLen);
    for (int c = 0; c < used; ++c) {
      for (int y = 0; y < h.height; ++y) {
        const size_t at = pos + (size_t(c) * h.height + y) * countBytes;
        const uint32_t len = countBytes == 4 ? r.be32(at) : r.be16(at);
        // data can already be past the end; the std::min keeps the subtraction from wrapping, so
        // any nonzero length there fails.
        if (len > s.size() - std::min(data, s.size()))
          corrupt(s.name(), "PSD row beyond the end of the file");
        rowStart[size_t(c) * h.height + y] = s.data() + data;
        rowSize[size_t(c) * h.height + y] = len;
        data += len;
      }
    }
  } else {
    // Raw data holds whole channel planes one after another, each height × rowLen bytes; the
    // product is formed in 64 bits.
    if (uint64_t(rowLen) * h.height * used > s.size() - pos) corrupt(s.name(), "PSD image data ends early");
    for (int c = 0; c < used; ++c)
      for (int y = 0; y < h.height; ++y)
        rowStart[size_t(c) * h.height + y] = s.data() + pos + (size_t(c) * h.height + y) * rowLen;
  }

  QImage image;
  const bool bitmap = h.mode == 0;
  const bool indexed = h.mode == 2;
  // Multichannel (mode 7) with fewer than three channels is shown as grey; with three or more it
  // takes the RGB path below.
  const bool grey = h.mode == 1 || h.mode == 8 || (h.mode == 7 && h.channels < 3);
  // Only grey or duotone with a second channel, or RGB with a fourth, gets alpha; multichannel
  // never does.
  const bool hasAlpha = (grey && h.channels >= 2 && h.mode != 7) || ((h.mode == 3) && h.channels >= 4);
  if (bitmap) {
    image = allocImage(h.width, h.height, QImage::Format_Mono, s.name());
    // Index 0 is white and index 1 black, so set bits in the packed rows show as black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  } else if (indexed) {
    // The indexed palette is 768 bytes: 256 reds, then 256 greens, then 256 blues. If it is
    // shorter, every entry stays black.
    QVector<QRgb> palette(256, qRgb(0, 0, 0));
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

  // rows holds each used channel's row at file depth; eight holds the same rows at 8 bits, one
  // plane of width bytes per channel.
  std::vector<uint8_t> rows(rowLen * size_t(used));
  std::vector<uint8_t> eight(size_t(h.width) * used);
  for (int y = 0; y < h.height; ++y) {
    for (int c = 0; c < used; ++c) {
      uint8_t *dst = rows.data() + size_t(c) * rowLen;
      const size_t k = size_t(c) * h.height + y;
      if (compression == 1) {
        // The run is clipped at the end of the file, and a false return from unpackBits is treated
        // as a damaged row.
        if (!unpackBits(rowStart[k], std::min(end, rowStart[k] + rowSize[k]), dst, rowLen))
          corrupt(s.name(), "damaged PSD row");
      } else {
        std::memcpy(dst, rowStart[k], rowLen);
      }
      // Samples to 8 bits.
      uint8_t *e = eight.data() + size_t(c) * h.width;
      if (h.depth == 8)
        std::memcpy(e, dst, size_t(h.width));
      else if (h.depth == 16)
        for (int x = 0; x < h.width; ++x) e[x] = dst[2 * x];
      else if (h.depth == 32) {
        for (int x = 0; x < h.width; ++x) {
          // 32-bit samples are big-endian IEEE floats, assembled and copied into a float. They are
          // clamped to 0 to 1 and given a 1/2.2 gamma, so 0.5 becomes 186. Non-finite values give
          // 0.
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
    // The pointers walk the channel planes in eight; c1 to c3 are only read when that many
    // channels are used.
    const uint8_t *c0 = eight.data(), *c1 = c0 + h.width, *c2 = c1 + h.width, *c3 = c2 + h.width;
    if (bitmap) {
      // Depth-1 rows are already packed bits, so they are copied as they are.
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
          // Each channel is scaled by k. For example, c0 = 255 with k = 128 gives a red of 128.
          // Without a fourth channel, k is 255 and the colour channels pass through unchanged.
          px[x] = qRgb(c0[x] * k / 255, c1[x] * k / 255, c2[x] * k / 255);
        } else if (h.mode == 9) {
          // Lab to sRGB (D50 white, simple gamma).
          const double L = c0[x] * 100.0 / 255, a = c1[x] - 128.0, b = c2[x] - 128.0;
          const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
          auto finv = [](double t) {
            // Inverse of the CIE Lab function: cube above 6/29, linear below.
            return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29);
          };
          // 0.9642 and 0.8249 are the D50 white point's X and Z. L = 100 with a = b = 0 gives X =
          // 0.9642, Y = 1 and Z = 0.8249, which the matrix below maps to roughly 1, 1, 1, that is
          // white.
          const double X = 0.9642 * finv(fx), Y = finv(fy), Z = 0.8249 * finv(fz);
          // sRGB transfer curve: linear below 0.0031308, a power of 1/2.4 above, clamped to 0 to
          // 255.
          auto g = [](double v) {
            return clamp8(
                int(std::lround(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055))));
          };
          px[x] = qRgb(g(3.1339 * X - 1.6169 * Y - 0.4906 * Z), g(-0.9788 * X + 1.9161 * Y + 0.0335 * Z),
                       g(0.0719 * X - 0.2290 * Y + 1.4052 * Z));
        } else {
          // Missing channels repeat the first, so a single used channel comes out grey; alpha is
          // opaque unless hasAlpha.
          px[x] = qRgba(c0[x], used > 1 ? c1[x] : c0[x], used > 2 ? c2[x] : c0[x], hasAlpha ? c3[x] : 255);
        }
      }
    }
  }
  return image;
}

}  // namespace

// Registered under "psd" with its sniff, info and decode functions.
constinit const Reader psdReader{"psd", psdSniff, psdInfo, psdDecode};

}  // namespace ombrix::raster::detail
