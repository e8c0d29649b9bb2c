#include "platform/rasterview/imagepyramid.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <thread>

namespace ombrix {

namespace {

// Bitmaps up to this many pixels keep a converted copy of level 0; larger ones convert only the
// piece a draw needs (a 100 MP bitmap would otherwise cost another 400 MB).
constexpr qint64 kFastCopyPixels = 16 * 1024 * 1024;

bool isFastFormat(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

QImage::Format fastFormatFor(const QImage &image) {
  return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// Reads source rows as 32-bit pixels in the output format. The common formats are read directly
// (no intermediate images: allocating one per strip made page faults the bottleneck); the others go
// through Qt's conversion one row at a time.
class RowReader {
 public:
  RowReader(const QImage &source, QImage::Format format) : source_(source), format_(format) {
    buffer_.resize(size_t(source.width()));
    if (source.format() == QImage::Format_Indexed8) {
      for (QRgb c : source.colorTable())
        table_.push_back(format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(c) : (c | 0xFF000000u));
      table_.resize(256, 0xFF000000u);
    }
  }

  const quint32 *row(int y) {
    const int w = source_.width();
    const uchar *in = source_.constScanLine(y);
    quint32 *out = buffer_.data();
    switch (source_.format()) {
      case QImage::Format_RGB32:
      case QImage::Format_ARGB32_Premultiplied:
        if (source_.format() == format_) return reinterpret_cast<const quint32 *>(in);
        break;
      case QImage::Format_RGB888:
        for (int x = 0; x < w; ++x, in += 3) out[x] = 0xFF000000u | (quint32(in[0]) << 16) | (quint32(in[1]) << 8) | in[2];
        return out;
      case QImage::Format_Indexed8:
        for (int x = 0; x < w; ++x) out[x] = table_[in[x]];
        return out;
      case QImage::Format_Grayscale8:
        for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | (quint32(in[x]) * 0x010101u);
        return out;
      default:
        break;
    }
    QImage wrap(in, w, 1, source_.bytesPerLine(), source_.format());
    if (source_.colorCount() > 0) wrap.setColorTable(source_.colorTable());
    const QImage converted = wrap.convertToFormat(format_);
    std::copy_n(reinterpret_cast<const quint32 *>(converted.constScanLine(0)), w, out);
    return out;
  }

 private:
  const QImage &source_;
  QImage::Format format_;
  std::vector<quint32> buffer_;
  std::vector<quint32> table_;
};

// A part of a 1-bit bitmap in a fast format, through a table of the eight pixels of every byte
// (Qt converts bit by bit: a fax page's first screen took several milliseconds). Null for other
// formats, a colour table of fewer than two entries, or when memory runs out.
QImage monoToFast(const QImage &source, const QRect &rect, QImage::Format format) {
  const bool msbFirst = source.format() == QImage::Format_Mono;
  if ((!msbFirst && source.format() != QImage::Format_MonoLSB) || source.colorCount() < 2) return {};
  quint32 colour[2];
  for (int i = 0; i < 2; ++i)
    colour[i] = format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(source.color(i)) : (source.color(i) | 0xFF000000u);
  std::vector<quint32> table(256 * 8);
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) table[size_t(b * 8 + i)] = colour[(msbFirst ? b >> (7 - i) : b >> i) & 1];
  QImage out(rect.size(), format);
  if (out.isNull()) return out;
  const auto bitAt = [&](const uchar *row, int x) { return (msbFirst ? row[x >> 3] >> (7 - (x & 7)) : row[x >> 3] >> (x & 7)) & 1; };
  for (int y = 0; y < rect.height(); ++y) {
    const uchar *in = source.constScanLine(rect.y() + y);
    auto *dst = reinterpret_cast<quint32 *>(out.scanLine(y));
    int x = rect.x();
    const int end = rect.x() + rect.width();
    for (; x < end && (x & 7); ++x) *dst++ = colour[bitAt(in, x)];
    for (; x + 8 <= end; x += 8, dst += 8) std::copy_n(&table[size_t(in[x >> 3]) * 8], 8, dst);
    for (; x < end; ++x) *dst++ = colour[bitAt(in, x)];
  }
  return out;
}

// A part of a bitmap in a fast format.
QImage convertPart(const QImage &source, const QRect &rect, QImage::Format format) {
  QImage part = monoToFast(source, rect, format);
  if (part.isNull()) part = (rect == source.rect() ? source : source.copy(rect)).convertToFormat(format);
  return part;
}

inline quint32 average4(quint32 a, quint32 b, quint32 c, quint32 d) {
  const quint32 rb = ((a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu) + 0x00020002u) >> 2;
  const quint32 ag =
      (((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu) +
       0x00020002u) >> 2;
  return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

void halveRows(const QImage &source, QImage &out, int outY0, int outY1) {
  const int w = source.width(), h = source.height();
  const int ow = out.width();
  RowReader first(source, out.format()), second(source, out.format());
  for (int y = outY0; y < outY1; ++y) {
    const quint32 *a = first.row(2 * y);
    const quint32 *b = second.row(std::min(2 * y + 1, h - 1));
    quint32 *dst = reinterpret_cast<quint32 *>(out.scanLine(y));
    const int pairs = w / 2;
    for (int x = 0; x < pairs; ++x) dst[x] = average4(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]);
    if (ow > pairs) dst[pairs] = average4(a[w - 1], a[w - 1], b[w - 1], b[w - 1]);
  }
}

}  // namespace

void ImagePyramid::setImage(const QImage &image) {
  clear();
  if (!image.isNull()) levels_.push_back(image);
}

void ImagePyramid::clear() {
  levels_.clear();
  fastLevel0_ = QImage();
  piece_ = QImage();
  pieceRect_ = QRect();
  fastLevel0Tried_ = false;
}

QImage ImagePyramid::halve(const QImage &source, int threads) {
  if (source.isNull()) return {};
  const int ow = (source.width() + 1) / 2;
  const int oh = (source.height() + 1) / 2;
  QImage out(ow, oh, fastFormatFor(source));
  if (out.isNull()) return {};
  threads = std::clamp(threads, 1, 8);
  if (qint64(ow) * oh < 256 * 1024) threads = 1;
  if (threads == 1) {
    halveRows(source, out, 0, oh);
    return out;
  }
  std::vector<std::thread> workers;
  const int per = (oh + threads - 1) / threads;
  for (int i = 1; i < threads; ++i) {
    const int y0 = std::min(oh, i * per), y1 = std::min(oh, (i + 1) * per);
    if (y0 < y1) workers.emplace_back([&source, &out, y0, y1] { halveRows(source, out, y0, y1); });
  }
  halveRows(source, out, 0, std::min(oh, per));
  for (auto &t : workers) t.join();
  return out;
}

int ImagePyramid::levelForScale(double scale) {
  int k = 0;
  if (!(scale > 0)) return 0;
  while (scale * 2 <= 1.0 && k < 30) {
    scale *= 2;
    ++k;
  }
  return k;
}

const QImage &ImagePyramid::level(int level) {
  if (levels_.empty()) return empty_;
  level = std::max(level, 0);
  while (static_cast<int>(levels_.size()) <= level) {
    const QImage &last = levels_.back();
    if (last.width() <= 1 && last.height() <= 1) return last;
    QImage next = halve(last);
    if (next.isNull()) return levels_.back();  // out of memory: draw from the larger copy
    levels_.push_back(std::move(next));
  }
  return levels_[level];
}

const QImage &ImagePyramid::fastPiece(const QRect &sourcePixels, QPoint &origin) {
  const QImage &base = levels_.front();
  const QImage::Format format = fastFormatFor(base);
  // The first picture comes from the part on screen only; a page small enough is converted whole
  // once a paint needs more than that part.
  if (!fastLevel0Tried_ && !pieceRect_.isNull() && !pieceRect_.contains(sourcePixels)) {
    fastLevel0Tried_ = true;
    if (qint64(base.width()) * base.height() <= kFastCopyPixels) {
      fastLevel0_ = convertPart(base, base.rect(), format);
      piece_ = QImage();
      pieceRect_ = QRect();
    }
  }
  if (!fastLevel0_.isNull()) {
    origin = QPoint(0, 0);
    return fastLevel0_;
  }
  if (!pieceRect_.contains(sourcePixels)) {
    // After the first, convert a margin around the asked part as well, so that repaints and small
    // scrolls reuse it.
    const bool first = pieceRect_.isNull();
    const int mx = first ? 0 : sourcePixels.width() / 4 + 16, my = first ? 0 : sourcePixels.height() / 4 + 16;
    pieceRect_ = sourcePixels.adjusted(-mx, -my, mx, my).intersected(base.rect());
    piece_ = convertPart(base, pieceRect_, format);
  }
  origin = pieceRect_.topLeft();
  return piece_;
}

int ImagePyramid::levelFor(const QRectF &target, const QRectF &source) {
  if (target.isEmpty() || source.isEmpty()) return 0;
  const double scale = std::min(target.width() / source.width(), target.height() / source.height());
  return scale < 1 ? levelForScale(scale) : 0;
}

void ImagePyramid::appendLevel(const QImage &level) {
  if (!levels_.empty() && !level.isNull()) levels_.push_back(level);
}

void ImagePyramid::draw(QPainter &painter, const QRectF &target, const QRectF &source, const QRect &clip,
                        bool buildMissing) {
  if (isNull() || target.isEmpty() || source.isEmpty()) return;
  const QRectF visible = target.intersected(QRectF(clip));
  if (visible.isEmpty()) return;

  const double scale = std::min(target.width() / source.width(), target.height() / source.height());
  int k = levelFor(target, source);
  if (!buildMissing) k = std::min(k, levelsBuilt() - 1);
  const QImage &lv = level(k);  // may add levels: take references to levels_ only after it
  const int kk = static_cast<int>(&lv - levels_.data());
  const QImage &base = levels_.front();
  const double fx = double(lv.width()) / base.width();
  const double fy = double(lv.height()) / base.height();

  // The source rectangle on this level and the part of it that lands inside the visible target.
  const QRectF src(source.left() * fx, source.top() * fy, source.width() * fx, source.height() * fy);
  const double perX = src.width() / target.width();
  const double perY = src.height() / target.height();
  const QRectF vs(src.left() + (visible.left() - target.left()) * perX,
                  src.top() + (visible.top() - target.top()) * perY, visible.width() * perX, visible.height() * perY);
  // Whole pixels around it, one more on each side so that smoothing at the edges reads real
  // neighbours; never outside the source rectangle or the bitmap.
  const QRect bounds = QRect(QPoint(int(std::floor(src.left())), int(std::floor(src.top()))),
                             QPoint(int(std::ceil(src.right())) - 1, int(std::ceil(src.bottom())) - 1))
                           .intersected(lv.rect());
  const QRect si = QRect(QPoint(int(std::floor(vs.left())) - 1, int(std::floor(vs.top())) - 1),
                         QPoint(int(std::ceil(vs.right())), int(std::ceil(vs.bottom()))))
                       .intersected(bounds);
  if (si.isEmpty()) return;
  const QRectF ti(target.left() + (si.left() - src.left()) / perX, target.top() + (si.top() - src.top()) / perY,
                  si.width() / perX, si.height() / perY);

  painter.save();
  painter.setClipRect(visible, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < kSharpScale);
  if (kk == 0 && scale < 0.5 && !isFastFormat(lv.format())) {
    // A reduction straight from a large bitmap (its copies are still being built): sample only the
    // target's pixels instead of converting the whole visible source.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(ti, lv, QRectF(si));
  } else if (kk == 0 && !isFastFormat(lv.format())) {
    QPoint origin;
    const QImage &piece = fastPiece(si, origin);
    painter.drawImage(ti, piece, QRectF(si.translated(-origin)));
  } else {
    painter.drawImage(ti, lv, QRectF(si));
  }
  painter.restore();
}

}  // namespace ombrix
