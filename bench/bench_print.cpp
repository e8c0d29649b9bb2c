// Silent printing of a long fax to PDF through the print document, side by side with tiff2pdf
// (the G4 data passed through untouched: the physical limit) and GraphicsMagick's `gm convert`
// when it is installed. Each run is its own process, timed as a whole with its peak memory.
//
//   bench_print [--pages N] [--keep DIR]
//
// The fax is made here: N pages of 1728 x 2200 at 204 x 196 dpi, CCITT G4, with lines of text.
// The print document lays each page out best fit on Letter between 0.8 inch margins and writes
// the PDF; the first preview page after a rebuild of the whole document is timed too. The print
// service's silent run (window, page layout engine) is a row of its own, and the preview window's
// re-render after a margin change is timed to the first preview page painted.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "platform/printdoc/placement.h"
#include "platform/printdoc/previewwidget.h"
#include "print/clsprintpreview.h"
#include "print/frmprintpreview.h"
#include "print/printstate.h"
#include "platform/printdoc/printdoc.h"
#include "platform/raster/rasterengine.h"

using namespace ombrix;
using namespace ombrix::printdoc;

extern char **environ;

namespace {

bool writeFax(const QString &path, int pages) {
  TIFF *tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
  if (!tif) return false;
  const int w = 1728, h = 2200;
  QImage canvas(w, h, QImage::Format_Grayscale8);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(28);
  for (int page = 1; page <= pages; ++page) {
    canvas.fill(255);
    {
      QPainter p(&canvas);
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(120, 160, QStringLiteral("Fax page %1 of %2").arg(page).arg(pages));
      for (int line = 0; line < 55; ++line)
        p.drawText(120, 260 + line * 34,
                   QStringLiteral("%1 The quick brown fox jumps over the lazy dog; 0123456789 page %2.")
                       .arg(line + 1, 2)
                       .arg(page));
      p.drawRect(100, 100, w - 200, h - 200);
    }
    const QImage mono = canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 196.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, page - 1, pages);
    // Mono is black = 0 in Qt's default table; min-is-white wants black = 1.
    const bool blackIsZero = qGray(mono.color(0)) < 128;
    std::vector<uchar> row(size_t((w + 7) / 8));
    for (int y = 0; y < h; ++y) {
      std::memcpy(row.data(), mono.constScanLine(y), row.size());
      if (blackIsZero)
        for (auto &b : row) b = uchar(~b);
      TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return true;
}

struct Run {
  double seconds = -1;
  double peakMb = 0;
  int exitCode = -1;
};

Run measure(const QStringList &command) {
  std::vector<QByteArray> bytes;
  for (const QString &a : command) bytes.push_back(a.toLocal8Bit());
  std::vector<char *> argv;
  for (auto &b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  Run run;
  QElapsedTimer timer;
  timer.start();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.seconds = timer.nsecsElapsed() / 1e9;
  run.peakMb = usage.ru_maxrss / 1024.0;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The child: lays out and writes the PDF, then rebuilds the document and renders the first
// preview page, and prints that time on stdout.
int render(const QString &fax, const QString &pdf) {
  const raster::FileInfo info = raster::fileInfo(fax);
  if (!info.ok()) return 2;
  PrintDocument doc;
  doc.setDevice(pdfDeviceName());
  doc.setPaperSize(kPaperLetter);
  for (auto set : {&PrintDocument::setMarginLeft, &PrintDocument::setMarginTop,
                   &PrintDocument::setMarginRight, &PrintDocument::setMarginBottom})
    (doc.*set)(1152);
  doc.setPageSource([&](int page) { return raster::loadPage(fax, page, 1); });
  doc.setHeader(QStringLiteral("|\n\nfax.tif (%d/") + QString::number(info.pageCount) + QStringLiteral(")|"));
  auto build = [&](int style) {
    doc.startDoc();
    const QRectF rect(1152, 1152 + 80, doc.paperWidth() - 2304 + 50, doc.paperHeight() - 2304 + 440);
    for (int page = 1; page <= info.pageCount; ++page) {
      if (page > 1) doc.newPage();
      doc.drawPicture(page, rect, style);
    }
    doc.endDoc();
  };
  build(kBestFit);
  try {
    doc.writePdf(pdf);
  } catch (const ComponentError &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // A layout change: rebuild and show page 1 as a preview of 800 pixels' height would.
  QElapsedTimer timer;
  timer.start();
  doc.invalidatePages();
  build(kStretch);
  QImage preview(620, 800, QImage::Format_RGB32);
  preview.fill(Qt::white);
  {
    QPainter painter(&preview);
    painter.setTransform(PrintDocument::twipsTransform(800.0 / 11, 800.0 / 11));
    doc.renderPage(painter, 1);
  }
  std::printf("  (printdoc: first preview page after rebuilding the %d-page document: %.1f ms)\n",
              info.pageCount, timer.nsecsElapsed() / 1e6);
  std::fflush(stdout);
  return 0;
}

// The print service's silent run (preview window kept out of sight, page layout engine, PDF).
int service(const QString &fax, const QString &pdf) {
  const raster::FileInfo info = raster::fileInfo(fax);
  if (!info.ok()) return 2;
  print::printState().Overrides.device = pdfDeviceName();
  print::printState().Overrides.outputFile = pdf;
  print::printState().Overrides.paperSize = kPaperLetter;
  print::clsPrintPreview s;
  s.LoadPicFileName(fax);
  s.LoadPicTotalPageNumber(info.pageCount);
  s.LoadPicCurrentPageNumber(1);
  s.PrintSilent(print::kSilentAllPages);
  return s.printedPages() == info.pageCount ? 0 : 1;
}

// The preview window on the fax: after the first render, margin changes typed into a box, each
// timed from applying the box to the first preview page painted.
int previewMargins(const QString &fax) {
  const raster::FileInfo info = raster::fileInfo(fax);
  if (!info.ok()) return 2;
  print::PrintRequest &r = print::printState().Request;
  r.PicFileName = fax;
  r.PicTotalPageNumber = info.pageCount;
  r.PicCurrentPageNumber = 1;
  r.SilentRun = false;
  r.LoadMode = print::kLoadAllPages;
  print::printState().Overrides.device = pdfDeviceName();
  print::frmPrintPreview w;
  w.resize(1200, 900);
  w.show();
  QElapsedTimer wait;
  wait.start();
  while ((w.renderCount() == 0 || w.busy()) && wait.elapsed() < 60000) QApplication::processEvents();
  w.vpView->viewport()->grab();  // first page decoded and shown once
  double worst = 0, sum = 0;
  const char *values[] = {"1.2", "0.5", "1", "0.7", "1.4"};
  for (const char *v : values) {
    QElapsedTimer timer;
    timer.start();
    w.txtMargin[1]->setText(QString::fromLatin1(v));
    w.applyMarginBox(1);
    w.vpView->viewport()->grab();
    const double ms = timer.nsecsElapsed() / 1e6;
    worst = std::max(worst, ms);
    sum += ms;
  }
  std::printf("  (preview window: margin change to first preview page, %d pages: mean %.1f ms, worst %.1f ms"
              " over 5 changes)\n",
              w.vp->pageCount(), sum / 5, worst);
  std::fflush(stdout);
  w.close();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--service") == 0) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return service(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  if (argc == 3 && std::strcmp(argv[1], "--preview") == 0) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return previewMargins(QString::fromLocal8Bit(argv[2]));
  }
  if (argc == 4 && std::strcmp(argv[1], "--render") == 0) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return render(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  if (argc == 4 && std::strcmp(argv[1], "--make-fax") == 0) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return writeFax(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
  }
  int pages = 50;
  QString keep;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) pages = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
  }
  // This process stays small (no application object, no pages): a spawned process's peak memory
  // as the kernel reports it includes the spawning process's memory before the new program starts.
  const QString self = QString::fromLocal8Bit(argv[0]);
  QTemporaryDir tmp;
  const QString dir = keep.isEmpty() ? tmp.path() : keep;
  QDir().mkpath(dir);
  const QString fax = dir + QStringLiteral("/fax.tif");
  if (measure({self, QStringLiteral("--make-fax"), fax, QString::number(pages)}).exitCode != 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(fax));
    return 1;
  }
  const qint64 tiffBytes = QFileInfo(fax).size();
  std::printf("fax: %d pages of 1728 x 2200, G4, %.1f KB\n", pages, tiffBytes / 1024.0);
  std::printf("peak memory of a spawned no-op (included in every peak below): %.1f MB\n\n",
              measure({QStringLiteral("true")}).peakMb);
  std::printf("%-22s %9s %10s %11s %9s\n", "run", "seconds", "peak MB", "PDF KB", "x TIFF");

  struct Row {
    const char *name;
    QStringList command;
    QString pdf;
    Run run;
  };
  std::vector<Row> rows;
  rows.push_back({"printdoc",
                  {self, QStringLiteral("--render"), fax, dir + QStringLiteral("/printdoc.pdf")},
                  dir + QStringLiteral("/printdoc.pdf"),
                  {}});
  rows.push_back({"print service (silent)",
                  {self, QStringLiteral("--service"), fax, dir + QStringLiteral("/service.pdf")},
                  dir + QStringLiteral("/service.pdf"),
                  {}});
  if (!QStandardPaths::findExecutable(QStringLiteral("tiff2pdf")).isEmpty())
    rows.push_back(
        {"tiff2pdf",
         {QStringLiteral("tiff2pdf"), QStringLiteral("-o"), dir + QStringLiteral("/tiff2pdf.pdf"), fax},
         dir + QStringLiteral("/tiff2pdf.pdf"),
         {}});
  if (!QStandardPaths::findExecutable(QStringLiteral("gm")).isEmpty())
    rows.push_back({"gm convert",
                    {QStringLiteral("gm"), QStringLiteral("convert"), fax, dir + QStringLiteral("/gm.pdf")},
                    dir + QStringLiteral("/gm.pdf"),
                    {}});

  for (Row &row : rows) {
    std::fflush(stdout);
    row.run = measure(row.command);
    const qint64 bytes = QFileInfo(row.pdf).size();
    std::printf("%-22s %9.2f %10.1f %11.1f %9.2f%s\n", row.name, row.run.seconds, row.run.peakMb,
                bytes / 1024.0, double(bytes) / tiffBytes, row.run.exitCode == 0 ? "" : "  (failed)");
  }
  std::fflush(stdout);
  measure({self, QStringLiteral("--preview"), fax});
  const Row &ours = rows.front();
  std::printf("\ngoals: peak <= 200 MB: %s; PDF <= 3 x TIFF: %s", ours.run.peakMb <= 200 ? "yes" : "NO",
              QFileInfo(ours.pdf).size() <= 3 * tiffBytes ? "yes" : "NO");
  for (const Row &row : rows)
    if (QString::fromLatin1(row.name) == QStringLiteral("gm convert") && row.run.seconds > 0)
      std::printf("; time <= 0.25 x gm: %s (%.3f x)",
                  ours.run.seconds <= 0.25 * row.run.seconds ? "yes" : "NO",
                  ours.run.seconds / row.run.seconds);
  std::printf("\n");
  return 0;
}
