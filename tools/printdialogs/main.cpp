// ombrix-printdialogs: opens one of the print component's dialogs on an example request, for a
// person to look at and try. `header` (default) shows the header and footer dialog, `rotate` the
// arbitrary rotation dialog, `preview FILE [PAGES]` the print preview window on a real file through
// the print service; the settings come from and go back to the print component's store.
// Prints the header and footer texts (or the rotation) the dialog leaves behind.
#include <QApplication>
#include <QTextStream>

#include "platform/raster/rasterengine.h"
#include "print/clsprintpreview.h"
#include "print/frmheaderandfooter.h"
#include "print/frmrotatearbitrary.h"
#include "print/printstate.h"
#include "settings/clsappsettings.h"

using namespace ombrix;
using namespace ombrix::print;

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("header");
  QTextStream out(stdout);
  if (which == QLatin1String("preview") && argc > 2) {
    const QString file = QString::fromLocal8Bit(argv[2]);
    const raster::FileInfo info = raster::fileInfo(file);
    clsPrintPreview service;
    service.LoadTitleCaption(QStringLiteral("Ombrix : Print Preview"));
    service.LoadPicFileName(file);
    service.LoadPicTotalPageNumber(info.ok() ? info.pageCount : 1);
    service.LoadPicCurrentPageNumber(1);
    service.LoadFormNow(2);
    return 0;
  }
  if (which != QLatin1String("header") && which != QLatin1String("rotate")) {
    QTextStream(stderr) << "usage: ombrix-printdialogs [header|rotate|preview FILE]\n";
    return 2;
  }
  clsAppSettings store;
  initPrintSettingsStore(store);
  loadPrintDialogSettings(store);
  PrintRequest &request = printState().Request;
  request.PicFileName = QStringLiteral("/home/user/Pictures/scans/invoice-2024.tif");
  request.PicCurrentPageNumber = 2;
  request.PicTotalPageNumber = 5;
  request.LoadMode = kLoadAllPages;

  if (which == QLatin1String("rotate")) {
    frmRotateArbitrary dialog;
    dialog.activateWindow();
    dialog.exec();
    const RotationSettings &r = printState().Rotation;
    out << "accepted " << (r.RotateAccepted ? "yes" : "no") << ", turn "
        << rotationCode(r.RotateAngle, r.RotateDirection) << " hundredths clockwise, fill 0x"
        << QString::number(r.BackColor, 16) << '\n';
  } else {
    frmHeaderAndFooter dialog;
    dialog.activateWindow();
    dialog.exec();
    out << "accepted " << (printState().HeaderFooterAccepted ? "yes" : "no") << '\n'
        << "header: " << BuildHeaderText().replace(u'\n', QStringLiteral("\\n")) << '\n'
        << "footer: " << BuildFooterText().replace(u'\n', QStringLiteral("\\n")) << '\n';
  }
  savePrintDialogSettings(store);
  return 0;
}
