// The explorer's stored place on a real X server (started by tests/fullscreen/run_x11.sh, bare or
// with a window manager that frames its windows): a window closed and started again comes back with
// the same frame, however often, and a stored place off the screen comes up with its title bar on
// the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "platform/win/metrics.h"
#include "settings/clsappsettings.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

bool expectWindowManager() { return qEnvironmentVariableIntValue("OMBRIX_EXPECT_WM") == 1; }

clsAppSettings store() {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  return s;
}

void storePlace(double left, double top, double width, double height) {
  clsAppSettings s = store();
  s.SaveSetting("TbLayout", "WindowState", Variant(int32_t(0)));
  s.SaveSetting("TbLayout", "Left", Variant(left));
  s.SaveSetting("TbLayout", "Top", Variant(top));
  s.SaveSetting("TbLayout", "Width", Variant(width));
  s.SaveSetting("TbLayout", "Height", Variant(height));
}

QRectF storedPlace() {
  clsAppSettings s = store();
  return QRectF(s.GetSetting("TbLayout", "Left").toDouble(), s.GetSetting("TbLayout", "Top").toDouble(),
                s.GetSetting("TbLayout", "Width").toDouble(), s.GetSetting("TbLayout", "Height").toDouble());
}

// Starts the explorer and waits until it is on the screen with its frame (under a window manager,
// the frame comes some time after the window is shown).
frmThumbExplorer &startExplorer() {
  Main({});
  frmThumbExplorer &e = ThumbExplorer();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&e));
  if (expectWindowManager()) QTRY_VERIFY_WITH_TIMEOUT(e.frameGeometry().top() < e.geometry().top(), 5000);
  QTest::qWait(300);  // the window manager settles its placement
  return e;
}

}  // namespace

TEST(WindowPlaceX11, ExplorerComesBackWithTheSameFrameRunAfterRun) {
  storePlace(pixelsToTwipsX(100), pixelsToTwipsY(100), pixelsToTwipsX(800), pixelsToTwipsY(600));
  QList<QRect> frames;
  QList<QRectF> stored;
  for (int run = 0; run < 3; ++run) {
    frmThumbExplorer &e = startExplorer();
    frames << e.frameGeometry();
    if (run == 2)
      if (const QString path = qEnvironmentVariable("OMBRIX_SCREENSHOT"); !path.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    UnloadExplorer();
    stored << storedPlace();
    resetProgramState();
  }
  EXPECT_EQ(frames[1], frames[0]);
  EXPECT_EQ(frames[2], frames[0]);
  EXPECT_EQ(stored[1], stored[0]);
  EXPECT_EQ(stored[2], stored[0]);
  EXPECT_EQ(stored[0].size(), QSizeF(pixelsToTwipsX(800), pixelsToTwipsY(600))) << "the size asked for is kept";
}

TEST(WindowPlaceX11, PlaceOffTheScreenComesBackWithTheTitleBarOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QPointF &place : {QPointF(1500, 2147483647.0), QPointF(1500, -3705), QPointF(-2147483647.0, 1500)}) {
    storePlace(place.x(), place.y(), 9000, 6000);
    frmThumbExplorer &e = startExplorer();
    const QRect frame = e.frameGeometry();
    const QRect titleBar(frame.left(), frame.top(), frame.width(), e.geometry().top() - frame.top());
    // The whole title bar on the screen (a frame's side border may stick out by its pixel or two).
    const QRect onScreen = screen.intersected(titleBar);
    EXPECT_TRUE(onScreen.height() == titleBar.height() && onScreen.width() >= titleBar.width() - 8)
        << place.x() << "," << place.y() << ": frame at " << frame.x() << "," << frame.y();
    const QRect client = e.geometry();
    UnloadExplorer();
    EXPECT_EQ(storedPlace(), QRectF(pixelsToTwipsX(client.x()), pixelsToTwipsY(client.y()),
                                    pixelsToTwipsX(client.width()), pixelsToTwipsY(client.height())))
        << "the corrected place is saved";
    resetProgramState();
  }
}
