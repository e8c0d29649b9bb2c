// Printing on the machine's real CUPS: a private daemon (tests/cups/private_cups.sh) with one
// cups-pdf queue is started for the test process, the print document lists and prints to it, and
// the PDF that cups-pdf produces is read back. Where no CUPS can run (not root, packages missing)
// the tests skip with the reason; under CI they fail instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "pdftools.h"
#include "platform/printdoc/placement.h"
#include "platform/printdoc/printdoc.h"
#include "platform/raster/rasterengine.h"
#include "platform/ui/dialogs.h"
#include "print/clsprintpreview.h"
#include "print/frmprintpreview.h"
#include <QComboBox>
#include "print/printstate.h"
#include "testutil.h"

using namespace ombrix;
using namespace ombrix::printdoc;

namespace {

const QString kQueue = QStringLiteral("OmbrixPDF");

struct Cups {
  QString dir;
  QString outDir;  // where cups-pdf puts this user's jobs
  QString unavailable;
};
Cups &cups() {
  static Cups c;
  return c;
}

QString script() {
  return testutil::sourceDir() + QStringLiteral("/tests/cups/private_cups.sh");
}

// Started before any test touches CUPS: the CUPS client library reads CUPS_SERVER once.
class PrivateCupsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    QTemporaryDir parent;
    parent.setAutoRemove(false);
    // The daemon's filters run as the user lp and must reach the folder.
    QFile::setPermissions(parent.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                             QFileDevice::ExeOther);
    cups().dir = parent.path() + QStringLiteral("/cups");
    QProcess p;
    p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), cups().dir});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      cups().unavailable = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
      if (cups().unavailable.isEmpty()) cups().unavailable = QStringLiteral("the private CUPS did not start");
      QDir(parent.path()).removeRecursively();
      return;
    }
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
      if (line.startsWith(QStringLiteral("CUPS_SERVER="))) qputenv("CUPS_SERVER", line.mid(12).toLocal8Bit());
      if (line.startsWith(QStringLiteral("PDF_OUT="))) cups().outDir = line.mid(8);
    }
  }
  void TearDown() override {
    if (cups().dir.isEmpty()) return;
    QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), cups().dir});
    QDir().rmdir(QFileInfo(cups().dir).path());
  }
};
const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateCupsEnvironment);

#define REQUIRE_CUPS()                                                              \
  do {                                                                              \
    if (!cups().unavailable.isEmpty()) {                                            \
      if (qEnvironmentVariable("CI") == QLatin1String("true"))                      \
        FAIL() << "CI must run CUPS: " << cups().unavailable.toStdString();         \
      GTEST_SKIP() << "no CUPS can run here: " << cups().unavailable.toStdString(); \
    }                                                                               \
  } while (false)

QString lp(const QStringList &args) {
  QProcess p;
  p.start(args.first(), args.mid(1));
  p.waitForFinished(30000);
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A job name no other run uses; cups-pdf names its file after it.
QString uniqueDocName() {
  static int n = 0;
  return QStringLiteral("ombrixtest%1x%2x%3").arg(getpid()).arg(QDateTime::currentMSecsSinceEpoch()).arg(++n);
}

// Waits until the queue is idle and returns the PDF that cups-pdf wrote for `docName` (moved into
// `into`, so nothing of the test stays in the user's folder).
QString jobOutput(const QString &docName, const QString &into) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 60000) {
    if (lp({QStringLiteral("lpstat"), QStringLiteral("-o"), kQueue}).trimmed().isEmpty()) {
      const QFileInfoList files =
          QDir(cups().outDir).entryInfoList({docName + QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
      if (!files.isEmpty()) {
        const QString target = into + QStringLiteral("/") + files.first().fileName();
        if (QFile::rename(files.first().filePath(), target)) return target;
      }
    }
    QThread::msleep(100);
  }
  ADD_FAILURE() << "no PDF for job " << docName.toStdString() << " in " << cups().outDir.toStdString()
                << "; queue: " << lp({QStringLiteral("lpstat"), QStringLiteral("-o")}).toStdString();
  return {};
}

QString g4Sample() {
  return testutil::sourceDir() + QStringLiteral("/tests/data/print/g4-multi.tiff");
}

// The three pages of the G4 sample, best fit between 0.8 inch margins on A4.
void buildFaxDocument(PrintDocument &doc) {
  doc.setPaperSize(kPaperA4);
  doc.setOrientation(0);
  doc.setMarginLeft(1152);
  doc.setMarginTop(1152);
  doc.setMarginRight(1152);
  doc.setMarginBottom(1152);
  const QString file = g4Sample();
  doc.setPageSource([file](int key) { return raster::loadPage(file, key, 1); });
  doc.startDoc();
  for (int page = 1; page <= 3; ++page) {
    if (page > 1) doc.newPage();
    doc.drawPicture(page, QRectF(1152, 1152, doc.paperWidth() - 2304, doc.paperHeight() - 2304), kBestFit);
  }
  doc.endDoc();
}

// Checks a PDF of the fax document: pages, A4, each page's ink where the TIFF page's ink lands
// when fitted between the margins, and 1-bit images.
void expectFaxPdf(const QString &pdf, const QList<int> &pages, bool oneBitImages) {
  ASSERT_FALSE(pdf.isEmpty());
  ASSERT_EQ(pdftools::pageCount(pdf), pages.size());
  const QSizeF size = pdftools::pageSizePoints(pdf);
  EXPECT_NEAR(size.width(), 595, 1.5);
  EXPECT_NEAR(size.height(), 842, 1.5);
  if (oneBitImages) {
    const QList<int> bits = pdftools::imageBits(pdf);
    EXPECT_EQ(bits.size(), pages.size());
    for (int b : bits) EXPECT_EQ(b, 1);
  }
  constexpr int dpi = 30;
  for (int i = 0; i < pages.size(); ++i) {
    const QImage tiff = raster::loadPage(g4Sample(), pages[i], 8);
    const QRect ink = pdftools::darkBox(tiff.convertToFormat(QImage::Format_Grayscale8));
    ASSERT_FALSE(ink.isEmpty());
    // Best fit into 1152, 1152, (11906 - 2304) x (16838 - 2304) twips, centred.
    const QRectF area(1152, 1152, 11906 - 2304, 16838 - 2304);
    const double scale = std::min(area.width() / tiff.width(), area.height() / tiff.height());
    const QPointF origin(area.left() + (area.width() - tiff.width() * scale) / 2,
                         area.top() + (area.height() - tiff.height() * scale) / 2);
    auto px = [&](double twips) { return twips / 1440.0 * dpi; };
    const QImage rendered = pdftools::renderPage(pdf, i + 1, dpi);
    const QRect got = pdftools::darkBox(rendered, 200);
    ASSERT_FALSE(got.isEmpty()) << "page " << i + 1;
    EXPECT_NEAR(got.left(), px(origin.x() + ink.left() * scale), 2) << "page " << i + 1;
    EXPECT_NEAR(got.top(), px(origin.y() + ink.top() * scale), 2) << "page " << i + 1;
    EXPECT_NEAR(got.right(), px(origin.x() + (ink.right() + 1) * scale), 2) << "page " << i + 1;
    EXPECT_NEAR(got.bottom(), px(origin.y() + (ink.bottom() + 1) * scale), 2) << "page " << i + 1;
  }
}

}  // namespace

TEST(PrintCups, DevicesAreTheCupsQueuesInCupsOrderThenPrintToFile) {
  REQUIRE_CUPS();
  lp({QStringLiteral("lpadmin"), QStringLiteral("-p"), QStringLiteral("AaOmbrixSecond"), QStringLiteral("-v"),
      QStringLiteral("file:/dev/null"), QStringLiteral("-E"), QStringLiteral("-m"), QStringLiteral("raw")});
  PrintDocument doc;
  const QStringList cupsOrder =
      lp({QStringLiteral("lpstat"), QStringLiteral("-e")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(cupsOrder.size(), 2);
  EXPECT_EQ(doc.devices(), cupsOrder + QStringList{pdfDeviceName()});
  EXPECT_TRUE(doc.devices().contains(kQueue));
  // No default destination: the first queue is the current device.
  EXPECT_EQ(doc.device(), cupsOrder.first());

  // The queue offers A4 and custom sizes; what it does not list is not supported.
  doc.setDevice(kQueue);
  EXPECT_TRUE(doc.paperSupported(kPaperA4));
  EXPECT_TRUE(doc.paperSupported(kPaperCustom));
  EXPECT_TRUE(doc.paperSupported(55));  // A4 Transverse: A4 fed the other way
  EXPECT_FALSE(doc.paperSupported(2));  // Letter Small is not among its sizes
  EXPECT_FALSE(doc.paperSupported(48));
  // Its resolutions come from the queue: the nearest of 150..2400 to each quality.
  doc.setPrintQuality(kQualityHigh);
  EXPECT_EQ(doc.resolution(), 1200);
  doc.setPrintQuality(700);
  EXPECT_EQ(doc.resolution(), 600);

  // A printer that goes away between choosing and printing is reported.
  doc.setDevice(QStringLiteral("AaOmbrixSecond"));
  lp({QStringLiteral("lpadmin"), QStringLiteral("-x"), QStringLiteral("AaOmbrixSecond")});
  doc.startDoc();
  doc.endDoc();
  try {
    doc.printPages();
    ADD_FAILURE() << "printing on a removed printer succeeded";
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), kErrPrinterUnavailable);
    EXPECT_TRUE(e.description().contains(QStringLiteral("AaOmbrixSecond")));
  }
}

TEST(PrintCups, SilentPrintOfTheG4SampleReachesTheQueue) {
  REQUIRE_CUPS();
  QTemporaryDir dir;
  PrintDocument doc;
  doc.setDevice(kQueue);
  doc.setDocName(uniqueDocName());
  buildFaxDocument(doc);
  doc.printPages();
  expectFaxPdf(jobOutput(doc.docName(), dir.path()), {1, 2, 3}, true);
}

TEST(PrintCups, ACancelledJobNeverReachesTheQueue) {
  REQUIRE_CUPS();
  auto jobsSeen = [] {
    return lp({QStringLiteral("lpstat"), QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"),
               kQueue})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .size();
  };
  const int before = jobsSeen();
  PrintDocument doc;
  doc.setDevice(kQueue);
  doc.setDocName(uniqueDocName());
  buildFaxDocument(doc);
  QObject::connect(&doc, &PrintDocument::PrintProgress, [&](int page, int, int) {
    if (page == 2) doc.cancelPrint();
  });
  try {
    doc.printPages();
    ADD_FAILURE() << "a cancelled job was printed";
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), kErrCancelled);
  }
  EXPECT_EQ(doc.lastJobId(), 0);
  EXPECT_EQ(jobsSeen(), before);
  // The next print is not cancelled by the earlier request.
  QObject::disconnect(&doc, &PrintDocument::PrintProgress, nullptr, nullptr);
  doc.printPages(3, 3);
  EXPECT_GT(doc.lastJobId(), 0);
  EXPECT_EQ(jobsSeen(), before + 1);
  QTemporaryDir dir;
  expectFaxPdf(jobOutput(doc.docName(), dir.path()), {3}, true);
}

TEST(PrintCups, PrintToFileAndThePrintDialog) {
  REQUIRE_CUPS();
  QTemporaryDir dir;
  PrintDocument doc;
  doc.setDevice(pdfDeviceName());
  buildFaxDocument(doc);

  // Silent, on the always-present PDF device.
  const QString all = dir.filePath(QStringLiteral("all.pdf"));
  doc.setOutputFileName(all);
  doc.printPages();
  expectFaxPdf(all, {1, 2, 3}, true);

  ui::ScriptedAnswerer answerer;
  // Cancelled: nothing is written.
  answerer.pushCancel();
  const QString never = dir.filePath(QStringLiteral("never.pdf"));
  doc.setOutputFileName(never);
  EXPECT_FALSE(doc.printWithDialog());
  EXPECT_FALSE(QFileInfo::exists(never));
  ASSERT_EQ(answerer.requests().size(), 1);
  EXPECT_EQ(answerer.last().kind, ui::DialogKind::Print);
  EXPECT_EQ(answerer.last().maxPage, 3);

  // Pages 2 to 3 into a file chosen in the dialog.
  ui::DialogAnswer toFile;
  toFile.accepted = true;
  toFile.fromPage = 2;
  toFile.toPage = 3;
  toFile.outputFileName = dir.filePath(QStringLiteral("two.pdf"));
  answerer.push(toFile);
  EXPECT_TRUE(doc.printWithDialog());
  expectFaxPdf(toFile.outputFileName, {2, 3}, true);

  // Page 2 on the CUPS queue picked in the dialog.
  doc.setDocName(uniqueDocName());
  ui::DialogAnswer toQueue;
  toQueue.accepted = true;
  toQueue.fromPage = 2;
  toQueue.toPage = 2;
  toQueue.printerName = kQueue;
  answerer.push(toQueue);
  EXPECT_TRUE(doc.printWithDialog());
  expectFaxPdf(jobOutput(doc.docName(), dir.path()), {2}, true);
}

TEST(PrintCups, SilentRunOfThePrintServiceReachesTheQueue) {
  REQUIRE_CUPS();
  QTemporaryDir into;
  print::printState() = print::PrintState{};
  print::printState().Overrides.device = kQueue;
  print::printState().Overrides.paperSize = kPaperA4;
  print::printState().Overrides.margins = std::array<int, 4>{1152, 1152, 1152, 1152};
  print::clsPrintPreview service;
  service.LoadPicFileName(g4Sample());
  service.LoadPicTotalPageNumber(3);
  service.LoadPicCurrentPageNumber(1);
  // The job is named after the picture file; cups-pdf names its output after the job.
  service.PrintSilent(3);
  print::printState().Overrides = {};
  EXPECT_EQ(service.printedPages(), 3) << service.printError().toStdString();
  const QString pdf = jobOutput(QStringLiteral("g4-multi"), into.path());
  ASSERT_FALSE(pdf.isEmpty());
  EXPECT_EQ(pdftools::pageCount(pdf), 3);
  const QSizeF size = pdftools::pageSizePoints(pdf);
  EXPECT_NEAR(size.width(), 595, 1.5);
  EXPECT_NEAR(size.height(), 842, 1.5);
  // Each page carries ink where its TIFF page has it.
  for (int page = 1; page <= 3; ++page)
    EXPECT_FALSE(pdftools::darkBox(pdftools::renderPage(pdf, page, 30), 200).isEmpty()) << page;
}

TEST(PrintCups, ThePaperListFollowsTheChosenPrinter) {
  REQUIRE_CUPS();
  print::printState() = print::PrintState{};
  print::printState().Overrides.device = kQueue;
  print::PrintRequest &r = print::printState().Request;
  r.PicFileName = g4Sample();
  r.PicTotalPageNumber = 3;
  r.PicCurrentPageNumber = 1;
  r.SilentRun = false;
  r.LoadMode = print::kLoadAllPages;
  print::frmPrintPreview w;
  w.show();
  QTRY_VERIFY(w.renderCount() > 0 && !w.busy());
  auto codes = [&] {
    QList<int> list;
    for (int i = 0; i < w.cmbPaperSizes->count(); ++i) list.append(w.cmbPaperSizes->itemData(i).toInt());
    return list;
  };
  EXPECT_EQ(w.cmbDevice->currentText(), kQueue);
  EXPECT_FALSE(codes().contains(2));  // the queue has no Letter Small
  const int pdfIndex = w.cmbDevice->findText(pdfDeviceName());
  ASSERT_GE(pdfIndex, 0);
  w.cmbDevice->setCurrentIndex(pdfIndex);
  QMetaObject::invokeMethod(w.cmbDevice, "activated", Q_ARG(int, pdfIndex));
  EXPECT_EQ(w.vp->device(), pdfDeviceName());
  EXPECT_TRUE(codes().contains(2));
  EXPECT_EQ(w.cmbPaperSizes->currentData().toInt(), w.vp->paperSize());
  w.close();
  print::printState().Overrides = {};
}
