// Where a picture lands inside a rectangle for each style code of the draw operation, and how a
// header or footer text splits into its left, centre and right sections. Plain functions: the
// document's replay calls them for every page, tests check them by tables.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <vector>

namespace ombrix::printdoc {

// Style codes of the draw operation.
enum PictureStyle : int {
  kAlignLeftTop = 0,
  kAlignCenterTop = 1,
  kAlignRightTop = 2,
  kAlignLeftBottom = 3,
  kAlignCenterBottom = 4,
  kAlignRightBottom = 5,
  kAlignLeftMiddle = 6,
  kAlignCenterMiddle = 7,
  kAlignRightMiddle = 8,
  kBestFit = 10,
  kStretch = 11,
  kTile = 12,
};

bool isValidPictureStyle(int style);

// Tiles beyond this count on one page are not placed one by one: the replay fills the rectangle
// with a pattern of the picture instead, so a tiny picture cannot make an endless render.
inline constexpr int64_t kMaxSingleTiles = 4096;

struct Placement {
  // Rectangles the picture is drawn into (one, or one per tile), in the rectangle's units. They
  // may reach beyond `area`; the replay clips to it.
  std::vector<QRectF> rects;
  // Tile only: the tile count exceeded kMaxSingleTiles and `rects` is empty; fill `area` with the
  // picture repeated from area's top-left corner at `tileSize`.
  bool pattern = false;
  QSizeF tileSize;
};

// The placement of a picture whose own size is `pictureSize` inside `area` for `style`: the nine
// aligned styles at own size (left/centre/right by top/bottom/middle), best fit (largest size with
// the picture's proportions, centred), stretch (the whole area) and tile (own size, repeated from
// the top-left corner to cover the area). An empty area, an empty picture or an unknown style
// places nothing.
Placement placePicture(int style, const QRectF &area, const QSizeF &pictureSize);

// The three sections of a header or footer text "left|centre|right" with every "%d" replaced by
// `page`: a text without "|" is the left section alone; a "|" past the second stays in the right
// section as text.
std::array<QString, 3> headerSections(const QString &text, int page);

}  // namespace ombrix::printdoc
