// Zoom and fit arithmetic of the picture box, as plain functions.
//
// Every value is in the picture box's client units (twips or pixels). The picture box never
// resamples: it places its raster view window inside itself and sets the view's destination
// rectangle (where the whole bitmap is painted, relative to the view window; a negative left or top
// means the image is scrolled). These functions compute those rectangles; ctlPicBox applies them.
//
// Symbols: SW, SH the control's inner size; NW, NH the bitmap's natural size (100 %); L, T, W, H the
// destination rectangle; RW, RH the view window's size; AW, AH the desktop work area; r the zoom
// ratio in percent. Ratio limits are compared in single precision, as the stored values are singles.
#pragma once

namespace ombrix::zoomfit {

struct Rect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect &) const = default;
};

inline constexpr double kMinRatio = 25.0;
inline constexpr double kMaxRatio = 1000.0;
// Shorter side of the image, in client units, at the smallest ratio zooming out may reach.
inline constexpr double kMinShortSide = 160.0;

// 25 <= r <= 1000, compared in single precision.
bool ratioInRange(double ratio);

// ---- Placement of the view window ---------------------------------------------------------------

enum class LayoutState { BothOverflow, WidthOverflows, HeightOverflows, Fits };

// Compares the displayed size (DW, DH) with the control (SW, SH).
LayoutState computeLayoutState(double dw, double dh, double sw, double sh);
// Where the view window goes for a layout state: full control along an overflowing side, centred
// along a side that fits.
Rect clientWindowTarget(LayoutState state, double dw, double dh, double sw, double sh);
// One axis of ClampDestinationOffset: an image longer than the window (extent > windowExtent) never
// shows a gap at either end. Returns the new offset.
double clampOffset(double offset, double extent, double windowExtent);
// FitClientToImage: where the control holds the whole image along a side, the destination offset
// becomes 0 and the window takes the image's length. `window` keeps its left and top.
void fitClientToImage(double sw, double sh, Rect &dst, Rect &window);
// CenterClientForSize: where the view window stands before an image of the expected size is loaded.
Rect centerClientForSize(double sw, double sh, double width, double height);

// ---- Display modes --------------------------------------------------------------------------------

struct BestFit {
  Rect window;  // after FitClientToImage
  Rect dst;
  double ratio = 0;
};
// Proportional fit of NW x NH into SW x SH (enlarging small images as well). Equal proportions take
// the height-based branch.
BestFit bestFit(double nw, double nh, double sw, double sh);

// The smallest ratio zooming out may reach: the ratio at which the shorter side is 160 client
// units; `current` is kept for a zero or negative natural size.
double zoomRatioMinLimit(double nw, double nh, double current);

// ---- Zooming ----------------------------------------------------------------------------------------

struct ZoomStep {
  bool accepted = false;
  double ratio = 0;  // the ratio the step would reach (also when refused)
  Rect dst;
};
// One step of ZoomIn (factor 1 + k) or ZoomOut (1 - k), keeping the point under the centre of the
// view in place. Zooming out also refuses ratios below minLimit.
ZoomStep zoomStep(bool zoomIn, double k, const Rect &dst, double rw, double rh, double nw, double nh,
                  double minLimit);

enum class ApplyOutcome {
  Refused,    // outside 25..1000 or below the minimum: nothing changes
  RatioOnly,  // the ratio is stored, the image already has that width: no new layout
  Applied,    // ratio stored and `dst` is the new destination rectangle
};
struct ApplyResult {
  ApplyOutcome outcome = ApplyOutcome::Refused;
  Rect dst;
};
// ApplyZoomRatio(r): a new destination rectangle for ratio r. rw, rh are the view window's size
// before the step (it is then moved to fill the control).
ApplyResult applyZoomRatio(double ratio, const Rect &dst, double rw, double rh, double sw, double sh,
                           double nw, double nh, double minLimit);
// ApplyActualSize: the same for 100 % without range or minimum checks (RatioOnly when NW == W).
ApplyResult applyActualSize(const Rect &dst, double rw, double rh, double sw, double sh, double nw, double nh);

// ---- Snapping the control to the image --------------------------------------------------------------

struct Snap {
  double width = 0;   // the control's (and the view window's) new size
  double height = 0;
  double left = 0;    // destination offset, clamped so the window shows no gap
  double top = 0;
  bool fullToDesktop = false;  // limited by the work area in both directions
};
// AlignSnapWindow: the control takes the image's displayed size, limited by the work area (AW, AH)
// less the host's margins (mW, mH).
Snap snapToDesktop(const Rect &dst, double aw, double ah, double mw, double mh);

// ---- Rubber-band zoom ---------------------------------------------------------------------------------

// A rubber band as the view reports it (width/height negative when dragged up or left) made into a
// rectangle with positive size.
Rect normaliseBand(double left, double top, double width, double height);

struct BandZoom {
  bool accepted = false;
  double ratio = 0;
  Rect dst;
};
// Zoom so that the band fills the control along its fitting side and is centred along the other.
// Refused (nothing changes) when the ratio leaves 25..1000 — and for a band of zero width or height,
// which marks no area: a click while the zoom window is armed, not a rectangle to zoom to.
BandZoom rubberBandZoom(const Rect &band, const Rect &dst, double sw, double sh, double nw, double nh);

}  // namespace ombrix::zoomfit
