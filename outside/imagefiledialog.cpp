/*
 * Builds the file types of the open and save dialogs and runs those dialogs. Opening turns each
 * chosen file into a record with thumbs::recordForFile. Saving finds a row of the saveTypes table
 * from the name's ending or, failing that, from the chosen filter, and passes that row's format to
 * raster::convertFile. The table's order is also the order of SaveFilters, so a row index, a save
 * filter index and a saveTypeOfName result all mean the same row. Every public call clears
 * mstrLastError first and sets it only on failure, and each failure it sets is also shown through
 * notice.
 */
#include "outside/imagefiledialog.h"

#include <QDir>
#include <QFileInfo>

#include "platform/raster/rasterengine.h"
#include "thumbs/filejob.h"

namespace ombrix {

namespace {

using raster::SaveFormat;

// One writable format: the name shown in the save dialog, its patterns, the engine format, and the
// TIFF compression passed with every save (LZW unless a row sets another).
struct SaveType {
  const char *name;
  QStringList patterns;  // the first one gives the ending added to a name without one
  SaveFormat format;
  raster::TiffCompression tiff = raster::TiffCompression::Lzw;
};

// Built once, on first use. Row 0 (JPEG) is also the proposal when the source's format has no row.
const QList<SaveType> &saveTypes() {
  static const QList<SaveType> types = {
      {"JPEG", {"*.jpg", "*.jpeg", "*.jpe", "*.jif", "*.jfif"}, SaveFormat::Jpeg},
      {"Portable Network Graphics", {"*.png"}, SaveFormat::Png},
      {"Tagged Image File", {"*.tif", "*.tiff"}, SaveFormat::Tiff},
      {"Windows Bitmap", {"*.bmp", "*.dib"}, SaveFormat::Bmp},
      {"GIF", {"*.gif"}, SaveFormat::Gif},
      {"TARGA", {"*.tga"}, SaveFormat::Tga},
      {"Portable Bitmap", {"*.pbm"}, SaveFormat::Pbm},
      {"Portable Greymap", {"*.pgm"}, SaveFormat::Pgm},
      {"Portable Pixelmap", {"*.ppm", "*.pnm"}, SaveFormat::Ppm},
      {"WebP", {"*.webp"}, SaveFormat::WebP},
  };
  return types;
}

// The save type of a file name's ending; -1 when the ending names none.
int saveTypeOfName(const QString &fileName) {
  // The ending is lowered because every pattern is lower case, so "Photo.JPEG" gives "jpeg",
  // matches "*.jpeg" and returns row 0. Only the last ending counts: "a.tar.png" gives the PNG
  // row.
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix.isEmpty()) return -1;
  for (int i = 0; i < saveTypes().size(); ++i) {
    if (saveTypes()[i].patterns.contains(QStringLiteral("*.") + suffix)) return i;
  }
  return -1;
}

// Gives the first ending of the row with the same engine format as the source. It is empty when
// the engine has no save options for the format code, or when no row has that format.
QString sourceSaveSuffix(int formatCode) {
  const std::optional<raster::SaveOptions> o = raster::saveOptionsForFormatCode(formatCode);
  if (!o) return {};
  for (const SaveType &t : saveTypes()) {
    if (t.format == o->format) return t.patterns.front().mid(2);
  }
  return {};
}

void notice(const QString &text, int32_t icon, WindowHandle owner) {
  ui::messageBox(text, ui::mbOKOnly + icon, QStringLiteral("Notice"), widgetFromHandle(owner));
}

}  // namespace

// The first entry, "All Image Files", joins the patterns of every listed type, and "*" comes last.
// The list is assembled again at each call from the static table.
QList<ui::FileFilter> clsImageFileDialog::OpenFilters() {
  static const QList<ui::FileFilter> types = {
      {"Windows Bitmap (*.BMP,*.DIB,*.RLE)", {"*.bmp", "*.dib", "*.rle"}},
      {"GIF (*.GIF)", {"*.gif"}},
      {"JPEG (*.JPG,*.JPEG,*.JPE,*.JIF,*.JFIF)", {"*.jpg", "*.jpeg", "*.jpe", "*.jif", "*.jfif"}},
      {"JPEG 2000 (*.JP2,*.J2K,*.JPC,*.J2C)", {"*.jp2", "*.j2k", "*.jpc", "*.j2c"}},
      {"Portable Network Graphics (*.PNG)", {"*.png"}},
      {"Tagged Image File (*.TIF,*.TIFF)", {"*.tif", "*.tiff"}},
      {"ZSoft PCX and DCX (*.PCX,*.DCX)", {"*.pcx", "*.dcx"}},
      {"TARGA (*.TGA)", {"*.tga"}},
      {"Adobe Photoshop (*.PSD)", {"*.psd"}},
      {"Portable Bitmap, Greymap, Pixelmap (*.PBM,*.PGM,*.PPM,*.PNM)", {"*.pbm", "*.pgm", "*.ppm", "*.pnm"}},
      {"XPicmap and XBitmap (*.XPM,*.XBM)", {"*.xpm", "*.xbm"}},
      {"Windows Icon and Cursor (*.ICO,*.CUR)", {"*.ico", "*.cur"}},
      {"Windows Metafile (*.WMF,*.EMF)", {"*.wmf", "*.emf"}},
      {"SiliconGraphics Image (*.SGI,*.RGB,*.RGBA,*.BW)", {"*.sgi", "*.rgb", "*.rgba", "*.bw"}},
      {"Sun Raster (*.RAS)", {"*.ras"}},
      {"XWindow Dump (*.XWD)", {"*.xwd"}},
      {"Wireless Bitmap (*.WBMP)", {"*.wbmp"}},
      {"WebP (*.WEBP)", {"*.webp"}},
      {"Scalable Vector Graphics (*.SVG)", {"*.svg"}},
      {"HEIF and AVIF (*.HEIC,*.HEIF,*.AVIF)", {"*.heic", "*.heif", "*.avif"}},
  };
  QStringList all;
  for (const ui::FileFilter &f : types) all += f.patterns;
  QList<ui::FileFilter> out{{QStringLiteral("All Image Files"), all}};
  out += types;
  out.append({QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}});
  return out;
}

QList<ui::FileFilter> clsImageFileDialog::SaveFilters() {
  QList<ui::FileFilter> out;
  for (const SaveType &t : saveTypes()) out.append({QString::fromLatin1(t.name), t.patterns});
  return out;
}

bool clsImageFileDialog::LoadFileList(clsFileLists &objFileLists, const QString &strFileName) {
  mstrLastError.clear();
  QString error;
  // Page 1 is read, as a browse reads it; the error text is kept only on failure.
  const std::optional<clsFileList> record = thumbs::recordForFile(strFileName, 1, &error);
  if (!record) {
    mstrLastError = error;
    return false;
  }
  // The list is emptied only after the record has been read, so a failed read leaves it as it was.
  objFileLists.RemoveAll();
  objFileLists.Add(*record);
  return true;
}

void clsImageFileDialog::OpenImageFiles(clsFileLists &objFileLists, WindowHandle hwndOwner, bool &blnOk) {
  blnOk = false;
  mstrLastError.clear();
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Open Image File");
  request.filters = OpenFilters();
  request.multiSelect = true;
  request.owner = widgetFromHandle(hwndOwner);
  const std::optional<ui::FileDialogResult> chosen = ui::openFileDialog(request);
  if (!chosen) return;
  QList<clsFileList> records;
  QStringList failed;
  // Each path is read on its own: one failure does not stop the rest, and all failures are named
  // in one message.
  for (const QString &path : chosen->files) {
    QString error;
    if (std::optional<clsFileList> r = thumbs::recordForFile(path, 1, &error))
      records.append(*r);
    else
      failed << path;
  }
  if (!failed.isEmpty()) {
    mstrLastError = QStringLiteral("Can not load image file :\n") + failed.join(u'\n');
    notice(mstrLastError, ui::mbCritical, hwndOwner);
  }
  // When no file read, the list stays as it was and blnOk stays false, though the message was
  // already shown.
  if (records.isEmpty()) return;
  objFileLists.RemoveAll();
  for (const clsFileList &r : records) objFileLists.Add(r);
  blnOk = true;
}

void clsImageFileDialog::SaveImageFileAs(const QString &strSourceFile, QString &strSavedFile, WindowHandle hwndOwner,
                                         bool &blnOk) {
  blnOk = false;
  mstrLastError.clear();
  // A source of only white space also returns at once, with no message and no error text.
  if (strSourceFile.trimmed().isEmpty()) return;
  const raster::FileInfo info = raster::fileInfo(strSourceFile, 1);
  if (!info.ok()) {
    mstrLastError = QStringLiteral("Can not load image file :\n") + strSourceFile;
    notice(mstrLastError, ui::mbCritical, hwndOwner);
    return;
  }
  // Propose the source's own format when it is writable, JPEG otherwise.
  const QString suffix = sourceSaveSuffix(info.formatCode);
  // With an empty suffix the test name is "x.", whose suffix is empty, so saveTypeOfName gives -1
  // and std::max turns it into 0 (JPEG). A source in a format with no save row therefore proposes
  // JPEG.
  const int proposed = std::max(0, saveTypeOfName(QStringLiteral("x.") + suffix));
  const QFileInfo source(strSourceFile);
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Save As");
  request.filters = SaveFilters();
  request.filterIndex = proposed;
  request.folder = source.absolutePath();
  // For example, "scan.pcx" in a format with no save row is proposed as "scan.jpg" in the source's
  // folder.
  request.fileName = source.completeBaseName() + u'.' + saveTypes()[proposed].patterns.front().mid(2);
  request.owner = widgetFromHandle(hwndOwner);
  const std::optional<ui::FileDialogResult> chosen = ui::saveFileDialog(request);
  if (!chosen) return;

  QString target = chosen->files.front().trimmed();
  if (target.isEmpty()) return;
  // A relative name is resolved against the proposed folder, not the process's current directory.
  if (QFileInfo(target).isRelative()) target = QDir(request.folder).absoluteFilePath(target);
  // The name's own ending wins. With no known ending the chosen filter decides, clamped into the
  // table: "out" with filter index 1 becomes "out.png", and an index of -1 becomes row 0.
  int type = saveTypeOfName(target);
  if (type < 0) {
    type = std::clamp(chosen->filterIndex, 0, static_cast<int>(saveTypes().size()) - 1);
    target += u'.' + saveTypes()[type].patterns.front().mid(2);
  }
  raster::SaveOptions options;
  options.format = saveTypes()[type].format;
  options.tiffCompression = saveTypes()[type].tiff;
  // Only ComponentError is caught here; the text then names the target and the engine's
  // description.
  try {
    raster::convertFile(strSourceFile, 1, target, options);
  } catch (const ComponentError &e) {
    mstrLastError = QStringLiteral("Can not save image file :\n") + target + QStringLiteral("\n") + e.description();
    notice(mstrLastError, ui::mbCritical, hwndOwner);
    return;
  }
  // cleanPath removes "." and ".." parts and doubled separators from the name reported back.
  strSavedFile = QDir::cleanPath(target);
  blnOk = true;
}

void clsImageFileDialog::ConvertImageFile(QString &strSavedFile, WindowHandle hwndOwner, bool &blnOk) {
  blnOk = false;
  mstrLastError.clear();
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Convert Image File");
  request.filters = OpenFilters();
  request.owner = widgetFromHandle(hwndOwner);
  const std::optional<ui::FileDialogResult> chosen = ui::openFileDialog(request);
  if (!chosen) return;
  // Only the first chosen file is used. A cancelled save dialog leaves blnOk false and the error
  // text empty.
  SaveImageFileAs(chosen->files.front(), strSavedFile, hwndOwner, blnOk);
}

}  // namespace ombrix
