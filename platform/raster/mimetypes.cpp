/*
 * Joins the engine's reader list with a fixed table keyed by reader name, giving each reader's
 * MIME types and whether desktop thumbnailers already handle them. readerMimeTypes walks
 * detail::readers() in order and skips the reader named vips. It emits a row for every other
 * reader even when the table has no entry, and such a row keeps empty types and desktopThumbnails
 * false. The two list functions gather those rows, then sort and drop duplicates, so a type listed
 * by two readers, as image/bmp is, appears once.
 */
#include "platform/raster/mimetypes.h"

#include <map>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster {

namespace {

struct Row {
  QStringList mimeTypes;
  bool desktopThumbnails;
};

// Keyed by the reader names of the probe table. image/x-dcx and image/x-msp have no entry in
// shared-mime-info; the package defines them (desktop/ombrix-mime.xml).
const std::map<QString, Row> &table() {
  // Built once, on the first call, as a function-local static, which C++ initialises exactly once
  // even when several threads call at the same time.
  static const std::map<QString, Row> rows{
      {"jpeg", {{"image/jpeg"}, true}},
      {"png", {{"image/png"}, true}},
      {"gif", {{"image/gif"}, true}},
      {"tiff", {{"image/tiff"}, false}},  // fax pages (CCITT, JBIG) and CMYK are not thumbnailed elsewhere
      {"bmp", {{"image/bmp"}, true}},
      {"webp", {{"image/webp"}, true}},
      {"psd", {{"image/vnd.adobe.photoshop"}, false}},
      {"jpeg2000", {{"image/jp2", "image/x-jp2-codestream"}, false}},
      {"eps", {{"image/x-eps"}, true}},
      {"wmf", {{"image/wmf"}, false}},
      {"emf", {{"image/emf"}, false}},
      {"dcx", {{"image/x-dcx"}, false}},
      {"pcd", {{"image/x-photo-cd"}, false}},
      {"ico", {{"image/vnd.microsoft.icon", "image/x-win-bitmap"}, true}},
      {"dib", {{"image/bmp"}, true}},
      {"pcx", {{"image/vnd.zbrush.pcx"}, false}},
      {"sgi", {{"image/x-sgi"}, false}},
      {"sunras", {{"image/x-sun-raster"}, false}},
      {"msp", {{"image/x-msp"}, false}},
      {"flic", {{"video/x-flic"}, false}},
      {"xwd", {{"image/x-xwindowdump"}, false}},
      {"heif", {{"image/heif", "image/avif"}, true}},
      {"svg", {{"image/svg+xml"}, true}},
      {"xpm", {{"image/x-xpixmap"}, true}},
      {"xbm", {{"image/x-xbitmap"}, true}},
      {"pnm",
       {{"image/x-portable-anymap", "image/x-portable-bitmap", "image/x-portable-graymap",
         "image/x-portable-pixmap"},
        true}},
      {"tga", {{"image/x-tga"}, false}},
      {"wbmp", {{"image/vnd.wap.wbmp"}, false}},
  };
  return rows;
}

constexpr const char *kGeneralFallback = "vips";

QStringList sortedUnique(QStringList list) {
  list.sort();
  list.removeDuplicates();
  return list;
}

}  // namespace

std::vector<ReaderMimeTypes> readerMimeTypes() {
  std::vector<ReaderMimeTypes> out;
  // The order of the rows follows detail::readers() exactly, because nothing here sorts them.
  for (const detail::Reader *reader : detail::readers()) {
    const QString name = QString::fromLatin1(reader->name);
    if (name == QLatin1String(kGeneralFallback)) continue;
    const auto it = table().find(name);
    ReaderMimeTypes row;
    row.reader = name;
    if (it != table().end()) {
      row.mimeTypes = it->second.mimeTypes;
      row.desktopThumbnails = it->second.desktopThumbnails;
    }
    out.push_back(row);
  }
  return out;
}

QStringList readableMimeTypes() {
  QStringList all;
  for (const ReaderMimeTypes &row : readerMimeTypes()) all += row.mimeTypes;
  return sortedUnique(all);
}

QStringList thumbnailerMimeTypes() {
  QStringList types;
  // Only formats the desktop does not thumbnail are collected; a reader missing from the table
  // adds nothing, since its row has no types.
  for (const ReaderMimeTypes &row : readerMimeTypes())
    if (!row.desktopThumbnails) types += row.mimeTypes;
  return sortedUnique(types);
}

}  // namespace ombrix::raster
