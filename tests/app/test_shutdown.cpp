// Quitting while background work is in flight: a browse with thumbnails in work, a page being
// prefetched and the rest of a large page being decoded. The program's shutdown step must cancel
// and join all of it before the application object and the static data go away, so the process
// ends normally. The work runs in a child process (this test's own executable), whose exit is what
// is checked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/rasterview/pageprefetch.h"
#include "platform/rasterview/rasterview.h"
#include "thumbs/clsthumbnailbrowser.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

constexpr char kChildVariable[] = "OMBRIX_SHUTDOWN_CHILD";

QImage pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  return image;
}

// What the child does: start everything, then quit the way the program does when its last window
// closes during a browse (the browser is unloaded, the event loop told to end).
void quitInTheMiddle() {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage big = pattern(3000, 3200);
  const QString shown = dir.filePath("shown.jpg"), next = dir.filePath("next.jpg");
  ASSERT_TRUE(big.save(shown, "JPEG", 90));
  ASSERT_TRUE(big.save(next, "JPEG", 90));
  const QImage tile = pattern(1500, 1500);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(tile.save(dir.filePath(QStringLiteral("t%1.png").arg(i)), "PNG", 0));

  RasterView view;
  view.load(shown, 0, 1);
  ASSERT_TRUE(view.decodePending());
  PagePrefetch::instance().prefetch(next, 1, 0);

  clsThumbnailBrowser browser;
  bool quitAsked = false;
  QObject::connect(&browser, &clsThumbnailBrowser::Progress, [&](int &percent) {
    if (percent > 0 && !quitAsked) {
      quitAsked = true;
      browser.UnloadForm();
      QCoreApplication::exit(0);
    }
  });
  QTimer::singleShot(0, [&] { browser.StartBrowse(dir.path()); });
  QCoreApplication::exec();
  EXPECT_TRUE(quitAsked);
  // Returning ends the test; the test program then runs the program's shutdown step and destroys
  // the application object, as the program's main does after its event loop.
}

}  // namespace

TEST(Shutdown, QuittingDuringABrowseAPrefetchAndAPageDecodeEndsCleanly) {
  if (qEnvironmentVariableIsSet(kChildVariable)) {
    quitInTheMiddle();
    return;
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=Shutdown.QuittingDuringABrowseAPrefetchAndAPageDecodeEndsCleanly")});
  ASSERT_TRUE(child.waitForStarted(10000));
  ASSERT_TRUE(child.waitForFinished(240000)) << "the child did not end";
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
