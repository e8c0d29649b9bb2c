// A picture that another program truncates while ombrix-cli reads it: the thumbnail run and a full
// decode through the engine report it as damaged (or finish, when they read it before the cut) and
// never die of a signal.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>

#include <unistd.h>

#include "testutil.h"

namespace {

// A noise JPEG: nothing compresses, so a few megapixels make a file of many megabytes whose decode
// takes long enough for the cut to land inside it.
QByteArray noiseJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator rng(16);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = rng.generate() | 0xff000000u;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

}  // namespace

TEST(FileChangedWhileRead, TruncatedPictureNeverKillsTheReader) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("pictures"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString master = dir.filePath(QStringLiteral("master.jpg"));
  const QString picture = folder + QStringLiteral("/big.jpg");
  {
    QFile f(master);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(noiseJpeg(3000, 2000));
  }
  const QString cli = QStringLiteral(OMBRIX_CLI_PATH);
  const QString out = dir.filePath(QStringLiteral("out.bmp"));
  QRandomGenerator rng(7);
  int cutWhileRunning = 0;
  for (int round = 0; round < 50; ++round) {
    std::filesystem::remove(picture.toStdString());
    ASSERT_TRUE(std::filesystem::copy_file(master.toStdString(), picture.toStdString()));
    QProcess thumbs, decode;
    thumbs.start(cli, {QStringLiteral("thumbs"), folder, QStringLiteral("--no-cache")});
    decode.start(cli, {QStringLiteral("convert"), picture, out});
    ASSERT_TRUE(thumbs.waitForStarted(10000) && decode.waitForStarted(10000));
    QThread::msleep(rng.bounded(20, 260));
    if (thumbs.state() == QProcess::Running || decode.state() == QProcess::Running) ++cutWhileRunning;
    ASSERT_EQ(::truncate(QFile::encodeName(picture).constData(), 65536), 0);
    for (QProcess *p : {&thumbs, &decode}) {
      ASSERT_TRUE(p->waitForFinished(60000)) << "round " << round;
      EXPECT_EQ(p->exitStatus(), QProcess::NormalExit)
          << "round " << round << ": " << p->program().toStdString() << " " << p->arguments().join(' ').toStdString()
          << "\n" << p->readAllStandardError().toStdString();
    }
    if (HasFailure()) break;
  }
  // The cut must have landed while a reader was at work often enough for the test to mean anything.
  EXPECT_GT(cutWhileRunning, 10);
}
