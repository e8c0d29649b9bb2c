// Helpers shared by the raster engine tests.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "platform/raster/rasterengine.h"
#include "tests/common/testutil.h"

namespace rastertest {

inline QString good(const char *name) {
  return testutil::dataFile(QStringLiteral("good/") + QLatin1String(name));
}
inline QString bad(const char *name) {
  return testutil::dataFile(QStringLiteral("bad/") + QLatin1String(name));
}

// The Result of a call that is expected to throw; Result::Ok when it did not throw.
inline ombrix::raster::Result resultOfCall(const std::function<void()> &call) {
  try {
    call();
  } catch (const ombrix::ComponentError &e) {
    return ombrix::raster::resultOf(e);
  }
  return ombrix::raster::Result::Ok;
}

// Largest difference of one colour channel between two images of the same size (alpha ignored).
inline int maxChannelDifference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size()) return 256;
  int worst = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])),
                        std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
  }
  return worst;
}

// Mean absolute difference of the grey values of two images of the same size.
inline double meanDifference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_Grayscale8),
               y = b.convertToFormat(QImage::Format_Grayscale8);
  if (x.size() != y.size() || x.isNull()) return 256;
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      sum += std::abs(x.constScanLine(row)[col] - y.constScanLine(row)[col]);
  return sum / (double(x.width()) * x.height());
}

}  // namespace rastertest
