// Display metadata of a picture: the orientation tag and the embedded ICC profile, read straight
// from the file's bytes (JPEG segments, PNG and WebP chunks, TIFF directories). Internal to the
// raster engine; every read is bounded and a damaged block is skipped, never thrown for.
#pragma once

#include <QByteArray>
#include <QImage>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster::detail {

// Profiles larger than this are refused (real ones, tables included, stay well below 4 MB).
inline constexpr size_t kMaxIccProfileBytes = size_t(8) << 20;

struct PictureMeta {
  int orientation = 1;    // 1..8; 1 when the tag is missing or out of range
  QByteArray iccProfile;  // empty when none (or when not asked for)
};

// The page's metadata for a reader's format name ("jpeg", "png", "webp", "tiff"); other formats
// give the defaults. The profile is looked for only with `wantProfile`.
PictureMeta readPictureMeta(const Source &source, const QString &formatName, int page, bool wantProfile);

// A decoded page (stored layout) made ready for display: turned by the orientation, then converted
// from its colour space into the screen's. Returns `image` untouched when there is nothing to do.
QImage prepareForDisplay(QImage image, const Source &source, const FileInfo &info,
                         const DisplayOptions &display);

// The colour conversion alone (colourspace.cpp): `profile` (or the colour space the decoder set on
// the image) into the screen's space.
QImage convertForScreen(const QImage &image, const QByteArray &profile, const QColorSpace &screen);

}  // namespace ombrix::raster::detail
