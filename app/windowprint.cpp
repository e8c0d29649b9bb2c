/*
 * Turns a print tool name into a PrintCall through a fixed table, then runs that call on a fresh
 * print::clsPrintPreview. The call is only data, so it can be built and compared without printing.
 * runPrintCall sets the owner, the inversion, the display options, the preview caption and icon,
 * the file and the page numbers before the final LoadFormNow or PrintSilent call.
 */
#include "app/windowprint.h"

#include <QWidget>

#include "print/clsprintpreview.h"
#include "thumbs/filejob.h"

namespace ombrix {

std::optional<PrintCall> printCallForTool(const QString &tool, const QString &file, int totalPages,
                                          int shownPage, bool invertOption, const QString &formatName) {
  struct Entry {
    const char *tool;
    bool preview;
    int mode;
    bool shown;  // prints the shown page
  };
  static const Entry entries[] = {
      {"toolPrintFirstPage", false, 2, true},       {"toolPrintCurrentPage", false, 2, true},
      {"toolPrintAllPages", false, 3, false},       {"toolPrintDialog", false, 1, false},
      {"toolPrintPreviewFirstPage", true, 1, true}, {"toolPrintPreviewCurrentPage", true, 1, true},
      {"toolPrintPreviewAllPages", true, 2, false},
  };
  // Linear search by exact name; a name missing from the table falls through to nullopt.
  for (const Entry &e : entries) {
    if (tool != QLatin1String(e.tool)) continue;
    PrintCall call;
    call.preview = e.preview;
    call.mode = e.mode;
    call.file = file;
    call.totalPages = totalPages;
    // Entries marked shown, including the first-page tools, take shownPage; the all-pages and
    // dialog tools start at page 1.
    call.currentPage = e.shown ? shownPage : 1;
    // Inversion needs both the option and an exact match of the format name with kFaxFormatName.
    call.invertLoad = invertOption && formatName == kFaxFormatName;
    return call;
  }
  return std::nullopt;
}

void runPrintCall(const PrintCall &call, QWidget *owner, const QIcon &icon) {
  print::clsPrintPreview service;
  service.setOwnerWidget(owner);
  if (call.invertLoad) service.setOptionInvertLoad(true);
  // Display options are set before the file is loaded.
  service.setDisplayOptions(thumbs::displayOptionsBySetting());  // printed as shown
  if (call.preview) {
    service.LoadTitleCaption(kPrintPreviewCaption);
    service.LoadTitleIcon(icon);
  }
  service.LoadPicFileName(call.file);
  service.LoadPicTotalPageNumber(call.totalPages);
  service.LoadPicCurrentPageNumber(call.currentPage);
  if (call.preview)
    service.LoadFormNow(call.mode);
  else
    service.PrintSilent(call.mode);
}

}  // namespace ombrix
