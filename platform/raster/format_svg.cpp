// SVG: the natural size from the document; rasterised with Qt Svg at the size the vector settings
// ask for.
#include <QPainter>
#include <QSvgRenderer>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

bool svgSniff(const uint8_t *d, size_t n) {
  const QByteArray head(reinterpret_cast<const char *>(d), qsizetype(std::min<size_t>(n, 4096)));
  const QByteArray t = head.trimmed();
  if (!t.startsWith('<')) return false;
  return head.contains("<svg");
}

void svgInfo(const Source &s, int, FileInfo &info) {
  QSvgRenderer renderer(s.bytes());
  if (!renderer.isValid()) corrupt(s, "SVG cannot be parsed");
  QSize size = renderer.defaultSize();
  if (size.isEmpty()) size = renderer.viewBox().size();
  if (size.isEmpty()) size = QSize(512, 512);
  info.width = size.width();
  info.height = size.height();
  info.bitsPerPixel = 32;
  info.formatCode = FormatCode::Svg;
  info.compression = QStringLiteral("None");
  info.isVector = true;
  info.xDpi = info.yDpi = 96;
}

QImage svgDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  QSvgRenderer renderer(s.bytes());
  if (!renderer.isValid()) corrupt(s, "SVG cannot be parsed");
  const QSize size = vectorTarget(QSize(info.width, info.height), hints);
  QImage image = allocImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied, s.name());
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image;
}

}  // namespace

constinit const Reader svgReader{"svg", svgSniff, svgInfo, svgDecode};

}  // namespace ombrix::raster::detail
