// The preview widget: page navigation, zoom limits, the four zoom modes, and the replayed page on
// screen.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "platform/printdoc/placement.h"
#include "platform/printdoc/previewwidget.h"
#include "platform/printdoc/printdoc.h"
#include "testutil.h"

using namespace ombrix::printdoc;

namespace {

// Pages on Letter portrait, each with a black picture stretched over the left half of the paper.
void buildDocument(PrintDocument &doc, int pages) {
  doc.setDevice(pdfDeviceName());
  doc.setPaperSize(kPaperLetter);
  QImage black(4, 4, QImage::Format_Mono);
  black.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  black.fill(0);
  doc.startDoc();
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) doc.newPage();
    doc.drawPicture(black, QRectF(0, 0, 6120, 15840), kStretch);
  }
  doc.endDoc();
}

struct Shown {
  PrintDocument doc;
  PreviewWidget preview;
  explicit Shown(int pages) {
    buildDocument(doc, pages);
    preview.setDocument(&doc);
    preview.resize(800, 600);
    preview.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
  }
  QRectF view() const { return QRectF(preview.viewport()->rect()); }
};

}  // namespace

TEST(PrintPreview, PagesAreClampedAndChangesAreNotified) {
  Shown s(5);
  QSignalSpy pages(&s.preview, &PreviewWidget::PreviewPageChanged);
  EXPECT_EQ(s.preview.pageCount(), 5);
  EXPECT_EQ(s.preview.previewPage(), 1);
  s.preview.setPreviewPage(3);
  s.preview.setPreviewPage(3);
  s.preview.setPreviewPage(99);
  s.preview.setPreviewPage(0);
  EXPECT_EQ(s.preview.previewPage(), 1);
  ASSERT_EQ(pages.count(), 3);
  EXPECT_EQ(pages.at(0).at(0).toInt(), 3);
  EXPECT_EQ(pages.at(1).at(0).toInt(), 5);
  EXPECT_EQ(pages.at(2).at(0).toInt(), 1);

  // A rebuilt document comes back to the page asked for, or its last page when it is shorter; an
  // aborted one leaves no page.
  s.preview.setPreviewPage(4);
  buildDocument(s.doc, 5);
  EXPECT_EQ(s.preview.previewPage(), 4);
  buildDocument(s.doc, 2);
  EXPECT_EQ(s.preview.previewPage(), 2);
  s.doc.abortDoc();
  EXPECT_EQ(s.preview.previewPage(), 0);
  EXPECT_EQ(s.preview.pageCount(), 0);
}

TEST(PrintPreview, ZoomStaysWithinItsLimits) {
  Shown s(1);
  QSignalSpy zooms(&s.preview, &PreviewWidget::ZoomChanged);
  EXPECT_EQ(s.preview.zoomMin(), 10);
  EXPECT_EQ(s.preview.zoomMax(), 400);
  const struct {
    double asked, got;
  } cases[] = {{75, 75}, {400, 400}, {401, 400}, {5, 10}, {-3, 10}, {150, 150}};
  for (const auto &c : cases) {
    s.preview.setZoom(c.asked);
    EXPECT_DOUBLE_EQ(s.preview.zoom(), c.got) << c.asked;
    EXPECT_EQ(s.preview.zoomMode(), PreviewWidget::ZoomMode::Percent);
  }
  EXPECT_EQ(zooms.count(), 4);  // 401 after 400 and -3 after 5 change nothing
  // 100 % is the paper's real size on the screen.
  s.preview.setZoom(100);
  EXPECT_NEAR(s.preview.pageRect(1).width(), 8.5 * s.preview.logicalDpiX(), 1);
  s.preview.setZoomLimits(50, 200);
  EXPECT_DOUBLE_EQ(s.preview.zoom(), 100);
  s.preview.setZoom(300);
  EXPECT_DOUBLE_EQ(s.preview.zoom(), 200);
}

TEST(PrintPreview, ZoomModesFitThePagesIntoTheWindow) {
  Shown s(7);
  s.preview.setPreviewPage(3);

  s.preview.setZoomMode(PreviewWidget::ZoomMode::WholePage);
  QRectF page = s.preview.pageRect(3);
  EXPECT_TRUE(s.view().contains(page));
  EXPECT_NEAR(page.height(), s.view().height() - 32, 1);  // Letter is taller than 800 x 600 is wide
  EXPECT_TRUE(s.preview.pageRect(4).isEmpty());

  s.preview.setZoomMode(PreviewWidget::ZoomMode::PageWidth);
  page = s.preview.pageRect(3);
  EXPECT_NEAR(page.width(), s.view().width() - 32, 1);
  EXPECT_GT(page.height(), s.view().height());  // scrolls
  EXPECT_GT(s.preview.verticalScrollBar()->maximum(), 0);

  s.preview.setZoomMode(PreviewWidget::ZoomMode::TwoPages);
  const QRectF left = s.preview.pageRect(3);
  const QRectF right = s.preview.pageRect(4);
  EXPECT_TRUE(s.view().contains(left));
  EXPECT_TRUE(s.view().contains(right));
  EXPECT_LT(left.right(), right.left());
  EXPECT_DOUBLE_EQ(left.top(), right.top());
  s.preview.setPreviewPage(7);  // the last page has no neighbour
  EXPECT_FALSE(s.preview.pageRect(7).isEmpty());
  EXPECT_TRUE(s.preview.pageRect(8).isEmpty());

  // A resize refits the page and reports the new zoom.
  s.preview.setZoomMode(PreviewWidget::ZoomMode::WholePage);
  QSignalSpy zooms(&s.preview, &PreviewWidget::ZoomChanged);
  const double before = s.preview.zoom();
  s.preview.resize(800, 900);
  QTRY_VERIFY(zooms.count() > 0);
  EXPECT_GT(s.preview.zoom(), before);
  EXPECT_TRUE(s.view().contains(s.preview.pageRect(7)));

  // Thumbnails: every page in a grid; a click makes a page the shown one.
  s.preview.setZoomMode(PreviewWidget::ZoomMode::Thumbnails);
  QSignalSpy pages(&s.preview, &PreviewWidget::PreviewPageChanged);
  for (int p = 1; p <= 7; ++p) EXPECT_FALSE(s.preview.pageRect(p).isEmpty()) << p;
  EXPECT_DOUBLE_EQ(s.preview.pageRect(1).top(), s.preview.pageRect(2).top());
  const QRectF second = s.preview.pageRect(2);
  QTest::mouseClick(s.preview.viewport(), Qt::LeftButton, {}, second.center().toPoint());
  EXPECT_EQ(s.preview.previewPage(), 2);
  ASSERT_EQ(pages.count(), 1);
  EXPECT_EQ(s.preview.pageAt(QPoint(2, 2)), 0);
}

TEST(PrintPreview, TheShownPageIsTheReplayedDocument) {
  Shown s(2);
  s.preview.setZoomMode(PreviewWidget::ZoomMode::WholePage);
  QCoreApplication::processEvents();
  const QImage shot = s.preview.viewport()->grab().toImage();
  const QRectF page = s.preview.pageRect(1);
  auto at = [&](double fx, double fy) {
    return QColor(shot.pixel(int(page.left() + fx * page.width()), int(page.top() + fy * page.height())));
  };
  // The left half of the paper carries the black picture, the right half is white paper.
  EXPECT_EQ(at(0.25, 0.5), QColor(Qt::black));
  EXPECT_EQ(at(0.75, 0.5), QColor(Qt::white));
  // Outside the paper: the window's background.
  EXPECT_NE(QColor(shot.pixel(2, 2)), QColor(Qt::white));
}
