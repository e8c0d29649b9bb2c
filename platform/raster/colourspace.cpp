// Colour management for display: pages with an embedded ICC profile (or a colour space their
// decoder declares) converted into the screen's colour space.
#include <QColorSpace>

#include "platform/raster/picturemeta.h"

namespace ombrix::raster::detail {

QImage convertForScreen(const QImage &image, const QByteArray &profile, const QColorSpace &screen) {
  if (image.isNull()) return image;
  // Bilevel pages have no colours to manage.
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) return image;
  QColorSpace source = profile.isEmpty() ? QColorSpace() : QColorSpace::fromIccProfile(profile);
  if (!source.isValid()) source = image.colorSpace();  // damaged or missing: what the decoder found
  const QColorSpace target = screen.isValid() ? screen : QColorSpace(QColorSpace::SRgb);
  if (!source.isValid() || source == target) return image;
  // Qt converts 32-bit (and wider) pixels; the others are widened first.
  QImage out = image;
  switch (out.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      break;
    default:
      out = out.convertToFormat(out.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      break;
  }
  if (out.isNull()) return image;
  out.setColorSpace(source);
  out.convertToColorSpace(target);
  return out.colorSpace() == target ? out : image;
}

QImage prepareForDisplay(QImage image, const Source &source, const FileInfo &info,
                         const DisplayOptions &display) {
  if (display.applyOrientation && info.orientation != 1) image = applyOrientation(image, info.orientation);
  if (display.manageColour) {
    // Only the profile is looked for here: the orientation came with the file information.
    const QByteArray profile = readPictureMeta(source, info.formatName, info.page, true).iccProfile;
    if (!profile.isEmpty() || image.colorSpace().isValid())
      image = convertForScreen(image, profile, display.screenSpace);
  }
  return image;
}

}  // namespace ombrix::raster::detail
