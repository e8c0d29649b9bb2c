/*
 * Does the work of a browse for one file. processFile builds a thumbnail request from a FileJob's
 * cell settings, takes the image and page information from the shared cache when one is given and
 * from the raster engine otherwise, and turns the information into a record with recordFromInfo.
 * Any failure is reported in FileResult.error instead of being thrown. recordForFile fills the
 * same record from the page information alone, taking the times from the file.
 * displayOptionsBySetting and vectorSettingsForCell supply the request's display and vector
 * settings.
 */
#include "thumbs/filejob.h"

#include <exception>

#include "filedata/formatcatalogue.h"
#include "fileobj/clsfile.h"
#include "platform/runtime/componenterror.h"
#include "platform/runtime/errorlog.h"
#include "platform/runtime/variant.h"
#include "settings/clsappsettings.h"
#include "thumbs/candidates.h"
#include "thumbs/thumbcache.h"

namespace ombrix::thumbs {

raster::DisplayOptions displayOptionsBySetting() {
  raster::DisplayOptions display;
  // Both options are set to on before anything is read, so a throw while reading the settings
  // leaves them on.
  display.applyOrientation = display.manageColour = true;  // a missing or unreadable option is on
  try {
    clsAppSettings settings;
    // The settings store is opened on each call, so a changed option is seen by the next call.
    settings.Init(QStringLiteral("Zentrel"), QStringLiteral("Ombrix 1"));
    const QString section = QStringLiteral("Option");
    display.applyOrientation =
        settings.GetSetting(section, QStringLiteral("RotateByExifOrientation"), Variant(true)).toBool();
    display.manageColour = settings.GetSetting(section, QStringLiteral("ColourManagement"), Variant(true)).toBool();
  } catch (...) {
    logIgnoredError("Thumbnails: read the display options");
  }
  display.screenSpace = QColorSpace(QColorSpace::SRgb);
  return display;
}

raster::VectorSettings vectorSettingsForCell(int cellWidth, int cellHeight) {
  raster::VectorSettings v;
  v.viewMode = 0;
  v.viewportWidth = 2 * cellWidth;
  v.viewportHeight = 2 * cellHeight;
  // For the default 160 × 120 cell the viewport is 320 × 240 and the resolution is 68 × 160 / 160
  // = 68 dpi; a 200-wide cell gives 85 dpi.
  v.resolution = static_cast<int>(roundHalfEven(68.0 * cellWidth / 160.0));
  return v;
}

int loadBitsForColourDepth(int colourDepth) {
  const int bits = raster::colourDepthBits(colourDepth);
  // A negative bit count means the depth selects none of its own, so 0 (the file's own depth) is
  // passed on.
  return bits < 0 ? 0 : bits;
}

namespace {

int32_t toLong(double v) {
  const double r = roundHalfEven(v);
  // Values rounded outside the int32 range become 0, and so does NaN, because both comparisons are
  // false for it; 72.5 rounds to 72 and 299.5 to 300, halves going to even.
  if (!(r > -2147483648.0 && r < 2147483647.0)) return 0;
  return static_cast<int32_t>(r);
}

}  // namespace

clsFileList recordFromInfo(const raster::FileInfo &info, const clsFileInfo &file) {
  // The format catalogue is built once, on the first call, and then shared by every later call.
  static const clsLeadUtill catalogue;
  clsFileList r;
  r.CreateDate = file.CreateDate;
  r.ModifyDate = file.ModifyDate;
  r.LastAccessDate = file.LastAccessDate;
  r.InfoYRes = toLong(info.yDpi);
  r.InfoXRes = toLong(info.xDpi);
  r.InfoWidth = info.width;
  r.InfoHeight = info.height;
  r.InfoTotalPages = info.pageCount;
  r.InfoSizeMem = info.sizeMemory;
  r.InfoSizeDisk = info.sizeDisk;
  r.InfoPage = info.page;
  const int32_t code = info.formatCode;
  r.InfoFileFormat = catalogue.FileFormatFind(code);
  r.InfoCompression = info.compression;
  r.InfoBits = info.bitsPerPixel;
  r.CacheFileName = file.FileName;
  r.IsCacheFile = false;
  r.FileName = file.FileName;
  return r;
}

std::optional<clsFileList> recordForFile(const QString &path, int page, QString *error) {
  try {
    const raster::FileInfo info = raster::fileInfo(path, page);
    if (!info.ok()) {
      if (error)
        *error =
            info.error.isEmpty() ? raster::resultText(static_cast<raster::Result>(info.result)) : info.error;
      return std::nullopt;
    }
    clsFileInfo file;
    file.FileName = path;
    if (!clsFile().GetFileTimeInfo(path, &file.CreateDate, &file.ModifyDate, &file.LastAccessDate))
      file.CreateDate = file.ModifyDate = file.LastAccessDate = today();
    return recordFromInfo(info, file);
  } catch (const ComponentError &e) {
    if (error) *error = e.description();
  } catch (const std::exception &e) {
    if (error) *error = QString::fromLocal8Bit(e.what());
  }
  // Both catch paths end here with the error text set and no record.
  return std::nullopt;
}

FileResult processFile(const FileJob &job) noexcept {
  FileResult out;
  // The position is copied before anything can fail, so a skipped file still reports its place in
  // the browse.
  out.position = job.position;
  try {
    out.path = job.file.FileName;
    out.caption = clsFile().GetFileNameFromFullPath(job.file.FileName);
    raster::ThumbnailRequest req;
    req.path = job.file.FileName;
    req.page = 1;
    req.cellWidth = job.cell.cellWidth;
    req.cellHeight = job.cell.cellHeight;
    // A depth that selects no bit count is sent as 0, the file's own depth.
    req.colourDepth = raster::colourDepthBits(job.cell.colourDepth) < 0 ? 0 : job.cell.colourDepth;
    req.invert = false;
    req.vector = vectorSettingsForCell(job.cell.cellWidth, job.cell.cellHeight);
    req.display = job.cell.display;
    raster::FileInfo info;
    QImage image =
        job.cache ? job.cache->thumbnail(req, &info, &out.fromCache) : raster::thumbnail(req, &info);
    if (!info.ok()) {
      out.error =
          info.error.isEmpty() ? raster::resultText(static_cast<raster::Result>(info.result)) : info.error;
      return out;
    }
    // Page information that reads fine but comes with no image still counts as a failure.
    if (image.isNull()) {
      out.error = QStringLiteral("no thumbnail was made");
      return out;
    }
    // The record is made only after both checks pass, so ok is true only for a result that has
    // both a record and an image.
    out.record = recordFromInfo(info, job.file);
    // Inversion is applied to the finished image, only when the cell asks for it and the file's
    // format code is AWD.
    if (job.cell.invertFax && info.formatCode == raster::FormatCode::Awd) image = raster::invert(image);
    out.thumbnail = std::move(image);
    out.ok = true;
  } catch (const ComponentError &e) {
    out.error = e.description();
  } catch (const std::exception &e) {
    out.error = QString::fromLocal8Bit(e.what());
  } catch (...) {
    out.error = QStringLiteral("unexpected failure");
  }
  return out;
}

}  // namespace ombrix::thumbs
