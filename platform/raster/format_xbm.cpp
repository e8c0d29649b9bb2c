// XBM: size from the #define lines; pixels through Qt's reader.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Recognises XBM by a leading #define and a _width name within its first 512 bytes, reads width
// and height from the numbers after _width and _height in the first 1024 bytes, and hands pixel
// decoding to qtDecode with that size.
bool xbmSniff(const uint8_t *d, size_t n) {
  const QByteArray head(reinterpret_cast<const char *>(d), qsizetype(std::min<size_t>(n, 512)));
  return head.startsWith("#define ") && head.contains("_width");
}

void xbmInfo(const Source &s, int, FileInfo &info) {
  const QByteArray head(reinterpret_cast<const char *>(s.data()),
                        qsizetype(std::min<size_t>(s.size(), 1024)));
  auto value = [&](const char *key) {
    // The first occurrence of the key wins; blanks after it are skipped and the digit run is read,
    // and when no digit follows toInt fails, -1 comes back and the size check below ends with
    // Corrupt.
    const qsizetype at = head.indexOf(key);
    if (at < 0) return -1;
    qsizetype p = at + qsizetype(std::strlen(key));
    while (p < head.size() && (head[p] == ' ' || head[p] == '\t')) ++p;
    qsizetype e = p;
    while (e < head.size() && head[e] >= '0' && head[e] <= '9') ++e;
    bool ok;
    const int v = head.mid(p, e - p).toInt(&ok);
    return ok ? v : -1;
  };
  info.width = value("_width");
  info.height = value("_height");
  if (info.width <= 0 || info.height <= 0) corrupt(s, "XBM without width and height");
  info.bitsPerPixel = 1;
  info.formatCode = FormatCode::Xbm;
  info.compression = QStringLiteral("None");
}

QImage xbmDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "xbm", page, hints, QSize(info.width, info.height), false);
}

}  // namespace

constinit const Reader xbmReader{"xbm", xbmSniff, xbmInfo, xbmDecode};

}  // namespace ombrix::raster::detail
