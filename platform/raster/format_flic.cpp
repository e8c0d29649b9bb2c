// FLI and FLC animations: each frame is a page, played from the first frame up to the one asked
// for.
#include <cstring>
#include <vector>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Holds the frame being played as one palette index byte per pixel, together with the palette.
// Both carry over from frame to frame, because the frame chunks change only parts of them.
struct FlicPlayer {
  const uint8_t *d;
  size_t n;
  QString name;
  int w, h;
  std::vector<uint8_t> pixels;
  // The palette starts all black, and colour chunks overwrite only the entries they name.
  QVector<QRgb> palette = QVector<QRgb>(256, qRgb(0, 0, 0));

  // Each packet first skips entries and then sets `count` RGB triples, where a count of 0 stands
  // for 256. A `shift` of 2 scales the values, so 63 becomes 252.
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
  // Fills every line. A non-negative count repeats the next byte that many times, and a count of 0
  // ends the line. A negative count copies that many literal bytes.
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
  // Changes `lines` lines, starting at the line given. Each packet skips pixels; then, the
  // opposite way round from chunkBrun, a positive count copies literal bytes and a negative count
  // repeats one byte.
  void chunkLc(size_t p, size_t end) {
    ByteReader r(d, end);
    int y = r.le16(p);
    const int lines = r.le16(p + 2);
    p += 4;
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
  // Works in pixel pairs. Each line opens with words up to its packet count: a word with both top
  // bits set skips lines, and a word with only the top bit set stores its low byte in the line's
  // last pixel.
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
        // The word is a negative 16-bit line count. For example, 0xFFFE skips 2 lines, and the
        // skip does not use up one of `lines`.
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
          // A positive count copies that many pairs, which is twice as many bytes.
          const size_t len = size_t(c) * 2;
          if (len > end - p || x + int(len) > w) corrupt(name, "FLIC run beyond its line");
          std::memcpy(row + x, d + p, len);
          p += len;
          x += int(len);
        } else {
          // A negative count repeats the one pair that follows. For example, -3 writes that pair 3
          // times, over 6 bytes, and reads only 2 bytes.
          const int len = -c * 2;
          if (p + 2 > end || x + len > w) corrupt(name, "FLIC run beyond its line");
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
  // The 16-byte frame header gives the chunk count at offset 6. Each chunk's 32-bit size includes
  // its 6-byte header, and the next chunk starts where that size ends.
  void frame(size_t p, size_t frameEnd) {
    ByteReader r(d, frameEnd);
    const int chunks = r.le16(p + 6);
    p += 16;
    for (int c = 0; c < chunks && p + 6 <= frameEnd; ++c) {
      const uint32_t size = r.le32(p);
      const int type = r.le16(p + 4);
      // A size below 6 would leave `p` in place or behind the body, so it is refused together with
      // sizes that pass the frame's end.
      if (size < 6 || size > frameEnd - p) corrupt(name, "FLIC chunk beyond its frame");
      const size_t body = p + 6, end = p + size;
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
          // A chunk of this type copies the whole frame, so it must hold at least width × height
          // bytes.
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

// Requires the full 128-byte file header, one of the two type words at offset 4, and a depth of 8
// at offset 12.
bool flicSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  return n >= 128 && (r.le16(4) == 0xAF11 || r.le16(4) == 0xAF12) && r.le16(12) == 8;
}

void flicInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  info.width = r.le16(8);
  info.height = r.le16(10);
  // Each frame is counted as one page.
  info.pageCount = r.le16(6);
  info.bitsPerPixel = 8;
  info.formatCode = r.le16(4) == 0xAF11 ? FormatCode::Flic : FormatCode::FlicPro;
  info.compression = QStringLiteral("RLE");
  // Files of old writers give 0 for the size: the standard 320 x 200.
  if (info.width == 0) info.width = 320;
  if (info.height == 0) info.height = 200;
}

// Frames change the previous picture, so page n is built by playing frames 1 to n from a blank
// start. Page 1 plays only the first frame.
QImage flicDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &) {
  ByteReader r(s.data(), s.size());
  FlicPlayer player{s.data(), s.size(), s.name(), info.width, info.height, {}};
  // The size is checked before width × height bytes are allocated for the pixels.
  checkDimensions(info.width, info.height, s.name());
  player.pixels.assign(size_t(info.width) * info.height, 0);
  size_t pos = 128;
  // Files with the second type word may store the first frame's offset at 80. That offset is used
  // only when it lies inside the file; otherwise frames start at 128.
  if (r.le16(4) == 0xAF12) {
    const uint32_t first = r.le32(80);
    if (first >= 128 && first < s.size()) pos = first;
  }
  int frame = 0;
  // Chunks of other types between frames are skipped by their size. The guard stops the walk after
  // a million steps, and a page past the last frame ends in a corrupt-file error.
  for (int guard = 0; frame < page && guard < 1'000'000; ++guard) {
    if (!r.has(pos, 16)) corrupt(s.name(), "FLIC frame beyond the end of the file");
    const uint32_t size = r.le32(pos);
    const int type = r.le16(pos + 4);
    // A frame shorter than its 16-byte header is refused, which also makes `pos` move forward on
    // every step.
    if (size < 16 || size > s.size() - pos) corrupt(s.name(), "FLIC frame beyond the end of the file");
    if (type == 0xF1FA) {
      player.frame(pos, pos + size);
      ++frame;
    }
    pos += size;
  }
  QImage image = makeIndexed(info.width, info.height, s.name(), player.palette);
  // The pixels are copied row by row because QImage pads each line to a 32-bit boundary, while
  // `pixels` has no padding.
  for (int y = 0; y < info.height; ++y)
    std::memcpy(image.scanLine(y), player.pixels.data() + size_t(y) * info.width, size_t(info.width));
  return image;
}

}  // namespace

constinit const Reader flicReader{"flic", flicSniff, flicInfo, flicDecode};

}  // namespace ombrix::raster::detail
