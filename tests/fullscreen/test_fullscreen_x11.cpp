// Full screen view on a real X server (started by run_x11.sh, bare or with a window manager): the
// viewer covers the whole screen with the picture and the file name strip, the window manager
// knows the window as full screen, and leaving gives the normal window back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "filedata/filerecords.h"
#include "thumbs/clsthumbnailbrowser.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

const QColor kPicture(230, 120, 30);

bool expectWindowManager() { return qEnvironmentVariableIntValue("OMBRIX_EXPECT_WM") == 1; }

QString netWmState(const QWidget *window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(window->windowHandle()->winId()), QStringLiteral("_NET_WM_STATE")});
  xprop.waitForFinished(5000);
  return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

bool near(QRgb a, const QColor &b) {
  return std::abs(qRed(a) - b.red()) < 12 && std::abs(qGreen(a) - b.green()) < 12 && std::abs(qBlue(a) - b.blue()) < 12;
}

}  // namespace

TEST(FullScreenX11, CoversTheWholeScreenWithThePictureAndTheNameStrip) {
  QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QRect screenRect = screen->geometry();

  // One picture exactly the screen's size, of one colour: shown full screen it is all one sees.
  QTemporaryDir dir;
  QImage picture(screenRect.size(), QImage::Format_RGB32);
  picture.fill(kPicture);
  ASSERT_TRUE(picture.save(QDir(dir.path()).filePath(QStringLiteral("sunset.png"))));

  Main({});
  frmThumbExplorer &e = ThumbExplorer();
  frmImageViewer &v = ImageViewer();
  e.FolderTreeNodeSelect(dir.path());
  ASSERT_EQ(e.FileLists()->Count(), 1);
  Q_EMIT e.Thumb()->ImgListItemSelected(0);
  e.RunTool(QStringLiteral("bandToolbar"), QStringLiteral("toolEntireScreen"));
  ASSERT_TRUE(v.IsEntireScreen());

  QTRY_COMPARE_WITH_TIMEOUT(v.frameGeometry(), screenRect, 5000);
  QTest::qWait(500);  // the window manager and the picture box settle
  EXPECT_EQ(v.frameGeometry(), screenRect);
  if (expectWindowManager()) {
    QTRY_VERIFY_WITH_TIMEOUT(netWmState(&v).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")), 5000);
    EXPECT_TRUE(netWmState(&v).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN"))) << netWmState(&v).toStdString();
  }

  auto *strip = qobject_cast<QLabel *>(v.TitleStrip());
  ASSERT_TRUE(strip && strip->isVisible());
  EXPECT_EQ(strip->text(), "sunset.png");
  const QRect stripOnScreen(strip->mapToGlobal(QPoint(0, 0)), strip->size());
  EXPECT_LT(stripOnScreen.left() - screenRect.left(), 10);
  EXPECT_EQ(stripOnScreen.bottom(), screenRect.bottom());

  // What is on the screen: the picture everywhere but the strip, cyan text in the strip.
  const QImage shot = screen->grabWindow(0).toImage();
  ASSERT_EQ(shot.size(), screenRect.size());
  if (const QString path = qEnvironmentVariable("OMBRIX_SCREENSHOT"); !path.isEmpty()) shot.save(path);
  int wrong = 0;
  for (int y = 0; y < shot.height(); y += 8) {
    for (int x = 0; x < shot.width(); x += 8) {
      if (stripOnScreen.contains(QPoint(x, y) + screenRect.topLeft())) continue;
      if (!near(shot.pixel(x, y), kPicture)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels outside the picture: no bar, frame or panel may show";
  int cyan = 0;
  for (int y = stripOnScreen.top(); y <= stripOnScreen.bottom(); ++y)
    for (int x = stripOnScreen.left(); x <= stripOnScreen.right(); ++x) {
      const QRgb p = shot.pixel(x - screenRect.left(), y - screenRect.top());
      if (qRed(p) < 90 && qGreen(p) > 150 && qBlue(p) > 150) ++cyan;
    }
  EXPECT_GT(cyan, 20) << "the file name in cyan";

  // Leaving: a normal window again (a picture this large still fills the work area), with its bars
  // and title.
  v.EntireScreen(false);
  QTRY_VERIFY_WITH_TIMEOUT(!v.isFullScreen(), 5000);
  EXPECT_TRUE(v.picToolbar()->isVisible());
  EXPECT_FALSE(strip->isVisible());
  EXPECT_TRUE(v.windowTitle().endsWith(QStringLiteral("/sunset.png")));
  if (expectWindowManager())
    QTRY_VERIFY_WITH_TIMEOUT(!netWmState(&v).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")), 5000);
  resetProgramState();
}
