// SharedThumbCache: the desktop's shared thumbnail cache, so that a folder browsed once — by Ombrix
// or by a file manager — browses again without decoding.
//
// Layout (the freedesktop.org shared thumbnail cache): $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails)
// holds normal/ (128 px), large/ (256), x-large/ (512) and xx-large/ (1024); an entry is named after
// the MD5 of the file's URI ("file:///…", percent-encoded) and is a PNG fitted into that square whose
// text chunks Thumb::URI and Thumb::MTime (seconds) name the file and its modification time; Ombrix
// also writes Thumb::Size (bytes), Thumb::Image::Width/Height (the page's size) and Software.
// Files that cannot be thumbnailed get an entry under fail/ombrix-<version>/ so they are not decoded
// at every browse. Folders are made 0700, entries 0600, each written to a temporary file in the same
// folder and renamed, so a reader never sees half an entry.
//
// What is stored is the full-colour picture of page 1; the browse's colour depth and fax inversion
// are applied after reading it. An entry is used only when its URI, its MTime and (when present) its
// Size match the file, and its picture has the size the file's page fits to (one pixel either way
// for other programs' rounding); anything else — stale, damaged, foreign — counts as missing and is
// replaced. The picture is stored as shown (turned by the orientation tag and colour-managed as the
// request's display options say); Ombrix's entries record those options (text Ombrix::Display) and
// one made under other options is replaced. Another program's entry is taken as an upright picture:
// one that is valid but shaped otherwise is left for the program that made it. Writing is best
// effort: a read-only, missing or full cache never fails a thumbnail.
//
// Every member is const and reentrant: one cache object serves all workers of a browse.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "platform/raster/rasterengine.h"

namespace ombrix::thumbs {

class SharedThumbCache {
 public:
  // The cache under `root` (the folder that holds normal/, large/, …).
  explicit SharedThumbCache(QString root);

  // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails when XDG_CACHE_HOME is unset or not absolute.
  static QString defaultRoot();
  // Whether the program's option "Option"/"UseSharedThumbnailCache" is on (a missing or unreadable
  // value means on). Read from the settings store at each call.
  static bool enabledBySetting();

  const QString &root() const { return root_; }

  // Size class of a cell: the smallest of 128, 256, 512, 1024 that holds both sides, or 0 when the
  // cell is larger than all of them (such thumbnails are not cached).
  static int bucketFor(int cellWidth, int cellHeight);
  static QString bucketFolder(int bucket);  // "normal", "large", "x-large", "xx-large"
  // "file:///…" of an absolute path, and the entry name (MD5 of the URI in hex, ".png").
  static QString uriOf(const QString &absolutePath);
  static QString entryName(const QString &uri);
  // Where the entry of a file lives for a size class, and its failure entry.
  QString entryPath(const QString &absolutePath, int bucket) const;
  QString failurePath(const QString &absolutePath) const;

  // Same contract as raster::thumbnail(): the page fitted into the request's cell at its colour depth,
  // inverted when asked; throws ComponentError. Uses the cache entry when it is valid (then *fromCache
  // is true and nothing is decoded), otherwise decodes, stores the full-colour picture and derives the
  // cell's thumbnail from it. Requests for another page than 1, for cells above 1024 px, or for files
  // inside the cache itself go straight to the raster engine.
  QImage thumbnail(const raster::ThumbnailRequest &request, raster::FileInfo *info, bool *fromCache) const;

  // The valid entry of a file for a size class, or a null image. Public for tests and the tool.
  QImage lookup(const QString &absolutePath, int bucket) const;

 private:
  struct Stamp {
    qint64 mtime = 0;
    qint64 size = 0;
  };
  static std::optional<Stamp> stampOf(const QString &absolutePath);
  QImage read(const QString &entry, const QString &uri, const Stamp &stamp, int bucket) const;
  bool hasFailure(const QString &absolutePath, const QString &uri, const Stamp &stamp) const;
  void store(const QString &entry, const QString &uri, const Stamp &stamp, const QImage &picture,
             const raster::FileInfo &info, const raster::DisplayOptions &display) const;
  void storeFailure(const QString &absolutePath, const QString &uri, const Stamp &stamp) const;

  QString root_;
};

// Writes `image` as a PNG whose first chunks after the header are uncompressed tEXt chunks with the
// given keys and Latin-1 values, to a temporary file beside `path` (mode 0600) renamed over `path`.
// False (nothing left behind) when any step fails.
bool writePngWithText(const QImage &image, const QList<std::pair<QByteArray, QByteArray>> &text,
                      const QString &path);

}  // namespace ombrix::thumbs
