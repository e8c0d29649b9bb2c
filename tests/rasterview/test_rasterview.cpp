// The raster view widget: units, rectangles, painting, rubber band, magnifier, events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/rasterview/painterdc.h"
#include "platform/rasterview/rasterview.h"
#include "platform/runtime/componenterror.h"
#include "platform/win/metrics.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

// Returns a w x h picture whose left w/2 columns are red and the rest blue, so for an odd width
// the blue part is one column wider; for 30 x 20, columns 0 to 14 are red and 15 to 29 blue.
QImage twoColours(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QPainter(&img).fillRect(0, 0, w / 2, h, Qt::red);
  return img;
}

// Each test gets a shown 400 x 300 host holding a 200 x 100 view at its origin in pixel units, and
// every signal the view emits is appended to events as a string, so tests compare whole sequences
// in the order they arrived.
class View : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(400, 300);
    // The host is the view's Qt parent and deletes it with itself; a test that deletes the view
    // first must set the pointer to null.
    view = new RasterView(host.get());
    view->setScaleMode(RasterView::kScalePixels);
    view->setGeometry(0, 0, 200, 100);
    host->show();
    // Records the button code and the x, y position; the second int argument is not recorded.
    QObject::connect(view, &RasterView::mouseDown, [this](int b, int, double x, double y) {
      events.push_back(QStringLiteral("down %1 %2,%3").arg(b).arg(x).arg(y));
    });
    QObject::connect(view, &RasterView::mouseUp, [this](int b, int, double, double) {
      events.push_back(QStringLiteral("up %1").arg(b));
    });
    QObject::connect(view, &RasterView::clicked, [this] { events.push_back("click"); });
    QObject::connect(view, &RasterView::doubleClicked, [this] { events.push_back("dblclick"); });
    QObject::connect(view, &RasterView::rubberBandFinished, [this] { events.push_back("band"); });
  }
  // Grabs the whole widget on every call, so the colour read reflects a fresh paint of the view's
  // current state rather than the bitmap itself.
  QColor at(int x, int y) { return QColor(view->grab().toImage().pixel(x, y)); }

  std::unique_ptr<QWidget> host;
  RasterView *view = nullptr;
  std::vector<QString> events;
};

}  // namespace

// Each Qt key is checked against the number virtualKeyFromQt must return; Return and Enter share
// one code, and a key with no mapping, such as Key_unknown, gives 0.
TEST(RasterViewKeys, VirtualKeyCodes) {
  struct Case {
    int qt;
    int vk;
  };
  for (Case c : {Case{Qt::Key_Return, 13}, Case{Qt::Key_Enter, 13}, Case{Qt::Key_Escape, 27}, Case{Qt::Key_Tab, 9},
                 Case{Qt::Key_Space, 32}, Case{Qt::Key_PageUp, 33}, Case{Qt::Key_PageDown, 34}, Case{Qt::Key_End, 35},
                 Case{Qt::Key_Home, 36}, Case{Qt::Key_Left, 37}, Case{Qt::Key_Up, 38}, Case{Qt::Key_Right, 39},
                 Case{Qt::Key_Down, 40}, Case{Qt::Key_A, 65}, Case{Qt::Key_Z, 90}, Case{Qt::Key_0, 48},
                 Case{Qt::Key_F1, 112}, Case{Qt::Key_F12, 123}, Case{Qt::Key_Delete, 46}, Case{Qt::Key_Shift, 16},
                 Case{Qt::Key_unknown, 0}}) {
    // The Qt key is printed on failure so the failing case can be told apart.
    EXPECT_EQ(virtualKeyFromQt(c.qt), c.vk) << c.qt;
  }
  EXPECT_EQ(shiftMaskFromQt(Qt::ShiftModifier | Qt::AltModifier), 5);
  EXPECT_EQ(buttonCodeFromQt(Qt::MiddleButton), 4);
}

TEST_F(View, UnitsAndWindowPlacement) {
  // t converts pixels to twips, so a twip placement of 10t, 20t, 100t, 50t must land on the pixel
  // geometry 10, 20, 100, 50.
  const double t = twipsPerPixelX();
  view->setScaleMode(RasterView::kScaleTwips);
  view->moveWindow(10 * t, 20 * t, 100 * t, 50 * t);
  EXPECT_EQ(view->geometry(), QRect(10, 20, 100, 50));
  EXPECT_DOUBLE_EQ(view->windowLeft(), 10 * t);
  EXPECT_DOUBLE_EQ(view->windowWidth(), 100 * t);
  view->setPicture(twoColours(30, 20));
  EXPECT_DOUBLE_EQ(view->bitmapWidth(), 30 * t);
  view->setDstRect(-15 * t, 0, 60 * t, 40 * t);
  // The destination rectangle set in twips is converted when the unit changes: -15t becomes -15
  // pixels.
  view->setScaleMode(RasterView::kScalePixels);  // stored rectangles are converted
  EXPECT_EQ(view->dstRect(), QRectF(-15, 0, 60, 40));
  view->setScaleMode(7);  // not a unit: ignored
  EXPECT_EQ(view->scaleMode(), RasterView::kScalePixels);

  // Inside a framed parent, positions count from inside the frame.
  QFrame frame(host.get());
  frame.setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  frame.setGeometry(0, 0, 300, 200);
  RasterView inner(&frame);
  inner.setScaleMode(RasterView::kScalePixels);
  inner.moveWindow(0, 0, 50, 50);
  // The widget sits frameWidth in from the frame's corner, yet windowLeft reports 0, counting from
  // inside the frame.
  EXPECT_EQ(inner.pos(), QPoint(frame.frameWidth(), frame.frameWidth()));
  EXPECT_DOUBLE_EQ(inner.windowLeft(), 0);
}

// Automatic layout is on by default: a new picture sets both the destination and the clip to the
// bitmap size; once it is off, neither a new picture nor clearBitmap touches the destination.
TEST_F(View, NewBitmapsAreLaidOutOnlyWithAutomaticLayout) {
  view->setPicture(twoColours(30, 20));
  EXPECT_EQ(view->dstRect(), QRectF(0, 0, 30, 20));
  EXPECT_EQ(view->dstClipRect(), QRectF(0, 0, 30, 20));
  view->setAutoSetRects(false);
  view->setDstRect(1, 2, 3, 4);
  view->setPicture(twoColours(60, 40));
  EXPECT_EQ(view->dstRect(), QRectF(1, 2, 3, 4));
  view->clearBitmap();
  EXPECT_FALSE(view->hasBitmap());
  EXPECT_EQ(view->dstRect(), QRectF(1, 2, 3, 4));
  // Inverting with no bitmap is an error, not a no-op.
  EXPECT_THROW(view->invert(), ComponentError);
}

// The 100 x 50 bitmap drawn at x -50 covers client columns -50 to 49 and rows 10 to 59, so its red
// left half is off screen and its blue half fills columns 0 to 49; (10, 5) is above it and (60,
// 20) right of it, both showing the green background.
TEST_F(View, PaintsTheDestinationClippedOverTheBackground) {
  view->setBackColor(0x00FF00);  // green
  view->setPicture(twoColours(100, 50));
  view->setDstRect(-50, 10, 100, 50);  // scrolled: the blue right half shows at the left
  view->setDstClipRect(-50, 10, 100, 50);
  EXPECT_EQ(at(10, 20), QColor(Qt::blue));
  EXPECT_EQ(at(10, 5), QColor(Qt::green));
  EXPECT_EQ(at(60, 20), QColor(Qt::green));
  // The clipping rectangle limits the painted part.
  view->setDstRect(0, 0, 200, 100);
  // The bitmap is stretched over the whole view, so red covers columns 0 to 99, but the clip stops
  // at 50 and (150, 20) shows background instead of blue.
  view->setDstClipRect(0, 0, 50, 100);
  EXPECT_EQ(at(10, 20), QColor(Qt::red));
  EXPECT_EQ(at(150, 20), QColor(Qt::green));
  // A source rectangle paints only that part of the bitmap.
  view->setDstClipRect(0, 0, 200, 100);
  // The source rectangle is exactly the blue half, stretched over the destination, so even the
  // left of the view is blue.
  view->setSrcRect(50, 0, 50, 50);
  EXPECT_EQ(at(10, 20), QColor(Qt::blue));
}

// The wait and event processing let the first paint finish before the count is taken; with
// painting off, geometry and colour changes must not paint, and switching it back on must trigger
// a repaint.
TEST_F(View, PaintingSwitchDefersRepaints) {
  view->setPicture(twoColours(100, 50));
  QTest::qWait(20);
  QCoreApplication::processEvents();
  const int before = view->paintCount();
  view->setPainting(false);
  view->setDstRect(5, 5, 50, 25);
  view->setBackColor(0x0000FF);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->paintCount(), before);
  view->setPainting(true);
  QTRY_VERIFY_WITH_TIMEOUT(view->paintCount() > before, 2000);
}

// A single left click gives down, up, click; the left button is reported as 1.
TEST_F(View, ClickAndDoubleClickSequence) {
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  EXPECT_EQ(events, (std::vector<QString>{"down 1 10,20", "up 1", "click"}));
  events.clear();
  // What the window system delivers for a double click: press, release, press, double click, release.
  QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 20), view->mapToGlobal(QPointF(10, 20)), Qt::RightButton,
                  Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(view, &dbl);
  QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
  // The second press reports its own down and the double click event gives dblclick, but the final
  // release adds no second click.
  EXPECT_EQ(events, (std::vector<QString>{"down 2 10,20", "up 2", "click", "down 2 10,20", "dblclick", "up 2"}));
}

// With the band off, a drag is an ordinary click and never emits band.
TEST_F(View, RubberBandFollowsTheDragAndFinishesBeforeTheButtonRelease) {
  view->setPicture(twoColours(100, 50));
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
  QTest::mouseMove(view, QPoint(100, 60));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
  EXPECT_EQ(std::count(events.begin(), events.end(), "band"), 0);  // band off: an ordinary click

  events.clear();
  view->setRubberBand(true);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
  QTest::mouseMove(view, QPoint(120, 70));
  QTest::mouseMove(view, QPoint(100, 60));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
  // The band keeps the press point as its origin, so dragging up and left gives a negative size
  // (-50, -20) rather than a normalised rectangle.
  EXPECT_EQ(view->rubberBandRect(), QRectF(150, 80, -50, -20));
  // band is emitted before the mouseUp of the releasing button.
  EXPECT_EQ(events, (std::vector<QString>{"down 1 150,80", "band", "up 1", "click"}));
}

// Turning the band on from inside the mouseDown handler still starts it at that press, so the
// rectangle runs from (10, 10) by (30, 20).
TEST_F(View, BandStartsWhenTheMouseDownHandlerSwitchesItOn) {
  QObject::connect(view, &RasterView::mouseDown, view, [this] { view->setRubberBand(true); });
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseMove(view, QPoint(40, 30));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
  EXPECT_EQ(view->rubberBandRect(), QRectF(10, 10, 30, 20));
}

TEST_F(View, MagnifierShowsAnEnlargedGlassThatFollowsTheMouse) {
  QImage img(200, 100, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter(&img).fillRect(99, 49, 2, 2, Qt::black);  // a 2 x 2 dot at (99..100, 49..50)
  view->setPicture(img);
  view->setDstRect(0, 0, 200, 100);
  EXPECT_EQ(at(103, 50), QColor(Qt::white));

  // Colours are read with red in the low byte, so 0x0000FF gives the red border checked below.
  view->startMagnifier(40, 30, 400, 0x0000FF, 0xFFFFFF);
  QTest::mouseMove(view, QPoint(100, 50));
  // The 40 x 30 glass is centred on the mouse: 100 - 20 = 80 and 50 - 15 = 35.
  EXPECT_EQ(view->glassRect(), QRect(80, 35, 40, 30));
  const QImage shot = view->grab().toImage();
  // At 400 the two-pixel dot is four times larger around the glass centre, so pixel 103, three
  // right of the centre, falls inside it.
  EXPECT_EQ(QColor(shot.pixel(103, 50)), QColor(Qt::black));  // the dot is 8 pixels wide in the glass
  EXPECT_EQ(QColor(shot.pixel(80, 40)), QColor(Qt::red));     // border in the given colour
  EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor(Qt::white));   // outside the glass: unchanged

  QTest::mouseMove(view, QPoint(30, 40));
  // Moving to (30, 40) moves the glass with it: 30 - 20 = 10 and 40 - 15 = 25.
  EXPECT_EQ(view->glassRect(), QRect(10, 25, 40, 30));
  view->stopMagnifier();
  EXPECT_TRUE(view->glassRect().isEmpty());
  EXPECT_EQ(at(103, 50), QColor(Qt::white));
}

// The first render stretches the 100 x 50 bitmap over x 100 to 300, putting red at 150 and blue at
// 250; the second draws it at 50 x 25 in the top left, so (10, 40) stays white.
TEST_F(View, RenderAndPointConversion) {
  view->setPicture(twoColours(100, 50));
  QImage page(300, 100, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    EXPECT_EQ(view->render(painter, QRectF(100, 0, 200, 100)), 0);
    PainterDC dc(painter);
    EXPECT_EQ(view->render(dc.handle(), 0, 0, 50, 25), 0);
  }
  EXPECT_EQ(QColor(page.pixel(150, 50)), QColor(Qt::red));
  EXPECT_EQ(QColor(page.pixel(250, 50)), QColor(Qt::blue));
  EXPECT_EQ(QColor(page.pixel(10, 10)), QColor(Qt::red));
  EXPECT_EQ(QColor(page.pixel(10, 40)), QColor(Qt::white));
  // A handle that is not a device context returns the engine's InvalidArgument code instead of
  // throwing.
  EXPECT_EQ(view->render(0x7FFFFFFF, 0, 0, 10, 10), int(raster::Result::InvalidArgument));

  // 400 pixels for a 100 pixel bitmap is a scale of 4: client (60, 60) maps to ((60 + 100) / 4,
  // (60 - 20) / 4) = (40, 10), and converting back must give the same point.
  view->setDstRect(-100, 20, 400, 200);  // 400 %, scrolled
  const QPointF b = view->clientToBitmap(QPointF(60, 60));
  EXPECT_EQ(b, QPointF(40, 10));
  EXPECT_EQ(view->bitmapToClient(b), QPointF(60, 60));
}

TEST_F(View, LargeBitmapsGetTheirReducedCopiesInTheBackground) {
  // 3000 x 3000 one-pixel stripes shown at 1/20: painted at once from the bitmap, then smooth grey
  // once the reduced copies have arrived.
  QImage stripes(3000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < stripes.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(stripes.scanLine(y));
    for (int x = 0; x < stripes.width(); ++x) line[x] = (x % 2) ? 0xFFFFFFFF : 0xFF000000;
  }
  view->setPicture(stripes);
  view->setDstRect(0, 0, 150, 150);
  view->grab();
  // Right after the first paint only the bitmap itself is a level; the reduced copies arrive later
  // from a background build.
  EXPECT_EQ(view->pyramidLevels(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(view->pyramidLevels() >= 5, 10000);
  EXPECT_FALSE(view->buildingLevels());
  // Averaging black and white one-pixel stripes at 1/20 gives grey near 128.
  EXPECT_NEAR(qGray(view->grab().toImage().pixel(70, 70)), 128, 12);

  // A bitmap replaced while its copies are being built never receives them.
  view->setPicture(stripes);
  view->setDstRect(0, 0, 150, 150);
  view->grab();
  // Setting the same picture again discards its levels, so the next paint starts a new build.
  ASSERT_TRUE(view->buildingLevels());
  view->setPicture(QImage(3000, 3000, QImage::Format_RGB32));
  QTRY_VERIFY_WITH_TIMEOUT(!view->buildingLevels(), 10000);
  // The replacement bitmap stays at one level: the copies built for the old one are dropped.
  EXPECT_EQ(view->pyramidLevels(), 1);
  // A view destroyed while building is never called back.
  view->grab();
  delete view;
  view = nullptr;
  // The wait gives a late build result time to arrive; the test passes only if nothing reaches the
  // deleted view.
  QTest::qWait(300);
}

TEST_F(View, LoadsThroughTheEngine) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.png");
  ASSERT_TRUE(twoColours(64, 32).save(path));
  // readFileInfo returns 0 on success and fills the info fields without loading the bitmap.
  EXPECT_EQ(view->readFileInfo(path), 0);
  EXPECT_EQ(view->infoWidth(), 64);
  EXPECT_EQ(view->infoBits(), 24);
  view->load(path, 8, 1);
  // A second load argument of 8 yields an 8-bit indexed bitmap from a 24-bit file.
  EXPECT_EQ(view->bitmap().format(), QImage::Format_Indexed8);
  EXPECT_EQ(view->dstRect(), QRectF(0, 0, 64, 32));
  EXPECT_THROW(view->load(path, 24, 1, 2), ComponentError);
  EXPECT_THROW(view->load(dir.filePath("none.png"), 24, 1), ComponentError);
  // A failed load throws but leaves the earlier 64 x 32 bitmap in place.
  EXPECT_EQ(view->bitmap().size(), QSize(64, 32));  // a failed load keeps the bitmap
  EXPECT_NE(view->readFileInfo(dir.filePath("none.png")), 0);
  // A failed readFileInfo returns nonzero and clears the info fields.
  EXPECT_EQ(view->infoWidth(), 0);
}

TEST_F(View, PagesComeTurnedByTheirOrientationWhenAsked) {
  // 48 x 32 as stored with red top-left, orientation 6.
  const QString path = testutil::dataFile(QStringLiteral("orientation/quad_o6.tif"));
  EXPECT_EQ(view->readFileInfo(path), 0);
  EXPECT_EQ(view->infoWidth(), 48);
  raster::DisplayOptions display;
  display.applyOrientation = true;
  // Turning orientation on swaps the stored information size at once, with no new read or decode.
  view->setDisplayOptions(display);
  // The window is snapped to the information size before the decode: it is the turned one.
  EXPECT_EQ(view->infoWidth(), 32);
  EXPECT_EQ(view->infoHeight(), 48);
  view->load(path, 0, 1);
  EXPECT_EQ(view->bitmap().size(), QSize(32, 48));
  // The turned page has blue, not the stored red, at its top left.
  EXPECT_EQ(view->bitmap().pixelColor(2, 2), QColor(Qt::blue));
}

// A white 3000 x 3200 JPEG is built in memory once and reused with a different orientation for
// each file.
TEST_F(View, LargeTurnedJpegsNeverShowTheirStoredLayoutFirst) {
  QTemporaryDir dir;
  QImage big(3000, 3200, QImage::Format_RGB32);
  big.fill(Qt::white);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(big.save(&buffer, "JPEG", 80));
  }
  raster::DisplayOptions display;
  display.applyOrientation = true;
  view->setDisplayOptions(display);
  for (const int tag : {6, 8}) {
    // An EXIF segment with only the orientation, right after the start of the image.
    const char exif[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(tag), 0, 0, 0, 0, 0, 0};
    const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(tag));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The copy keeps the in-memory JPEG intact for the next tag; offset 2 puts the segment right
    // after the two-byte start marker.
    file.write(QByteArray(jpeg).insert(2, QByteArray(exif, sizeof exif)));
    file.close();
    view->load(path, 0, 1);
    // Turned from the first picture on; with 8 the first rows land on the left, in view, and come
    // first; with 6 they would land on the right, out of view, so the page comes whole.
    EXPECT_EQ(QSizeF(view->bitmapWidth(), view->bitmapHeight()), QSizeF(3200, 3000)) << tag;
    // Only orientation 8 leaves the rest of the decode pending.
    EXPECT_EQ(view->decodePending(), tag == 8) << tag;
    // Asking for the bitmap waits for a pending decode, so the whole turned page is returned in
    // both cases.
    EXPECT_EQ(view->bitmap().size(), QSize(3200, 3000)) << tag;
  }
}
