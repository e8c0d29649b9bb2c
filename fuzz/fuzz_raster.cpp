// Fuzz target for the raster engine's probes and readers: any input must end in file information
// or an error, and a decode of what the information accepts must end in a bitmap or an error.
#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

#include "platform/raster/rasterengine.h"

using namespace ombrix::raster;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Vector formats draw text: the program always has an application object, so the fuzzer has one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  // Keep single inputs well inside the fuzzer's memory limit.
  Limits l = limits();
  l.maxPixels = 16'000'000;
  l.maxMemoryBytes = 256LL * 1024 * 1024;
  l.maxPages = 10'000;
  l.generalFallback = false;  // libvips and ImageMagick are not ours to fuzz
  setLimits(l);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const FileInfo info = fileInfoFromData(bytes);
  if (!info.ok()) return 0;
  // Pixels of these come from libvips' loaders.
  if (info.formatName == QLatin1String("heif") || info.formatName == QLatin1String("jpeg2000")) return 0;
  try {
    LoadOptions options;
    options.maxSize = QSize(256, 256);
    // The orientation tag and the ICC profile are read from the same hostile bytes.
    options.display.applyOrientation = true;
    options.display.manageColour = true;
    const QImage image = loadPageFromData(bytes, 1, 0, options);
    (void)image;
    if (info.pageCount > 1) (void)loadPageFromData(bytes, std::min(info.pageCount, 4));
  } catch (const ombrix::ComponentError &) {
  }
  return 0;
}
