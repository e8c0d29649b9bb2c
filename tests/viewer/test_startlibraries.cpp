// The program started on a picture shows it without loading what only some files or commands
// need: Qt Svg (SVG files), libvips (the rarer formats) and the image plugins Qt would load to
// guess a format. The real program runs as a child; its memory map is read once the picture is
// shown.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "testutil.h"  // last: its QTRY_* replace Qt's

TEST(ViewerStart, ShowsThePictureWithoutSvgVipsOrImagePlugins) {
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QT_LOGGING_RULES", "ombrix.timing.info=true");
  env.insert("OMBRIX_REGISTRY", dir.filePath("registry.sqlite"));
  for (const char *file : {"good/hopper.jpg", "good/hopper.png"}) {
    SCOPED_TRACE(file);
    QProcess ombrix;
    ombrix.setProcessEnvironment(env);
    ombrix.setProcessChannelMode(QProcess::MergedChannels);
    ombrix.start(QStringLiteral(OMBRIX_PATH), {testutil::dataFile(file)});
    ASSERT_TRUE(ombrix.waitForStarted(10000));
    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT((log += ombrix.readAll()).contains("shown; since start"), 20000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(ombrix.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    ombrix.kill();
    ombrix.waitForFinished(10000);
    EXPECT_TRUE(mapped.contains("libQt6Widgets")) << "the map was read";
    for (const char *library : {"libQt6Svg", "libvips", "/imageformats/"})
      EXPECT_FALSE(mapped.contains(library)) << library << " is loaded";
  }
}
