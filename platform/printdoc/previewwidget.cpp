/*
 * Shows a PrintDocument's pages inside a scroll area, either at a percent zoom or in a mode that
 * fits the pages to the window. layoutPages works out page rectangles in content pixels from the
 * document's page layout, the viewport width and the zoom. It is recomputed on each call and
 * shared by relayout, hit testing, pageRect and painting. relayout also derives the zoom for the
 * fit modes and sets the scroll ranges. page_ is the page shown, while wanted_ is the last page
 * asked for and is applied again whenever the document changes.
 */
#include "platform/printdoc/previewwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/printdoc/printdoc.h"

namespace ombrix::printdoc {

namespace {
constexpr double kGap = 16;              // pixels around and between pages
constexpr double kThumbnailWidth = 150;  // pixels of a page's width in the thumbnail grid
}  // namespace

PreviewWidget::PreviewWidget(QWidget *parent) : QAbstractScrollArea(parent) {
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
}

PreviewWidget::~PreviewWidget() = default;

void PreviewWidget::setDocument(PrintDocument *document) {
  // Drops every connection from the old document to this widget, so its changes no longer reach
  // documentChanged.
  if (document_) disconnect(document_, nullptr, this, nullptr);
  document_ = document;
  if (document_) connect(document_, &PrintDocument::DocumentChanged, this, &PreviewWidget::documentChanged);
  // Runs with a null document too, which sets the page to 0 and empties the layout.
  documentChanged();
}

int PreviewWidget::pageCount() const {
  return document_ ? document_->pageCount() : 0;
}

void PreviewWidget::documentChanged() {
  // The page asked for stays asked for while a document is rebuilt, so a re-render after a
  // setup change comes back to the page the user was reading.
  const int count = pageCount();
  // For example, with wanted_ 7 and a rebuilt document of 5 pages, page 5 is shown. wanted_ stays
  // 7, so a later rebuild with more pages returns to page 7.
  const int page = count == 0 ? 0 : std::clamp(wanted_, 1, count);
  const bool changed = page != page_;
  page_ = page;
  relayout();
  if (changed) Q_EMIT PreviewPageChanged(page_);
}

void PreviewWidget::setPreviewPage(int page) {
  const int count = pageCount();
  if (count == 0) return;
  page = std::clamp(page, 1, count);
  // wanted_ is updated even when the page shown does not change.
  wanted_ = page;
  if (page == page_) return;
  page_ = page;
  if (mode_ == ZoomMode::Thumbnails) {
    // In thumbnails the view scrolls so the page's row, with its gap, is at the top; the other
    // modes show the page from its top.
    for (const auto &[p, rect] : layoutPages())
      if (p == page_) verticalScrollBar()->setValue(int(rect.top() - kGap));
  } else {
    verticalScrollBar()->setValue(0);
  }
  relayout();
  Q_EMIT PreviewPageChanged(page_);
}

void PreviewWidget::setZoomValue(double percent) {
  const double z = std::clamp(percent, zoomMin_, zoomMax_);
  // The tolerance keeps ZoomChanged from firing when clamping leaves the zoom where it was.
  if (std::abs(z - zoom_) < 1e-9) return;
  zoom_ = z;
  Q_EMIT ZoomChanged(zoom_);
}

void PreviewWidget::setZoom(double percent) {
  mode_ = ZoomMode::Percent;
  setZoomValue(percent);
  relayout();
}

void PreviewWidget::setZoomLimits(double minimum, double maximum) {
  // !(minimum > 0) also rejects NaN. The current zoom is then clamped into the new limits.
  if (!(minimum > 0) || maximum < minimum) return;
  zoomMin_ = minimum;
  zoomMax_ = maximum;
  setZoomValue(zoom_);
  relayout();
}

void PreviewWidget::setZoomMode(ZoomMode mode) {
  mode_ = mode;
  relayout();
}

QSizeF PreviewWidget::paperPixels() const {
  if (!document_) return {};
  const QPageLayout layout = document_->pageLayout();
  const QSizeF points = layout.fullRect(QPageLayout::Point).size();
  // Points times 20 give twips. For example, Letter's 612 pt is 12240 twips, and at 100% and 96
  // dpi that is 12240 × 96 / 1440 = 816 px.
  return {points.width() * 20 * pixelsPerTwip(), points.height() * 20 * pixelsPerTwip()};
}

double PreviewWidget::pixelsPerTwip() const {
  // The horizontal logical dpi serves both axes, so a page keeps its proportions.
  return zoom_ / 100.0 * logicalDpiX() / 1440.0;
}

std::vector<std::pair<int, QRectF>> PreviewWidget::layoutPages() const {
  std::vector<std::pair<int, QRectF>> out;
  const int count = pageCount();
  if (count == 0) return out;
  const QSizeF paper = paperPixels();
  const double vw = viewport()->width();
  switch (mode_) {
    case ZoomMode::Thumbnails: {
      // For example, a viewport 800 wide with 150 px pages fits (800 − 16) / 166 = 4.7, so 4
      // columns.
      const int columns = std::max(1, int((vw - kGap) / (paper.width() + kGap)));
      for (int p = 1; p <= count; ++p) {
        const int index = p - 1;
        out.emplace_back(
            p, QRectF(kGap + (index % columns) * (paper.width() + kGap),
                      kGap + (index / columns) * (paper.height() + kGap), paper.width(), paper.height()));
      }
      break;
    }
    case ZoomMode::TwoPages:
      out.emplace_back(page_, QRectF(kGap, kGap, paper.width(), paper.height()));
      // On the last page two-page mode shows one page.
      if (page_ < count)
        out.emplace_back(page_ + 1, QRectF(2 * kGap + paper.width(), kGap, paper.width(), paper.height()));
      break;
    default:
      out.emplace_back(page_, QRectF(kGap, kGap, paper.width(), paper.height()));
      break;
  }
  // Centre the pages horizontally when they are narrower than the window.
  double right = 0;
  for (const auto &entry : out) right = std::max(right, entry.second.right());
  // For example, a 600 px page in an 800 px viewport has its right edge at 616, so it shifts (800
  // − 632) / 2 = 84.
  const double shift = std::max(0.0, (vw - (right + kGap)) / 2);
  for (auto &entry : out) entry.second.translate(shift, 0);
  return out;
}

void PreviewWidget::relayout() {
  // Percent mode keeps the zoom that was set. The fit modes derive scale as pixels per twip from
  // the viewport and convert it to a percent.
  if (document_ && pageCount() > 0 && mode_ != ZoomMode::Percent) {
    const QPageLayout layout = document_->pageLayout();
    const QSizeF paperTwips = layout.fullRect(QPageLayout::Point).size() * 20;
    const double perTwipAt100 = logicalDpiX() / 1440.0;
    const double vw = std::max(1, viewport()->width());
    const double vh = std::max(1, viewport()->height());
    double scale = 1;
    switch (mode_) {
      case ZoomMode::WholePage:
        scale = std::min((vw - 2 * kGap) / paperTwips.width(), (vh - 2 * kGap) / paperTwips.height());
        break;
      case ZoomMode::PageWidth:
        scale = (vw - 2 * kGap) / paperTwips.width();
        break;
      case ZoomMode::TwoPages:
        scale = std::min((vw - 3 * kGap) / (2 * paperTwips.width()), (vh - 2 * kGap) / paperTwips.height());
        break;
      case ZoomMode::Thumbnails:
        scale = kThumbnailWidth / paperTwips.width();
        break;
      case ZoomMode::Percent:
        break;
    }
    // For example, in PageWidth with an 848 px viewport, Letter at 96 dpi gives (848 − 32) / 12240
    // ÷ (96 / 1440) × 100 = 100%. setZoomValue then clamps it to the limits, so a fit may not be
    // exact.
    setZoomValue(std::max(scale, 1e-6) / perTwipAt100 * 100);
  }
  // content_ covers every page plus the trailing gap; each scroll range is the content minus the
  // viewport, never negative.
  content_ = {};
  for (const auto &entry : layoutPages()) {
    content_.setWidth(std::max(content_.width(), entry.second.right() + kGap));
    content_.setHeight(std::max(content_.height(), entry.second.bottom() + kGap));
  }
  horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(content_.width())) - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content_.height())) - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  viewport()->update();
}

QRectF PreviewWidget::pageRect(int page) const {
  for (const auto &[p, rect] : layoutPages())
    if (p == page) return rect.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  return {};
}

int PreviewWidget::pageAt(const QPoint &viewportPos) const {
  for (const auto &[p, rect] : layoutPages())
    if (rect.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value()).contains(viewportPos))
      return p;
  // 0 means no page is under the point, for example over a gap.
  return 0;
}

void PreviewWidget::paintEvent(QPaintEvent *) {
  QPainter painter(viewport());
  if (!document_) return;
  const QRectF view(viewport()->rect());
  const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  const double scale = pixelsPerTwip();
  for (const auto &[page, contentRect] : layoutPages()) {
    const QRectF rect = contentRect.translated(offset);
    // Only pages that touch the view are rendered.
    if (!rect.intersects(view)) continue;
    painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 90));
    painter.fillRect(rect, Qt::white);
    painter.save();
    // The clip keeps a page's drawing off the gaps and the neighbouring pages.
    painter.setClipRect(rect.intersected(view));
    painter.translate(rect.topLeft());
    // After the translate and scale, the document draws in twips with the page's top-left corner
    // at the origin.
    painter.scale(scale, scale);
    try {
      document_->renderPage(painter, page);
    } catch (const std::exception &error) {
      // The error text is drawn in viewport pixels, and restore then brings back the saved
      // transform.
      painter.resetTransform();
      painter.setPen(Qt::red);
      painter.drawText(rect.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                       tr("This page cannot be shown: %1").arg(QString::fromUtf8(error.what())));
    }
    painter.restore();
    if (mode_ == ZoomMode::Thumbnails && page == page_) {
      painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
      painter.drawRect(rect.adjusted(-2, -2, 2, 2));
    }
  }
}

void PreviewWidget::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void PreviewWidget::mousePressEvent(QMouseEvent *event) {
  if (mode_ == ZoomMode::Thumbnails && event->button() == Qt::LeftButton) {
    const int page = pageAt(event->position().toPoint());
    // A click on a gap selects nothing but is still consumed.
    if (page > 0) setPreviewPage(page);
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void PreviewWidget::scrollContentsBy(int, int) {
  // Positions are read from the scroll bars at paint time, so a repaint is enough to scroll.
  viewport()->update();
}

}  // namespace ombrix::printdoc
