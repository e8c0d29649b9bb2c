// ctlPicBox: the picture box control — shows one raster image inside a rectangle of its host.
//
// It owns the raster view LEAD1 (decodes and paints; the control moves and sizes this child window
// and sets its destination rectangle to zoom, fit, scroll and snap), the invisible background
// picture holder picBackground, three mouse wheel hooks (on LEAD1, on picBackground and on the
// control itself) and a desktop work area reader asked once at creation. The control is a
// container: a host may place its own widgets inside it; the control never moves or sizes them.
//
// Units: positions and sizes the control takes or gives are in client units, set by
// ClientScaleMode (1 = twips, the start value; 3 = pixels). ScaleWidth/ScaleHeight, the control's
// own size and the work area are in twips. The zoom ratio is the destination width divided by the
// natural width, in percent. The arithmetic lives in picbox/zoomfit.h.
//
// Method arguments the control never writes back are taken by value or const reference; event
// arguments are references (handlers may change them).
//
// Loading is two-phase: FileOpen/FileOpenWithPage read the file information and raise
// BeforeFileOpen with the expected size; the host then calls FileOpenAction, which loads and shows
// the page. Errors: accessors never validate; operations on the raster view raise the engine's
// ComponentError to the caller unless a member says otherwise. Signals are connected directly.
//
// Members are declared in the order of the control's interface: alphabetical ignoring case, a
// property's get before its set, ImageInvert last.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <memory>

#include "picbox/zoomfit.h"
#include "platform/win/colors.h"
#include "platform/win/propertybag.h"
#include "platform/win/window.h"

namespace ombrix {

class RasterView;
class clsMouseWheel;
class clsDesktopArea;

class ctlPicBox : public QFrame {
  Q_OBJECT
 public:
  // Desktop work area in twips: left, top, width, height.
  struct Area {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
  };
  using LayoutState = zoomfit::LayoutState;

  explicit ctlPicBox(QWidget *parent = nullptr);
  ~ctlPicBox() override;

  // ---- Interface, in its order ----
  void setAnimationEnable(bool value);
  void setAnimationLoop(bool value);
  int32_t BackgroundColor() const { return mlngBackgroundColor; }
  void setBackgroundColor(int32_t value) { mlngBackgroundColor = value; }
  void BitmapClear();
  void BitmapToClient(float sngBitmapX, float sngBitmapY, float &sngClientX, float &sngClientY);
  int16_t BorderStyle() const { return mintBorderStyle; }
  void setBorderStyle(int16_t value);
  int16_t ClientScaleMode() const { return mintClientScaleMode; }
  void setClientScaleMode(int16_t value);
  void ClientToBitmap(float sngClientX, float sngClientY, float &sngBitmapX, float &sngBitmapY);
  bool ClientVisible() const;
  void setClientVisible(bool value);
  void CopyToClipboard();
  void FileOpen(const QString &strFileName);
  void FileOpenAction();
  int16_t FileOpenSilent(const QString &strFileName);
  int16_t FileOpenSilentWithPage(const QString &strFileName, int32_t lngPageNumber);
  void FileOpenWithPage(const QString &strFileName, int32_t lngPageNumber);
  void FileSave(const QString &strFileName);
  void ForceResizeEvent();
  void GetClientBitmapSize(float &ClientBitmapWidth, float &ClientBitmapHeight);
  void GetClientSize(float &sngLeft, float &sngTop, float &sngWidth, float &sngHeight);
  bool GetInfoBeforeLoad() const { return mblnGetInfoBeforeLoad; }
  void setGetInfoBeforeLoad(const bool &value) { mblnGetInfoBeforeLoad = value; }
  QImage GetPicture() const;
  // Why the picture shown is incomplete (a damaged file read in part); empty when it is whole.
  QString PictureDamage() const;
  int32_t hwnd() const;
  int16_t ImageColorBit() const { return mintImageColorBit; }
  void setImageColorBit(const int16_t &value) { mintImageColorBit = value; }
  float ImageDSTHeight() const;
  float ImageDSTWidth() const;
  float ImageSizeHeight() const { return msngImageSizeHeight; }
  void setImageSizeHeight(const float &value) { msngImageSizeHeight = value; }
  float ImageSizeWidth() const { return msngImageSizeWidth; }
  void setImageSizeWidth(const float &value) { msngImageSizeWidth = value; }
  bool IsBitmapLoaded() const { return mblnIsBitmapLoaded; }
  void LoadBackgroundParameter();
  bool MagnifyGlass() const { return mblnMagnifyGlass; }
  void setMagnifyGlass(bool value);
  float MagnifyGlassHeight() const { return msngMagnifyGlassHeight; }
  void setMagnifyGlassHeight(float value) { msngMagnifyGlassHeight = value; }
  float MagnifyGlassWidth() const { return msngMagnifyGlassWidth; }
  void setMagnifyGlassWidth(float value) { msngMagnifyGlassWidth = value; }
  float MagnifyGlassZoom() const { return msngMagnifyGlassZoom; }
  void setMagnifyGlassZoom(float value) { msngMagnifyGlassZoom = value; }
  float MinControlSizeHeight() const { return msngMinControlSizeHeight; }
  void setMinControlSizeHeight(float value) { msngMinControlSizeHeight = value; }
  float MinControlSizeWidth() const { return msngMinControlSizeWidth; }
  void setMinControlSizeWidth(float value) { msngMinControlSizeWidth = value; }
  int16_t RasterizeViewMode() const;
  void setRasterizeViewMode(const int16_t &value);
  int16_t RasterizeViewportHeight() const;
  void setRasterizeViewportHeight(const int16_t &value);
  int16_t RasterizeViewportWidth() const;
  void setRasterizeViewportWidth(const int16_t &value);
  // Draws the bitmap into a device context (a PainterDC of platform/rasterview, or a painting
  // window's context) at the rectangle in that context's units; the view's result code.
  int16_t Render(DeviceContext hPrinterDC, float sngLeft, float sngTop, float sngWidth, float sngHeight);
  void SavePictureToFile(const QString &strFileName);
  float ScaleHeight() const;
  float ScaleWidth() const;
  void SetPicture(const QImage &objPicture);
  float SnapWindowMarginHeight() const { return msngSnapWindowMarginHeight; }
  void setSnapWindowMarginHeight(float value) { msngSnapWindowMarginHeight = value; }
  float SnapWindowMarginWidth() const { return msngSnapWindowMarginWidth; }
  void setSnapWindowMarginWidth(float value) { msngSnapWindowMarginWidth = value; }
  bool SnapWindowToBitmap() const { return mblnSnapWindowToBitmap; }
  void setSnapWindowToBitmap(bool value);
  bool UseBackgroundPicture() const { return mblnUseBackgroundPicture; }
  void setUseBackgroundPicture(bool value);
  bool WindowFullToDTA() const { return mblnWindowFullToDTA; }
  // Throws std::overflow_error("Overflow") when the view's value does not fit 16 bits.
  int16_t WMFResolution() const;
  void setWMFResolution(const int16_t &value);
  void ZoomActualSize();
  bool ZoomBestFitToWindow() const { return mblnZoomBestFitToWindow; }
  void setZoomBestFitToWindow(bool value);
  void ZoomIn();
  float ZoomIncrement() const { return msngZoomIncrement; }
  void setZoomIncrement(float value) { msngZoomIncrement = value; }
  void ZoomOut();
  float ZoomRatio() const { return static_cast<float>(mdblZoomRatio); }
  float ZoomRatioMinLimit() const { return msngZoomRatioMinLimit; }
  void ZoomSetRatio(float sngZoomRatio);
  bool ZoomStretchToWindow() const { return mblnZoomStretchToWindow; }
  void setZoomStretchToWindow(bool value);
  void ZoomWindow();
  void ImageInvert();

  // ---- Viewing beyond the zoom steps ----
  // Moves the picture inside the view by (dx, dy) client units where it is larger than the view
  // (a drag with the left button does this); it never leaves a gap at either end.
  void PanBy(float dx, float dy);
  // One zoom step in or out keeping the picture's point under (x, y) (client units of the raster
  // view window) in place; Ctrl + wheel does this. Raises ZoomAtPointAfter when the ratio changed.
  void ZoomAtPoint(bool zoomIn, float x, float y);
  // Shows the loaded picture reduced so that it fits maxWidth x maxHeight (client units), never
  // enlarged, without the zoom steps' lower limit; the window snaps around it as after a zoom.
  // Raises AlignBestFitToWindowAfter.
  void ZoomFitWithin(float maxWidth, float maxHeight);

  // ---- Design-time properties in the container's store ----
  void ReadProperties(const PropertyBag &bag);
  void WriteProperties(PropertyBag &bag) const;

  // ---- Internal state, readable for the host's diagnostics and for tests ----
  RasterView *LEAD1() const { return LEAD1_; }
  QWidget *picBackground() const { return picBackground_; }
  clsMouseWheel *mobjMouseWheel(int index) const;  // 1..3
  const Area &WorkArea() const { return mWorkArea; }
  LayoutState CurrentLayoutState() const { return mLayoutState; }
  float DisplayedWidth() const { return msngDisplayedWidth; }
  float DisplayedHeight() const { return msngDisplayedHeight; }
  bool ZoomWindowArmed() const { return mblnZoomWindowArmed; }
  const QString &CurrentFileName() const { return mstrCurrentFileName; }
  int32_t PageNumber() const { return mlngPageNumber; }
  // The 1700 x 1300 background picture: white with a light grey diagonal lattice every 8 pixels.
  static QImage backgroundPicture();

 Q_SIGNALS:
  void BeforeFileOpen(bool &blnGetInfoSucess, float &sngInfoWidth, float &sngInfoHeight);
  void AlignBestFitToWindowAfter();
  void AlignSnapWindowAfter(float &sngControlWidth, float &sngControlHeight);
  void ZoomWindowActionAfter();
  void ZoomAtPointAfter();
  void MouseDown(int16_t &Button, int16_t &Shift, float &X, float &Y);
  void MouseDblClick();
  void MouseClick();
  void KeyboardDown(int16_t KeyCode, int16_t Shift);
  void MouseWheel(int32_t &lngZDelta);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  // Layout steps.
  void ComputeLayoutState();
  void PlaceClientWindow();
  void ResizeLayout();
  void ClampDestinationOffset();
  void FitClientToImage();
  void AlignBestFitToWindow();
  void AlignStretchToWindow();
  void AlignSnapWindow();
  void LeaveFitModes();
  void BestFitOnStep();
  void ZoomStep(bool zoomIn);
  void ApplyZoomRatio(double ratio);
  void ApplyActualSize();
  void ApplyZoomResult(const zoomfit::ApplyResult &result);
  void CenterClientForSize(float width, float height);
  void ZoomToRubberBand();
  void StartMagnifier();
  void StopMagnifier();
  void RecomputeZoomRatioMinLimit();

  // Raster view input.
  void onViewMouseDown(int button, int shift, double x, double y);
  void onViewMouseUp(int button, int shift, double x, double y);

  // Geometry helpers in client units.
  double sw() const;
  double sh() const;
  zoomfit::Rect dst() const;
  zoomfit::Rect clientWindow() const;
  void setDst(const zoomfit::Rect &r);
  // After a zoom: the view fills the control, the bitmap is painted at the new destination and the
  // window snaps around it (or the layout follows); painting comes back on.
  void ShowAtDestination(const zoomfit::Rect &destination);
  void moveClient(const zoomfit::Rect &r);
  double clientUnitsPerTwipX() const;
  double clientUnitsPerTwipY() const;

  RasterView *LEAD1_ = nullptr;
  QWidget *picBackground_ = nullptr;
  std::unique_ptr<clsMouseWheel> mobjMouseWheel1;
  std::unique_ptr<clsMouseWheel> mobjMouseWheel2;
  std::unique_ptr<clsMouseWheel> mobjMouseWheel3;
  std::unique_ptr<clsDesktopArea> mobjDesktopArea;
  QImage mpicBackground;  // picBackground's picture
  QPixmap mpixBackground;  // the same, ready for painting
  bool mblnShowPicture = false;  // the control's own picture is the background picture
  int32_t mlngSurfaceColor = 0;  // the control's own background colour

  // Properties.
  int32_t mlngBackgroundColor = 0;
  int16_t mintBorderStyle = 0;
  int16_t mintClientScaleMode = 1;
  bool mblnGetInfoBeforeLoad = true;
  int16_t mintImageColorBit = 24;
  float msngImageSizeWidth = 500;
  float msngImageSizeHeight = 500;
  bool mblnIsBitmapLoaded = false;
  bool mblnMagnifyGlass = false;
  float msngMagnifyGlassWidth = 0;
  float msngMagnifyGlassHeight = 0;
  float msngMagnifyGlassZoom = 0;
  float msngMinControlSizeWidth = 0;
  float msngMinControlSizeHeight = 0;
  float msngSnapWindowMarginWidth = 0;
  float msngSnapWindowMarginHeight = 0;
  bool mblnSnapWindowToBitmap = false;
  bool mblnUseBackgroundPicture = false;
  bool mblnWindowFullToDTA = false;
  bool mblnZoomBestFitToWindow = false;
  float msngZoomIncrement = 0;
  double mdblZoomRatio = 100;
  float msngZoomRatioMinLimit = 0;
  bool mblnZoomStretchToWindow = false;

  // Internal state.
  float msngDisplayedWidth = 0;
  float msngDisplayedHeight = 0;
  Area mWorkArea;
  LayoutState mLayoutState = LayoutState::Fits;
  bool mblnZoomWindowArmed = false;
  bool mblnSurfaceDoubleClick = false;  // the release ending a double click is no click
  bool mblnWheelZoomed = false;  // the wheel turn the hooks report next was a Ctrl + wheel zoom
  QString mstrCurrentFileName;
  int32_t mlngPageNumber = 1;
};

}  // namespace ombrix
