// The per-file work of a browse as a pure function: one candidate file in, its record and its
// thumbnail (or the reason it is skipped) out. No shared state: safe to run on any thread, several at
// once.
#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "filedata/filerecords.h"
#include "platform/raster/rasterengine.h"

namespace ombrix::thumbs {

// How thumbnails are made.
struct CellSettings {
  int cellWidth = 160;  // the image list's item width and height, in pixels
  int cellHeight = 120;
  // 0 = the file's own bits per pixel, 1 = 1 bit, 2 = 8 bits, 3 = 16 bits, 4 = 24 bits. Other values
  // select no depth of their own: the file's own depth is used.
  int colourDepth = 0;
  bool invertFax = false;  // invert the thumbnails of "Microsoft FAX format." files
  raster::DisplayOptions display{};  // orientation and colour management (off unless the host sets them)
};

// The program's options "Option"/"RotateByExifOrientation" and "Option"/"ColourManagement" (a missing
// or unreadable value means on), read from the settings store at each call, for the screen's colour
// space (sRGB: the X11 screens report none).
raster::DisplayOptions displayOptionsBySetting();

// Raster settings for vector files: fitted into a viewport of twice the cell, at a resolution of
// 68 × cell width / 160 dpi.
raster::VectorSettings vectorSettingsForCell(int cellWidth, int cellHeight);

// The bits per pixel handed to the raster engine for a colour depth (0 for the file's own).
int loadBitsForColourDepth(int colourDepth);

class SharedThumbCache;

struct FileJob {
  int position = 0;  // 1-based position of the file among the browse's candidates
  clsFileInfo file;  // full path and times
  CellSettings cell;
  // The desktop's shared thumbnail cache to read and fill, or none.
  std::shared_ptr<const SharedThumbCache> cache;
};

struct FileResult {
  int position = 0;
  QString path;
  bool ok = false;
  QString error;           // why the file is skipped (when !ok)
  clsFileList record;      // the record as the browse adds it (when ok)
  QImage thumbnail;        // page 1, at the colour depth, fitted into the cell, inverted for fax files
  QString caption;         // the file name without folder
  bool fromCache = false;  // the thumbnail came from the shared cache: nothing was decoded
};

// Fills a record from the file information of one page the way the browse does: times from the
// candidate, resolution rounded to whole dpi, format name from the catalogue, CacheFileName =
// FileName = path, IsCacheFile false.
clsFileList recordFromInfo(const raster::FileInfo &info, const clsFileInfo &file);

// The record of one page of a file as the browse fills it (times from clsFile::GetFileTimeInfo,
// today's date when they cannot be read), for the property report of a single file. Headers only.
// nullopt with *error set when the file cannot be read or has no such page.
std::optional<clsFileList> recordForFile(const QString &path, int page, QString *error);

// Reads the information of page 1 and makes the thumbnail. Never throws: a file that cannot be read,
// decoded or reduced comes back with ok = false and the reason.
FileResult processFile(const FileJob &job) noexcept;

}  // namespace ombrix::thumbs
