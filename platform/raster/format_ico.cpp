// ICO and CUR: one page per directory entry (BMP or PNG data); pixels through Qt's icon reader.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// A directory entry is 16 bytes after the 6-byte header. Only the first entry is checked: its
// reserved byte must be zero, and its data must start past the whole directory and inside the
// data. For example, a count of 1 puts the directory end at 22, so that entry's offset must be at
// least 22 and below n.
bool icoSniff(const uint8_t *d, size_t n) {
  ByteReader r(d, n);
  if (n < 22 || r.le16(0) != 0 || (r.le16(2) != 1 && r.le16(2) != 2)) return false;
  const uint16_t count = r.le16(4);
  if (count == 0) return false;
  if (!r.has(6, size_t(count) * 16)) return false;
  const uint32_t size = r.le32(6 + 8), offset = r.le32(6 + 12);
  return r.u8(6 + 3) == 0 && offset >= 6u + 16u * count && offset < n && size > 0;
}

// Pages are 1-based directory entries. A page beyond the count sets only the format and the page
// count.
void icoInfo(const Source &s, int page, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  const bool cursor = r.le16(2) == 2;
  const uint16_t count = r.le16(4);
  info.formatCode = cursor ? FormatCode::Cur : FormatCode::Ico;
  info.pageCount = count;
  if (page > count) return;
  const size_t e = 6 + size_t(page - 1) * 16;
  const uint32_t offset = r.le32(e + 12);
  // A size byte of 0 stands for 256 pixels.
  info.width = r.u8(e) ? r.u8(e) : 256;
  info.height = r.u8(e + 1) ? r.u8(e + 1) : 256;
  info.compression = QStringLiteral("None");
  if (r.has(offset, 8) && std::memcmp(s.data() + offset, "\x89PNG\r\n\x1a\n", 8) == 0) {
    // For a PNG entry, the real size comes from its IHDR chunk, which is big-endian, at offsets 16
    // and 20 of the PNG data.
    info.width = int(r.be32(offset + 16));
    info.height = int(r.be32(offset + 20));
    info.bitsPerPixel = 32;
    info.compression = QStringLiteral("PNG");
  } else if (r.le32(offset) == 40) {
    const int32_t w = int32_t(r.le32(offset + 4)), h = int32_t(r.le32(offset + 8));
    // A BMP entry's header counts the colour rows and the mask rows together, so its height is
    // halved: a 32×64 header gives a 32×32 page.
    if (w > 0 && h > 1) {
      info.width = w;
      info.height = h / 2;
    }
    info.bitsPerPixel = bitsToBpp(r.le16(offset + 14));
  } else {
    corrupt(s, "icon entry without image data");
  }
  // Any read that fell outside the data is reported once here, after every field has been taken.
  if (r.bad) corrupt(s, "truncated icon file");
}

QImage icoDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  QByteArray bytes = s.bytes();
  QByteArray patched;
  // The copy gets type 1 at byte 2. `patched` outlives the decode, so the copied Source keeps its
  // bytes for the whole call.
  if (ByteReader(s.data(), s.size()).le16(2) == 2) {
    // Qt's icon reader takes cursors when they call themselves icons; the hot spot is not needed.
    patched = QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
    patched[2] = 1;
    const Source copy = Source::fromData(patched, s.name());
    return qtDecode(copy, "ico", page, hints, QSize(info.width, info.height), false);
  }
  return qtDecode(s, "ico", page, hints, QSize(info.width, info.height), false);
}

}  // namespace

constinit const Reader icoReader{"ico", icoSniff, icoInfo, icoDecode};

}  // namespace ombrix::raster::detail
