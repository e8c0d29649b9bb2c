// SVG: the natural size from the document; rasterised at the size the vector settings ask for.
// Both go through Qt's SVG image plugin, so Qt Svg is loaded only when an SVG file is read, not
// with every program that links the engine.
#include <QBuffer>
#include <QImageReader>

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
  QByteArray bytes = s.bytes();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "svg");
  reader.setAutoDetectImageFormat(false);
  // The document's width and height, else its view box; invalid when it cannot be parsed (or
  // Qt's SVG plugin is missing).
  QSize size = reader.size();
  if (!size.isValid()) corrupt(s, "SVG cannot be parsed");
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
  QByteArray bytes = s.bytes();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "svg");
  reader.setAutoDetectImageFormat(false);
  const QSize natural = reader.size();
  if (!natural.isValid()) corrupt(s, "SVG cannot be parsed");
  const QSize size = vectorTarget(QSize(info.width, info.height), hints);
  checkDimensions(size.width(), size.height(), s.name());
  QImage image;
  if (natural.isEmpty()) {
    // Nothing to scale from: the page stays transparent, as a document without a size draws.
    image = allocImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied, s.name());
    image.fill(Qt::transparent);
    return image;
  }
  reader.setScaledSize(size);
  if (!reader.read(&image)) corrupt(s, "SVG cannot be drawn");
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

constinit const Reader svgReader{"svg", svgSniff, svgInfo, svgDecode};

}  // namespace ombrix::raster::detail
