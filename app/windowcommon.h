// Pieces the explorer and the viewer share: error-ignoring steps, the file summary of the status
// bar, the Help menu's commands and the closing protocol.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <source_location>

class QWidget;

namespace ombrix {

struct clsFileList;

// Logs the exception being handled for step() (in a catch block only).
void logIgnoredStep(const std::source_location &where) noexcept;
namespace bands {
class Band;
}
class clsHelpLauncher;
class clsWebPage;

// Layout, resize and clean-up steps ignore their errors and go on with the next step; the error is
// written to the "ombrix.errors" log with the calling member and line as the operation.
template <typename F>
void step(F &&f, const std::source_location where = std::source_location::current()) {
  try {
    f();
  } catch (...) {
    logIgnoredStep(where);
  }
}

// "name : WxH pixels : B bits : S bytes : date modified".
QString fileSummaryText(const clsFileList &record);

// The Help menu: the help contents or "not available"; the maker's web page or "Fail to connect web
// page"; the About box.
void showHelpContents(bool available, clsHelpLauncher *help, QWidget *owner);
void openMakerWebPage(clsWebPage *page, QWidget *owner);
void showAboutBox(QWidget *owner);

// Save As (convert = false, from the source file) or Convert through the image file dialogs; tells
// "<file> is successfully saved." when a file was written.
void saveOrConvertImageFile(QWidget *owner, bool convert, const QString &source);

// The print submenus as they open: the one-page and print-dialog tools are enabled, the all-pages
// tools only for a file of more than one page.
void applyPrintSubmenuRules(bands::Band *band, bool manyPages, const QString &printBand, const QString &printOnePage,
                            const QString &previewOnePage);

// Query-unload of one of the two main windows: the first window to close records itself, hides,
// cleans up and unloads the other one, which then only cleans up.
void runClosingProtocol(int16_t ownNumber, QWidget *window, const std::function<void()> &cleanUp,
                        const std::function<void()> &unloadOther);

}  // namespace ombrix
