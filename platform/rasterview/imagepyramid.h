// ImagePyramid: paints any part of a bitmap at any scale quickly.
//
// Holds the bitmap (level 0) and reduced copies, each half the size of the one before (2 x 2 box
// average, built on first need with both cores and kept until the bitmap changes). A draw paints
// only the part of the target that meets the clip: reductions come from the smallest copy that is
// still at least as large as the target (smooth, no aliasing at fit), moderate enlargements are
// smoothed, and far enlargements (kSharpScale and beyond) show sharp pixels. Bitmaps in formats the
// painter handles slowly (1-bit, palette, 24-bit packed) are converted piecewise, only where painted.
//
// Not thread-safe: one pyramid belongs to one widget on the GUI thread (level building uses worker
// threads internally and joins them before returning).
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <vector>

class QPainter;

namespace ombrix {

class ImagePyramid {
 public:
  // Enlargements at or beyond this factor are drawn with sharp pixels (nearest neighbour).
  static constexpr double kSharpScale = 3.0;

  void setImage(const QImage &image);
  void clear();
  const QImage &image() const { return levels_.empty() ? empty_ : levels_.front(); }
  bool isNull() const { return image().isNull(); }

  // Draws `source` (bitmap pixels) into `target` (device pixels), only inside `clip` (device pixels).
  // Does nothing for an empty image, source or target. With buildMissing false, a reduction whose
  // copy is not built yet is drawn from the smallest copy there is (the owner builds the rest
  // elsewhere and hands it over with appendLevel).
  void draw(QPainter &painter, const QRectF &target, const QRectF &source, const QRect &clip,
            bool buildMissing = true);
  // The level a draw of `source` into `target` reads from.
  static int levelFor(const QRectF &target, const QRectF &source);
  // The smallest copy built so far.
  const QImage &lastLevel() const { return levels_.empty() ? empty_ : levels_.back(); }
  // Adds the next level, made elsewhere by halve(lastLevel()).
  void appendLevel(const QImage &level);

  // The copy of level `level` (0 = the bitmap), building missing levels; stops at 1 x 1.
  const QImage &level(int level);
  int levelsBuilt() const { return static_cast<int>(levels_.size()); }
  // The level a draw at `scale` (device pixels per bitmap pixel) reads from.
  static int levelForScale(double scale);

  // Half size (rounded up) by 2 x 2 box average, in Format_RGB32 (opaque sources) or
  // Format_ARGB32_Premultiplied. Works on any source format.
  static QImage halve(const QImage &source, int threads = 2);

 private:
  // Level 0 in a format the painter draws fast, holding at least `sourcePixels`; `origin` is where
  // the returned image starts in the bitmap. Large bitmaps are converted piecewise (the last piece
  // is kept for the next repaint).
  const QImage &fastPiece(const QRect &sourcePixels, QPoint &origin);

  std::vector<QImage> levels_;
  QImage fastLevel0_;  // converted level 0, kept when the bitmap is small enough
  QImage piece_;       // else the last converted piece of it
  QRect pieceRect_;
  bool fastLevel0Tried_ = false;
  QImage empty_;
};

}  // namespace ombrix
