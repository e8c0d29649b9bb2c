/*
 * Computes picture placements and header sections as functions of their arguments alone.
 * placePicture first checks the style and both sizes. It places the nine aligned styles by table
 * lookup and places best fit and stretch by scaling. For tile it lists one rectangle per tile, or
 * above kMaxSingleTiles it asks for a pattern fill instead.
 */
#include "platform/printdoc/placement.h"

#include <algorithm>
#include <cmath>

namespace ombrix::printdoc {

bool isValidPictureStyle(int style) {
  // Code 9 is not a style.
  return (style >= 0 && style <= 8) || (style >= 10 && style <= 12);
}

Placement placePicture(int style, const QRectF &area, const QSizeF &pictureSize) {
  Placement out;
  // The !(x > 0) form also rejects NaN, not only zero and negative sizes.
  if (!isValidPictureStyle(style) || !(area.width() > 0) || !(area.height() > 0) ||
      !(pictureSize.width() > 0) || !(pictureSize.height() > 0))
    return out;
  const double w = pictureSize.width();
  const double h = pictureSize.height();
  if (style <= 8) {
    // Columns left, centre, right and rows top, bottom, middle, in the style code's order.
    static constexpr int kColumn[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    static constexpr int kRow[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    double x = area.left();
    if (kColumn[style] == 1) x = area.left() + (area.width() - w) / 2;
    if (kColumn[style] == 2) x = area.right() - w;
    double y = area.top();
    // Row 1 is the bottom and row 2 the middle, following the codes: 3 to 5 are bottom, 6 to 8
    // middle. For example, style 5 in area (0,0,100,50) with a 20×10 picture gives x 80, y 40.
    if (kRow[style] == 1) y = area.bottom() - h;
    if (kRow[style] == 2) y = area.top() + (area.height() - h) / 2;
    out.rects.push_back(QRectF(x, y, w, h));
    return out;
  }
  if (style == kBestFit) {
    // The smaller ratio is the axis that limits. For example, area 200×100 with a 50×50 picture
    // gives scale 2, and the 100×100 result starts 50 px in from the left.
    const double scale = std::min(area.width() / w, area.height() / h);
    const QSizeF fit(w * scale, h * scale);
    out.rects.push_back(QRectF(area.left() + (area.width() - fit.width()) / 2,
                               area.top() + (area.height() - fit.height()) / 2, fit.width(), fit.height()));
    return out;
  }
  if (style == kStretch) {
    out.rects.push_back(area);
    return out;
  }
  // Tile.
  const double columns = std::ceil(area.width() / w);
  const double rows = std::ceil(area.height() / h);
  // The product is compared in double, so a huge tile count cannot overflow an int before the
  // test.
  if (columns * rows > double(kMaxSingleTiles)) {
    out.pattern = true;
    out.tileSize = pictureSize;
    return out;
  }
  for (int r = 0; r < int(rows); ++r)
    for (int c = 0; c < int(columns); ++c)
      out.rects.push_back(QRectF(area.left() + c * w, area.top() + r * h, w, h));
  return out;
}

std::array<QString, 3> headerSections(const QString &text, int page) {
  QString replaced = text;
  // Replacing before splitting fills in "%d" wherever it appears, in every section.
  replaced.replace(QStringLiteral("%d"), QString::number(page));
  std::array<QString, 3> out;
  const qsizetype first = replaced.indexOf(QLatin1Char('|'));
  if (first < 0) {
    out[0] = replaced;
    return out;
  }
  out[0] = replaced.left(first);
  // The search starts after the first "|", so the second separator is found even when the two are
  // adjacent, which gives an empty centre.
  const qsizetype second = replaced.indexOf(QLatin1Char('|'), first + 1);
  if (second < 0) {
    out[1] = replaced.mid(first + 1);
    return out;
  }
  out[1] = replaced.mid(first + 1, second - first - 1);
  // The right section takes everything after the second "|", further separators included.
  out[2] = replaced.mid(second + 1);
  return out;
}

}  // namespace ombrix::printdoc
