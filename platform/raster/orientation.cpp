// Turning a page upright by its orientation tag.
#include "platform/raster/picturemeta.h"

namespace ombrix::raster {

QSize uprightSize(const FileInfo &info, const DisplayOptions &display) {
  const bool swapped = display.applyOrientation && info.orientation >= 5 && info.orientation <= 8;
  return swapped ? QSize(info.height, info.width) : QSize(info.width, info.height);
}

QImage applyOrientation(const QImage &image, int orientation) {
  if (image.isNull()) return image;
  // The tag names where row 0 and column 0 of the stored picture belong; each case undoes that.
  switch (orientation) {
    case 2:
      return mirror(image);
    case 3:
      return rotate(image, 18000);
    case 4:
      return flip(image);
    case 5:  // transposed
      return mirror(rotate(image, 9000));
    case 6:
      return rotate(image, 9000);
    case 7:  // transposed across the other diagonal
      return flip(rotate(image, 9000));
    case 8:
      return rotate(image, 27000);
    default:
      return image;
  }
}

}  // namespace ombrix::raster
