/*
 * Implements clsMain's dialogs over one process-wide FrmMain held in a static slot: accessors read
 * and write it, form() creates it on demand, and the destructor discards it. Open goes through
 * openDialog; both saves end in writeChoice, which maps the dialog's choice to save options and
 * hands the image to the raster engine. Each action first resets its outcome flag and
 * mstrLastError. It catches every exception and turns it into text with describe, and uses a
 * Finally guard to drop the bitmap it parked in the form however it ends.
 */
#include "filedialogs/clsmain.h"

#include <QFileInfo>
#include <exception>
#include <memory>

#include "filedialogs/cmdlgformats.h"
#include "fileobj/clsfile.h"
#include "platform/raster/rasterengine.h"
#include "platform/runtime/componenterror.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/imagesavedialog.h"

namespace ombrix {

namespace {

// The hidden form every clsMain shares: the dialogs' owner and titles, the bitmap the save dialog
// holds, and the bitmap of a conversion.
struct FrmMain {
  int32_t ownerHwnd = 0;
  QString titleOpen, titleSave, titleConvertOpen, titleConvertSave;
  int32_t dialogBitmapHandle = 0;
  QImage dialogBitmap;
  QImage conversionBitmap;
};

std::unique_ptr<FrmMain> &formSlot() {
  static std::unique_ptr<FrmMain> form;
  return form;
}

// The form, loaded at first use.
FrmMain &form() {
  std::unique_ptr<FrmMain> &slot = formSlot();
  if (!slot) slot = std::make_unique<FrmMain>();
  return *slot;
}

QWidget *ownerWidget() {
  return widgetFromHandle(form().ownerHwnd);
}

QString orDefault(const QString &title, const char *fallback) {
  return title.isEmpty() ? QString::fromLatin1(fallback) : title;
}

// Runs at the end of its scope, whatever happened.
template <typename F>
struct Finally {
  // The callable is run by the destructor, so a guard declared before a try block runs after its
  // catch and on every early return.
  F f;
  ~Finally() { f(); }
};
template <typename F>
Finally(F) -> Finally<F>;

// A ComponentError gives its own description, a standard exception gives its what() text read in
// the local 8-bit encoding, and anything else falls through to the fixed text.
QString describe(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const ComponentError &e) {
    return e.description();
  } catch (const std::exception &e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
  }
  return QStringLiteral("unknown failure");
}

// Writes `image` for a choice of the save dialog.
void writeChoice(const QImage &image, const ui::ImageSaveChoice &choice) {
  const std::optional<raster::SaveOptions> options =
      cmdlg::saveOptionsForChoice(choice.formatCode, choice.bitsPerPixel, choice.quality);
  // No save options means the chosen code and bit depth cannot be written. This becomes a
  // ComponentError numbered kRasterErrorBase plus Result::Unsupported, naming both values.
  if (!options)
    throw ComponentError(raster::kRasterErrorBase + int(raster::Result::Unsupported),
                         QString::fromLatin1(raster::kRasterErrorSource),
                         QStringLiteral("format %1 at %2 bits per pixel cannot be written")
                             .arg(choice.formatCode)
                             .arg(choice.bitsPerPixel));
  raster::save(cmdlg::prepareForChoice(image, *options), choice.fileName, *options);
}

}  // namespace

clsMain::clsMain() {
  form();
}

// Unloads the shared form for every clsMain, not only this one; the next call to form() starts
// from a new FrmMain with no owner, empty titles and no bitmaps.
clsMain::~clsMain() {
  formSlot().reset();
}

void clsMain::setOwnerHwnd(int32_t value) {
  form().ownerHwnd = value;
}
int32_t clsMain::OwnerHwnd() const {
  return form().ownerHwnd;
}
void clsMain::setTitleOpenDialog(const QString &value) {
  form().titleOpen = value;
}
void clsMain::setTitleSaveDialog(const QString &value) {
  form().titleSave = value;
}
void clsMain::setTitleConvertOpenDialog(const QString &value) {
  form().titleConvertOpen = value;
}
void clsMain::setTitleConvertSaveDialog(const QString &value) {
  form().titleConvertSave = value;
}
QString clsMain::TitleOpenDialog() const {
  return form().titleOpen;
}
QString clsMain::TitleSaveDialog() const {
  return form().titleSave;
}
QString clsMain::TitleConvertOpenDialog() const {
  return form().titleConvertOpen;
}
QString clsMain::TitleConvertSaveDialog() const {
  return form().titleConvertSave;
}

int32_t clsMain::DialogBitmapHandle() {
  // Reads the slot without calling form(), so asking after the form was unloaded returns 0 and
  // does not load it again.
  return formSlot() ? formSlot()->dialogBitmapHandle : 0;
}

bool clsMain::HoldsConversionBitmap() {
  return formSlot() && !formSlot()->conversionBitmap.isNull();
}

void clsMain::openDialog(bool &ok, QString &fileName, const QString &title) {
  ok = false;
  mstrLastError.clear();
  try {
    ui::FileDialogRequest request;
    request.title = title;
    request.filters = cmdlg::openFilters();
    request.filterIndex = 0;
    request.owner = ownerWidget();
    const std::optional<ui::FileDialogResult> result = ui::openFileDialog(request);
    // A cancelled dialog and an empty file list both return with ok false and mstrLastError empty;
    // when several files come back, only the first is used.
    if (!result || result->files.isEmpty()) return;
    fileName = result->files.front();
    ok = true;
  } catch (...) {
    ok = false;
    mstrLastError = describe(std::current_exception());
  }
}

void clsMain::FileOpenAction(bool &blnOpenOk, QString &strFileName) {
  openDialog(blnOpenOk, strFileName, orDefault(form().titleOpen, "Open"));
}

void clsMain::FileSaveActionFromBitmap(bool &blnSaveOk, int32_t &lngHwndOpenBitmap,
                                       QString &strSaveFileName) {
  blnSaveOk = false;
  mstrLastError.clear();
  FrmMain &f = form();
  // The dialog lets go of the caller's bitmap however the call ends.
  Finally release{[] {
    // Checks the slot instead of using f, so an unloaded form is not recreated just to be cleared.
    if (formSlot()) {
      formSlot()->dialogBitmapHandle = 0;
      formSlot()->dialogBitmap = QImage();
    }
  }};
  try {
    f.dialogBitmapHandle = lngHwndOpenBitmap;
    f.dialogBitmap = BitmapFromHandle(lngHwndOpenBitmap);
    // A number with no table entry yields a null image, so the call ends here before any dialog;
    // the guard still clears the handle.
    if (f.dialogBitmap.isNull()) {
      mstrLastError = QStringLiteral("%1 is not a bitmap handle").arg(lngHwndOpenBitmap);
      return;
    }
    ui::ImageSaveDialogRequest request;
    request.title = orDefault(f.titleSave, "Save As");
    request.formats = cmdlg::saveFormats();
    request.formatIndex = 0;
    request.bitsPerPixel = raster::bitsPerPixelOf(f.dialogBitmap);
    request.owner = ownerWidget();
    const std::optional<ui::ImageSaveChoice> choice = ui::imageSaveDialog(request);
    if (!choice) return;
    writeChoice(f.dialogBitmap, *choice);
    strSaveFileName = choice->fileName;
    blnSaveOk = true;
  } catch (...) {
    blnSaveOk = false;
    mstrLastError = describe(std::current_exception());
  }
}

void clsMain::saveFromFile(bool &ok, const QString &source, QString &target, const QString &title) {
  ok = false;
  mstrLastError.clear();
  // Returns before the guard and the try, leaving ok false and mstrLastError empty.
  if (source.isEmpty()) return;
  Finally release{[] {
    if (formSlot()) formSlot()->conversionBitmap = QImage();
  }};
  try {
    clsFile file;
    file.Init(source);
    const raster::FileInfo info = raster::fileInfo(source);

    ui::ImageSaveDialogRequest request;
    request.title = title;
    request.folder = QFileInfo(source).absolutePath();
    request.fileName = file.FileName() + QStringLiteral(".jpg");
    request.formats = cmdlg::saveFormats();
    // When the engine cannot read the source, the dialog still opens, offering 24 bits and one
    // page; a reported page count of 0 is raised to 1.
    request.bitsPerPixel = info.ok() ? info.bitsPerPixel : 24;
    request.pageCount = info.ok() ? std::max(1, info.pageCount) : 1;
    request.owner = ownerWidget();
    const std::optional<ui::ImageSaveChoice> choice = ui::imageSaveDialog(request);
    // A cancelled dialog reports no name, and nothing is converted.
    target = choice ? choice->fileName : QString();
    if (target.isEmpty()) return;

    FrmMain &f = form();
    // Parked in the form during the write so HoldsConversionBitmap reports true; the guard above
    // clears it afterwards.
    f.conversionBitmap = raster::loadPage(source, choice->page, 0);
    writeChoice(f.conversionBitmap, *choice);
    ok = true;
  } catch (...) {
    ok = false;
    mstrLastError = describe(std::current_exception());
  }
}

void clsMain::FileSaveActionFromFile(bool &blnSaveOk, QString &strOpenFileName, QString &strSaveFileName) {
  saveFromFile(blnSaveOk, strOpenFileName, strSaveFileName, QStringLiteral("Save As"));
}

void clsMain::FileConvertAction(bool &blnConvertOk, QString &strFileName) {
  blnConvertOk = false;
  bool opened = false;
  QString source;
  openDialog(opened, source, orDefault(form().titleConvertOpen, "Open"));
  if (!opened) return;
  bool saved = false;
  // saveFromFile clears mstrLastError, so only the save's outcome is left in LastError. A failed
  // or cancelled open already returned above, with the open's error still set.
  saveFromFile(saved, source, strFileName, orDefault(form().titleConvertSave, "Save As"));
  blnConvertOk = saved;
}

}  // namespace ombrix
