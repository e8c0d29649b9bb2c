// MIME types of what the raster engine reads, for the desktop entry and the thumbnailer entry.
//
// The list follows the engine's probe table: every reader in it (the general fallback excepted)
// names the MIME types of its format here, so that a reader added to the table without them is
// caught by the tests, and no second list of readable formats is kept by hand anywhere else.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace ombrix::raster {

struct ReaderMimeTypes {
  QString reader;         // the reader's name in the probe table ("pcx", "tiff", …)
  QStringList mimeTypes;  // shared-mime-info names; empty when the reader has none listed (a fault)
  // Whether the desktop's own thumbnailers (gdk-pixbuf and its usual loaders, the document viewer's)
  // already make thumbnails of this format; those not covered get Ombrix's thumbnailer.
  bool desktopThumbnails = false;
};

// One row per reader of the probe table, in its order of precedence, the general fallback left out.
std::vector<ReaderMimeTypes> readerMimeTypes();
// Every MIME type read, sorted, each once.
QStringList readableMimeTypes();
// The MIME types whose format the desktop's own thumbnailers do not cover, sorted, each once.
QStringList thumbnailerMimeTypes();

}  // namespace ombrix::raster
