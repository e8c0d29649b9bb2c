/*
 * Forwards each Load call and option into the request held by the shared print state, not into the
 * object itself, so values persist from one service object to the next unless overwritten. Both
 * LoadFormNow and PrintSilent set the run mode in that request and then call run. run creates a
 * modal preview window on the stack and emits WindowCreated before executing it. Once the window
 * closes, run copies the printed page count, the error text and the load failure from the window.
 */
#include "print/clsprintpreview.h"

#include <QWidget>

#include "print/frmprintpreview.h"
#include "print/printstate.h"
#include "platform/runtime/errorlog.h"

namespace ombrix::print {

// Marks the start of a new service object on the shared request; the header says this turns
// InvertLoad off.
clsPrintPreview::clsPrintPreview(QObject *parent) : QObject(parent) {
  printState().Request.beginServiceObject();
}

// The window is closed only while a run is still in progress. An exception from closing is logged
// and ignored, so destruction always completes.
clsPrintPreview::~clsPrintPreview() {
  // A window still open (the object released from inside a run) is closed; its dialogs are its
  // children and close with it.
  if (mfrmPrintPreview) {
    try {
      mfrmPrintPreview->close();
    } catch (...) {
      logIgnoredError("clsPrintPreview: close the preview window");  // closing goes on
    }
  }
}

void clsPrintPreview::LoadPicImage(const QImage &objPicImage) {
  printState().Request.PicImage = objPicImage;
}
void clsPrintPreview::LoadPicFileName(const QString &s) {
  printState().Request.PicFileName = s;
}
void clsPrintPreview::LoadPicTotalPageNumber(int32_t n) {
  printState().Request.PicTotalPageNumber = n;
}
void clsPrintPreview::LoadPicCurrentPageNumber(int32_t n) {
  printState().Request.PicCurrentPageNumber = n;
}
void clsPrintPreview::LoadTitleCaption(const QString &s) {
  printState().Request.TitleCaption = s;
}
void clsPrintPreview::LoadTitleIcon(const QIcon &icon) {
  printState().Request.TitleIcon = icon;
}
bool clsPrintPreview::OptionInvertLoad() const {
  return printState().Request.InvertLoad;
}
void clsPrintPreview::setOptionInvertLoad(bool value) {
  printState().Request.InvertLoad = value;
}
const raster::DisplayOptions &clsPrintPreview::displayOptions() const {
  return printState().Request.Display;
}
void clsPrintPreview::setDisplayOptions(const raster::DisplayOptions &display) {
  printState().Request.Display = display;
}

void clsPrintPreview::LoadFormNow(int32_t mode) {
  PrintRequest &r = printState().Request;
  r.SilentRun = false;
  r.LoadMode = mode;
  run();
}

void clsPrintPreview::PrintSilent(int32_t mode) {
  PrintRequest &r = printState().Request;
  r.SilentRun = true;
  r.SilentPrintMode = mode;
  // Modes 1 and 3 load all pages and mode 2 loads the current page. Any other mode leaves LoadMode
  // at its last value.
  if (mode == kSilentAllPagesWithDialog || mode == kSilentAllPages)
    r.LoadMode = kLoadAllPages;
  else if (mode == kSilentCurrentPage)
    r.LoadMode = kLoadCurrentPage;
  run();
}

void clsPrintPreview::run() {
  // Cleared first, so the getters never report an earlier run's outcome while this run is in
  // progress.
  printedPages_ = 0;
  printError_.clear();
  loadFailed_ = false;
  frmPrintPreview window(owner_);
  // window() is non-null only between here and the end of run, and exec blocks in between.
  mfrmPrintPreview = &window;
  // Progress is relayed only for silent runs; the connection ends when the stack window is
  // destroyed.
  if (printState().Request.SilentRun)
    connect(&window, &frmPrintPreview::SilentModeProgress, this, &clsPrintPreview::PrintSilentProgress);
  // Emitted before exec, so receivers can adjust the window before it is shown; the pointer is
  // valid only during this run.
  Q_EMIT WindowCreated(&window);
  window.setModal(true);
  window.exec();
  // Read after exec returns but while the window still exists on the stack.
  printedPages_ = window.printedPages();
  printError_ = window.printError();
  loadFailed_ = window.loadFailed();
  mfrmPrintPreview = nullptr;
}

}  // namespace ombrix::print
