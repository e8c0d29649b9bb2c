// Depth conversions and the pure transforms: invert, mirror, flip, rotate, resample.
#include <QPainter>
#include <QTransform>
#include <cmath>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster {

using detail::fail;

namespace {

// Returns evenly spaced greys from 0 to 255: with 16 levels the step is 17, so index 1 is 17 and
// index 15 is 255. levels must be at least 2, because the step divides by levels - 1; the callers
// here pass 16 and 256.
QVector<QRgb> greyTable(int levels) {
  QVector<QRgb> t(levels);
  for (int i = 0; i < levels; ++i) {
    const int v = i * 255 / (levels - 1);
    t[i] = qRgb(v, v, v);
  }
  return t;
}

// The 16 colours of the classic VGA palette.
QVector<QRgb> vgaTable() {
  return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// The grey formats count as grey, and so does a palette or 1-bit image whose every table entry has
// equal red, green and blue, which includes an empty table. Direct colour formats never count,
// even when all their pixels are grey.
bool isGrey(const QImage &image) {
  if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
    return true;
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
      image.format() == QImage::Format_MonoLSB) {
    for (QRgb c : image.colorTable())
      if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
  }
  return false;
}

}  // namespace

// Qt has no 4-bit format, so Indexed8 with at most 16 colours reports 4, matching what
// convertToDepth(image, 4) produces. Formats in the default branch report 32 when they have alpha
// and 24 otherwise, whatever their storage; RGB32, for example, reports 24.
int bitsPerPixelOf(const QImage &image) {
  switch (image.format()) {
    case QImage::Format_Invalid:
      return 0;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Indexed8:
      return image.colorCount() <= 16 ? 4 : 8;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
      return 8;
    case QImage::Format_RGB555:
    case QImage::Format_RGB16:
    case QImage::Format_RGB444:
    case QImage::Format_Grayscale16:
      return 16;
    default:
      return image.hasAlphaChannel() ? 32 : 24;
  }
}

// A depth of 0 and a null image come back unchanged. Otherwise the result carries the requested
// depth in the sense that bitsPerPixelOf reports.
QImage convertToDepth(const QImage &image, int bitsPerPixel) {
  if (image.isNull()) return image;
  switch (bitsPerPixel) {
    case 0:
      return image;
    case 1:
      if (image.format() == QImage::Format_Mono) return image;
      return image.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither);
    case 4: {
      // Indexed8 with at most 16 colours already counts as 4-bit and is returned as it is.
      if (image.format() == QImage::Format_Indexed8 && image.colorCount() <= 16) return image;
      if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        return image.convertToFormat(QImage::Format_Indexed8);
      const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
      // Grey images are dithered onto 16 linear greys and colour images onto the 16 VGA colours,
      // in both cases through RGB32.
      return rgb.convertToFormat(QImage::Format_Indexed8, isGrey(image) ? greyTable(16) : vgaTable(),
                                 Qt::DiffuseDither);
    }
    case 8:
      if (image.format() == QImage::Format_Indexed8) return image;
      if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        return image.convertToFormat(QImage::Format_Indexed8);
      // A grey image gets a palette of exactly 256 linear greys, so each index equals its grey
      // value. Only width bytes are copied per row because scanlines are padded.
      if (isGrey(image)) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        QImage out(grey.size(), QImage::Format_Indexed8);
        if (out.isNull())
          fail(Result::TooLarge,
               QStringLiteral("out of memory for a %1 x %2 bitmap").arg(grey.width()).arg(grey.height()));
        out.setColorTable(greyTable(256));
        for (int y = 0; y < grey.height(); ++y)
          std::memcpy(out.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
        // The freshly allocated image starts with the default resolution, so the source's
        // resolution is copied across.
        out.setDotsPerMeterX(image.dotsPerMeterX());
        out.setDotsPerMeterY(image.dotsPerMeterY());
        return out;
      }
      // Qt chooses the 256-colour palette here and dithers the image onto it.
      return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
    case 16:
      // 16 bits means 5 bits per channel, and 32 bits means ARGB32, which is fully opaque when the
      // source has no alpha.
      return image.convertToFormat(QImage::Format_RGB555);
    case 24:
      return image.convertToFormat(QImage::Format_RGB888);
    case 32:
      return image.convertToFormat(QImage::Format_ARGB32);
    default:
      fail(Result::InvalidArgument, QStringLiteral("bits per pixel %1 is not supported").arg(bitsPerPixel));
  }
}

QImage invert(const QImage &image) {
  QImage out = image;
  if (out.format() == QImage::Format_Indexed8) {
    QVector<QRgb> table = out.colorTable();
    // For Indexed8 only the table is inverted, so the indices stay as they are and each colour
    // keeps its alpha. Other formats invert their pixels with alpha untouched.
    for (QRgb &c : table) c = qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
    out.setColorTable(table);
  } else {
    out.invertPixels(QImage::InvertRgb);
  }
  return out;
}

QImage mirror(const QImage &image) {
  return image.mirrored(true, false);
}

QImage flip(const QImage &image) {
  return image.mirrored(false, true);
}

// The angle is in hundredths of a degree and is normalised into 0..35999, so -9000 becomes 27000.
// Multiples of 90 degrees go through QTransform without resampling.
QImage rotate(const QImage &image, int hundredths, uint32_t fillColorRef) {
  if (image.isNull()) return image;
  const int angle = ((hundredths % 36000) + 36000) % 36000;
  if (angle == 0) return image;
  if (angle % 9000 == 0) return image.transformed(QTransform().rotate(angle / 100.0));
  const double degrees = angle / 100.0;
  const double rad = degrees * M_PI / 180.0;
  const double c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
  // The output is the bounding box of the rotated image. A 100 × 50 image turned 30 degrees gives
  // w = ceil(86.6 + 25) = 112 and h = ceil(50 + 43.3) = 94. The 1e-6 keeps an exact size from
  // rounding up through floating-point noise.
  const int w = int(std::ceil(image.width() * c + image.height() * s - 1e-6));
  const int h = int(std::ceil(image.width() * s + image.height() * c - 1e-6));
  const bool alpha = image.hasAlphaChannel();
  QImage out = detail::allocImage(std::max(w, 1), std::max(h, 1),
                                  alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                                  QStringLiteral("rotation"));
  // The corners that the rotated picture does not cover keep this fill colour.
  out.fill(colorFromRef(fillColorRef));
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(out.width() / 2.0, out.height() / 2.0);
  painter.rotate(degrees);
  painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
  painter.end();
  out.setDotsPerMeterX(image.dotsPerMeterX());
  out.setDotsPerMeterY(image.dotsPerMeterY());
  // Painting happens in premultiplied ARGB, and the result is converted back to plain ARGB32.
  return alpha ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

QImage resample(const QImage &image, int width, int height, ResampleMode mode) {
  // Sizes are checked before the null test, so a bad size is reported even for a null image.
  if (width < 1 || height < 1)
    fail(Result::InvalidArgument, QStringLiteral("cannot resample to %1 x %2").arg(width).arg(height));
  detail::checkDimensions(width, height, QStringLiteral("resample"));
  if (image.isNull()) return image;
  if (mode == ResampleMode::Nearest)
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  QImage src = image;
  switch (src.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB555:
    case QImage::Format_RGB16:
    case QImage::Format_RGB888:
      // Palette, 16-bit and RGB888 images are widened to 8-bit grey or 32-bit colour so that
      // smooth scaling blends colours rather than palette indices.
      src = src.convertToFormat(isGrey(src)
                                    ? QImage::Format_Grayscale8
                                    : (src.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));
      break;
    default:
      break;
  }
  return src.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace ombrix::raster
