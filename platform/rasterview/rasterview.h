// RasterView: the child window that holds one decoded bitmap and paints it.
//
// Its owner moves and sizes it inside itself and sets the destination rectangle: where the whole
// source rectangle of the bitmap is painted, relative to the view window (a negative left or top
// means the image is scrolled). Painting is clipped to the destination clipping rectangle and the
// window; the rest of the window shows the background colour. The view never changes its own
// geometry or rectangles except when a new bitmap arrives while automatic layout is on (then source,
// destination and clipping rectangle become the bitmap's natural size at 0, 0).
//
// Units. Every position and size it takes or gives — its window geometry in the parent, the
// rectangles, the bitmap's natural size, file information sizes, mouse positions and the rubber
// band — is in its coordinate unit: 1 = twips (the start value), 3 = pixels. Changing the unit
// converts the stored rectangles.
//
// Background work (the rest of a large page, reduced copies) runs on the views' own pool: a page
// decode that is no longer needed — another bitmap came, or the view went away — is cancelled, and
// the program's shutdown step (shutdownWorkers) cancels and joins all of it.
//
// Painting stays fast at any size and zoom: see ImagePyramid. Reduced copies of large bitmaps are
// built on a worker thread the first time a zoom needs them; until they arrive (a fraction of a
// second for 100 MP) the view paints from the smallest copy it has and repaints when they come.
// The painting switch only stops the
// view from scheduling repaints for its own changes (so a sequence of changes is drawn once, when it
// is switched on again); a repaint the window system asks for always shows the current state.
//
// Input: mouse and key events are raised as signals with the button, shift and key codes of the
// desktop conventions (buttons 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; virtual key
// codes). Wheel events are taken (not passed to the parent); hooks on the window see them first.
//
// File operations throw ombrix::ComponentError from the raster engine, except readFileInfo, which
// returns the engine's result code. GUI thread only.
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/raster/rasterengine.h"
#include "platform/rasterview/imagepyramid.h"
#include "platform/win/colors.h"
#include "platform/win/window.h"

namespace ombrix {

// Virtual key code of a Qt key (0 for keys without one).
int virtualKeyFromQt(int qtKey);
// Shift mask (1 Shift, 2 Ctrl, 4 Alt) of Qt keyboard modifiers.
int shiftMaskFromQt(Qt::KeyboardModifiers modifiers);
// Button code (1 left, 2 right, 4 middle, 0 other) of a Qt mouse button.
int buttonCodeFromQt(Qt::MouseButton button);

// The largest size a view decodes `info`'s page at (stored orientation): the page's own, or halved
// until the decoded page and the reduced copies a view makes of it (together 4/3 of a 32-bit copy
// beyond the page itself) fit the engine's memory limit. A page over it is decoded reduced where
// its format can (JPEG's DCT scaling, PNG's streamed reduction, WebP); the others come whole within
// the engine's limit on one page.
QSize displayDecodeSize(const raster::FileInfo &info);

class RasterView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kScaleTwips = 1;
  static constexpr int kScalePixels = 3;
  static constexpr int kPointerDefault = 0;
  static constexpr int kPointerArrow = 1;
  static constexpr int kPointerCross = 2;

  explicit RasterView(QWidget *parent = nullptr);
  ~RasterView() override;

  // ---- Units ----
  int scaleMode() const { return scaleMode_; }
  // 1 (twips) or 3 (pixels); other values are ignored.
  void setScaleMode(int mode);
  // Client units per device pixel, horizontally and vertically.
  double unitsPerPixelX() const;
  double unitsPerPixelY() const;

  // ---- Bitmap ----
  bool hasBitmap() const { return pending_ != nullptr || !pyramid_.isNull(); }
  // The damage the bitmap shown now was loaded with (raster::pageDamage); never waits for a decode.
  QString bitmapDamage() const { return raster::pageDamage(pyramid_.image()); }
  // The whole bitmap. A large page shown from its top rows first is completed here (waiting for its
  // background decode) before it is handed out.
  const QImage &bitmap() const;
  // A load still completing in the background (the top rows are shown meanwhile).
  bool decodePending() const { return pending_ != nullptr; }
  // The rows of that load so far (null when none is pending).
  const raster::RowProgress *decodeProgress() const { return pending_ ? &pending_->rows : nullptr; }
  // Natural size of the bitmap in client units (0 without a bitmap).
  double bitmapWidth() const;
  double bitmapHeight() const;
  // Reads the file's information for `page`; returns the engine's result code (0 = success). The
  // information sizes are then available in client units (as shown: turned when the display
  // options apply the page's orientation).
  int readFileInfo(const QString &path, int page = 1);
  const raster::FileInfo &fileInfo() const { return info_; }
  double infoWidth() const;
  double infoHeight() const;
  int infoBits() const { return info_.bitsPerPixel; }
  // Loads `count` pages (only 1 is supported) starting at `page` (1-based) at `bitsPerPixel`
  // (0 = the file's own). Vector files are rasterised with the vector settings. Throws
  // ComponentError; on failure the current bitmap stays.
  void load(const QString &path, int bitsPerPixel, int page, int count = 1);
  // The bitmap as a picture (null when none) and a picture to show.
  QImage picture() const { return bitmap(); }
  void setPicture(const QImage &picture);
  // Releases the bitmap; rectangles stay.
  void clearBitmap();
  // Inverts the colours of the bitmap (alpha kept). Throws when there is none.
  void invert();
  // Puts the bitmap on the clipboard (`flags` is accepted for callers that pass one; not needed).
  // Throws ComponentError when there is no bitmap.
  void copyToClipboard(int flags = 0);

  // ---- Rectangles (client units) ----
  QRectF dstRect() const { return dst_; }
  void setDstRect(double left, double top, double width, double height);
  void setDstLeft(double v);
  void setDstTop(double v);
  void setDstWidth(double v);
  void setDstHeight(double v);
  QRectF dstClipRect() const { return clip_; }
  void setDstClipRect(double left, double top, double width, double height);
  void setDstClipLeft(double v);
  void setDstClipTop(double v);
  // Part of the bitmap that is painted (bitmap client units); an empty one means the whole bitmap.
  QRectF srcRect() const { return src_; }
  void setSrcRect(double left, double top, double width, double height);

  // ---- Window in the parent (client units, from the parent's contents origin inside its frame) ----
  double windowLeft() const;
  double windowTop() const;
  double windowWidth() const;
  double windowHeight() const;
  void moveWindow(double left, double top, double width, double height);
  void setWindowWidth(double width);
  void setWindowHeight(double height);

  // ---- Switches and settings ----
  bool painting() const { return painting_; }
  // Switching on repaints.
  void setPainting(bool on);
  // Repaints now, whatever the painting switch says.
  void forceRepaint();
  bool autoScroll() const { return autoScroll_; }
  void setAutoScroll(bool on) { autoScroll_ = on; }
  bool autoSetRects() const { return autoSetRects_; }
  void setAutoSetRects(bool on) { autoSetRects_ = on; }
  // Kept for the owner; the view never sizes itself, its owner places it on every layout.
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool on) { autoSize_ = on; }
  ColorRef backColor() const { return backColor_; }
  void setBackColor(ColorRef color);
  int mousePointer() const { return mousePointer_; }
  void setMousePointer(int pointer);
  // The view's own pointer handling (its pointer shape over the bitmap); owners switch it off while
  // the rubber band or the magnifier runs.
  bool defaultMouseTracking() const { return mouseTracking_; }
  void setDefaultMouseTracking(bool on);

  // ---- Rubber band ----
  bool rubberBand() const { return rubberBandOn_; }
  // While on, a mouse press starts a band that follows the mouse until the button is released;
  // then rubberBandFinished is raised (before mouseUp).
  void setRubberBand(bool on);
  // The last band: left, top at the press, width and height negative when dragged up or left.
  QRectF rubberBandRect() const { return band_; }

  // ---- Magnifying glass ----
  struct Magnifier {
    double width = 0;    // client units
    double height = 0;
    int zoom = 200;      // percent of the displayed image
    ColorRef borderColor = 0x0000FF;
    ColorRef backColor = 0xFFFFFF;
  };
  // Starts a rectangular glass of the given size (client units) and zoom (percent of the displayed
  // image) that follows the mouse over the view, with a one-pixel border in `borderColor` and
  // `backColor` where the glass shows no image. Six further style values callers may pass are
  // accepted and not used: this glass is always rectangular with a plain border.
  void startMagnifier(double width, double height, int zoom, ColorRef borderColor, ColorRef backColor,
                      bool style1 = false, double style2 = 1.0, bool style3 = true, int style4 = 1,
                      bool style5 = true, bool style6 = true);
  void stopMagnifier();
  bool magnifierActive() const { return magnifierOn_; }
  const Magnifier &magnifier() const { return magnifier_; }
  // Glass rectangle in widget pixels (empty when not shown).
  QRect glassRect() const;

  // ---- Point conversion (client units) ----
  QPointF clientToBitmap(const QPointF &client) const;
  QPointF bitmapToClient(const QPointF &bitmap) const;

  // ---- Render into another painter ----
  // Draws the source rectangle of the bitmap into `target` (the painter's device units). Returns 0,
  // or a raster engine result code (InvalidArgument: no bitmap or an empty target).
  int render(QPainter &painter, const QRectF &target);
  // The same into a device context: a PainterDC, or the window device context of a widget that is
  // painting. Returns InvalidArgument for an unknown context.
  int render(DeviceContext dc, double left, double top, double width, double height);

  // ---- Animation and vector settings ----
  bool animation() const { return animation_; }
  void setAnimation(bool on) { animation_ = on; }
  bool animationLoop() const { return animationLoop_; }
  void setAnimationLoop(bool on) { animationLoop_ = on; }
  int32_t wmfResolution() const { return vector_.resolution; }
  void setWmfResolution(int32_t dpi) { vector_.resolution = dpi; }
  int rasterizeViewMode() const { return vector_.viewMode; }
  void setRasterizeViewMode(int mode) { vector_.viewMode = mode; }
  int rasterizeViewportWidth() const { return vector_.viewportWidth; }
  void setRasterizeViewportWidth(int v) { vector_.viewportWidth = v; }
  int rasterizeViewportHeight() const { return vector_.viewportHeight; }
  void setRasterizeViewportHeight(int v) { vector_.viewportHeight = v; }
  // Orientation and colour management of the pages loaded from now on (off until set).
  const raster::DisplayOptions &displayOptions() const { return display_; }
  void setDisplayOptions(const raster::DisplayOptions &display) { display_ = display; }

  // ---- Panning ----
  // A drag with the left button (not while the rubber band or the magnifier runs) is a pan: once the
  // pointer has moved the platform's drag distance, `panned` reports each movement (client units,
  // the direction the picture follows) and the release is no click. The owner moves the destination
  // rectangle; where it is larger than the window, the view draws position bars along its bottom
  // and right edges.
  bool panDragging() const { return panDragging_; }
  // The position bars drawn now, in widget pixels (empty when the picture fits that way).
  QRect horizontalPositionBar() const;
  QRect verticalPositionBar() const;

  // Number of paint events handled (for tests and benchmarks).
  int paintCount() const { return paintCount_; }
  // Reduced copies of the bitmap built so far (1 = the bitmap alone), and whether more are being
  // built in the background.
  int pyramidLevels() const { return pyramid_.levelsBuilt(); }
  bool buildingLevels() const { return building_; }
  // Reduced copies are built in the background when the copy they start from has at least this
  // many pixels; meanwhile the view paints from the smallest copy it has.
  static constexpr qint64 kBackgroundBuildPixels = 4 * 1024 * 1024;

  // What became of the full-page decodes of all views since the start: completed (a load checks for
  // a cancel at its very end, so a page it returns was done before any cancel), or cancelled because
  // their page was no longer shown (a new bitmap, the view gone, or the program's shutdown step);
  // and how often a view asked to cancel the decode of a page it stopped showing (finished or not).
  struct DecodeStats {
    int completed = 0;
    int cancelled = 0;
    int cancelRequests = 0;
  };
  static DecodeStats decodeStats();

  // Starts decoding page 1 of `path` on a worker before any view exists: the program does this at
  // the top of main for the file named on its command line, so the picture is decoded while Qt
  // starts and the window is built. `display` gives the display options the view will load with
  // (called on the worker). Only JPEG, PNG and TIFF pages below the size shown rows first are
  // started (their decoders need nothing of Qt's start-up; a large page's first rows come fast from
  // the view's own decode, and decoding all of it meanwhile would slow the window's start); anything
  // else is left to the view. The first load of a view takes the decode over when it asks for the
  // same page with the same options, and drops it otherwise: the page is decoded once either way.
  static void startEarlyDecode(const QString &path, std::function<raster::DisplayOptions()> display);
  // Drops a decode started early that no view took (the named file is not opened after all).
  static void dropEarlyDecode();

 Q_SIGNALS:
  void clicked();
  void doubleClicked();
  void keyDown(int keyCode, int shift);
  void mouseDown(int button, int shift, double x, double y);
  void mouseUp(int button, int shift, double x, double y);
  void rubberBandFinished();
  // A pan drag moved by (dx, dy) client units.
  void panned(double dx, double dy);
  // The wheel turned with Ctrl held, at a point of the view (client units): zoom about it.
  void zoomWheel(int delta, double x, double y);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void timerEvent(QTimerEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  void newBitmap(const QImage &image);
  void changed();  // repaint when painting is on
  QRectF toPixels(const QRectF &client) const;
  QPointF toClient(const QPointF &pixels) const;
  QRectF sourcePixels() const;
  void paintBitmap(QPainter &painter, const QRectF &target, const QRect &clip);
  void paintGlass(QPainter &painter);
  void paintPositionBars(QPainter &painter);
  bool pannable() const;  // the picture is larger than the view in at least one direction
  bool wantsHand() const;  // the default pointer over a picture that can be dragged
  void applyCursor();
  QPoint parentOrigin() const;
  void bitmapChanged();
  void completePendingDecode();
  // The bitmap's size in pixels (the page being decoded counts with its whole size).
  QSize naturalSize() const;
  // Paints the rows of the page being decoded that are finished so far.
  void paintRows(QPainter &painter, const QRectF &target, const QRect &clip);
  // Maps the stored rows of the page being decoded onto the window.
  QTransform pendingToDevice(const QRectF &target) const;
  // Repaints the rows of the page being decoded that changed since the last look (timer).
  void updateDecodedRows();
  void cancelPendingDecode();
  void pendingDecodeArrived(int generation);
  void requestLevels(int level);
  void levelsArrived(int generation, const std::vector<QImage> &levels);

  // Shared with background builds: they hand their result over only while it lives.
  struct BuildToken {
    RasterView *view;
  };
  std::shared_ptr<BuildToken> buildToken_;
  int generation_ = 0;
  bool building_ = false;
  // The complete decode of a page shown from its top rows: its result (null after a failure), ready
  // when `done` is set.
  struct PendingDecode {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    QImage image;
    std::exception_ptr error;  // why the load failed (image null)
    std::shared_ptr<std::atomic<bool>> cancel;  // set when nobody needs the page any more
    raster::RowProgress rows;  // the page's buffer and the rows decoded so far
    QSize shownSize;           // the page as shown (turned by its orientation)
    int orientation = 1;       // how the stored rows are turned for display
    // The view told when the decode ends (pendingDecodeArrived with this generation); none for a
    // decode started early, whose view waits for it.
    std::weak_ptr<BuildToken> owner;
    int ownerGeneration = -1;
  };
  // Runs a page decode into `pending` (on a worker) and tells its owner when it ends.
  static void runPendingDecode(const std::shared_ptr<PendingDecode> &pending, const QString &path, int page,
                               int bitsPerPixel, raster::LoadOptions options);
  // The decode started early for this page and these options, or null (a decode started early for
  // anything else is dropped).
  static std::shared_ptr<PendingDecode> takeEarlyDecode(const QString &path, int page, int bitsPerPixel,
                                                       const raster::LoadOptions &options);
  std::shared_ptr<PendingDecode> pending_;
  int pendingGeneration_ = -1;
  QBasicTimer rowsTimer_;  // while a page is decoded: repaints its rows as they land
  int rowsSeenPass_ = 0;   // the pass and rows of it already repainted
  int rowsSeen_ = 0;

  ImagePyramid pyramid_;
  raster::FileInfo info_;
  QString infoPath_;  // the file and page info_ was read for
  int infoPage_ = 0;
  raster::VectorSettings vector_;
  raster::DisplayOptions display_;
  int scaleMode_ = kScaleTwips;
  QRectF dst_;
  QRectF clip_;
  QRectF src_;
  bool painting_ = true;
  bool autoScroll_ = true;
  bool autoSetRects_ = true;
  bool autoSize_ = false;
  ColorRef backColor_ = 0xFFFFFF;
  int mousePointer_ = kPointerDefault;
  bool mouseTracking_ = true;
  bool rubberBandOn_ = false;
  bool bandDragging_ = false;
  QRectF band_;
  QPointF bandStartPx_;
  QPointF bandEndPx_;
  bool magnifierOn_ = false;
  Magnifier magnifier_;
  bool glassVisible_ = false;
  QPoint glassCentre_;
  bool animation_ = false;
  bool animationLoop_ = false;
  bool pressed_ = false;
  bool panCandidate_ = false;  // the left button went down where a drag pans
  bool panDragging_ = false;
  bool handCursor_ = false;  // the pointer shows the hand of a picture that can be dragged
  QPointF panStartPx_;
  QPointF panLastPx_;
  bool doublePress_ = false;
  int paintCount_ = 0;
};

}  // namespace ombrix
