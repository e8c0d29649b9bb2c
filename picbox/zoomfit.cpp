/*
 * Computes the picture box's zoom and fit geometry as pure functions over Rect values: view-window
 * placement, best fit, step and ratio zoom, snapping the control to the work area and rubber-band
 * zoom. The ratio-based paths, applyZoomRatio and applyActualSize, share zoomedDestination. When
 * shrinking, it keeps the point under the view's centre in place. When enlarging, it recentres
 * along a side the control held whole. Ratio limits are compared through single(), so they match
 * ratios stored in single precision. No state is kept: callers pass the current rectangles and
 * sizes in and apply what comes back.
 */
#include "picbox/zoomfit.h"

#include <algorithm>
#include <cmath>

namespace ombrix::zoomfit {

namespace {
// Rounds to float so that limit checks see what a stored single would hold; a double such as
// 1000.00001 rounds to 1000.0f and still passes ratioInRange.
float single(double v) { return static_cast<float>(v); }
}  // namespace

bool ratioInRange(double ratio) {
  const float r = single(ratio);
  // NaN fails both comparisons, so it is out of range.
  return r >= single(kMinRatio) && r <= single(kMaxRatio);
}

// Comparisons are strict: a displayed side equal to the control's counts as fitting, so 800x600 in
// an 800x600 control is Fits.
LayoutState computeLayoutState(double dw, double dh, double sw, double sh) {
  const bool wider = dw > sw;
  const bool taller = dh > sh;
  if (wider && taller) return LayoutState::BothOverflow;
  if (wider) return LayoutState::WidthOverflows;
  if (taller) return LayoutState::HeightOverflows;
  return LayoutState::Fits;
}

Rect clientWindowTarget(LayoutState state, double dw, double dh, double sw, double sh) {
  switch (state) {
    case LayoutState::BothOverflow: return {0, 0, sw, sh};
    case LayoutState::WidthOverflows: return {0, (sh - dh) / 2, sw, dh};
    case LayoutState::HeightOverflows: return {(sw - dw) / 2, 0, dw, sh};
    case LayoutState::Fits: break;
  }
  // Fits centres the window on both axes, e.g. dw 400 in sw 1000 gives left 300.
  return {(sw - dw) / 2, (sh - dh) / 2, dw, dh};
}

// Only an image longer than the window is clamped; e.g. extent 1000 in a window of 400 with offset
// -700 ends at 300 < 400 and becomes -600, and offset 20 becomes 0. A shorter image keeps its
// offset.
double clampOffset(double offset, double extent, double windowExtent) {
  if (extent > windowExtent) {
    if (offset > 0) return 0;
    if (offset + extent < windowExtent) return windowExtent - extent;
  }
  return offset;
}

void fitClientToImage(double sw, double sh, Rect &dst, Rect &window) {
  if (sw >= dst.width) {
    dst.left = 0;
    window.width = dst.width;
  }
  if (sh >= dst.height) {
    dst.top = 0;
    window.height = dst.height;
  }
}

// e.g. sw 1000 with width 400 gives left 300 and width 400; sw 300 gives left 0 and width 300, so
// the window never exceeds the control.
Rect centerClientForSize(double sw, double sh, double width, double height) {
  Rect r;
  if (sw >= width) {
    r.left = (sw - width) / 2;
    r.width = width;
  } else {
    r.left = 0;
    r.width = sw;
  }
  if (sh >= height) {
    r.top = (sh - height) / 2;
    r.height = height;
  } else {
    r.top = 0;
    r.height = sh;
  }
  return r;
}

BestFit bestFit(double nw, double nh, double sw, double sh) {
  BestFit fit;
  double s;
  // A control proportionally narrower than the image limits by width. E.g. NW 2000 x NH 1000 in
  // 800 x 600: 1.33 < 2, so s = 0.4, the window is 800x400 at top 100, and the ratio is 40.
  if (single(sw) / single(sh) < single(nw) / single(nh)) {
    s = sw / nw;
    const double width = sw;
    const double height = nh * s;
    fit.window = {0, (sh - height) / 2, width, height};
  } else {
    s = sh / nh;
    const double height = sh;
    const double width = nw * s;
    fit.window = {(sw - width) / 2, 0, width, height};
  }
  // The destination starts as the window's full size at the origin, since a best fit shows the
  // whole image without scrolling.
  fit.dst = {0, 0, fit.window.width, fit.window.height};
  fitClientToImage(sw, sh, fit.dst, fit.window);
  fit.ratio = s * 100;
  return fit;
}

double zoomRatioMinLimit(double nw, double nh, double current) {
  // The larger of the two ratios belongs to the shorter side; e.g. 1600 x 800 gives max(10, 20) =
  // 20 %.
  if (nw > 0 && nh > 0) return std::max(kMinShortSide / nw * 100, kMinShortSide / nh * 100);
  return current;
}

ZoomStep zoomStep(bool zoomIn, double k, const Rect &dst, double rw, double rh, double nw, double nh,
                  double minLimit) {
  const double f = zoomIn ? 1 + k : 1 - k;
  // ox, oy are how far the view's centre lies from the image's centre. Shifting by k times them
  // keeps the point under the view's centre in place.
  const double ox = rw / 2 - (dst.left + dst.width / 2);
  const double oy = rh / 2 - (dst.top + dst.height / 2);
  ZoomStep step;
  const double w2 = dst.width * f;
  step.ratio = w2 / nw * 100;
  // The new height follows from the ratio and the natural height, so the aspect comes from NW x NH
  // rather than from the old destination height.
  const double h2 = nh * step.ratio / 100;
  double l2, t2;
  if (zoomIn) {
    l2 = dst.left - (w2 - dst.width) / 2 - ox * k;
    t2 = dst.top - (h2 - dst.height) / 2 - oy * k;
  } else {
    l2 = dst.left - (w2 - dst.width) / 2 + ox * k;
    t2 = dst.top - (h2 - dst.height) / 2 + oy * k;
    // Zooming out never pushes the image right of or below the window's origin.
    if (l2 > 0) l2 = 0;
    if (t2 > 0) t2 = 0;
  }
  step.dst = {l2, t2, w2, h2};
  // A refused step still carries its ratio and rectangle; e.g. k 0.25 in from width 800 with NW
  // 1600 gives width 1000 and ratio 62.5.
  step.accepted = ratioInRange(step.ratio) && (zoomIn || single(step.ratio) >= single(minLimit));
  return step;
}

namespace {

// Steps 4 to 9 of ApplyZoomRatio for a new size W' x H' with factor e = W' / W.
Rect zoomedDestination(const Rect &dst, double rw, double rh, double sw, double sh, double w2, double h2,
                       double e) {
  // e < 1 takes the zoom-out path with k = 1 - e. e == 1 keeps left and top unchanged.
  const double l = dst.left, t = dst.top, w = dst.width, h = dst.height;
  const double ox = rw / 2 - (l + w / 2);
  const double oy = rh / 2 - (t + h / 2);
  double l2 = l, t2 = t;
  if (e < 1) {
    l2 = l - (w2 - w) / 2 + ox * (1 - e);
    t2 = t - (h2 - h) / 2 + oy * (1 - e);
    if (l2 > 0) l2 = 0;
    if (t2 > 0) t2 = 0;
  } else if (e > 1) {
    const double g = e - 1;
    if (sw > w && sh > h) {
      // The old image stood inside the control: centre the new one where it overflows.
      l2 = sw < w2 ? (sw - w2) / 2 : 0;
      t2 = sh < h2 ? (sh - h2) / 2 : 0;
    } else if (sw > w) {  // too tall only
      l2 = sw < w2 ? (sw - w2) / 2 : 0;
      t2 = t - (h2 - h) / 2 - oy * g;
    } else if (sh > h) {  // too wide only
      t2 = h2 > sh ? (sh - h2) / 2 : 0;
      l2 = l - (w2 - w) / 2 - ox * g;
    } else {  // too large both ways: keep the point under the view's centre
      l2 = l - (w2 - w) / 2 - ox * g;
      t2 = t - (h2 - h) / 2 - oy * g;
    }
  }
  return {l2, t2, w2, h2};
}

}  // namespace

ApplyResult applyZoomRatio(double ratio, const Rect &dst, double rw, double rh, double sw, double sh,
                           double nw, double nh, double minLimit) {
  ApplyResult result;
  if (!ratioInRange(ratio) || single(ratio) < single(minLimit)) return result;  // NaN is refused too
  const double w2 = nw * ratio / 100;
  // The equal width is judged in single precision; the caller then only stores the ratio and dst
  // is returned unchanged.
  if (single(w2) == single(dst.width)) {
    result.outcome = ApplyOutcome::RatioOnly;
    result.dst = dst;
    return result;
  }
  const double h2 = nh * ratio / 100;
  result.outcome = ApplyOutcome::Applied;
  result.dst = zoomedDestination(dst, rw, rh, sw, sh, w2, h2, w2 / dst.width);
  return result;
}

// The target is the natural size, so e = NW / W; e.g. NW 1600 shown at width 800 gives e = 2 and
// takes the enlarging path.
ApplyResult applyActualSize(const Rect &dst, double rw, double rh, double sw, double sh, double nw, double nh) {
  ApplyResult result;
  if (single(nw) == single(dst.width)) {
    result.outcome = ApplyOutcome::RatioOnly;
    result.dst = dst;
    return result;
  }
  result.outcome = ApplyOutcome::Applied;
  result.dst = zoomedDestination(dst, rw, rh, sw, sh, nw, nh, nw / dst.width);
  return result;
}

Snap snapToDesktop(const Rect &dst, double aw, double ah, double mw, double mh) {
  Snap snap;
  snap.width = dst.width;
  snap.height = dst.height;
  snap.left = dst.left;
  snap.top = dst.top;
  // Offsets stay between lowest and 0, so the window shows no gap; e.g. lowest -960 turns 20 into
  // 0 and -1000 into -960.
  const auto clamp = [](double offset, double lowest) { return offset > 0 ? 0 : (offset < lowest ? lowest : offset); };
  // The fit tests are strict and include the host's margins. E.g. a 1000x2000 image in a 1920x1080
  // work area with margins 20x40: the width fits, the height becomes 1040 and top is kept within
  // -960..0.
  const bool widthFits = aw > dst.width + mw;
  const bool heightFits = ah > dst.height + mh;
  if (widthFits && heightFits) {
    snap.left = 0;
    snap.top = 0;
  } else if (heightFits) {
    snap.width = aw - mw;
    snap.left = clamp(snap.left, -(dst.width - snap.width));
    snap.top = 0;
  } else if (widthFits) {
    snap.height = ah - mh;
    snap.top = clamp(snap.top, -(dst.height - snap.height));
    snap.left = 0;
  } else {
    snap.width = aw - mw;
    snap.height = ah - mh;
    snap.left = clamp(snap.left, -(dst.width - snap.width));
    snap.top = clamp(snap.top, -(dst.height - snap.height));
    snap.fullToDesktop = true;
  }
  return snap;
}

Rect normaliseBand(double left, double top, double width, double height) {
  // e.g. left 100 with width -40 becomes left 60 with width 40.
  return {width > 0 ? left : left + width, height > 0 ? top : top + height, std::fabs(width), std::fabs(height)};
}

BandZoom rubberBandZoom(const Rect &band, const Rect &dst, double sw, double sh, double nw, double nh) {
  BandZoom zoom;
  const double w = band.width, h = band.height;
  // The negated tests also refuse NaN sizes.
  if (!(w > 0) || !(h > 0) || !(nw > 0) || !(nh > 0)) return zoom;
  const double sx = band.left - dst.left;
  const double sy = band.top - dst.top;
  double s;
  // A band proportionally wider than the control fills the control's width. E.g. a 200x100 band in
  // 800x600 gives s = 4, and the new top is -4·sy + (600 - 400) / 2, which centres the band
  // vertically.
  if (single(w) / single(h) > single(sw) / single(sh)) {
    s = sw / w;
    const double w2 = dst.width * s;
    zoom.ratio = w2 / nw * 100;
    const double h2 = nh * zoom.ratio / 100;
    // -s·sx places the band's left edge at the window's left edge; sx and sy are the band's offset
    // within the image.
    zoom.dst = {-s * sx, -s * sy + (sh - h * s) / 2, w2, h2};
  } else {
    s = sh / h;
    const double h2 = dst.height * s;
    zoom.ratio = h2 / nh * 100;
    const double w2 = nw * zoom.ratio / 100;
    zoom.dst = {-s * sx + (sw - w * s) / 2, -s * sy, w2, h2};
  }
  zoom.accepted = ratioInRange(zoom.ratio);
  return zoom;
}

}  // namespace ombrix::zoomfit
