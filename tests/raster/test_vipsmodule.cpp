// libvips comes in a module loaded by the first file that needs it; the everyday formats never
// load it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/raster/rasterengine.h"
#include "testutil.h"

namespace {

bool libvipsLoaded() {
  void *handle = dlopen("libvips.so.42", RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // drops only the reference NOLOAD took
  return handle != nullptr;
}

}  // namespace

TEST(VipsModule, LoadedByTheFirstFileThatNeedsIt) {
  if (libvipsLoaded()) GTEST_SKIP() << "an earlier test of this process read a file through libvips";
  using namespace ombrix::raster;
  for (const char *file : {"good/hopper.png", "good/hopper.jpg", "good/hopper.bmp", "good/hopper.gif"}) {
    const QString path = testutil::dataFile(file);
    EXPECT_GT(fileInfo(path).width, 0) << file;
    EXPECT_FALSE(loadPage(path).isNull()) << file;
  }
  EXPECT_FALSE(libvipsLoaded());
  // JPEG 2000 is read through libvips: the module is found and started, pixels and all.
  const QString jp2 = testutil::dataFile("good/test-card-lossless.jp2");
  EXPECT_EQ(fileInfo(jp2).formatCode, FormatCode::Jp2);
  const QImage image = loadPage(jp2);
  EXPECT_EQ(image.size(), QSize(640, 480));
  EXPECT_TRUE(libvipsLoaded());
}
