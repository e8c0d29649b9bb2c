// PNM (PBM, PGM, PPM, plain and raw): the header read here for the format code, pixels through
// Qt's reader.
#include <algorithm>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

struct PnmHeader {
  char kind;
  int width, height, maxval;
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
    if (v > INT32_MAX) return -1;
    ++pos;
  }
  return v;
}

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
  return h;
}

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
  info.compression = k <= 3 ? QStringLiteral("ASCII") : QStringLiteral("None");
}

QImage pnmDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints) {
  // Qt's reader reads every variant (plain and raw, up to 16 bits a sample); its 16-bit results
  // are brought to the engine's natural formats.
  static const char *const formats[] = {"", "pbm", "pgm", "ppm", "pbm", "pgm", "ppm"};
  const char *format = formats[std::clamp(s.data()[1] - '0', 1, 6)];
  QImage image = qtDecode(s, format, page, hints, QSize(info.width, info.height), false);
  switch (image.format()) {
    case QImage::Format_Grayscale16:
      return image.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
      return image.convertToFormat(QImage::Format_RGB32);
    default:
      return image;
  }
}

}  // namespace

constinit const Reader pnmReader{"pnm", pnmSniff, pnmInfo, pnmDecode};

}  // namespace ombrix::raster::detail
