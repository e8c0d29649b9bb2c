// PreviewWidget: shows the pages of a PrintDocument on screen through the same replay that prints
// them, with page navigation, a zoom in percent between limits and four zoom modes.
//
// Zoom 100 % shows the paper at its real size on the screen (the screen's logical dpi). The modes
// WholePage, PageWidth and TwoPages fit the shown page (and the next one) into the window and keep
// fitting on every resize; Thumbnails shows every page small in a grid, and a click on one makes
// it the shown page. setZoom() leaves the fitting modes (mode Percent). Only the pages in view are
// painted; reduced pictures are scaled once and kept by the document, so repaints are cheap.
//
// Notifications: PreviewPageChanged(page) when the shown page changes, ZoomChanged(percent) when
// the zoom changes (by a call, a mode, or a resize in a fitting mode).
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRectF>
#include <vector>

namespace ombrix::printdoc {

class PrintDocument;

class PreviewWidget : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class ZoomMode { Percent, WholePage, PageWidth, TwoPages, Thumbnails };

  explicit PreviewWidget(QWidget *parent = nullptr);
  ~PreviewWidget() override;

  void setDocument(PrintDocument *document);
  PrintDocument *document() const { return document_; }

  // Shown page, 1-based (0 while the document has no page); set values are clamped to the pages.
  // The page asked for is kept when the document is rebuilt (shown again once it has that page).
  int previewPage() const { return page_; }
  void setPreviewPage(int page);
  int pageCount() const;

  double zoom() const { return zoom_; }
  // Sets the zoom in percent (clamped to the limits) and the mode Percent.
  void setZoom(double percent);
  double zoomMin() const { return zoomMin_; }
  double zoomMax() const { return zoomMax_; }
  void setZoomLimits(double minimum, double maximum);
  ZoomMode zoomMode() const { return mode_; }
  void setZoomMode(ZoomMode mode);

  // Where page `page` is drawn, in viewport pixels (empty when it is not laid out in this mode).
  QRectF pageRect(int page) const;
  // The page under a viewport position, 0 for none.
  int pageAt(const QPoint &viewportPos) const;

 Q_SIGNALS:
  void PreviewPageChanged(int page);
  void ZoomChanged(double percent);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void documentChanged();
  void relayout();
  double pixelsPerTwip() const;
  QSizeF paperPixels() const;
  // Pages laid out in the current mode with their rectangles in content coordinates.
  std::vector<std::pair<int, QRectF>> layoutPages() const;
  void setZoomValue(double percent);

  QPointer<PrintDocument> document_;
  int page_ = 0;    // shown
  int wanted_ = 1;  // asked for
  double zoom_ = 100;
  double zoomMin_ = 10;
  double zoomMax_ = 400;
  ZoomMode mode_ = ZoomMode::WholePage;
  QSizeF content_;
};

}  // namespace ombrix::printdoc
