// Test entry point shared by every test executable.
//
// Listing tests (CTest discovery) creates no QApplication, so discovery needs no display.
// A real run uses Qt's offscreen platform unless one is set, a private registry file so that
// no test touches the user's settings, a private cache folder so that browses fill no real
// thumbnail cache, and a dialog answerer that fails a test which opens a dialog it did not script
// (testutil.h), so no test ever waits at a modal dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/runtime/shutdown.h"
#include "testutil.h"

int main(int argc, char **argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
  }
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();

  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QTemporaryDir> registryDir;
  if (!std::getenv("OMBRIX_REGISTRY")) {
    registryDir = std::make_unique<QTemporaryDir>();
    setenv("OMBRIX_REGISTRY", (registryDir->path() + "/registry.sqlite").toLocal8Bit().constData(), 1);
  }
  const QTemporaryDir cacheDir;
  setenv("XDG_CACHE_HOME", cacheDir.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  testutil::installUnexpectedDialogAnswerer();
  const int code = RUN_ALL_TESTS();
  // The program's own shutdown step: no worker of a test outlives the application object.
  ombrix::shutdownWorkers();
  return code;
}
