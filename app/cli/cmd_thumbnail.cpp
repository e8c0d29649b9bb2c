// ombrix-cli thumbnail [-s N] IN OUT: one file's thumbnail as PNG, page 1 fitted into N × N pixels
// (smaller pictures keep their size), in full colour. This is the command desktops run through the
// thumbnailer entry (share/thumbnailers/ombrix.thumbnailer) for the formats they cannot read.
#include <QFileInfo>

#include "clifiles.h"
#include "command.h"
#include "platform/raster/rasterengine.h"
#include "thumbs/filejob.h"

namespace {

using namespace ombrix::cli;

const char *kUsage = "usage: ombrix-cli thumbnail [-s|--size N] IN OUT\n";

int runThumbnail(const QStringList &args, QTextStream &out, QTextStream &err) {
  QStringList files;
  // The default cell is 256 × 256 pixels; `-s` accepts 1 to 4096.
  int size = 256;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == QLatin1String("-s") || a == QLatin1String("--size")) {
      bool ok = false;
      size = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
      if (!ok || size < 1 || size > 4096) {
        err << "ombrix-cli thumbnail: the size must be a number of pixels from 1 to 4096\n" << kUsage;
        return kExitUsage;
      }
    } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      err << "ombrix-cli thumbnail: unknown option '" << a << "'\n" << kUsage;
      return kExitUsage;
    } else {
      files << a;
    }
  }
  if (files.size() != 2) {
    err << kUsage;
    return kExitUsage;
  }
  const QString &in = files[0], &outPath = files[1];
  // Both paths are checked before any decoding. The first nonzero code is returned after its
  // one-line message.
  if (const int rc = checkInputFile(QStringLiteral("thumbnail"), in, err)) return rc;
  if (const int rc = checkOutputPath(QStringLiteral("thumbnail"), outPath, err)) return rc;

  ombrix::raster::ThumbnailRequest request;
  // The engine gets the absolute path. The same string is then stripped from the engine's error
  // text below.
  request.path = QFileInfo(in).absoluteFilePath();
  // The cell is square, and the vector settings are computed for that same cell.
  request.cellWidth = request.cellHeight = size;
  request.vector = ombrix::thumbs::vectorSettingsForCell(size, size);
  request.display = ombrix::thumbs::displayOptionsBySetting();  // as the explorer shows thumbnails
  QImage image;
  try {
    image = ombrix::raster::thumbnail(request);
  } catch (const ombrix::ComponentError &e) {
    err << "ombrix-cli thumbnail: " << in << ": " << withoutPath(e.description(), request.path) << "\n";
    // Only a missing file gives exit 1; every other engine failure gives 3.
    return ombrix::raster::resultOf(e) == ombrix::raster::Result::FileNotFound ? kExitNotFound : kExitFailed;
  }
  QString error;
  // A null image is reported as a write failure with no reason. writePng goes through a temporary
  // file, so an existing OUT is kept when the write fails.
  if (image.isNull() || !writePng(image, outPath, &error)) {
    err << "ombrix-cli thumbnail: " << outPath << ": cannot be written"
        << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + u')') << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

// Registers the command as "thumbnail" with this help text and runThumbnail.
OMBRIX_CLI_COMMAND(thumbnail, "thumbnail",
                   "  thumbnail [-s N] IN OUT   page 1 of IN fitted into N x N pixels (default 256), as PNG\n"
                   "                            (the desktop's thumbnailer command)",
                   runThumbnail);
