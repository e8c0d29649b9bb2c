// ombrix-cli print FILE [--page N | --all] [--printer NAME | --pdf OUT] [--layout N] [--paper CODE]
//                       [--landscape] [--margins T,L,B,R]
// A silent print run of the print service: the current page (--page) or every page (--all, the
// default) on a printer of the machine's CUPS or into a PDF file. Progress goes to stderr. The exit
// status is 0 only when every page was handed to the printer or written to OUT; an unreadable file
// or a refused option ends the run before anything is printed or written.
#include <QFileInfo>
#include <cstdio>

#include "command.h"
#include "platform/printdoc/printdoc.h"
#include "platform/raster/rasterengine.h"
#include "print/clsprintpreview.h"
#include "print/pagelayout.h"
#include "print/printstate.h"
#include "thumbs/filejob.h"

namespace {

// The offscreen platform reports on stderr that it ignores window size hints; stderr is for the
// run's progress and errors.
void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.contains(QLatin1String("propagateSizeHints"))) return;
  fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

constexpr const char *kUsage =
    "usage: ombrix-cli print FILE [--page N | --all] [--printer NAME | --pdf OUT] [--layout N] [--paper "
    "CODE]\n"
    "                        [--landscape] [--margins T,L,B,R]\n"
    "  --layout N    0-8 aligned at its own size, 10 best fit (default), 11 stretch, 12 tile\n"
    "  --paper CODE  paper code (1 Letter, 9 A4, ...) the device offers\n"
    "  --margins     four margins in inches, each at least 0.1";

int runPrint(const QStringList &args, QTextStream &out, QTextStream &err) {
  using namespace ombrix;
  QString path, printer, pdf;
  int page = 0;
  bool all = false;
  print::PrintOverrides o;
  auto fail = [&](const QString &message) {
    err << "ombrix-cli print: " << message << "\n";
    return 2;
  };
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    bool ok = true;
    if (a == QLatin1String("--page")) {
      page = value().toInt(&ok);
      if (!ok || page < 1) return fail(QStringLiteral("--page needs a page number of 1 or more"));
    } else if (a == QLatin1String("--all")) {
      all = true;
    } else if (a == QLatin1String("--printer")) {
      printer = value();
      if (printer.isEmpty()) return fail(QStringLiteral("--printer needs a printer name"));
    } else if (a == QLatin1String("--pdf")) {
      pdf = value();
      if (pdf.isEmpty()) return fail(QStringLiteral("--pdf needs a file name"));
    } else if (a == QLatin1String("--layout")) {
      const int n = value().toInt(&ok);
      if (!ok || n < 0 || n > 12 || n == 9) return fail(QStringLiteral("--layout takes 0 to 8 or 10 to 12"));
      o.layoutNumber = n;
    } else if (a == QLatin1String("--paper")) {
      const int n = value().toInt(&ok);
      if (!ok || print::paperName(n).isEmpty())
        return fail(QStringLiteral("--paper takes a known paper code"));
      o.paperSize = n;
    } else if (a == QLatin1String("--landscape")) {
      o.orientation = 1;
    } else if (a == QLatin1String("--margins")) {
      const QStringList parts = value().split(QLatin1Char(','));
      if (parts.size() != 4) return fail(QStringLiteral("--margins takes four numbers T,L,B,R in inches"));
      std::array<int, 4> twips{};
      for (int k = 0; k < 4; ++k) {
        const double inches = parts[k].trimmed().toDouble(&ok);
        if (!ok || inches < 0 || inches > 100)
          return fail(QStringLiteral("--margins: '%1' is no margin").arg(parts[k]));
        const int t = int(inches * 1440 + 0.5);
        twips[size_t(k)] = t < print::kMarginRaiseBelow ? print::kMarginMinimum : t;
      }
      o.margins = twips;
    } else if (a.startsWith(QLatin1String("--")) || !path.isEmpty()) {
      return fail(QStringLiteral("unexpected argument '%1'\n").arg(a) + QLatin1String(kUsage));
    } else {
      path = a;
    }
  }
  qInstallMessageHandler(quietPlatform);
  if (path.isEmpty()) {
    err << kUsage << "\n";
    return 2;
  }
  if (page > 0 && all) return fail(QStringLiteral("--page and --all exclude each other"));
  if (!printer.isEmpty() && !pdf.isEmpty())
    return fail(QStringLiteral("--printer and --pdf exclude each other"));

  const QString full = QFileInfo(path).absoluteFilePath();
  const raster::FileInfo info = raster::fileInfo(full, 1);
  if (!info.ok()) {
    err << "ombrix-cli print: " << path << ": " << info.error << "\n";
    return 1;
  }
  if (page > info.pageCount) {
    err << "ombrix-cli print: " << path << " has " << info.pageCount << " page(s), not " << page << "\n";
    return 1;
  }

  // The device and paper are checked before the run, so a refused one prints nothing.
  printdoc::PrintDocument probe;
  if (!pdf.isEmpty()) {
    o.device = printdoc::pdfDeviceName();
    o.outputFile = QFileInfo(pdf).absoluteFilePath();
  } else if (!printer.isEmpty()) {
    if (!probe.devices().contains(printer))
      return fail(QStringLiteral("no printer '%1' (printers: %2)")
                      .arg(printer, probe.devices().join(QStringLiteral(", "))));
    o.device = printer;
  } else if (probe.device() == printdoc::pdfDeviceName()) {
    return fail(QStringLiteral("there is no printer; name one with --printer or write a file with --pdf"));
  }
  if (o.paperSize) {
    probe.setDevice(o.device.value_or(probe.device()));
    if (!probe.paperSupported(*o.paperSize))
      return fail(QStringLiteral("paper %1 is not offered by %2").arg(*o.paperSize).arg(probe.device()));
  }
  if (o.margins) {
    // Margins that leave no room on the paper are refused here, before anything is printed.
    try {
      probe.setDevice(o.device.value_or(probe.device()));
      if (o.paperSize) probe.setPaperSize(*o.paperSize);
      probe.setOrientation(o.orientation.value_or(0));
      probe.setMarginTop(0);
      probe.setMarginBottom(0);
      probe.setMarginLeft(0);
      probe.setMarginRight(0);
      probe.setMarginTop((*o.margins)[0]);
      probe.setMarginLeft((*o.margins)[1]);
      probe.setMarginBottom((*o.margins)[2]);
      probe.setMarginRight((*o.margins)[3]);
    } catch (const ComponentError &e) {
      return fail(QStringLiteral("--margins: ") + e.description());
    }
  }
  print::printState().Overrides = o;

  print::clsPrintPreview service;
  QObject::connect(&service, &print::clsPrintPreview::PrintSilentProgress,
                   [&err](const QString &status, int16_t percent) {
                     if (!status.isEmpty()) err << status << " " << percent << "%\n";
                     err.flush();
                   });
  service.setDisplayOptions(ombrix::thumbs::displayOptionsBySetting());  // printed as the viewer shows it
  service.LoadPicFileName(full);
  service.LoadPicTotalPageNumber(info.pageCount);
  service.LoadPicCurrentPageNumber(page > 0 ? page : 1);
  service.PrintSilent(page > 0 ? print::kSilentCurrentPage : print::kSilentAllPages);

  const int wanted = page > 0 ? 1 : info.pageCount;
  if (service.loadFailed()) {
    err << "ombrix-cli print: " << path << ": the pages cannot be loaded\n";
    return 1;
  }
  if (!service.printError().isEmpty() || service.printedPages() != wanted) {
    err << "ombrix-cli print: "
        << (service.printError().isEmpty() ? QStringLiteral("not every page was printed")
                                           : service.printError())
        << "\n";
    return 1;
  }
  out << service.printedPages() << " page(s) "
      << (pdf.isEmpty() ? "sent to " + o.device.value_or(probe.device()) : "written to " + pdf) << "\n";
  return 0;
}

}  // namespace

OMBRIX_CLI_COMMAND(print, "print",
                   "  print FILE [--page N | --all] [--printer NAME | --pdf OUT] [--layout N] "
                   "[--paper CODE] [--landscape] [--margins T,L,B,R]",
                   runPrint);
