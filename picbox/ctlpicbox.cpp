/*
 * A picture box control: a frame that holds a RasterView (LEAD1_) showing the image, a hidden
 * background holder, and a cross-hatched background painted behind the view. Each layout and zoom
 * step reads the view's window and destination rectangles, hands them to a zoomfit function, and
 * writes the results back with painting switched off, so no half-done state is drawn.
 * mblnIsBitmapLoaded gates most steps. The fit-mode flags (best fit, stretch, snap) decide which
 * re-layout follows a zoom, and msngDisplayedWidth/Height carry the displayed size into
 * ComputeLayoutState. Opening is split: FileOpenWithPage stores the name and page and emits
 * BeforeFileOpen, and FileOpenAction later loads with those stored values.
 */
#include "picbox/ctlpicbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "hooks/clsmousewheel.h"
#include "outside/desktoparea.h"
#include "platform/rasterview/rasterview.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/variant.h"
#include "platform/win/metrics.h"

namespace ombrix {

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kRed = 0x0000FF;
constexpr int kClipboardFlags = 11;
// Where the raster view waits, outside the visible area, until a layout places it (twips).
constexpr double kParkedPosition = 50000;

// Runs one step, and logs and swallows any exception so that the destructor's later steps still
// run.
void ignoreErrors(const auto &step) {
  try {
    step();
  } catch (...) {
    logIgnoredError("ctlPicBox: layout step");
  }
}

}  // namespace

// ---- Creation and termination -------------------------------------------------------------------

ctlPicBox::ctlPicBox(QWidget *parent) : QFrame(parent) {
  setFrameStyle(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // The holder is never shown, but it gets its own wheel hook (hook 2) further down.
  picBackground_ = new QWidget(this);
  picBackground_->setObjectName(QStringLiteral("picBackground"));
  picBackground_->hide();
  LEAD1_ = new RasterView(this);
  LEAD1_->setObjectName(QStringLiteral("LEAD1"));
  // Built once here; paintEvent turns it into a pixmap the first time it is drawn.
  mpicBackground = backgroundPicture();

  connect(LEAD1_, &RasterView::mouseDown, this, &ctlPicBox::onViewMouseDown);
  connect(LEAD1_, &RasterView::mouseUp, this, &ctlPicBox::onViewMouseUp);
  connect(LEAD1_, &RasterView::rubberBandFinished, this, &ctlPicBox::ZoomToRubberBand);
  connect(LEAD1_, &RasterView::clicked, this, [this] { Q_EMIT MouseClick(); });
  connect(LEAD1_, &RasterView::doubleClicked, this, [this] { Q_EMIT MouseDblClick(); });
  connect(LEAD1_, &RasterView::keyDown, this,
          [this](int key, int shift) { Q_EMIT KeyboardDown(int16_t(key), int16_t(shift)); });

  // 1. Hook objects and the work area reader.
  mobjMouseWheel1 = std::make_unique<clsMouseWheel>();
  mobjMouseWheel2 = std::make_unique<clsMouseWheel>();
  mobjMouseWheel3 = std::make_unique<clsMouseWheel>();
  mobjDesktopArea = std::make_unique<clsDesktopArea>();
  for (clsMouseWheel *hook : {mobjMouseWheel1.get(), mobjMouseWheel2.get(), mobjMouseWheel3.get()})
    connect(hook, &clsMouseWheel::MouseWheelRotation, this, [this](qint32 &delta) {
      // A turn with Ctrl held has zoomed already: the host's wheel action (stepping files) is not
      // run for it as well.
      if (std::exchange(mblnWheelZoomed, false)) return;
      Q_EMIT MouseWheel(delta);
    });
  connect(LEAD1_, &RasterView::panned, this, [this](double dx, double dy) { PanBy(float(dx), float(dy)); });
  connect(LEAD1_, &RasterView::zoomWheel, this, [this](int delta, double x, double y) {
    mblnWheelZoomed = true;
    ZoomAtPoint(delta > 0, float(x), float(y));
  });
  // 2. Twips.
  setClientScaleMode(1);
  // 3. Raster view switches.
  LEAD1_->setAutoSize(true);
  LEAD1_->setAutoScroll(false);
  LEAD1_->setDefaultMouseTracking(true);
  // 4. Work area in twips.
  int32_t left = 0, top = 0, width = 0;
  // GetDesktopArea returns the height and fills left, top and width, all in pixels; each value is
  // turned into twips with the axis's own factor.
  const int32_t height = mobjDesktopArea->GetDesktopArea(left, top, width);
  mWorkArea = {float(left * twipsPerPixelX()), float(top * twipsPerPixelY()), float(width * twipsPerPixelX()),
               float(height * twipsPerPixelY())};
  // 5. State: the member initialisers hold the start values.
  // 6. Park the raster view outside the visible area.
  LEAD1_->moveWindow(kParkedPosition * clientUnitsPerTwipX(), kParkedPosition * clientUnitsPerTwipY(),
                     LEAD1_->windowWidth(), LEAD1_->windowHeight());
  // 7. Wheel hooks on the raster view, the background holder and the control.
  mobjMouseWheel1->StartHook(ombrix::windowHandle(LEAD1_));
  mobjMouseWheel2->StartHook(ombrix::windowHandle(picBackground_));
  mobjMouseWheel3->StartHook(ombrix::windowHandle(this));
}

// Hooks are unhooked before any is destroyed, from 3 to 1, then destroyed in the same order.
ctlPicBox::~ctlPicBox() {
  // Every step runs even when one before it failed.
  ignoreErrors([this] { mobjMouseWheel3->UnHook(); });
  ignoreErrors([this] { mobjMouseWheel2->UnHook(); });
  ignoreErrors([this] { mobjMouseWheel1->UnHook(); });
  ignoreErrors([this] { mobjMouseWheel3.reset(); });
  ignoreErrors([this] { mobjMouseWheel2.reset(); });
  ignoreErrors([this] { mobjMouseWheel1.reset(); });
  ignoreErrors([this] { LEAD1_->clearBitmap(); });
  ignoreErrors([this] { mobjDesktopArea.reset(); });
}

// The index counts from 1; any other value gives nullptr.
clsMouseWheel *ctlPicBox::mobjMouseWheel(int index) const {
  switch (index) {
    case 1: return mobjMouseWheel1.get();
    case 2: return mobjMouseWheel2.get();
    case 3: return mobjMouseWheel3.get();
    default: return nullptr;
  }
}

// A 1700 × 1300 picture with 8 bits per pixel, one palette index per byte.
QImage ctlPicBox::backgroundPicture() {
  QImage picture(1700, 1300, QImage::Format_Indexed8);
  // The 16-colour palette of the stored picture: white is entry 0, light grey (192, 192, 192) entry 7.
  const QList<QRgb> palette = {qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),
                               qRgb(128, 128, 0),   qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(192, 192, 192),
                               qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                               qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 128, 128)};
  picture.setColorTable(palette);
  // A diagonal cross-hatch that repeats every 8 rows: those are computed, the rest copied (it is
  // built at every start, before the first picture is shown).
  const int w = picture.width(), h = picture.height();
  const qsizetype stride = picture.bytesPerLine();
  uchar *bits = picture.bits();
  for (int y = 0; y < h; ++y) {
    uchar *line = bits + y * stride;
    if (y >= 8) {
      // Row y repeats row y % 8. Only w bytes are copied, the pixel data, so a stride longer than
      // w leaves the padding alone.
      std::memcpy(line, bits + (y % 8) * stride, size_t(w));
      continue;
    }
    // A pixel is grey (index 7) on either diagonal. Row 0: x = 0, 8, 16… Row 1: x = 7 (x + y = 8)
    // and x = 1 (x − y + 8000 = 8000). Adding 8000, a multiple of 8, keeps the operand
    // non-negative, so % never sees a negative value.
    for (int x = 0; x < w; ++x) line[x] = ((x + y) % 8 == 0 || (x - y + 8000) % 8 == 0) ? 7 : 0;
  }
  return picture;
}

// ---- Geometry helpers ----------------------------------------------------------------------------

double ctlPicBox::sw() const { return contentsRect().width() * LEAD1_->unitsPerPixelX(); }
// sw and sh give the control's content area in the view's units: the room every zoomfit layout is
// computed for.
double ctlPicBox::sh() const { return contentsRect().height() * LEAD1_->unitsPerPixelY(); }

// View units per twip; in twips scale mode the pixel factors cancel and this is 1.
double ctlPicBox::clientUnitsPerTwipX() const { return LEAD1_->unitsPerPixelX() / twipsPerPixelX(); }
double ctlPicBox::clientUnitsPerTwipY() const { return LEAD1_->unitsPerPixelY() / twipsPerPixelY(); }

// The view's destination rectangle, in view units, copied into zoomfit's form.
zoomfit::Rect ctlPicBox::dst() const {
  const QRectF r = LEAD1_->dstRect();
  return {r.left(), r.top(), r.width(), r.height()};
}

zoomfit::Rect ctlPicBox::clientWindow() const {
  return {LEAD1_->windowLeft(), LEAD1_->windowTop(), LEAD1_->windowWidth(), LEAD1_->windowHeight()};
}

// Destination and clip are always set to the same rectangle, so the whole destination is drawn.
void ctlPicBox::setDst(const zoomfit::Rect &r) {
  LEAD1_->setDstRect(r.left, r.top, r.width, r.height);
  LEAD1_->setDstClipRect(r.left, r.top, r.width, r.height);
}

void ctlPicBox::moveClient(const zoomfit::Rect &r) { LEAD1_->moveWindow(r.left, r.top, r.width, r.height); }

// ---- Properties ----------------------------------------------------------------------------------

void ctlPicBox::setAnimationEnable(bool value) { LEAD1_->setAnimation(value); }
void ctlPicBox::setAnimationLoop(bool value) { LEAD1_->setAnimationLoop(value); }

// A frame style change moves contentsRect, so the view's place is read before the change and set
// back after it.
void ctlPicBox::setBorderStyle(int16_t value) {
  mintBorderStyle = value;
  const zoomfit::Rect place = clientWindow();
  setFrameStyle(value == 0 ? QFrame::NoFrame : (QFrame::WinPanel | QFrame::Sunken));
  moveClient(place);  // the view keeps its place in the client area
  update();
}

// Only the twips and pixel modes reach the view; any other value is stored but changes nothing.
void ctlPicBox::setClientScaleMode(int16_t value) {
  mintClientScaleMode = value;
  if (value == RasterView::kScaleTwips || value == RasterView::kScalePixels) LEAD1_->setScaleMode(value);
}

bool ctlPicBox::ClientVisible() const { return !LEAD1_->isHidden(); }
void ctlPicBox::setClientVisible(bool value) { LEAD1_->setVisible(value); }

int32_t ctlPicBox::hwnd() const { return GetParent(ombrix::windowHandle(LEAD1_)); }

float ctlPicBox::ImageDSTHeight() const { return float(LEAD1_->dstRect().height()); }
float ctlPicBox::ImageDSTWidth() const { return float(LEAD1_->dstRect().width()); }

int16_t ctlPicBox::RasterizeViewMode() const { return int16_t(LEAD1_->rasterizeViewMode()); }
void ctlPicBox::setRasterizeViewMode(const int16_t &value) { LEAD1_->setRasterizeViewMode(value); }
int16_t ctlPicBox::RasterizeViewportHeight() const { return int16_t(LEAD1_->rasterizeViewportHeight()); }
void ctlPicBox::setRasterizeViewportHeight(const int16_t &value) { LEAD1_->setRasterizeViewportHeight(value); }
int16_t ctlPicBox::RasterizeViewportWidth() const { return int16_t(LEAD1_->rasterizeViewportWidth()); }
void ctlPicBox::setRasterizeViewportWidth(const int16_t &value) { LEAD1_->setRasterizeViewportWidth(value); }

// Always in twips, whatever the view's scale mode.
float ctlPicBox::ScaleHeight() const { return float(contentsRect().height() * twipsPerPixelY()); }
float ctlPicBox::ScaleWidth() const { return float(contentsRect().width() * twipsPerPixelX()); }

int16_t ctlPicBox::WMFResolution() const {
  const int32_t value = LEAD1_->wmfResolution();
  // Values outside the int16 range raise std::overflow_error rather than being cut down.
  if (value > INT16_MAX || value < INT16_MIN) throw std::overflow_error("Overflow");
  return int16_t(value);
}
void ctlPicBox::setWMFResolution(const int16_t &value) { LEAD1_->setWmfResolution(int32_t(value)); }

// A missing property takes its default: 24 bits, info before load on, and 500 × 500.
// WriteProperties passes the same defaults.
void ctlPicBox::ReadProperties(const PropertyBag &bag) {
  const int16_t bits = int16_t(bag.readProperty(QStringLiteral("ImageColorBit"), Variant(int16_t(24))).toInt32());
  setImageColorBit(bits);
  const bool info = bag.readProperty(QStringLiteral("GetInfoBeforeLoad"), Variant(true)).toBool();
  setGetInfoBeforeLoad(info);
  const float width = float(bag.readProperty(QStringLiteral("ImageSizeWidth"), Variant(500.0f)).toDouble());
  setImageSizeWidth(width);
  const float height = float(bag.readProperty(QStringLiteral("ImageSizeHeight"), Variant(500.0f)).toDouble());
  setImageSizeHeight(height);
}

void ctlPicBox::WriteProperties(PropertyBag &bag) const {
  bag.writeProperty(QStringLiteral("ImageColorBit"), Variant(mintImageColorBit), Variant(int16_t(24)));
  bag.writeProperty(QStringLiteral("GetInfoBeforeLoad"), Variant(mblnGetInfoBeforeLoad), Variant(true));
  bag.writeProperty(QStringLiteral("ImageSizeWidth"), Variant(msngImageSizeWidth), Variant(500.0f));
  bag.writeProperty(QStringLiteral("ImageSizeHeight"), Variant(msngImageSizeHeight), Variant(500.0f));
}

// ---- Background ----------------------------------------------------------------------------------

void ctlPicBox::setUseBackgroundPicture(bool value) {
  // With the picture, the view's back colour is kWhite. Without it, the surface takes
  // mlngBackgroundColor while the view gets kRed; LoadBackgroundParameter is what gives the view
  // mlngBackgroundColor.
  mblnUseBackgroundPicture = value;
  if (value) {
    mblnShowPicture = true;
    LEAD1_->setBackColor(kWhite);
  } else {
    mblnShowPicture = false;
    mlngSurfaceColor = mlngBackgroundColor;
    LEAD1_->setBackColor(kRed);
  }
  update();
}

void ctlPicBox::LoadBackgroundParameter() {
  if (!mblnUseBackgroundPicture) {
    mblnShowPicture = false;
    mlngSurfaceColor = mlngBackgroundColor;
    LEAD1_->setBackColor(ColorRef(mlngBackgroundColor));
    update();
  } else {
    LEAD1_->setBackColor(kWhite);
  }
}

// The content area is filled with the surface colour, and the hatch is drawn at its top-left at
// natural size, cut at the content edge. The frame is drawn after clipping is switched off so that
// it lies outside the content.
void ctlPicBox::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  const QRect client = contentsRect();
  painter.setClipRect(client & event->rect());
  painter.fillRect(client, translateColor(ColorRef(mlngSurfaceColor), Qt::black));
  if (mblnShowPicture) {
    // mpicBackground never changes after construction, so the cached pixmap stays valid.
    if (mpixBackground.isNull()) mpixBackground = QPixmap::fromImage(mpicBackground);  // converted once
    painter.drawPixmap(client.topLeft(), mpixBackground);
  }
  painter.setClipping(false);
  drawFrame(&painter);
}

// ---- Layout ----------------------------------------------------------------------------------------

void ctlPicBox::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  ResizeLayout();
}

void ctlPicBox::ForceResizeEvent() { ResizeLayout(); }

void ctlPicBox::ResizeLayout() {
  if (!mblnIsBitmapLoaded) return;
  ComputeLayoutState();
  PlaceClientWindow();
}

// Compares the displayed picture size with the room (sw, sh); PlaceClientWindow then uses the
// result.
void ctlPicBox::ComputeLayoutState() {
  mLayoutState = zoomfit::computeLayoutState(msngDisplayedWidth, msngDisplayedHeight, sw(), sh());
}

// The order matters: the window is moved first, the offset is then clamped against the new window
// size, and last the window is fitted to the picture. On the early return painting stays off.
void ctlPicBox::PlaceClientWindow() {
  if (!mblnIsBitmapLoaded) return;
  LEAD1_->setPainting(false);
  const zoomfit::Rect target =
      zoomfit::clientWindowTarget(mLayoutState, msngDisplayedWidth, msngDisplayedHeight, sw(), sh());
  // A control without room keeps the view where it is (painting comes back with the next layout).
  if (target.width <= 0 || target.height <= 0) return;
  moveClient(target);
  ClampDestinationOffset();
  FitClientToImage();
  LEAD1_->setPainting(true);
}

// Each axis is clamped on its own, and destination and clip change together so they stay equal.
void ctlPicBox::ClampDestinationOffset() {
  if (!mblnIsBitmapLoaded) return;
  const zoomfit::Rect d = dst();
  const double left = zoomfit::clampOffset(d.left, d.width, LEAD1_->windowWidth());
  if (left != d.left) {
    LEAD1_->setDstLeft(left);
    LEAD1_->setDstClipLeft(left);
  }
  const double top = zoomfit::clampOffset(d.top, d.height, LEAD1_->windowHeight());
  if (top != d.top) {
    LEAD1_->setDstTop(top);
    LEAD1_->setDstClipTop(top);
  }
}

// fitClientToImage may change the destination offsets and the window size; only values that differ
// are written back to the view.
void ctlPicBox::FitClientToImage() {
  if (!mblnIsBitmapLoaded) return;
  zoomfit::Rect d = dst();
  zoomfit::Rect window = clientWindow();
  const zoomfit::Rect before = d;
  zoomfit::fitClientToImage(sw(), sh(), d, window);
  if (d.left != before.left) {
    LEAD1_->setDstLeft(d.left);
    LEAD1_->setDstClipLeft(d.left);
  }
  if (d.top != before.top) {
    LEAD1_->setDstTop(d.top);
    LEAD1_->setDstClipTop(d.top);
  }
  if (window.width != LEAD1_->windowWidth()) LEAD1_->setWindowWidth(window.width);
  if (window.height != LEAD1_->windowHeight()) LEAD1_->setWindowHeight(window.height);
}

void ctlPicBox::CenterClientForSize(float width, float height) {
  moveClient(zoomfit::centerClientForSize(sw(), sh(), width, height));
}

void ctlPicBox::AlignBestFitToWindow() {
  if (!mblnIsBitmapLoaded) return;
  const double nw = LEAD1_->bitmapWidth(), nh = LEAD1_->bitmapHeight();
  // After BitmapClear the bitmap size is 0, and with no height of room there is nothing to fit
  // either; both cases return before painting is touched.
  if (!(nw > 0 && nh > 0) || !(sh() > 0)) return;  // an empty view (after BitmapClear) has nothing to fit
  LEAD1_->setPainting(false);
  LEAD1_->setAutoScroll(false);
  const zoomfit::BestFit fit = zoomfit::bestFit(nw, nh, sw(), sh());
  moveClient(fit.window);
  setDst(fit.dst);
  FitClientToImage();
  LEAD1_->setPainting(true);
  mdblZoomRatio = fit.ratio;
  Q_EMIT AlignBestFitToWindowAfter();
}

// Window and destination both fill the room, so the aspect ratio is not kept; mdblZoomRatio is
// left as it was.
void ctlPicBox::AlignStretchToWindow() {
  if (!mblnIsBitmapLoaded) return;
  LEAD1_->setPainting(false);
  LEAD1_->setAutoScroll(false);
  moveClient({0, 0, sw(), sh()});
  setDst({0, 0, sw(), sh()});
  FitClientToImage();
  LEAD1_->setPainting(true);
}

void ctlPicBox::AlignSnapWindow() {
  if (!mblnIsBitmapLoaded) return;
  mblnWindowFullToDTA = false;
  LEAD1_->setPainting(false);
  // The work area is kept in twips and converted to view units here; the margins are passed as
  // stored.
  const zoomfit::Snap snap =
      zoomfit::snapToDesktop(dst(), mWorkArea.width * clientUnitsPerTwipX(), mWorkArea.height * clientUnitsPerTwipY(),
                             msngSnapWindowMarginWidth, msngSnapWindowMarginHeight);
  const zoomfit::Rect d = dst();
  if (snap.left != d.left) {
    LEAD1_->setDstLeft(snap.left);
    LEAD1_->setDstClipLeft(snap.left);
  }
  if (snap.top != d.top) {
    LEAD1_->setDstTop(snap.top);
    LEAD1_->setDstClipTop(snap.top);
  }
  mblnWindowFullToDTA = snap.fullToDesktop;
  moveClient({0, 0, snap.width, snap.height});
  // Converts view units to whole pixels for resize. For example, 3000 units at 15 units per pixel
  // gives 200 px; a value that is not finite, or one that rounds below 0, gives 0.
  const auto toPixels = [](double v, double unitsPerPixel) {
    return std::isfinite(v) ? std::max(0, int(std::lround(v / unitsPerPixel))) : 0;
  };
  resize(toPixels(snap.width, LEAD1_->unitsPerPixelX()), toPixels(snap.height, LEAD1_->unitsPerPixelY()));
  FitClientToImage();
  msngDisplayedWidth = float(LEAD1_->dstRect().width());
  msngDisplayedHeight = float(LEAD1_->dstRect().height());
  LEAD1_->setPainting(true);
  LEAD1_->show();
  // The control's new size, in twips, is what AlignSnapWindowAfter reports.
  float width = float(this->width() * twipsPerPixelX());
  float height = float(this->height() * twipsPerPixelY());
  Q_EMIT AlignSnapWindowAfter(width, height);
}

// Sets the best-fit flags before fitting, so the modes agree with what is shown.
void ctlPicBox::BestFitOnStep() {
  if (!mblnIsBitmapLoaded) return;
  mblnZoomBestFitToWindow = true;
  mblnZoomStretchToWindow = false;
  AlignBestFitToWindow();
}

// Leaving stretch goes through best fit first, so the picture gets its aspect ratio back. The
// displayed size is then taken from the view's window, so ResizeLayout keeps the size now shown.
void ctlPicBox::LeaveFitModes() {
  if (!mblnIsBitmapLoaded) return;
  if (mblnZoomStretchToWindow) {
    mblnZoomStretchToWindow = false;
    BestFitOnStep();
    mblnZoomBestFitToWindow = false;
  }
  mblnZoomBestFitToWindow = false;
  mblnSnapWindowToBitmap = false;
  msngDisplayedWidth = float(LEAD1_->windowWidth());
  msngDisplayedHeight = float(LEAD1_->windowHeight());
  ResizeLayout();
}

void ctlPicBox::setZoomBestFitToWindow(bool value) {
  if (value == mblnZoomBestFitToWindow) return;
  if (value)
    BestFitOnStep();
  else
    LeaveFitModes();
}

// Stretch is only switched on with a bitmap loaded; without one the flag stays false.
void ctlPicBox::setZoomStretchToWindow(bool value) {
  if (value == mblnZoomStretchToWindow) return;
  if (value) {
    if (!mblnIsBitmapLoaded) return;
    mblnZoomStretchToWindow = true;
    mblnZoomBestFitToWindow = false;
    AlignStretchToWindow();
  } else {
    LeaveFitModes();
  }
}

// Switching snap on first leaves stretch through best fit. Switching it off without a bitmap
// changes no flag.
void ctlPicBox::setSnapWindowToBitmap(bool value) {
  if (value == mblnSnapWindowToBitmap) return;
  if (value) {
    mblnSnapWindowToBitmap = true;
    if (mblnZoomStretchToWindow) {
      mblnZoomStretchToWindow = false;
      BestFitOnStep();
    }
    mblnZoomBestFitToWindow = false;
    AlignSnapWindow();
  } else if (mblnIsBitmapLoaded) {
    mblnSnapWindowToBitmap = false;
    mblnZoomBestFitToWindow = false;
    mblnZoomStretchToWindow = false;
  }
}

// ---- Zooming ---------------------------------------------------------------------------------------
// The steps do not hide the view while they compute: Qt paints only after the call returns, so no
// half-done state is ever drawn, and hiding would take the keyboard focus away from the view. They
// switch painting off while they work and show the view at the end.

void ctlPicBox::RecomputeZoomRatioMinLimit() {
  // The new limit is derived from the bitmap size and the limit in force before.
  msngZoomRatioMinLimit =
      float(zoomfit::zoomRatioMinLimit(LEAD1_->bitmapWidth(), LEAD1_->bitmapHeight(), msngZoomRatioMinLimit));
}

void ctlPicBox::ZoomIn() {
  if (mblnIsBitmapLoaded) ZoomStep(true);
}

void ctlPicBox::ZoomOut() {
  if (mblnIsBitmapLoaded) ZoomStep(false);
}

// A refused step changes nothing but still switches painting back on. An accepted one stores the
// ratio, gives the window the destination's size, records the displayed size and re-lays out: by
// snapping when snap mode is on, otherwise through ResizeLayout.
void ctlPicBox::ZoomStep(bool zoomIn) {
  const double nw = LEAD1_->bitmapWidth(), nh = LEAD1_->bitmapHeight();
  if (!(nw > 0 && nh > 0)) return;
  LEAD1_->setPainting(false);
  LEAD1_->setAutoScroll(false);
  const zoomfit::ZoomStep step = zoomfit::zoomStep(zoomIn, msngZoomIncrement, dst(), LEAD1_->windowWidth(),
                                                   LEAD1_->windowHeight(), nw, nh, msngZoomRatioMinLimit);
  if (step.accepted) {
    mdblZoomRatio = step.ratio;
    setDst(step.dst);
    LEAD1_->setWindowWidth(step.dst.width);
    LEAD1_->setWindowHeight(step.dst.height);
    LEAD1_->forceRepaint();
    msngDisplayedWidth = float(step.dst.width);
    msngDisplayedHeight = float(step.dst.height);
    if (mblnSnapWindowToBitmap)
      AlignSnapWindow();
    else
      ResizeLayout();
  }
  LEAD1_->setPainting(true);
  LEAD1_->show();
}

void ctlPicBox::ZoomSetRatio(float sngZoomRatio) {
  if (mblnIsBitmapLoaded) ApplyZoomRatio(sngZoomRatio);
}

// Refused changes nothing, RatioOnly stores the ratio but leaves the view, and Applied also shows
// the new destination.
void ctlPicBox::ApplyZoomRatio(double ratio) {
  const double nw = LEAD1_->bitmapWidth(), nh = LEAD1_->bitmapHeight();
  const zoomfit::ApplyResult result = zoomfit::applyZoomRatio(ratio, dst(), LEAD1_->windowWidth(),
                                                              LEAD1_->windowHeight(), sw(), sh(), nw, nh,
                                                              msngZoomRatioMinLimit);
  if (result.outcome == zoomfit::ApplyOutcome::Refused) return;
  mdblZoomRatio = ratio;
  if (result.outcome == zoomfit::ApplyOutcome::RatioOnly) return;
  ApplyZoomResult(result);
}

void ctlPicBox::ZoomActualSize() {
  if (!mblnIsBitmapLoaded) return;
  // The fit modes are left first, so that no later layout fits the picture again over the actual
  // size.
  if (mblnZoomStretchToWindow || mblnZoomBestFitToWindow) LeaveFitModes();
  ApplyActualSize();
}

void ctlPicBox::ApplyActualSize() {
  // The ratio becomes 100 even when the guard below returns without changing the view.
  mdblZoomRatio = 100;
  const double nw = LEAD1_->bitmapWidth(), nh = LEAD1_->bitmapHeight();
  if (!(nw > 0 && nh > 0) || LEAD1_->dstRect().width() == 0) return;
  const zoomfit::ApplyResult result =
      zoomfit::applyActualSize(dst(), LEAD1_->windowWidth(), LEAD1_->windowHeight(), sw(), sh(), nw, nh);
  if (result.outcome != zoomfit::ApplyOutcome::Applied) return;
  ApplyZoomResult(result);
}

// The view window fills the control, and the displayed size is recorded for later layouts. In snap
// mode the control is resized to the picture instead of re-laying out the view.
void ctlPicBox::ShowAtDestination(const zoomfit::Rect &destination) {
  moveClient({0, 0, sw(), sh()});
  setDst(destination);
  msngDisplayedWidth = float(destination.width);
  msngDisplayedHeight = float(destination.height);
  if (mblnSnapWindowToBitmap) {
    AlignSnapWindow();
  } else {
    LEAD1_->forceRepaint();
    ResizeLayout();
  }
  LEAD1_->setPainting(true);
  LEAD1_->show();
}

void ctlPicBox::ApplyZoomResult(const zoomfit::ApplyResult &result) {
  if (!std::isfinite(result.dst.left) || !std::isfinite(result.dst.top) || !std::isfinite(result.dst.width))
    return;  // only an empty destination (width 0) gets here: nothing to scale from
  LEAD1_->setPainting(false);
  LEAD1_->setAutoScroll(false);
  ShowAtDestination(result.dst);
}

void ctlPicBox::PanBy(float dx, float dy) {
  if (!mblnIsBitmapLoaded || mblnMagnifyGlass) return;
  const zoomfit::Rect d = dst();
  const double rw = LEAD1_->windowWidth(), rh = LEAD1_->windowHeight();
  // Along a side where the picture is longer than the window, the offset stays in [window - extent, 0].
  const auto along = [](double offset, double delta, double extent, double window) {
    if (!(extent > window)) return offset;
    return std::clamp(offset + delta, window - extent, 0.0);
  };
  const double left = along(d.left, dx, d.width, rw);
  const double top = along(d.top, dy, d.height, rh);
  if (left == d.left && top == d.top) return;
  LEAD1_->setDstRect(left, top, d.width, d.height);
  LEAD1_->setDstClipRect(left, top, d.width, d.height);
}

void ctlPicBox::ZoomAtPoint(bool zoomIn, float x, float y) {
  if (!mblnIsBitmapLoaded || mblnMagnifyGlass) return;
  const double nw = LEAD1_->bitmapWidth(), nh = LEAD1_->bitmapHeight();
  const zoomfit::Rect d = dst();
  if (!(nw > 0 && nh > 0) || !(d.width > 0)) return;
  // With an increment of 0.25, f is 1.25 in and 0.75 out. For example, a width of 800 on a
  // 1000-wide bitmap becomes 1000, a ratio of 100.
  const double f = zoomIn ? 1 + msngZoomIncrement : 1 - msngZoomIncrement;
  const double w2 = d.width * f;
  const double ratio = w2 / nw * 100;
  if (!zoomfit::ratioInRange(ratio) || (!zoomIn && float(ratio) < msngZoomRatioMinLimit)) return;
  const double h2 = nh * ratio / 100;
  // The point under the pointer, in the control: after the step the view window fills the control,
  // and the destination is placed so that the same picture point is there again.
  const double px = LEAD1_->windowLeft() + x, py = LEAD1_->windowTop() + y;
  // fx and fy are the fractions of the picture under the pointer. With windowLeft 0, d.left −200,
  // width 800 and x 300: fx = 500/800 = 0.625, and the new left is 300 − 0.625 × 1000 = −325, so
  // the same picture point lies at 300 again.
  const double fx = (px - (LEAD1_->windowLeft() + d.left)) / d.width;
  const double fy = (py - (LEAD1_->windowTop() + d.top)) / d.height;
  LEAD1_->setPainting(false);
  LEAD1_->setAutoScroll(false);
  mdblZoomRatio = ratio;
  ShowAtDestination({px - fx * w2, py - fy * h2, w2, h2});
  Q_EMIT ZoomAtPointAfter();
}

void ctlPicBox::ZoomFitWithin(float maxWidth, float maxHeight) {
  if (!mblnIsBitmapLoaded) return;
  const double nw = LEAD1_->bitmapWidth(), nh = LEAD1_->bitmapHeight();
  if (!(nw > 0 && nh > 0) || !(maxWidth > 0 && maxHeight > 0)) return;
  // The scale is capped at 1, so a picture is never enlarged. For example, 2000 × 1000 within 1000
  // × 1000 gives s = 0.5, 1000 × 500 and a ratio of 50.
  const double s = std::min({1.0, maxWidth / nw, maxHeight / nh});
  LEAD1_->setPainting(false);
  LEAD1_->setAutoScroll(false);
  mdblZoomRatio = s * 100;
  ShowAtDestination({0, 0, nw * s, nh * s});
  Q_EMIT AlignBestFitToWindowAfter();
}

// ---- Zoom window, magnifier and input ------------------------------------------------------------

void ctlPicBox::ZoomWindow() {
  // Arms only; the next mouse down on the view starts the rubber band.
  if (mblnIsBitmapLoaded) mblnZoomWindowArmed = true;
}

// When armed, the press starts a rubber band in place of the view's own mouse handling. Otherwise
// a left press outside the magnifier re-lays out. MouseDown is raised in every case, with the
// view's coordinates.
void ctlPicBox::onViewMouseDown(int button, int shift, double x, double y) {
  if (mblnZoomWindowArmed) {
    LEAD1_->setDefaultMouseTracking(false);
    LEAD1_->setRubberBand(true);
    LEAD1_->setMousePointer(RasterView::kPointerCross);
  } else if (!mblnMagnifyGlass && button == 1) {
    ResizeLayout();
  }
  int16_t b = int16_t(button), s = int16_t(shift);
  float fx = float(x), fy = float(y);
  Q_EMIT MouseDown(b, s, fx, fy);
}

// Any release disarms and restores tracking; the zoom itself runs from rubberBandFinished.
void ctlPicBox::onViewMouseUp(int, int, double, double) {
  if (!mblnZoomWindowArmed) return;
  LEAD1_->setDefaultMouseTracking(true);
  LEAD1_->setRubberBand(false);
  LEAD1_->setMousePointer(RasterView::kPointerDefault);
  mblnZoomWindowArmed = false;
}

void ctlPicBox::ZoomToRubberBand() {
  if (!mblnIsBitmapLoaded) return;
  LEAD1_->setMousePointer(RasterView::kPointerDefault);
  LEAD1_->setPainting(false);
  const QRectF raw = LEAD1_->rubberBandRect();
  // The band is normalised first, so a band dragged up or left still has a positive size.
  const zoomfit::Rect band = zoomfit::normaliseBand(raw.left(), raw.top(), raw.width(), raw.height());
  const zoomfit::BandZoom zoom =
      zoomfit::rubberBandZoom(band, dst(), sw(), sh(), LEAD1_->bitmapWidth(), LEAD1_->bitmapHeight());
  if (!zoom.accepted) {
    // Refused (beyond the ratio limits, or a band of no area): the view shows what it showed.
    LEAD1_->setPainting(true);
    LEAD1_->show();
    return;
  }
  mdblZoomRatio = zoom.ratio;
  ShowAtDestination(zoom.dst);
  Q_EMIT ZoomWindowActionAfter();
}

void ctlPicBox::setMagnifyGlass(bool value) {
  if (value && !mblnMagnifyGlass) {
    // The flag is set only after the magnifier started, so a start that throws leaves it false.
    StartMagnifier();
    mblnMagnifyGlass = true;
  } else if (!value && mblnMagnifyGlass) {
    StopMagnifier();
    mblnMagnifyGlass = false;
  }
}

void ctlPicBox::StartMagnifier() {
  LEAD1_->setDefaultMouseTracking(false);
  LEAD1_->setMousePointer(RasterView::kPointerDefault);
  // The zoom is rounded half to even to an integer; the other arguments are fixed.
  LEAD1_->startMagnifier(msngMagnifyGlassWidth, msngMagnifyGlassHeight, int(roundHalfEven(msngMagnifyGlassZoom)),
                         ColorRef(kRed), LEAD1_->backColor(), false, 1.0, true, 1, true, true);
}

void ctlPicBox::StopMagnifier() {
  LEAD1_->stopMagnifier();
  LEAD1_->setDefaultMouseTracking(true);
}

void ctlPicBox::mousePressEvent(QMouseEvent *event) {
  mblnSurfaceDoubleClick = false;
  // Presses on the control's own surface, outside the view, are reported relative to the content
  // area and in twips.
  const QPointF p = event->position() - QPointF(contentsRect().topLeft());
  int16_t button = int16_t(buttonCodeFromQt(event->button()));
  int16_t shift = int16_t(shiftMaskFromQt(event->modifiers()));
  float x = float(p.x() * twipsPerPixelX()), y = float(p.y() * twipsPerPixelY());
  event->accept();
  Q_EMIT MouseDown(button, shift, x, y);
}

void ctlPicBox::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
  // A click needs the release inside the control and no double click since the press, so the
  // release that ends a double click raises no MouseClick.
  const bool click = !mblnSurfaceDoubleClick && rect().contains(event->position().toPoint());
  mblnSurfaceDoubleClick = false;
  if (click) Q_EMIT MouseClick();
}

void ctlPicBox::mouseDoubleClickEvent(QMouseEvent *event) {
  event->accept();
  mblnSurfaceDoubleClick = true;
  Q_EMIT MouseDblClick();
}

void ctlPicBox::keyPressEvent(QKeyEvent *event) {
  event->accept();
  Q_EMIT KeyboardDown(int16_t(virtualKeyFromQt(event->key())), int16_t(shiftMaskFromQt(event->modifiers())));
}

void ctlPicBox::wheelEvent(QWheelEvent *event) {
  // Ctrl + wheel beside a picture smaller than the control zooms about the pointer as on it.
  if ((event->modifiers() & Qt::ControlModifier) && event->angleDelta().y() != 0 && mblnIsBitmapLoaded) {
    // The position is taken relative to the view and turned into view units, as the view's own
    // zoomWheel reports it.
    const QPointF p = event->position() - QPointF(LEAD1_->pos());
    mblnWheelZoomed = true;
    ZoomAtPoint(event->angleDelta().y() > 0, float(p.x() * LEAD1_->unitsPerPixelX()),
                float(p.y() * LEAD1_->unitsPerPixelY()));
  }
  // The hook on this window raises MouseWheel; the host must not see the turn again.
  event->accept();
}

// ---- Files, pictures, clipboard ------------------------------------------------------------------

void ctlPicBox::FileOpen(const QString &strFileName) { FileOpenWithPage(strFileName, 1); }

// Nothing is loaded here. A failed information read (non-zero result) or an exception raises
// BeforeFileOpen with false and 0 × 0. With information before load off, the size announced is the
// one kept from the properties.
void ctlPicBox::FileOpenWithPage(const QString &strFileName, int32_t lngPageNumber) {
  try {
    mstrCurrentFileName = strFileName;
    mlngPageNumber = lngPageNumber;
    if (mblnGetInfoBeforeLoad) {
      // The information of the first page announces the size, whichever page is asked for.
      if (LEAD1_->readFileInfo(strFileName, 1) != 0) {
        bool ok = false;
        float width = 0, height = 0;
        Q_EMIT BeforeFileOpen(ok, width, height);
        return;
      }
      mintImageColorBit = int16_t(LEAD1_->infoBits());
      msngImageSizeWidth = float(LEAD1_->infoWidth());
      msngImageSizeHeight = float(LEAD1_->infoHeight());
    }
    bool ok = true;
    Q_EMIT BeforeFileOpen(ok, msngImageSizeWidth, msngImageSizeHeight);
  } catch (...) {
    logIgnoredError("ctlPicBox: read the file information before opening");
    bool ok = false;
    float width = 0, height = 0;
    Q_EMIT BeforeFileOpen(ok, width, height);
  }
}

// The view is centred for the announced size and its destination and source are set to the window;
// after loading, the bitmap's real size replaces the announced one.
void ctlPicBox::FileOpenAction() {
  CenterClientForSize(msngImageSizeWidth, msngImageSizeHeight);
  LEAD1_->setAutoSetRects(true);
  const double cw = LEAD1_->windowWidth(), ch = LEAD1_->windowHeight();
  setDst({0, 0, cw, ch});
  LEAD1_->setSrcRect(0, 0, cw, ch);
  LEAD1_->show();
  LEAD1_->load(mstrCurrentFileName, mintImageColorBit, mlngPageNumber, 1);
  msngDisplayedWidth = msngImageSizeWidth = float(LEAD1_->bitmapWidth());
  msngDisplayedHeight = msngImageSizeHeight = float(LEAD1_->bitmapHeight());
  mblnIsBitmapLoaded = true;
  // The new page is shown at its natural size: the ratio of the page before no longer holds.
  mdblZoomRatio = 100;
  RecomputeZoomRatioMinLimit();
}

int16_t ctlPicBox::FileOpenSilent(const QString &strFileName) { return FileOpenSilentWithPage(strFileName, 1); }

// Returns 0 on success and 1 on failure. It leaves mblnIsBitmapLoaded, mstrCurrentFileName and the
// zoom ratio unchanged, and the view stays hidden.
int16_t ctlPicBox::FileOpenSilentWithPage(const QString &strFileName, int32_t lngPageNumber) {
  try {
    mlngPageNumber = lngPageNumber;
    if (LEAD1_->readFileInfo(strFileName, 1) != 0) return 1;
    mintImageColorBit = int16_t(LEAD1_->infoBits());
    LEAD1_->hide();
    LEAD1_->load(strFileName, mintImageColorBit, mlngPageNumber, 1);
    msngDisplayedWidth = msngImageSizeWidth = float(LEAD1_->bitmapWidth());
    msngDisplayedHeight = msngImageSizeHeight = float(LEAD1_->bitmapHeight());
    return 0;
  } catch (...) {
    logIgnoredError("ctlPicBox: open a file silently");
    return 1;
  }
}

void ctlPicBox::FileSave(const QString &) {
  // Accepted and ignored: this control writes no files (hosts save through the image file dialogs).
}

void ctlPicBox::SavePictureToFile(const QString &) {
  // Accepted and ignored, as FileSave.
}

QImage ctlPicBox::GetPicture() const { return LEAD1_->picture(); }

QString ctlPicBox::PictureDamage() const { return LEAD1_->bitmapDamage(); }

// The new picture counts as loaded and is laid out at once; the zoom ratio is not changed.
void ctlPicBox::SetPicture(const QImage &objPicture) {
  LEAD1_->setPicture(objPicture);
  msngDisplayedWidth = float(LEAD1_->bitmapWidth());
  msngDisplayedHeight = float(LEAD1_->bitmapHeight());
  mblnIsBitmapLoaded = true;
  ResizeLayout();
}

// mblnIsBitmapLoaded stays as it was; the size guards in the zoom and fit steps handle the empty
// bitmap.
void ctlPicBox::BitmapClear() { LEAD1_->clearBitmap(); }

void ctlPicBox::BitmapToClient(float sngBitmapX, float sngBitmapY, float &sngClientX, float &sngClientY) {
  const QPointF p = LEAD1_->bitmapToClient(QPointF(sngBitmapX, sngBitmapY));
  sngClientX = float(p.x());
  sngClientY = float(p.y());
}

void ctlPicBox::ClientToBitmap(float sngClientX, float sngClientY, float &sngBitmapX, float &sngBitmapY) {
  // Without a bitmap the outputs keep the values the caller passed in.
  if (!mblnIsBitmapLoaded) return;
  const QPointF p = LEAD1_->clientToBitmap(QPointF(sngClientX, sngClientY));
  sngBitmapX = float(p.x());
  sngBitmapY = float(p.y());
}

void ctlPicBox::GetClientBitmapSize(float &ClientBitmapWidth, float &ClientBitmapHeight) {
  ClientBitmapWidth = float(LEAD1_->bitmapWidth());
  ClientBitmapHeight = float(LEAD1_->bitmapHeight());
}

void ctlPicBox::GetClientSize(float &sngLeft, float &sngTop, float &sngWidth, float &sngHeight) {
  sngLeft = float(LEAD1_->windowLeft());
  sngTop = float(LEAD1_->windowTop());
  sngWidth = float(LEAD1_->windowWidth());
  sngHeight = float(LEAD1_->windowHeight());
}

void ctlPicBox::CopyToClipboard() { LEAD1_->copyToClipboard(kClipboardFlags); }

int16_t ctlPicBox::Render(DeviceContext hPrinterDC, float sngLeft, float sngTop, float sngWidth, float sngHeight) {
  // The view's result is narrowed to int16 without a range check.
  return int16_t(LEAD1_->render(hPrinterDC, sngLeft, sngTop, sngWidth, sngHeight));
}

void ctlPicBox::ImageInvert() { LEAD1_->invert(); }

}  // namespace ombrix
