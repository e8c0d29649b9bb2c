// Orientation tags and embedded ICC profiles read from the containers of JPEG, PNG, WebP and TIFF.
#include "platform/raster/picturemeta.h"

#include <cstring>
#include <vector>

namespace ombrix::raster::detail {

namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagIccProfile = 34675;
constexpr int kMaxDirectories = 100'000;

int validOrientation(uint32_t value) {
  return value >= 1 && value <= 8 ? int(value) : 1;
}

// Bytes of a TIFF-structured block by offset: a block in memory, or a source that reads from its
// file just the bytes asked for (a TIFF file's directories, not its image data).
class Block {
 public:
  Block(const uint8_t *d, size_t n) : d_(d), n_(n) {}
  explicit Block(const Source &s) : source_(&s), n_(s.size()) {}
  size_t size() const { return n_; }
  // `len` bytes at `off`; false when they lie outside the block or cannot be read.
  bool get(size_t off, size_t len, void *out) const {
    if (off > n_ || len > n_ - off) return false;
    if (len == 0) return true;  // (an empty buffer may have no address at all)
    if (!source_) {
      std::memcpy(out, d_ + off, len);
      return true;
    }
    return source_->readAt(off, out, len) == int64_t(len);
  }

 private:
  const Source *source_ = nullptr;
  const uint8_t *d_ = nullptr;
  size_t n_ = 0;
};

// A TIFF-structured block (a TIFF file, or the EXIF block of the other formats): the orientation and
// the ICC profile of directory `page` (1-based). Classic TIFF only; anything damaged is skipped.
void readTiffStructure(const Block &block, int page, bool wantProfile, PictureMeta &meta) {
  uint8_t header[8];
  if (!block.get(0, 8, header)) return;
  const bool le = std::memcmp(header, "II*\0", 4) == 0;
  if (!le && std::memcmp(header, "MM\0*", 4) != 0) return;
  auto u16 = [&](const uint8_t *p) { return le ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]); };
  auto u32 = [&](const uint8_t *p) {
    return le ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
              : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  uint8_t buf[4];
  uint32_t ifd = u32(header + 4);
  for (int i = 1; i < page; ++i) {
    if (i > kMaxDirectories || ifd == 0 || !block.get(ifd, 2, buf)) return;
    const uint16_t entries = u16(buf);
    if (!block.get(size_t(ifd) + 2 + size_t(entries) * 12, 4, buf)) return;
    const uint32_t next = u32(buf);
    if (next <= ifd) return;  // directories run forward; anything else is a loop
    ifd = next;
  }
  if (ifd == 0 || !block.get(ifd, 2, buf)) return;
  // The entries that lie inside the block (a directory cut off by the end keeps its first ones).
  const size_t first = size_t(ifd) + 2;
  const size_t entries = std::min<size_t>(u16(buf), first <= block.size() ? (block.size() - first) / 12 : 0);
  std::vector<uint8_t> table(entries * 12);
  if (!block.get(first, table.size(), table.data())) return;
  for (size_t e = 0; e < entries; ++e) {
    const uint8_t *at = table.data() + e * 12;
    const uint16_t tag = u16(at), type = u16(at + 2);
    const uint32_t count = u32(at + 4);
    if (tag == kTagOrientation && count >= 1) {
      if (type == 3) meta.orientation = validOrientation(u16(at + 8));       // SHORT
      else if (type == 4) meta.orientation = validOrientation(u32(at + 8));  // LONG
    } else if (tag == kTagIccProfile && wantProfile && (type == 7 || type == 1) && count > 4 &&
               count <= kMaxIccProfileBytes) {
      QByteArray profile(qsizetype(count), Qt::Uninitialized);
      if (block.get(u32(at + 8), count, profile.data())) meta.iccProfile = profile;
    }
  }
}

// The EXIF payload of a JPEG APP1 segment or a PNG/WebP chunk, with or without "Exif\0\0" before it.
void readExif(const uint8_t *d, size_t n, PictureMeta &meta) {
  if (n >= 6 && std::memcmp(d, "Exif\0\0", 6) == 0) {
    d += 6;
    n -= 6;
  }
  PictureMeta exif;
  readTiffStructure(Block(d, n), 1, false, exif);
  meta.orientation = exif.orientation;
}

void readJpeg(const Source &s, bool wantProfile, PictureMeta &meta) {
  ByteReader r(s.data(), s.size());
  // ICC_PROFILE segments: sequence number (1-based) and count, the profile split across them in order.
  std::vector<QByteArray> chunks;
  size_t total = 0;
  bool profileBad = false;
  bool exifSeen = false;  // the first EXIF segment counts (later ones are copies or thumbnails' own)
  size_t pos = 2;
  while (r.has(pos, 4)) {
    if (r.u8(pos) != 0xFF) break;
    const uint8_t marker = r.u8(pos + 1);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // image data or the end: no more headers
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      pos += 2;
      continue;
    }
    const uint16_t len = r.be16(pos + 2);
    if (len < 2 || !r.has(pos + 2, len)) break;
    const uint8_t *body = s.data() + pos + 4;
    const size_t bodyLen = size_t(len) - 2;
    if (marker == 0xE1 && !exifSeen && bodyLen > 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
      exifSeen = true;
      readExif(body, bodyLen, meta);
    } else if (marker == 0xE2 && wantProfile && bodyLen > 14 && std::memcmp(body, "ICC_PROFILE\0", 12) == 0) {
      const int seq = body[12], count = body[13];
      if (count == 0 || seq == 0 || seq > count) {
        profileBad = true;
      } else {
        if (chunks.empty()) chunks.resize(size_t(count));
        if (chunks.size() != size_t(count) || !chunks[size_t(seq - 1)].isEmpty()) profileBad = true;
        else {
          chunks[size_t(seq - 1)] = QByteArray(reinterpret_cast<const char *>(body + 14), qsizetype(bodyLen - 14));
          total += bodyLen - 14;
        }
      }
    }
    pos += 2 + size_t(len);
  }
  if (!wantProfile || chunks.empty() || profileBad || total > kMaxIccProfileBytes) return;
  QByteArray profile;
  for (const QByteArray &chunk : chunks) {
    if (chunk.isEmpty()) return;  // a missing part: the profile is unusable
    profile += chunk;
  }
  meta.iccProfile = profile;
}

void readPng(const Source &s, PictureMeta &meta) {
  // eXIf counts only before the image data (where decoders that honour it look for it). The
  // profile (iCCP) and the other colour chunks are read by the decoder into the image's colour space.
  ByteReader r(s.data(), s.size());
  size_t pos = 8;
  for (int guard = 0; guard < 100'000 && r.has(pos, 8); ++guard) {
    const uint32_t len = r.be32(pos);
    if (r.startsWith(pos + 4, "IDAT", 4) || r.startsWith(pos + 4, "IEND", 4)) break;
    if (!r.has(pos + 8, len)) break;
    if (r.startsWith(pos + 4, "eXIf", 4)) readExif(s.data() + pos + 8, len, meta);
    pos += size_t(len) + 12;
  }
}

void readWebp(const Source &s, bool wantProfile, PictureMeta &meta) {
  ByteReader r(s.data(), s.size());
  if (!r.startsWith(12, "VP8X", 4)) return;  // only the extended layout carries metadata
  size_t pos = 12;
  for (int guard = 0; guard < 100'000 && r.has(pos, 8); ++guard) {
    const uint32_t len = r.le32(pos + 4);
    if (!r.has(pos + 8, len)) break;
    if (r.startsWith(pos, "EXIF", 4)) readExif(s.data() + pos + 8, len, meta);
    else if (wantProfile && r.startsWith(pos, "ICCP", 4) && len <= kMaxIccProfileBytes)
      meta.iccProfile = QByteArray(reinterpret_cast<const char *>(s.data() + pos + 8), qsizetype(len));
    pos += 8 + size_t(len) + (len & 1);
  }
}

}  // namespace

PictureMeta readPictureMeta(const Source &source, const QString &formatName, int page, bool wantProfile) {
  PictureMeta meta;
  if (formatName == QLatin1String("jpeg"))
    readJpeg(source, wantProfile, meta);
  else if (formatName == QLatin1String("tiff"))
    readTiffStructure(Block(source), page, wantProfile, meta);
  else if (formatName == QLatin1String("png"))
    readPng(source, meta);
  else if (formatName == QLatin1String("webp"))
    readWebp(source, wantProfile, meta);
  return meta;
}

}  // namespace ombrix::raster::detail
