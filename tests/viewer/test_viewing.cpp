// Viewing beyond the zoom steps: panning a picture larger than the window, Ctrl + wheel zoom about
// the pointer, "Fit Large Images to Window" and "Step Through the Folder of an Opened File".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "app/frmimageviewer.h"
#include "app/mdlmain.h"
#include "app/options.h"
#include "app/windowgeometry.h"
#include "filedata/filerecords.h"
#include "picbox/ctlpicbox.h"
#include "platform/bands/bandcontrol.h"
#include "platform/rasterview/rasterview.h"
#include "thumbs/filejob.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

// A picture larger than the offscreen screen in both directions, with a colour that tells where
// one is in it.
QString makeLargePicture(const QTemporaryDir &dir, const QString &name, QSize size = QSize(2400, 1800)) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x * 255 / image.width(), y * 255 / image.height(), 90);
  }
  const QString path = QDir(dir.path()).filePath(name);
  EXPECT_TRUE(image.save(path));
  return path;
}

std::shared_ptr<clsFileLists> listOfPaths(const QStringList &paths) {
  auto list = std::make_shared<clsFileLists>();
  for (const QString &p : paths) {
    QString error;
    const auto rec = thumbs::recordForFile(p, 1, &error);
    EXPECT_TRUE(rec.has_value()) << p.toStdString() << ": " << error.toStdString();
    if (rec) list->Add(*rec);
  }
  return list;
}

void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A left-button drag on the view from `from` by `by` pixels, in a few moves.
void drag(QWidget *view, QPoint from, QPoint by) {
  send(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 4; ++i) send(view, QEvent::MouseMove, from + by * i / 4, Qt::NoButton, Qt::LeftButton);
  send(view, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
}

void ctrlWheel(QWidget *view, QPoint at, int delta) {
  QWheelEvent e(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &e);
}

class Viewing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Main({});
    v = &ImageViewer();
  }
  void TearDown() override {
    writeOption(QStringLiteral("FitLargeImagesToWindow"), false);
    writeOption(QStringLiteral("StepThroughFolderOfOpenedFile"), false);
    resetProgramState();
  }
  RasterView *view() const { return v->pb1()->LEAD1(); }
  QPointF dstPixels() const {
    const QRectF d = view()->dstRect();
    return QPointF(d.left() / view()->unitsPerPixelX(), d.top() / view()->unitsPerPixelY());
  }
  QTemporaryDir dir;
  frmImageViewer *v = nullptr;
};

}  // namespace

TEST_F(Viewing, DraggingPansALargePictureAndAClickStaysAClick) {
  v->GetFileLists(listOfPaths({makeLargePicture(dir, "large.png")}));
  v->FileOpenSelected(1);
  ASSERT_EQ(std::lround(v->pb1()->ZoomRatio()), 100);
  RasterView *lead = view();
  ASSERT_LT(lead->width(), 2400);
  ASSERT_LT(lead->height(), 1800);
  EXPECT_EQ(dstPixels(), QPointF(0, 0));  // the first view: the top-left corner, as before
  const QRect hBefore = lead->horizontalPositionBar();
  const QRect vBefore = lead->verticalPositionBar();
  ASSERT_FALSE(hBefore.isEmpty());
  ASSERT_FALSE(vBefore.isEmpty());
  EXPECT_EQ(hBefore.left(), 0);
  EXPECT_EQ(vBefore.top(), 0);

  EXPECT_EQ(lead->cursor().shape(), Qt::OpenHandCursor);
  QSignalSpy clicks(v->pb1(), &ctlPicBox::MouseClick);
  const QPoint centre = lead->rect().center();
  drag(lead, centre, QPoint(-120, -80));
  EXPECT_EQ(dstPixels(), QPointF(-120, -80));
  EXPECT_EQ(clicks.count(), 0) << "a drag is no click";
  EXPECT_GT(lead->horizontalPositionBar().left(), hBefore.left());
  EXPECT_GT(lead->verticalPositionBar().top(), vBefore.top());

  // Beyond the picture's ends: it stops at its edges, with no gap.
  drag(lead, centre, QPoint(-5000, -5000));
  EXPECT_EQ(dstPixels(), QPointF(lead->width() - 2400, lead->height() - 1800));
  const QRect corner = lead->horizontalPositionBar();
  EXPECT_EQ(corner.right() + 1, lead->verticalPositionBar().left());  // the corner is left free
  drag(lead, centre, QPoint(9000, 9000));
  EXPECT_EQ(dstPixels(), QPointF(0, 0));

  // A press and release without movement (or a movement below the drag distance) is a click.
  drag(lead, centre, QPoint(1, 0));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(dstPixels(), QPointF(0, 0));
}

TEST_F(Viewing, RubberBandMagnifierAndSmallPicturesKeepTheirOwnDrags) {
  v->GetFileLists(listOfPaths({makeLargePicture(dir, "large.png"), testutil::dataFile("good/hopper.png")}));
  v->FileOpenSelected(1);
  RasterView *lead = view();
  const QPoint centre = lead->rect().center();

  // The magnifier follows the drag; the picture stays.
  v->RunTool("bandToolbar", "toolMagnifyGlass");
  ASSERT_TRUE(v->MagnifyGlassOn());
  drag(lead, centre, QPoint(-100, -100));
  EXPECT_EQ(dstPixels(), QPointF(0, 0));
  v->MagnifierOff();

  // The armed zoom window draws its band and zooms to it instead of panning.
  QSignalSpy zoomed(v->pb1(), &ctlPicBox::ZoomWindowActionAfter);
  v->RunTool("bandToolbar", "toolZoomWindow");
  drag(lead, QPoint(10, 10), QPoint(200, 150));
  EXPECT_EQ(zoomed.count(), 1);
  EXPECT_NE(std::lround(v->pb1()->ZoomRatio()), 100);

  // A picture the window holds whole does not move and shows no position bars.
  v->FileOpenSelected(2);
  EXPECT_TRUE(lead->horizontalPositionBar().isEmpty());
  EXPECT_TRUE(lead->verticalPositionBar().isEmpty());
  EXPECT_NE(lead->cursor().shape(), Qt::OpenHandCursor);
  drag(lead, lead->rect().center(), QPoint(-30, -30));
  EXPECT_EQ(dstPixels(), QPointF(0, 0));
}

TEST_F(Viewing, CtrlWheelZoomsAboutThePointerInsteadOfStepping) {
  v->GetFileLists(listOfPaths({makeLargePicture(dir, "large.png"), testutil::dataFile("good/hopper.png")}));
  v->FileOpenSelected(1);
  RasterView *lead = view();
  int wheels = 0;
  QObject::connect(v->pb1(), &ctlPicBox::MouseWheel, v, [&wheels](int32_t &) { ++wheels; });
  const QPoint at(lead->width() / 3, lead->height() / 4);
  const QPoint inBox = lead->mapTo(v->pb1(), at);
  const QPointF before = lead->clientToBitmap(QPointF(at.x() * lead->unitsPerPixelX(), at.y() * lead->unitsPerPixelY()));

  ctrlWheel(lead, at, 120);
  EXPECT_EQ(std::lround(v->pb1()->ZoomRatio()), 120);
  EXPECT_EQ(v->ZoomRatioShown(), 120);
  EXPECT_EQ(v->ItemSelected(), 1) << "Ctrl + wheel does not step to the next file";
  EXPECT_EQ(wheels, 0);
  // The picture's point under the pointer is still under it (within a pixel).
  const QPoint now = lead->mapFrom(v->pb1(), inBox);
  const QPointF after = lead->clientToBitmap(QPointF(now.x() * lead->unitsPerPixelX(), now.y() * lead->unitsPerPixelY()));
  EXPECT_NEAR(after.x(), before.x(), 2 * lead->unitsPerPixelX());
  EXPECT_NEAR(after.y(), before.y(), 2 * lead->unitsPerPixelY());

  ctrlWheel(lead, at, -120);
  EXPECT_EQ(std::lround(v->pb1()->ZoomRatio()), 96);
  EXPECT_EQ(v->ItemSelected(), 1);

  // Beside a small picture (on the black surface around it) Ctrl + wheel zooms as well.
  v->FileOpenSelected(2);
  ctrlWheel(v->pb1(), QPoint(2, 2), 120);
  EXPECT_EQ(std::lround(v->pb1()->ZoomRatio()), 120);
  EXPECT_EQ(v->ItemSelected(), 2);
  EXPECT_EQ(wheels, 0);
  v->FileOpenSelected(1);

  // The plain wheel still steps through the files.
  QWheelEvent plain(QPointF(at), QPointF(lead->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(lead, &plain);
  EXPECT_EQ(v->ItemSelected(), 2);
}

TEST_F(Viewing, FitLargeImagesToWindow) {
  const QString large = makeLargePicture(dir, "large.png", QSize(3000, 1200));
  v->GetFileLists(listOfPaths({large, testutil::dataFile("good/hopper.png")}));
  v->FileOpenSelected(1);  // off (the default): 100 %
  EXPECT_EQ(std::lround(v->pb1()->ZoomRatio()), 100);

  writeOption(QStringLiteral("FitLargeImagesToWindow"), true);
  v->FileOpenSelected(1);
  const double ratio = v->pb1()->ZoomRatio();
  EXPECT_LT(ratio, 100);
  EXPECT_EQ(v->ab1()->tool("bandToolbar", "toolZoomRatio")->text(), QString::number(std::lround(ratio)));
  // The whole picture is shown, and the window with its bars stays inside the work area.
  RasterView *lead = view();
  EXPECT_EQ(dstPixels(), QPointF(0, 0));
  EXPECT_LE(std::lround(lead->dstRect().width() / lead->unitsPerPixelX()), lead->width());
  EXPECT_LE(std::lround(lead->dstRect().height() / lead->unitsPerPixelY()), lead->height());
  EXPECT_TRUE(lead->horizontalPositionBar().isEmpty());
  const QRectF wa = v->WorkArea(), g = outerGeometryTwips(v);
  EXPECT_LE(g.right(), wa.right() + 30);
  EXPECT_LE(g.bottom(), wa.bottom() + 30);
  // Its width is the limit: the window takes the work area's width.
  EXPECT_NEAR(g.width(), wa.width(), 30);

  // A picture that fits is not enlarged.
  v->FileOpenSelected(2);
  EXPECT_EQ(std::lround(v->pb1()->ZoomRatio()), 100);
}

TEST(ViewingStartedWithFile, StepsThroughTheFolderOfTheOpenedFile) {
  QTemporaryDir dir;
  // The explorer's order (names without regard to case) and name filter (it lists no .gif); a text
  // file and a damaged picture are not in the list.
  for (const auto &[from, to] : {std::pair{"good/hopper.png", "b.png"}, {"good/hopper.tif", "Ab.tif"},
                                 {"good/hopper.bmp", "c.bmp"}, {"good/hopper.jpg", "d.jpg"},
                                 {"good/hopper.gif", "e.gif"}})
    ASSERT_TRUE(QFile::copy(testutil::dataFile(from), QDir(dir.path()).filePath(to)));
  QFile text(QDir(dir.path()).filePath("notes.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  QFile broken(QDir(dir.path()).filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("\x89PNG\r\n\x1a\n garbage");
  broken.close();

  const QString opened = QDir(dir.path()).filePath("c.bmp");
  // Off (the default): the one file, as the viewer has always done.
  Main({opened});
  frmImageViewer *v = &ImageViewer();
  QTest::qWait(300);
  EXPECT_EQ(v->FileLists()->Count(), 1);
  resetProgramState();

  writeOption(QStringLiteral("StepThroughFolderOfOpenedFile"), true);
  Main({opened});
  v = &ImageViewer();
  // The first picture is shown before the folder is listed.
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->windowTitle().endsWith("/c.bmp"));
  QSignalSpy listed(v, &frmImageViewer::FolderListed);
  QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 1, 10000);
  QStringList names;
  for (const auto &r : v->FileLists()->NewEnum()) names << QFileInfo(r->FileName).fileName();
  ASSERT_EQ(names.join(","), "Ab.tif,b.png,c.bmp,d.jpg");
  EXPECT_EQ(v->ItemSelected(), 3);
  EXPECT_TRUE(v->ab1()->tool("bandToolbar", "toolNextAtToolbar")->enabled());
  EXPECT_TRUE(v->ab1()->tool("bandToolbar", "toolAutoShow")->enabled());
  v->StepFile(+1);
  EXPECT_TRUE(v->windowTitle().endsWith("/d.jpg"));
  v->StepFile(+1);
  EXPECT_TRUE(v->windowTitle().endsWith("/Ab.tif"));
  v->StepFile(+1);
  EXPECT_TRUE(v->windowTitle().endsWith("/b.png"));
  writeOption(QStringLiteral("StepThroughFolderOfOpenedFile"), false);
  resetProgramState();
}
