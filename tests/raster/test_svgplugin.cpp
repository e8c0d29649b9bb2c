// SVG files are read through Qt's SVG image plugin: Qt Svg is loaded by the first SVG file, never by
// the everyday formats (the program's start-up does not pay for it).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/raster/rasterengine.h"
#include "platform/runtime/componenterror.h"
#include "testutil.h"

using namespace ombrix;

namespace {

bool qtSvgLoaded() {
  void *handle = dlopen("libQt6Svg.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // drops only the reference NOLOAD took
  return handle != nullptr;
}

QString write(const QTemporaryDir &dir, const char *name, const QByteArray &text) {
  QFile file(dir.filePath(QString::fromLatin1(name)));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  return file.fileName();
}

}  // namespace

TEST(SvgPlugin, QtSvgComesWithTheFirstSvgFile) {
  if (qtSvgLoaded()) GTEST_SKIP() << "an earlier test of this process read an SVG file";
  for (const char *file : {"good/hopper.png", "good/hopper.jpg", "good/hopper.gif"})
    EXPECT_FALSE(raster::loadPage(testutil::dataFile(file)).isNull()) << file;
  EXPECT_FALSE(qtSvgLoaded());

  QTemporaryDir dir;
  // A red left half on a 40 × 20 page; the size from width/height, or from the view box alone.
  const QByteArray body = "<rect x='0' y='0' width='20' height='20' fill='#ff0000'/></svg>";
  const QString sized = write(dir, "sized.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>" + body);
  const QString boxed = write(dir, "boxed.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 20'>" + body);
  for (const QString &path : {sized, boxed}) {
    SCOPED_TRACE(path.toStdString());
    const raster::FileInfo info = raster::fileInfo(path);
    ASSERT_EQ(info.result, 0);
    EXPECT_EQ(QSize(info.width, info.height), QSize(40, 20));
    EXPECT_TRUE(info.isVector);
    raster::LoadOptions twice;
    twice.vector.resolution = 192;  // twice the document's 96 dpi
    const QImage image = raster::loadPage(path, 1, 0, twice);
    ASSERT_EQ(image.size(), QSize(80, 40));
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(70, 20)), 0);  // the right half stays transparent
  }
  EXPECT_TRUE(qtSvgLoaded());
  // A document that cannot be parsed fails with the file's name.
  const QString broken = write(dir, "broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='40'><rect");
  EXPECT_NE(raster::fileInfo(broken).result, 0);
  try {
    raster::loadPage(broken);
    ADD_FAILURE() << "a broken SVG loaded";
  } catch (const ComponentError &e) {
    EXPECT_TRUE(e.description().contains("broken.svg")) << e.description().toStdString();
  }
}
