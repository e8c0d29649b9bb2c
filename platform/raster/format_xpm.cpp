// XPM: size and colour count from the values line; pixels through Qt's reader.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Recognises XPM by its leading comment, then looks in the first 64 KiB for the values line: the
// first quoted string after the opening brace, with C comments before it skipped. Width, height
// and colour count are parsed from that string, and the colour count sets the reported depth.
// Pixels come from qtDecode with the parsed size.
bool xpmSniff(const uint8_t *d, size_t n) {
  return n >= 9 && std::memcmp(d, "/* XPM */", 9) == 0;
}

void xpmInfo(const Source &s, int, FileInfo &info) {
  const size_t n = std::min<size_t>(s.size(), 64 * 1024);
  const QByteArray head(reinterpret_cast<const char *>(s.data()), qsizetype(n));
  qsizetype brace = head.indexOf('{');
  if (brace < 0) corrupt(s, "XPM without a pixel array");
  // The first string after the brace (skipping comments) holds "width height colours chars".
  qsizetype pos = brace + 1;
  while (pos < head.size()) {
    if (head.mid(pos, 2) == "/*") {
      const qsizetype end = head.indexOf("*/", pos + 2);
      if (end < 0) break;
      pos = end + 2;
    } else if (head[pos] == '"') {
      break;
    } else {
      ++pos;
    }
  }
  const qsizetype end = head.indexOf('"', pos + 1);
  if (pos >= head.size() || end < 0) corrupt(s, "XPM without its values line");
  // simplified() folds runs of blanks into single spaces and trims the ends, so "16  16 4 1"
  // splits into exactly four parts.
  const QList<QByteArray> parts = head.mid(pos + 1, end - pos - 1).simplified().split(' ');
  if (parts.size() < 4) corrupt(s, "XPM values line incomplete");
  bool ok1, ok2, ok3;
  info.width = parts[0].toInt(&ok1);
  info.height = parts[1].toInt(&ok2);
  const int colours = parts[2].toInt(&ok3);
  if (!ok1 || !ok2 || !ok3 || colours <= 0) corrupt(s, "XPM values line invalid");
  // The colour count picks the smallest depth that holds it: 2 colours give 1 bit, 3 give 4 bits,
  // 200 give 8 bits and anything above 256 gives 24.
  info.bitsPerPixel = colours <= 2 ? 1 : (colours <= 16 ? 4 : (colours <= 256 ? 8 : 24));
  info.formatCode = FormatCode::Xpm;
  info.compression = QStringLiteral("None");
}

QImage xpmDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  return qtDecode(s, "xpm", page, hints, QSize(info.width, info.height), false);
}

}  // namespace

constinit const Reader xpmReader{"xpm", xpmSniff, xpmInfo, xpmDecode};

}  // namespace ombrix::raster::detail
