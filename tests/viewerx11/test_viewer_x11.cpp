// The viewer on a real X server (started by tests/fullscreen/run_x11.sh, bare or with a window
// manager): a large file named on the command line gets a window that fills the work area with its
// frame included, so the status bar is on the screen; a small one gets a centred window that shows
// every tool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "app/frmimageviewer.h"
#include "app/mdlmain.h"
#include "platform/bands/bandcontrol.h"
#include "statusbar/ctrstatusbar.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

bool expectWindowManager() { return qEnvironmentVariableIntValue("OMBRIX_EXPECT_WM") == 1; }

QString picture(const QTemporaryDir &dir, const QString &name, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  const QString path = QDir(dir.path()).filePath(name);
  EXPECT_TRUE(image.save(path));
  return path;
}

// The window as the user sees it once the window manager has framed and placed it.
QRect settledFrame(const QWidget &w) {
  QRect last;
  for (int i = 0; i < 40; ++i) {
    QTest::qWait(100);
    const QRect now = w.frameGeometry();
    if (now == last && i >= 5) break;
    last = now;
  }
  return last;
}

}  // namespace

TEST(ViewerX11, ALargeFileFromTheCommandLineKeepsItsFrameInsideTheWorkArea) {
  QTemporaryDir dir;
  QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QRect work = screen->availableGeometry();
  Main({picture(dir, QStringLiteral("large.png"), work.size() + QSize(800, 600))});
  frmImageViewer &v = ImageViewer();
  ASSERT_TRUE(v.isVisible());
  const QRect frame = settledFrame(v);
  if (expectWindowManager()) {
    EXPECT_GT(frame.height(), v.geometry().height()) << "the window manager framed it";
  }
  EXPECT_TRUE(work.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                    << frame.height() << " outside the work area " << work.width() << "x"
                                    << work.height();
  // It takes the whole work area (the picture is larger), and the status bar is on the screen.
  EXPECT_NEAR(frame.width(), work.width(), 2);
  EXPECT_NEAR(frame.height(), work.height(), 2);
  const QRect bar(v.sb()->mapToGlobal(QPoint(0, 0)), v.sb()->size());
  EXPECT_TRUE(work.contains(bar));
  resetProgramState();
}

TEST(ViewerX11, ASmallFileGetsACentredWindowShowingEveryTool) {
  QTemporaryDir dir;
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  Main({picture(dir, QStringLiteral("small.png"), QSize(200, 150))});
  frmImageViewer &v = ImageViewer();
  const QRect frame = settledFrame(v);
  EXPECT_TRUE(work.contains(frame));
  EXPECT_NEAR(frame.center().x(), work.center().x(), 2);
  EXPECT_NEAR(frame.center().y(), work.center().y(), 2);
  QWidget *client = v.centralWidget();
  for (bands::Tool *t : v.ab1()->band(QStringLiteral("bandToolbar"))->tools()) {
    QWidget *w = t->widget();
    if (!w || !w->isVisibleTo(&v)) continue;
    EXPECT_LE(w->mapTo(client, QPoint(w->width(), 0)).x(), client->width()) << t->name().toStdString();
  }
  if (const QString path = qEnvironmentVariable("OMBRIX_SCREENSHOT"); !path.isEmpty())
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
  resetProgramState();
}
