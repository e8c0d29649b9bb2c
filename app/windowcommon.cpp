/*
 * Holds helpers shared by both main windows: logging of an ignored step, a file record's summary
 * line, the Help, web page, About and save/convert commands, the print submenu enable rules, and
 * the closing protocol. The closing protocol uses the program-wide gintUnloadOrigin to decide
 * which window leads the shutdown and which only cleans up.
 */
#include "windowcommon.h"

#include <QCoreApplication>
#include <QTextBrowser>
#include <QWidget>

#include "app/mdlmain.h"
#include "filedata/filerecords.h"
#include "fileobj/clsfile.h"
#include "outside/helplauncher.h"
#include "outside/imagefiledialog.h"
#include "outside/webpage.h"
#include "platform/bands/bandcontrol.h"
#include "platform/runtime/errorlog.h"
#include "platform/ui/dialogs.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"

namespace ombrix {

// The catch-all keeps any failure in formatting or logging from escaping this noexcept function.
// The logged text is "function (line N)" from the caller's source location.
void logIgnoredStep(const std::source_location &where) noexcept {
  try {
    const QString operation =
        QStringLiteral("%1 (line %2)").arg(QString::fromUtf8(where.function_name())).arg(where.line());
    logIgnoredError(operation.toUtf8().constData());
  } catch (...) {
  }
}

QString fileSummaryText(const clsFileList &r) {
  // A record gives text such as "<name> : 640x480 pixels : 24 bits : 12345 bytes : <date>
  // modified", where the name is whatever GetFileNameFromFullPath returns.
  return clsFile().GetFileNameFromFullPath(r.FileName) + " : " + QString::number(r.InfoWidth) + "x" +
         QString::number(r.InfoHeight) + " pixels : " + QString::number(r.InfoBits) + " bits : " +
         QString::number(r.InfoSizeDisk) + " bytes : " + r.ModifyDate.toText() + " modified";
}

void showHelpContents(bool available, clsHelpLauncher *help, QWidget *owner) {
  step([&] {
    // A missing launcher and an unavailable help file show the same message.
    if (available && help) help->ShowHelpContents();
    else ui::messageBox(QStringLiteral("Ombrix Help file is not available."), ui::mbOKOnly, QString(), owner);
  });
}

void openMakerWebPage(clsWebPage *page, QWidget *owner) {
  step([&] {
    // A null page object and a failed open report the same notice.
    if (!page || !page->OpenWebPage(clsWebPage::MakerAddress()))
      ui::messageBox(QStringLiteral("Fail to connect web page"), ui::mbExclamation, QStringLiteral("Notice"), owner);
  });
}

void showAboutBox(QWidget *owner) {
  ui::messageBox(QStringLiteral("Ombrix\nVersion ") + QCoreApplication::applicationVersion() +
                     QStringLiteral("\n\nA fast image viewer."),
                 ui::mbInformation, QStringLiteral("About  Ombrix"), owner);
}

void saveOrConvertImageFile(QWidget *owner, bool convert, const QString &source) {
  QString saved;
  bool ok = false;
  // The dialog fills saved and ok; the notice with the saved path appears only when ok is set.
  if (convert) clsImageFileDialog().ConvertImageFile(saved, windowHandle(owner), ok);
  else clsImageFileDialog().SaveImageFileAs(source, saved, windowHandle(owner), ok);
  if (ok) ui::messageBox(saved + " is successfully saved.", ui::mbOKOnly, QStringLiteral("Notice"), owner);
}

void applyPrintSubmenuRules(bands::Band *band, bool manyPages, const QString &printBand, const QString &printOnePage,
                            const QString &previewOnePage) {
  step([&] {
    // The one-page tools and the print dialog are always enabled, while the all-pages tools follow
    // manyPages. A band with any other name is left unchanged.
    if (band->name() == printBand) {
      band->tool(printOnePage)->setEnabled(true);
      band->tool(QStringLiteral("toolPrintDialog"))->setEnabled(true);
      band->tool(QStringLiteral("toolPrintAllPages"))->setEnabled(manyPages);
    } else if (band->name() == QLatin1String("bandPrintPreview")) {
      band->tool(previewOnePage)->setEnabled(true);
      band->tool(QStringLiteral("toolPrintPreviewAllPages"))->setEnabled(manyPages);
    }
  });
}

void runClosingProtocol(int16_t ownNumber, QWidget *window, const std::function<void()> &cleanUp,
                        const std::function<void()> &unloadOther) {
  // Both windows' settings go to the store in one transaction with one bounded wait, so a store
  // locked by another process cannot hold the closing program for long.
  const win::WriteBatch settingsBatch;
  // The first window to close claims the origin, then hides, cleans up, unloads the other window
  // and ends the program. For example, when the explorer (1) leads, origin becomes 1, and the
  // viewer (2) running this during unloadOther sees 1 ≠ 2 and only cleans up.
  if (gintUnloadOrigin == 0) {
    gintUnloadOrigin = ownNumber;
    step([&] { window->hide(); });
    cleanUp();
    // unloadOther runs after this window's cleanUp, so both windows' settings writes fall inside
    // the same batch.
    step(unloadOther);
    programClosed();
  } else if (gintUnloadOrigin != ownNumber) {
    cleanUp();
  }
}

}  // namespace ombrix
