// PhotoCD: the base resolution image of the image pack (768 x 512, turned as the file says).
#include <QTransform>
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

bool pcdSniff(const uint8_t *d, size_t n) {
  // The base image starts at 0x30000, so shorter files are not taken as PhotoCD.
  return n >= 0x30000 && std::memcmp(d + 0x800, "PCD_IPI", 7) == 0;
}

void pcdInfo(const Source &s, int, FileInfo &info) {
  // The low two bits of byte 0x0E02 give the orientation; values 1 and 3 are quarter turns, so
  // width and height swap.
  const int orientation = s.size() > 0x0E02 ? (s.data()[0x0E02] & 3) : 0;
  const bool turned = orientation == 1 || orientation == 3;
  info.width = turned ? 512 : 768;
  info.height = turned ? 768 : 512;
  info.bitsPerPixel = 24;
  info.formatCode = FormatCode::PhotoCd;
  info.compression = QStringLiteral("PhotoYCC");
  // The base image needs 768 * 512 * 3 / 2 = 589824 bytes after offset 0x30000.
  if (s.size() < 0x30000 + size_t(768) * 512 * 3 / 2) corrupt(s.name(), "PhotoCD without its base image");
}

QImage pcdDecode(const Source &s, int, const FileInfo &, const DecodeHints &) {
  constexpr int W = 768, H = 512;
  const uint8_t *d = s.data();
  const size_t base = 0x30000;
  if (s.size() < base + size_t(W) * H * 3 / 2) corrupt(s.name(), "PhotoCD without its base image");
  QImage image = allocImage(W, H, QImage::Format_RGB32, s.name());
  // Each pair of rows takes W * 3 bytes: two luma lines of W bytes, then two chroma lines of W / 2
  // bytes that both rows share.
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
        // Chroma sample x / 2 serves two neighbouring pixels, so chroma has half the resolution in
        // both directions.
        const double a = 2.2179 * (c1[x / 2] - 156);
        const double b = 1.8215 * (c2[x / 2] - 137);
        out[x] = qRgb(clamp8(int(L + b)), clamp8(int(L - 0.194 * a - 0.509 * b)), clamp8(int(L + a)));
      }
    }
  }
  // The size check above guarantees that byte 0x0E02 exists here.
  const int orientation = d[0x0E02] & 3;
  // Orientation 1 turns by -90 degrees and 3 by +90, which gives the dimensions pcdInfo reported.
  if (orientation == 1)
    image = image.transformed(QTransform().rotate(-90));
  else if (orientation == 3)
    image = image.transformed(QTransform().rotate(90));
  return image;
}

}  // namespace

constinit const Reader pcdReader{"pcd", pcdSniff, pcdInfo, pcdDecode};

}  // namespace ombrix::raster::detail
