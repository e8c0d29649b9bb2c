// Windows metafiles (WMF, placeable or not, and EMF): the signatures, the natural size from the
// header, and a small renderer for the drawing records (pens, brushes, lines, polygons, Bézier paths,
// rectangles, ellipses, window/viewport mapping, world transforms) onto a QPainter. Text, bitmaps
// and regions are not drawn. Every record is bounds-checked; the record count is capped.
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <map>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Caps the number of records walked, both in the WMF size scan and in both render loops.
constexpr int kMaxRecords = 2'000'000;

// The colour's low byte is red, the next is green and the third is blue; the top byte is ignored.
// For example, 0x000000FF is pure red.
QColor refColor(uint32_t c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The drawing state that save() copies and restore() brings back as a whole. Map modes 7 and 8
// scale by viewport extent over window extent; every other mode only shifts by the two origins.
struct DcState {
  QPen pen = QPen(Qt::black, 0);
  QBrush brush = QBrush(Qt::white);
  Qt::FillRule fill = Qt::OddEvenFill;
  int mapMode = 1;
  QPointF windowOrg, viewportOrg;
  QSizeF windowExt{1, 1}, viewportExt{1, 1};
  QTransform world;
  QPointF current;
};

// Polygon clipped to an axis-aligned rectangle (Sutherland–Hodgman). For a convex window the
// winding number of every point inside it is kept, so fills are unchanged there.
QPolygonF clipPolygon(const QPolygonF &in, const QRectF &r) {
  QPolygonF poly = in;
  // Clips against one edge at a time and stops early once nothing is left.
  for (int edge = 0; edge < 4 && !poly.isEmpty(); ++edge) {
    auto inside = [&](const QPointF &p) {
      switch (edge) {
        case 0:
          return p.x() >= r.left();
        case 1:
          return p.x() <= r.right();
        case 2:
          return p.y() >= r.top();
        default:
          return p.y() <= r.bottom();
      }
    };
    auto cross = [&](const QPointF &a, const QPointF &b) {
      double t;
      switch (edge) {
        case 0:
          // cross() is called only when prev and cur lie on opposite sides of the edge, so the
          // divisor is never zero.
          t = (r.left() - a.x()) / (b.x() - a.x());
          break;
        case 1:
          t = (r.right() - a.x()) / (b.x() - a.x());
          break;
        case 2:
          t = (r.top() - a.y()) / (b.y() - a.y());
          break;
        default:
          t = (r.bottom() - a.y()) / (b.y() - a.y());
          break;
      }
      return a + (b - a) * t;
    };
    QPolygonF out;
    out.reserve(poly.size() + 4);
    for (int i = 0; i < poly.size(); ++i) {
      const QPointF &cur = poly[i];
      // For i = 0 the previous vertex is the last one, so the closing edge is clipped too.
      const QPointF &prev = poly[(i + poly.size() - 1) % poly.size()];
      const bool ci = inside(cur), pi = inside(prev);
      if (ci) {
        if (!pi) out << cross(prev, cur);
        out << cur;
      } else if (pi) {
        out << cross(prev, cur);
      }
    }
    poly = out;
  }
  return poly;
}

// Segment a-b clipped to a rectangle (Liang–Barsky); false when nothing of it is inside.
bool clipSegment(QPointF &a, QPointF &b, const QRectF &r) {
  // t0 and t1 bound the visible part of the segment. Edges with p < 0 are entered, which raises
  // t0; edges with p > 0 are left, which lowers t1. For example, a = (-10,5) and b = (10,5)
  // against the rectangle 0..20 give t0 = 0.5, so a becomes (0,5).
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this edge is either wholly outside it (q < 0) or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      if (t0 > t1) return false;
    }
  }
  // `a` is overwritten first, so both new ends are computed from this saved start.
  const QPointF start = a;
  a = start + QPointF(dx, dy) * t0;
  b = start + QPointF(dx, dy) * t1;
  return true;
}

// Common drawing state of both record sets.
//
// Geometry is taken to image pixels and clipped to the image here, before Qt sees it: a damaged
// file can put coordinates millions of pixels away, which Qt's rasteriser handles very slowly.
// The work is capped for the same reason: every fill and stroke is charged its outline length and
// covered area in pixels, and drawing stops when the budget of the picture is spent.
struct Canvas {
  QPainter *painter;
  QTransform deviceToImage;  // reference device pixels → output image
  DcState dc;
  std::vector<DcState> saved;
  bool inPath = false;
  QPainterPath path;
  QRectF bounds;      // the output image
  double budget = 0;  // pixel work left (see above)

  // Applies the world transform first, then the window-to-viewport mapping, then the
  // reference-device-to-image transform. For example, a window extent of 1000 and a viewport
  // extent of 100 give sx = 0.1. A zero window extent falls back to a scale of 1.
  QTransform logicalToDevice() const {
    QTransform m = dc.world;
    if (dc.mapMode == 7 || dc.mapMode == 8) {
      const double sx = dc.windowExt.width() ? dc.viewportExt.width() / dc.windowExt.width() : 1;
      const double sy = dc.windowExt.height() ? dc.viewportExt.height() / dc.windowExt.height() : 1;
      m *= QTransform(sx, 0, 0, sy, dc.viewportOrg.x() - dc.windowOrg.x() * sx,
                      dc.viewportOrg.y() - dc.windowOrg.y() * sy);
    } else {
      m *= QTransform::fromTranslate(dc.viewportOrg.x() - dc.windowOrg.x(),
                                     dc.viewportOrg.y() - dc.windowOrg.y());
    }
    return m * deviceToImage;
  }
  void drawPath(const QPainterPath &pth, bool fill, bool stroke) {
    const QTransform m = logicalToDevice();
    // The square root of the determinant is the mean linear scale; it is used below to scale the
    // pen width. A non-finite transform draws nothing.
    const double scale = std::sqrt(std::abs(m.determinant()));
    if (!std::isfinite(scale) || !std::isfinite(m.dx()) || !std::isfinite(m.dy())) return;
    if (budget <= 0) return;
    const QList<QPolygonF> subpaths = pth.toSubpathPolygons(m);  // image pixels, curves flattened
    // The subpaths are already in image pixels, so the painter must not transform them again.
    painter->resetTransform();
    if (fill && dc.brush.style() != Qt::NoBrush) {
      // The window is two pixels wider than the image on each side, so the edges that clipping
      // adds fall outside the image.
      const QRectF window = bounds.adjusted(-2, -2, 2, 2);
      QPainterPath area;
      area.setFillRule(pth.fillRule());
      double cost = 0;
      for (const QPolygonF &sp : subpaths) {
        const QPolygonF clipped = clipPolygon(sp, window);
        if (clipped.size() < 3) continue;
        area.addPolygon(clipped);
        const QRectF box = clipped.boundingRect();
        // Charges the bounding-box area plus the outline length, with one extra pixel per edge. A
        // 10×10 square costs 100 + 4 × (10 + 1) = 144.
        cost += box.width() * box.height();
        for (int i = 1; i < clipped.size(); ++i)
          cost += std::abs(clipped[i].x() - clipped[i - 1].x()) +
                  std::abs(clipped[i].y() - clipped[i - 1].y()) + 1;
      }
      // Once the budget goes negative it stays that way, so this fill and every later drawPath
      // call are skipped.
      budget -= cost;
      if (budget < 0) return;
      painter->fillPath(area, dc.brush);
    }
    if (stroke && dc.pen.style() != Qt::NoPen) {
      QPen pen = dc.pen;
      const double limit = 2.0 * std::max(bounds.width(), bounds.height());
      // A width of 0 is a one-pixel cosmetic pen and stays 0. Wider pens follow the transform's
      // scale, capped at twice the image's larger side.
      if (pen.widthF() > 0) pen.setWidthF(std::min(pen.widthF() * scale, limit));
      // The clip window widens with the pen, so a thick stroke whose centre line lies just outside
      // the image still paints its part inside.
      const double margin = pen.widthF() + 2;
      const QRectF window = bounds.adjusted(-margin, -margin, margin, margin);
      QPainterPath lines;
      double length = 0;
      for (const QPolygonF &sp : subpaths) {
        bool open = false;
        for (int i = 1; i < sp.size(); ++i) {
          QPointF a = sp[i - 1], b = sp[i];
          if (!clipSegment(a, b, window)) {
            open = false;
            continue;
          }
          // A new subpath starts when the previous segment was not drawn or when clipping moved
          // this segment's start.
          if (!open || a != sp[i - 1]) lines.moveTo(a);
          lines.lineTo(b);
          length += std::abs(b.x() - a.x()) + std::abs(b.y() - a.y()) + 1;
          // The line continues into the next segment only when this segment's end was not clipped
          // away.
          open = b == sp[i];
        }
      }
      // The stroke is charged its length times the pen width plus 2, so a 100-pixel line with a
      // 3-pixel pen costs at least 500.
      budget -= length * (std::max(pen.widthF(), 1.0) + 2);
      if (budget < 0) return;
      painter->strokePath(lines, pen);
    }
  }
  // Inside a path bracket the figure is only added to the path. Otherwise a closed figure is
  // filled and stroked, and an open one is only stroked.
  void polygon(const QPolygonF &poly, bool closed) {
    if (poly.isEmpty()) return;
    QPainterPath pth(poly[0]);
    pth.setFillRule(dc.fill);
    for (int i = 1; i < poly.size(); ++i) pth.lineTo(poly[i]);
    if (closed) pth.closeSubpath();
    if (inPath) {
      path.addPath(pth);
      return;
    }
    drawPath(pth, closed, true);
  }
  void save() {
    // The stack is capped at 1000 entries; saves beyond that are dropped.
    if (saved.size() < 1000) saved.push_back(dc);
  }
  void restore(int rel) {
    // A negative argument pops that many saved states. Any other value pops one. An empty stack
    // leaves the state as it is.
    int n = rel < 0 ? -rel : 1;
    while (n-- > 0 && !saved.empty()) {
      dc = saved.back();
      saved.pop_back();
    }
  }
};

// Pixel work allowed for one picture: enough to cover it many times over.
double workBudget(QSize out) {
  // For example, a 1000×1000 output gets 64e6 + 5e7 = 1.14e8 pixels of work.
  return 64.0 * out.width() * out.height() + 5e7;
}

QPen makePen(int style, double width, uint32_t color) {
  // Only the low four bits select the line style; style 5 draws nothing.
  if ((style & 0xF) == 5) return QPen(Qt::NoPen);  // PS_NULL
  // Widths of 1 or less become the cosmetic width 0.
  QPen pen(refColor(color), width <= 1 ? 0 : width);
  switch (style & 0xF) {
    case 1:
      pen.setStyle(Qt::DashLine);
      break;
    case 2:
      pen.setStyle(Qt::DotLine);
      break;
    case 3:
      pen.setStyle(Qt::DashDotLine);
      break;
    case 4:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    default:
      break;
  }
  const int cap = style & 0xF00, join = style & 0xF000;
  // Cap bits 0x100 give square caps and 0x200 flat caps; join bits 0x1000 give bevel joins and
  // 0x2000 mitre joins. Anything else is round.
  pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : (cap == 0x200 ? Qt::FlatCap : Qt::RoundCap));
  pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : (join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin));
  return pen;
}

QBrush makeBrush(int style, uint32_t color) {
  // Style 2 always gets a diagonal cross pattern, whatever hatch was asked for. Every style other
  // than 1 and 2 is solid.
  if (style == 1) return QBrush(Qt::NoBrush);  // BS_NULL
  if (style == 2) return QBrush(refColor(color), Qt::DiagCrossPattern);
  return QBrush(refColor(color));
}

void stockObject(Canvas &c, uint32_t index) {
  // The high bit marking a stock object is masked off. Indices 0–5 set the brush and 6–8 set the
  // pen; every other stock object is ignored.
  switch (index & 0x7FFFFFFF) {
    case 0:
      c.dc.brush = QBrush(Qt::white);
      break;
    case 1:
      c.dc.brush = QBrush(QColor(192, 192, 192));
      break;
    case 2:
      c.dc.brush = QBrush(Qt::gray);
      break;
    case 3:
      c.dc.brush = QBrush(Qt::darkGray);
      break;
    case 4:
      c.dc.brush = QBrush(Qt::black);
      break;
    case 5:
      c.dc.brush = QBrush(Qt::NoBrush);
      break;
    case 6:
      c.dc.pen = QPen(Qt::white, 0);
      break;
    case 7:
      c.dc.pen = QPen(Qt::black, 0);
      break;
    case 8:
      c.dc.pen = QPen(Qt::NoPen);
      break;
    default:
      break;
  }
}

struct GdiObject {
  // Kind 0 entries only hold an object slot: selecting them changes nothing.
  int kind = 0;  // 1 pen, 2 brush, 0 other
  QPen pen;
  QBrush brush;
};

// --- EMF ---------------------------------------------------------------------------------------------

struct EmfHeader {
  QRectF framePx;  // the picture frame in reference device pixels
  double widthMm, heightMm;
};

// The frame is read at offsets 24–36 in hundredths of a millimetre. The reference device size is
// read in pixels at 72/76 and in millimetres at 80/84. For example, 1920 pixels over 320 mm give 6
// px/mm, so a frame from 0 to 10000 (100 mm) is 600 pixels wide.
EmfHeader emfHeader(const Source &s) {
  ByteReader r(s.data(), s.size());
  const int32_t fl = int32_t(r.le32(24)), ft = int32_t(r.le32(28)), fr = int32_t(r.le32(32)),
                fb = int32_t(r.le32(36));
  const int32_t devW = int32_t(r.le32(72)), devH = int32_t(r.le32(76)), mmW = int32_t(r.le32(80)),
                mmH = int32_t(r.le32(84));
  if (r.bad || fr <= fl || fb <= ft || devW <= 0 || devH <= 0 || mmW <= 0 || mmH <= 0)
    corrupt(s, "EMF header with an invalid frame");
  EmfHeader h;
  const double pxPerMmX = double(devW) / mmW, pxPerMmY = double(devH) / mmH;
  h.widthMm = (double(fr) - double(fl)) / 100.0;
  h.heightMm = (double(fb) - double(ft)) / 100.0;
  h.framePx =
      QRectF(fl / 100.0 * pxPerMmX, ft / 100.0 * pxPerMmY, h.widthMm * pxPerMmX, h.heightMm * pxPerMmY);
  return h;
}

void renderEmf(const Source &s, QPainter &painter, QSize out) {
  const EmfHeader h = emfHeader(s);
  ByteReader r(s.data(), s.size());
  // The fields are given in declaration order: painter, device-to-image transform, state, save
  // stack, path flag, path, image bounds and budget.
  Canvas c{&painter, {}, {}, {}, false, {}, QRectF(QPointF(0, 0), QSizeF(out)), workBudget(out)};
  // Moves the frame's corner to the origin, then stretches the frame onto the output: a 600-pixel
  // frame drawn at 300 pixels gets a scale of 0.5.
  c.deviceToImage = QTransform::fromTranslate(-h.framePx.x(), -h.framePx.y()) *
                    QTransform::fromScale(out.width() / h.framePx.width(), out.height() / h.framePx.height());
  std::map<uint32_t, GdiObject> objects;
  size_t pos = 0;
  for (int count = 0; count < kMaxRecords && r.has(pos, 8); ++count) {
    // Each record starts with its type and its byte size, the size counting the 8-byte head.
    const uint32_t type = r.le32(pos), size = r.le32(pos + 8 - 4);
    // A size below 8, one that is not a multiple of 4, or one that runs past the data fails the
    // whole decode.
    if (size < 8 || size % 4 || size > s.size() - pos) corrupt(s, "EMF record beyond the end of the file");
    const size_t p = pos + 8;
    const size_t end = pos + size;
    // This reader ends where the record ends, so parameter reads cannot run into the next record.
    ByteReader rec(s.data(), end);
    auto i32 = [&](size_t o) { return double(int32_t(rec.le32(p + o))); };
    auto i16 = [&](size_t o) { return double(int16_t(rec.le16(p + o))); };
    auto points = [&](size_t off, uint32_t n, bool small) {
      QPolygonF poly;
      const size_t step = small ? 4 : 8;
      // Comparing by division keeps a huge count from overflowing. A count that does not fit in
      // the record gives an empty polygon.
      if (n > (end - std::min(end, p + off)) / step) return poly;
      poly.reserve(int(n));
      for (uint32_t i = 0; i < n; ++i)
        poly << (small ? QPointF(i16(off + i * 4), i16(off + i * 4 + 2))
                       : QPointF(i32(off + i * 8), i32(off + i * 8 + 4)));
      return poly;
    };
    switch (type) {
      case 14:
        return;  // EOF
      case 9:
        c.dc.windowExt = QSizeF(i32(0), i32(4));
        break;
      case 10:
        c.dc.windowOrg = QPointF(i32(0), i32(4));
        break;
      case 11:
        c.dc.viewportExt = QSizeF(i32(0), i32(4));
        break;
      case 12:
        c.dc.viewportOrg = QPointF(i32(0), i32(4));
        break;
      case 17:
        c.dc.mapMode = int(rec.le32(p));
        break;
      case 19:
        // Mode 2 is winding; any other value is alternate (odd–even).
        c.dc.fill = rec.le32(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
      case 33:
        c.save();
        break;
      case 34:
        c.restore(int32_t(rec.le32(p)));
        break;
      case 35:
      case 36: {
        // Six 32-bit floats: the four matrix terms, then the translation. Non-finite values become
        // 0.
        float v[6];
        for (int i = 0; i < 6; ++i) {
          const uint32_t bits = rec.le32(p + 4 * i);
          std::memcpy(&v[i], &bits, 4);
          if (!std::isfinite(v[i])) v[i] = 0;
        }
        const QTransform m(v[0], v[1], v[2], v[3], v[4], v[5]);
        // A type-35 record always replaces the transform. Type 36 carries a mode: 1 resets to
        // identity, 2 multiplies on the left, 3 multiplies on the right, and any other value
        // replaces.
        const uint32_t mode = type == 35 ? 4 : rec.le32(p + 24);
        if (mode == 1)
          c.dc.world = QTransform();
        else if (mode == 2)
          c.dc.world = m * c.dc.world;
        else if (mode == 3)
          c.dc.world = c.dc.world * m;
        else
          c.dc.world = m;
        break;
      }
      case 37: {
        const uint32_t index = rec.le32(p);
        // Indices with the high bit set name stock objects, not table entries.
        if (index & 0x80000000u) {
          stockObject(c, index);
        } else if (auto it = objects.find(index); it != objects.end()) {
          if (it->second.kind == 1)
            c.dc.pen = it->second.pen;
          else if (it->second.kind == 2)
            c.dc.brush = it->second.brush;
        }
        break;
      }
      case 38: {  // CREATEPEN: index, style, width (point), colour
        GdiObject o;
        o.kind = 1;
        o.pen = makePen(int(rec.le32(p + 4)), i32(8), rec.le32(p + 16));
        objects[rec.le32(p)] = o;
        break;
      }
      case 95: {  // EXTCREATEPEN: index, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour
        GdiObject o;
        o.kind = 1;
        o.pen = makePen(int(rec.le32(p + 20)), i32(24), rec.le32(p + 32));
        // Brush style 1 in an extended pen makes the pen draw nothing.
        if (rec.le32(p + 28) == 1) o.pen = QPen(Qt::NoPen);
        objects[rec.le32(p)] = o;
        break;
      }
      case 39: {  // CREATEBRUSHINDIRECT: index, style, colour, hatch
        GdiObject o;
        o.kind = 2;
        o.brush = makeBrush(int(rec.le32(p + 4)), rec.le32(p + 8));
        objects[rec.le32(p)] = o;
        break;
      }
      case 40:
        objects.erase(rec.le32(p));
        break;
      case 27:
        c.dc.current = QPointF(i32(0), i32(4));
        // Inside a path bracket the move also starts a new subpath.
        if (c.inPath) c.path.moveTo(c.dc.current);
        break;
      case 54: {
        const QPointF to(i32(0), i32(4));
        if (c.inPath)
          c.path.lineTo(to);
        else
          c.polygon(QPolygonF({c.dc.current, to}), false);
        c.dc.current = to;
        break;
      }
      case 2:
      case 3:
      case 4:
      case 85:
      case 86:
      case 87: {  // POLYBEZIER, POLYGON, POLYLINE (+16)
        const bool small = type >= 85;
        // The points start at offset 20, after the 16-byte bounds and the 4-byte count. The +16
        // types hold 16-bit points.
        const QPolygonF poly = points(20, rec.le32(p + 16), small);
        if (poly.isEmpty()) break;
        if (type == 2 || type == 85) {
          QPainterPath pth(poly[0]);
          // The first point is the start, then each group of three is one curve; leftover points
          // are dropped.
          for (int i = 1; i + 2 < poly.size(); i += 3) pth.cubicTo(poly[i], poly[i + 1], poly[i + 2]);
          if (c.inPath)
            c.path.addPath(pth);
          else
            c.drawPath(pth, false, true);
        } else {
          c.polygon(poly, type == 3 || type == 86);
        }
        break;
      }
      case 5:
      case 6:
      case 88:
      case 89: {  // POLYBEZIERTO, POLYLINETO (+16)
        const bool small = type >= 88;
        const QPolygonF poly = points(20, rec.le32(p + 16), small);
        // These variants continue from the current point, which then moves to their last point.
        QPainterPath pth(c.dc.current);
        if (type == 5 || type == 88) {
          for (int i = 0; i + 2 < poly.size(); i += 3) pth.cubicTo(poly[i], poly[i + 1], poly[i + 2]);
        } else {
          for (const QPointF &pt : poly) pth.lineTo(pt);
        }
        if (!poly.isEmpty()) c.dc.current = poly.last();
        if (c.inPath)
          c.path.connectPath(pth);
        else
          c.drawPath(pth, false, true);
        break;
      }
      case 7:
      case 8:
      case 90:
      case 91: {  // POLYPOLYLINE, POLYPOLYGON (+16)
        const bool small = type >= 90;
        const uint32_t polys = rec.le32(p + 16), total = rec.le32(p + 20);
        // The per-polygon counts, one 32-bit value each, follow the bounds and the two totals.
        // Their number is capped at 100000 and must fit in the record.
        if (polys > 100000 || !rec.has(p + 24, size_t(polys) * 4)) break;
        const QPolygonF all = points(24 + size_t(polys) * 4, total, small);
        int at = 0;
        QPainterPath pth;
        pth.setFillRule(c.dc.fill);
        for (uint32_t k = 0; k < polys; ++k) {
          const int n = int(rec.le32(p + 24 + k * 4));
          // Stops at the first count that would run past the points read.
          if (n < 0 || at + n > all.size()) break;
          QPolygonF poly = all.mid(at, n);
          at += n;
          // Polygons share one path, so the fill rule applies across all of them. Polylines are
          // drawn one by one.
          if (type == 8 || type == 91)
            pth.addPolygon(poly), pth.closeSubpath();
          else
            c.polygon(poly, false);
        }
        if (type == 8 || type == 91) {
          if (c.inPath)
            c.path.addPath(pth);
          else
            c.drawPath(pth, true, true);
        }
        break;
      }
      case 42:
      case 43:
      case 44: {  // ELLIPSE, RECTANGLE, ROUNDRECT
        const QRectF rect(QPointF(i32(0), i32(4)), QPointF(i32(8), i32(12)));
        QPainterPath pth;
        if (type == 42)
          pth.addEllipse(rect.normalized());
        else if (type == 43)
          pth.addRect(rect.normalized());
        else
          pth.addRoundedRect(rect.normalized(), i32(16) / 2, i32(20) / 2);
        if (c.inPath)
          c.path.addPath(pth);
        else
          c.drawPath(pth, true, true);
        break;
      }
      // Records 59–61 open a path bracket, end it and close the current figure. Records 62, 63 and
      // 64 fill, fill and stroke, or stroke the gathered path. The path is not cleared after it is
      // drawn.
      case 59:
        c.inPath = true;
        c.path = QPainterPath();
        c.path.setFillRule(c.dc.fill);
        break;
      case 60:
        c.inPath = false;
        break;
      case 61:
        if (c.inPath) c.path.closeSubpath();
        break;
      case 62:
        c.path.setFillRule(c.dc.fill);
        c.drawPath(c.path, true, false);
        break;
      case 63:
        c.path.setFillRule(c.dc.fill);
        c.drawPath(c.path, true, true);
        break;
      case 64:
        c.drawPath(c.path, false, true);
        break;
      default:
        break;
    }
    // A record's size was checked above, so `pos` advances by at least 8 bytes and stays inside
    // the data.
    pos = end;
  }
}

// --- WMF ---------------------------------------------------------------------------------------------

struct WmfHeader {
  bool placeable = false;
  QRectF box;  // logical units
  int unitsPerInch = 96;
  // The offset of the first record.
  size_t records;  // offset of the first record
};

WmfHeader wmfHeader(const Source &s) {
  ByteReader r(s.data(), s.size());
  WmfHeader h;
  size_t base = 0;
  // With the placeable key, the box is read as signed 16-bit values at 6–12 and the units per inch
  // at 14. The standard header then starts at byte 22.
  if (r.startsWith(0, "\xd7\xcd\xc6\x9a", 4)) {
    h.placeable = true;
    const int l = int16_t(r.le16(6)), t = int16_t(r.le16(8)), rr = int16_t(r.le16(10)),
              b = int16_t(r.le16(12));
    h.unitsPerInch = r.le16(14);
    if (rr == l || b == t || h.unitsPerInch == 0) corrupt(s, "placeable WMF with an empty box");
    h.box = QRectF(QPointF(l, t), QPointF(rr, b)).normalized();
    base = 22;
  }
  const int headerWords = r.le16(base + 2);
  // The standard header must give its own size as 9 words (18 bytes).
  if (r.bad || headerWords != 9) corrupt(s, "bad WMF header");
  h.records = base + 18;
  if (!h.placeable) {
    // Without the placeable header the size comes from the first window origin and extent.
    QPointF org;
    QSizeF ext;
    size_t pos = h.records;
    // Each record holds its size in 16-bit words as a 32-bit value, then its function. The
    // parameters are stored in reverse order, so x is read after y. The scan ends at the first
    // window extent, at an end record or at a bad size.
    for (int count = 0; count < kMaxRecords && r.has(pos, 6); ++count) {
      const uint32_t words = r.le32(pos);
      const int fn = r.le16(pos + 4);
      if (words < 3 || words > (s.size() - pos) / 2) break;
      if (fn == 0x20B) org = QPointF(int16_t(r.le16(pos + 8)), int16_t(r.le16(pos + 6)));
      if (fn == 0x20C) {
        ext = QSizeF(int16_t(r.le16(pos + 8)), int16_t(r.le16(pos + 6)));
        break;
      }
      if (fn == 0) break;
      pos += size_t(words) * 2;
    }
    // A zero or negative extent in either direction fails here.
    if (ext.isEmpty()) corrupt(s, "WMF without a window extent");
    h.box = QRectF(org, ext).normalized();
  }
  return h;
}

void renderWmf(const Source &s, QPainter &painter, QSize out) {
  const WmfHeader h = wmfHeader(s);
  ByteReader r(s.data(), s.size());
  Canvas c{&painter, {}, {}, {}, false, {}, QRectF(QPointF(0, 0), QSizeF(out)), workBudget(out)};
  // Logical units straight to the output box: the window is taken as the picture's frame.
  c.dc.mapMode = 1;
  c.deviceToImage = QTransform::fromTranslate(-h.box.x(), -h.box.y()) *
                    QTransform::fromScale(out.width() / h.box.width(), out.height() / h.box.height());
  std::vector<GdiObject> table;
  std::vector<bool> used;
  // A new object takes the lowest free slot. The table is capped at 65535 entries; objects beyond
  // that are dropped.
  auto addObject = [&](const GdiObject &o) {
    for (size_t i = 0; i < used.size(); ++i)
      if (!used[i]) {
        used[i] = true;
        table[i] = o;
        return;
      }
    if (table.size() < 65535) {
      table.push_back(o);
      used.push_back(true);
    }
  };
  QPointF windowOrg = h.box.topLeft();
  QSizeF windowExt = h.box.size();
  auto refreshMapping = [&] {
    // A zero extent keeps the previous mapping rather than dividing by zero.
    if (windowExt.width() != 0 && windowExt.height() != 0)
      c.deviceToImage =
          QTransform::fromTranslate(-windowOrg.x(), -windowOrg.y()) *
          QTransform::fromScale(out.width() / windowExt.width(), out.height() / windowExt.height());
  };
  size_t pos = h.records;
  for (int count = 0; count < kMaxRecords && r.has(pos, 6); ++count) {
    const uint32_t words = r.le32(pos);
    const int fn = r.le16(pos + 4);
    if (words < 3 || words > (s.size() - pos) / 2) corrupt(s, "WMF record beyond the end of the file");
    const size_t p = pos + 6, end = pos + size_t(words) * 2;
    ByteReader rec(s.data(), end);
    // The i-th 16-bit parameter, read as signed.
    auto v = [&](int i) { return double(int16_t(rec.le16(p + size_t(i) * 2))); };
    auto poly = [&](size_t off, int n) {
      QPolygonF pg;
      if (n < 0 || size_t(n) * 4 > end - std::min(end, p + off)) return pg;
      for (int i = 0; i < n; ++i)
        pg << QPointF(int16_t(rec.le16(p + off + size_t(i) * 4)),
                      int16_t(rec.le16(p + off + size_t(i) * 4 + 2)));
      return pg;
    };
    switch (fn) {
      case 0:
        return;
      case 0x20B:
        // Origin and extent parameters come y first, then x.
        windowOrg = QPointF(v(1), v(0));
        refreshMapping();
        break;
      case 0x20C:
        windowExt = QSizeF(v(1), v(0));
        refreshMapping();
        break;
      case 0x106:
        c.dc.fill = rec.le16(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
      case 0x1E:
        c.save();
        break;
      case 0x127:
        c.restore(int16_t(rec.le16(p)));
        break;
      case 0x2FA: {
        GdiObject o;
        o.kind = 1;
        // The pen record holds its style, its width as x then y, then its colour at byte 6; only
        // the x width is used.
        o.pen = makePen(rec.le16(p), v(1), rec.le32(p + 6));
        addObject(o);
        break;
      }
      case 0x2FC: {
        GdiObject o;
        o.kind = 2;
        o.brush = makeBrush(rec.le16(p), rec.le32(p + 2));
        addObject(o);
        break;
      }
      case 0x2FB:
      case 0xF7:
      case 0x142:
      case 0x1F9:
      case 0x6FF:
        // Objects that are not drawn still take a slot, so later objects keep their indices.
        addObject(GdiObject());
        break;
      case 0x12D: {
        const size_t index = rec.le16(p);
        if (index < table.size() && used[index]) {
          if (table[index].kind == 1)
            c.dc.pen = table[index].pen;
          else if (table[index].kind == 2)
            c.dc.brush = table[index].brush;
        }
        break;
      }
      case 0x1F0: {
        const size_t index = rec.le16(p);
        // A deleted slot becomes free for the next object created.
        if (index < used.size()) used[index] = false;
        break;
      }
      case 0x214:
        c.dc.current = QPointF(v(1), v(0));
        break;
      case 0x213: {
        const QPointF to(v(1), v(0));
        c.polygon(QPolygonF({c.dc.current, to}), false);
        c.dc.current = to;
        break;
      }
      case 0x324:
        c.polygon(poly(2, rec.le16(p)), true);
        break;
      case 0x325:
        c.polygon(poly(2, rec.le16(p)), false);
        break;
      case 0x538: {
        const int polys = rec.le16(p);
        // The points start after the polygon count and the per-polygon counts.
        size_t off = 2 + size_t(polys) * 2;
        QPainterPath pth;
        pth.setFillRule(c.dc.fill);
        for (int k = 0; k < polys; ++k) {
          const int n = rec.le16(p + 2 + size_t(k) * 2);
          const QPolygonF pg = poly(off, n);
          // A polygon that overruns the record ends the list; the polygons read so far are still
          // drawn.
          if (pg.isEmpty()) break;
          pth.addPolygon(pg);
          pth.closeSubpath();
          off += size_t(n) * 4;
        }
        c.drawPath(pth, true, true);
        break;
      }
      case 0x41B:
      case 0x418:
      case 0x61C: {
        // Rectangle parameters are stored as bottom, right, top, left. A rounded rectangle first
        // holds the corner height and width, which shifts them by two.
        const int k = fn == 0x61C ? 2 : 0;
        const QRectF rect = QRectF(QPointF(v(k + 3), v(k + 2)), QPointF(v(k + 1), v(k))).normalized();
        QPainterPath pth;
        if (fn == 0x418)
          pth.addEllipse(rect);
        else if (fn == 0x41B)
          pth.addRect(rect);
        else
          pth.addRoundedRect(rect, v(1) / 2, v(0) / 2);
        c.drawPath(pth, true, true);
        break;
      }
      default:
        break;
    }
    pos = end;
  }
}

// A file is taken as WMF if it has the placeable key, or a standard header of type 1 or 2 with a
// 9-word header size and version 0x100 or 0x300.
bool wmfSniff(const uint8_t *d, size_t n) {
  if (n >= 22 && std::memcmp(d, "\xd7\xcd\xc6\x9a", 4) == 0) return true;
  ByteReader r(d, n);
  return n >= 18 && (r.le16(0) == 1 || r.le16(0) == 2) && r.le16(2) == 9 &&
         (r.le16(4) == 0x300 || r.le16(4) == 0x100);
}

// The first record must be type 1, with the EMF signature at byte 40.
bool emfSniff(const uint8_t *d, size_t n) {
  return n >= 88 && ByteReader(d, n).le32(0) == 1 && std::memcmp(d + 40, " EMF", 4) == 0;
}

}  // namespace

void wmfInfo(const Source &s, int, FileInfo &info) {
  const WmfHeader h = wmfHeader(s);
  // Placeable boxes are in the file's units per inch and are brought to 96 dpi. For example, 2880
  // units at 1440 per inch give 192 pixels. Without the placeable header, logical units are taken
  // as pixels.
  const double scale = h.placeable ? 96.0 / h.unitsPerInch : 1.0;
  info.width = int(std::lround(h.box.width() * scale));
  info.height = int(std::lround(h.box.height() * scale));
  info.bitsPerPixel = 24;
  info.formatCode = FormatCode::Wmf;
  info.compression = QStringLiteral("None");
  info.isVector = true;
  info.xDpi = info.yDpi = 96;
}

namespace {

void emfInfo(const Source &s, int, FileInfo &info) {
  const EmfHeader h = emfHeader(s);
  // Frames of more than ten kilometres are damage; the pixel limits then refuse them.
  info.width = int(std::lround(std::min(h.widthMm, 1e7) / 25.4 * 96));
  info.height = int(std::lround(std::min(h.heightMm, 1e7) / 25.4 * 96));
  info.bitsPerPixel = 24;
  info.formatCode = FormatCode::Emf;
  info.compression = QStringLiteral("None");
  info.isVector = true;
  info.xDpi = info.yDpi = 96;
}

}  // namespace

QImage metafileDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  // The size to draw at follows the vector settings: a viewport fits the picture into it;
  // otherwise the natural size at the given resolution.
  const QSize size = vectorTarget(QSize(info.width, info.height), hints);
  QImage image = allocImage(size.width(), size.height(), QImage::Format_RGB32, s.name());
  // Records never paint a background, so whatever they leave undrawn stays white.
  image.fill(Qt::white);
  QPainter painter(&image);
  // Qt's antialiasing rasteriser slows down badly on very tall or wide targets.
  painter.setRenderHint(QPainter::Antialiasing, size.width() <= 4096 && size.height() <= 4096);
  // Both readers share this function; a first value of 1 is the EMF header record type. Anything
  // else is rendered as WMF.
  const bool emf = ByteReader(s.data(), s.size()).le32(0) == 1;
  if (emf)
    renderEmf(s, painter, size);
  else
    renderWmf(s, painter, size);
  // Ends painting before the image is returned, so every draw is complete in it.
  painter.end();
  return image;
}

// The WMF and EMF readers differ only in their sniff and info functions.
constinit const Reader wmfReader{"wmf", wmfSniff, wmfInfo, metafileDecode};
constinit const Reader emfReader{"emf", emfSniff, emfInfo, metafileDecode};

}  // namespace ombrix::raster::detail
