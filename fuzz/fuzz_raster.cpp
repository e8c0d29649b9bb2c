// Fuzz target for the raster engine's probes and readers: any input must end in file information
// or an error, and a decode of what the information accepts must end in a bitmap or an error.
//
// Two ways in, chosen by the first byte:
//  - a first byte below the number of the program's own readers picks that reader and hands it the
//    rest of the input directly when that reader's own probe accepts it, whatever the readers before
//    it in the probe table would claim, so the fuzzer can dwell on one reader's header and data code;
//  - any other first byte (every real picture starts so) runs the whole input through the engine as
//    a file would go: probes, information, decode, orientation and colour management.
#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/raster/rasterdetail.h"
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

namespace {

// The program's own readers; libvips' loaders (HEIF, JPEG 2000 and the general fallback) are not
// ours to fuzz.
std::vector<const detail::Reader *> ownReaders() {
  std::vector<const detail::Reader *> list;
  for (const detail::Reader *r : detail::readers())
    if (r->decode && r != &detail::heifReader && r != &detail::jpeg2000Reader && r != &detail::vipsReader)
      list.push_back(r);
  return list;
}

// One reader on the bytes, with the checks the engine makes between information and decode.
void fuzzReader(const detail::Reader *reader, const uint8_t *data, size_t size) {
  try {
    const detail::Source source =
        detail::Source::fromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    FileInfo info;
    info.page = 1;
    info.pageCount = 1;
    info.sizeDisk = int64_t(size);
    if (!reader->sniff(source.data(), source.size())) return;
    reader->info(source, 1, info);
    if (info.pageCount < 1) return;
    detail::checkDimensions(info.width, info.height, source.name());
    if (!info.isVector && memorySize(info.width, info.height, std::max(info.bitsPerPixel, 8)) > limits().maxMemoryBytes)
      return;
    detail::DecodeHints hints;
    hints.maxSize = QSize(256, 256);
    (void)reader->decode(source, 1, info, hints);
  } catch (const ombrix::ComponentError &) {
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  static const std::vector<const detail::Reader *> own = ownReaders();
  if (data[0] < own.size()) {
    fuzzReader(own[data[0]], data + 1, size - 1);
    return 0;
  }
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
