// The print service and the preview window on real files: silent runs to "Print to File (PDF)"
// read back with poppler, their progress sequences, the interactive window's load, render, page
// commands, margin boxes, Go to Page and stored values.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "pdftools.h"
#include "platform/bands/bandcontrol.h"
#include "platform/printdoc/previewwidget.h"
#include "platform/printdoc/printdoc.h"
#include "platform/raster/rasterengine.h"
#include "platform/ui/dialogs.h"
#include "print/clsprintpreview.h"
#include "print/frmprintpreview.h"
#include "print/pagelayout.h"
#include "print/printstate.h"
#include "printtestutil.h"
#include "settings/clsappsettings.h"
#include "statusbar/ctrstatusbar.h"
#include "testutil.h"

using namespace ombrix;
using namespace ombrix::print;

namespace {

// The tests rely on this sample holding three pages: the progress percents, page counts and Go to
// Page cases below all assume it.
QString g4Sample() {
  return testutil::sourceDir() + QStringLiteral("/tests/data/print/g4-multi.tiff");
}

// One PrintSilentProgress report; the defaulted equality lets EXPECT_EQ compare whole QList
// sequences entry by entry.
struct Progress {
  QString status;
  int percent;
  bool operator==(const Progress &) const = default;
};
// Lets gtest print a mismatching report as the quoted status followed by the percent.
std::ostream &operator<<(std::ostream &os, const Progress &p) {
  return os << '"' << p.status.toStdString() << "\" " << p.percent;
}

// Each test starts from reset print state with no stored layout section, and with overrides that
// send printing to the PDF device, writing out.pdf in a fresh temporary folder on A4 paper.
class PrintPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printtest::resetState();
    clsAppSettings store = printtest::freshStore();
    // DeleteSetting throws when the section was never stored, so any exception here is swallowed
    // to let a first run proceed.
    try {
      store.DeleteSetting(kLayoutSection);
    } catch (...) {
      // not stored yet
    }
    // The toolbar layout file is written into this folder, which
    // StoredValuesAreAppliedAndWrittenBack checks after the window closes.
    frmPrintPreview::setComponentFolder(dir.path());
    pdf = dir.filePath(QStringLiteral("out.pdf"));
    PrintOverrides &o = printState().Overrides;
    o.device = printdoc::pdfDeviceName();
    o.outputFile = pdf;
    o.paperSize = printdoc::kPaperA4;
  }
  // The overrides live in the shared printState(), so they are cleared here; otherwise the PDF
  // device and file would carry into later tests, including the ones without this fixture.
  void TearDown() override { printState().Overrides = {}; }

  // A silent run of the service on `file`; returns the progress it reported.
  QList<Progress> silent(int mode, const QString &file, int total, int current, bool invert = false,
                         clsPrintPreview *service = nullptr) {
    // Without a caller's object a local one is used and dies on return; passing one lets a test
    // keep it for option checks.
    clsPrintPreview own;
    clsPrintPreview &s = service ? *service : own;
    // The inversion option is only ever switched on here, never off, so a passed object keeps
    // whatever it already had.
    if (invert) s.setOptionInvertLoad(true);
    s.LoadPicFileName(file);
    s.LoadPicTotalPageNumber(total);
    s.LoadPicCurrentPageNumber(current);
    QList<Progress> seen;
    QObject::connect(&s, &clsPrintPreview::PrintSilentProgress, [&](const QString &status, int16_t percent) {
      seen.append({status, percent});
    });
    // newPages is set only when the service opens a window that then finishes; a run that opens
    // none leaves it at -1.
    QObject::connect(&s, &clsPrintPreview::WindowCreated, [&](frmPrintPreview *w) {
      QObject::connect(w, &QDialog::finished, [this, w] { newPages = w->lastRenderNewPages(); });
    });
    s.PrintSilent(mode);
    // Read after PrintSilent returns, so it reflects this run only.
    printed = s.printedPages();
    return seen;
  }

  QTemporaryDir dir;
  QString pdf;
  // Both stay -1 until a silent run sets them, which tells a run that never reached them apart
  // from one that printed nothing.
  int newPages = -1;
  int printed = -1;
};

// An interactive window on the request, driven by the test; loaded and rendered on return.
struct OpenWindow {
  // The request must be filled before the window is built, because the window takes its file, page
  // numbers and load mode from printState().Request; SilentRun false makes it interactive.
  explicit OpenWindow(int loadMode, const QString &file, int total, int current) {
    PrintRequest &r = printState().Request;
    r.PicFileName = file;
    r.PicTotalPageNumber = total;
    r.PicCurrentPageNumber = current;
    r.TitleCaption = QStringLiteral("Ombrix : Print Preview");
    r.SilentRun = false;
    r.LoadMode = loadMode;
    w = std::make_unique<frmPrintPreview>();
    w->show();
  }
  // Closing in the destructor is what writes the stored values, so tests read the store only after
  // the OpenWindow scope ends.
  ~OpenWindow() {
    if (w) w->close();
  }
  // Polled by QTRY_VERIFY: the load timer has stopped, no work is running, and either one render
  // happened or the load failed, the two ways a load can end.
  bool settled() const {
    return !w->tmrLoadPic.isActive() && !w->busy() && (w->renderCount() > 0 || w->loadFailed());
  }
  // Looks a tool up by band name and tool name in the window's ab1 bar, so the tests can check
  // whether it is enabled.
  bands::Tool *tool(const char *band, const char *name) const {
    return w->ab1->tool(QString::fromLatin1(band), QString::fromLatin1(name));
  }
  std::unique_ptr<frmPrintPreview> w;
};

}  // namespace

TEST_F(PrintPreviewTest, SilentAllPagesPrintsEveryPageWithItsProgress) {
  const QList<Progress> seen = silent(3, g4Sample(), 3, 1);
  // Loading rounds each step (2 of 3 gives 67), while rendering starts at 0 and truncates (66);
  // the empty status at 0 closes the run.
  const QList<Progress> expected = {{kStatusLoading, 33},    {kStatusLoading, 67},   {kStatusLoading, 100},
                                    {kStatusRendering, 0},   {kStatusRendering, 33}, {kStatusRendering, 66},
                                    {kStatusRendering, 100}, {QString(), 0}};
  EXPECT_EQ(seen, expected);
  // A new page starts before each page but the first, so 3 pages give 2.
  EXPECT_EQ(newPages, 2);  // 3 pages, 2 new-page starts
  EXPECT_EQ(printed, 3);
  ASSERT_EQ(pdftools::pageCount(pdf), 3);
  const QSizeF size = pdftools::pageSizePoints(pdf);
  EXPECT_NEAR(size.width(), 595, 1.5);
  EXPECT_NEAR(size.height(), 842, 1.5);
  // Each image stored in the PDF must stay at 1 bit per sample, as the fax source is.
  for (int b : pdftools::imageBits(pdf)) EXPECT_EQ(b, 1);  // fax pages stay 1-bit
}

TEST_F(PrintPreviewTest, SilentCurrentPageIsOneSheetOfThatPage) {
  // Mode 2 prints only the current page, here page 3, as a single sheet.
  silent(2, g4Sample(), 3, 3);
  ASSERT_EQ(pdftools::pageCount(pdf), 1);
  const QImage single = pdftools::renderPage(pdf, 1, 30);
  silent(3, g4Sample(), 3, 1);
  ASSERT_EQ(pdftools::pageCount(pdf), 3);
  // The lone sheet must match page 3 of an all-pages run and differ from page 1, so the equality
  // cannot hold by chance.
  EXPECT_EQ(single, pdftools::renderPage(pdf, 3, 30));
  EXPECT_NE(single, pdftools::renderPage(pdf, 1, 30));
}

TEST_F(PrintPreviewTest, SilentModesOutsideTheTablePrintNothing) {
  // Mode 1 opens a print dialog and is tested separately; these modes must leave no file and
  // report 0 pages printed.
  for (int mode : {0, 4, 7, -1}) {
    const QList<Progress> seen = silent(mode, g4Sample(), 3, 1);
    EXPECT_FALSE(QFile::exists(pdf)) << mode;
    EXPECT_EQ(printed, 0) << mode;
  }
}

TEST_F(PrintPreviewTest, InversionOnlyForTheObjectThatAskedForIt) {
  {
    clsPrintPreview first;
    // Inversion is asked for on the first object only; a second, fresh object must report the
    // option off and print the plain page.
    silent(2, g4Sample(), 3, 1, true, &first);
  }
  const double inverted = pdftools::darkShare(pdftools::renderPage(pdf, 1, 30), QRect(60, 60, 120, 200));
  // Removed so the second run's file is checked on its own.
  QFile::remove(pdf);
  {
    clsPrintPreview second;
    EXPECT_FALSE(second.OptionInvertLoad());
    silent(2, g4Sample(), 3, 1, false, &second);
  }
  const double plain = pdftools::darkShare(pdftools::renderPage(pdf, 1, 30), QRect(60, 60, 120, 200));
  // The same region is mostly dark when inverted and mostly light when not.
  EXPECT_GT(inverted, 0.5);
  EXPECT_LT(plain, 0.5);
}

TEST_F(PrintPreviewTest, UnreadableFileEndsTheSilentRunWithoutOutput) {
  const QString bad = dir.filePath(QStringLiteral("bad.tif"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture at all");
  f.close();
  clsPrintPreview s;
  s.LoadPicFileName(bad);
  s.LoadPicTotalPageNumber(1);
  s.LoadPicCurrentPageNumber(1);
  // A file that cannot be decoded marks the load as failed, so nothing is printed and no PDF
  // appears.
  s.PrintSilent(3);
  EXPECT_TRUE(s.loadFailed());
  EXPECT_EQ(s.printedPages(), 0);
  EXPECT_FALSE(QFile::exists(pdf));

  // Interactive: the window stays with only Close usable.
  OpenWindow open(2, bad, 1, 1);
  // settled() ends here through loadFailed(), since no render ever happens.
  QTRY_VERIFY(open.settled());
  EXPECT_TRUE(open.w->loadFailed());
  EXPECT_TRUE(open.w->cmdClose->isEnabled());
  EXPECT_FALSE(open.w->cmdPrint->isEnabled());
  EXPECT_FALSE(open.w->cmbLayout->isEnabled());
  EXPECT_FALSE(open.tool("bandModify", "toolRotateCW")->enabled());
  EXPECT_FALSE(open.tool("bandView", "toolNextPage")->enabled());
}

TEST_F(PrintPreviewTest, PageCommandsAccumulateUntilReset) {
  OpenWindow open(2, g4Sample(), 3, 1);
  QTRY_VERIFY(open.settled());
  frmPrintPreview &w = *open.w;
  // Load mode 2 loads all three pages even though the current page is 1.
  EXPECT_EQ(w.vp->pageCount(), 3);
  EXPECT_EQ(w.lastRenderNewPages(), 2);
  EXPECT_TRUE(open.tool("bandView", "toolNextPage")->enabled());
  const QImage original = w.pages().workingPage(0);
  w.runTool(QStringLiteral("toolRotateCW"));
  w.runTool(QStringLiteral("toolRotateCW"));
  const QImage turned = w.pages().workingPage(0);
  // Two clockwise turns keep the 1-bit format and must equal raster::rotate with 18000 applied to
  // the original.
  EXPECT_EQ(turned.format(), QImage::Format_Mono);
  EXPECT_EQ(turned.convertToFormat(QImage::Format_RGB32),
            raster::rotate(original, 18000).convertToFormat(QImage::Format_RGB32));
  w.runTool(QStringLiteral("toolInvertColor"));
  // Three commands were run but two are recorded, so the two turns are held as one entry.
  EXPECT_EQ(w.pages().commandsOf(2).size(), 2u);
  w.runTool(QStringLiteral("toolResetToOriginalImage"));
  EXPECT_TRUE(w.pages().commandsOf(2).empty());
  // Reset clears the recorded commands and brings back the original image bit for bit.
  EXPECT_EQ(w.pages().workingPage(0), original);
  EXPECT_TRUE(w.cmdClose->isEnabled());  // the busy state is left after each render
}

TEST_F(PrintPreviewTest, SinglePagePreviewKeepsPageToolsDisabled) {
  // Load mode 1 loads only page 2, so the preview holds a single page.
  OpenWindow open(1, g4Sample(), 3, 2);
  QTRY_VERIFY(open.settled());
  EXPECT_EQ(open.w->vp->pageCount(), 1);
  // The second round follows a mirror command, checking that a command's re-render does not turn
  // the page tools back on.
  for (int round = 0; round < 2; ++round) {
    for (const char *t :
         {"toolPrevPage", "toolNextPage", "toolFirstPage", "toolLastPage", "toolPage", "toolGotoPage"})
      EXPECT_FALSE(open.tool("bandView", t)->enabled()) << t;
    EXPECT_FALSE(open.tool("Band3", "toolPrintAllPages")->enabled());
    EXPECT_TRUE(open.tool("bandView", "toolZoomIn")->enabled());
    open.w->runTool(QStringLiteral("toolMirrorHorizontal"));
  }
}

TEST_F(PrintPreviewTest, GoToPageTakesWholeNumbersWithinTheDocument) {
  OpenWindow open(2, g4Sample(), 3, 1);
  QTRY_VERIFY(open.settled());
  struct Case {
    const char *answer;
    int shown;
  };
  // From page 1, "2.9" moves to page 2 (its whole part), then 0, 4 and "abc" each leave page 2 in
  // place, and 3 moves to the last page.
  for (const Case &c : {Case{"2.9", 2}, Case{"0", 2}, Case{"4", 2}, Case{"abc", 2}, Case{"3", 3}}) {
    ui::ScriptedAnswerer answers;
    answers.pushText(QString::fromLatin1(c.answer));
    open.w->runTool(QStringLiteral("toolGotoPage"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Enter page number."));
    EXPECT_EQ(answers.last().title, QStringLiteral("Go to Page"));
    EXPECT_EQ(open.w->vpView->previewPage(), c.shown) << c.answer;
  }
  EXPECT_EQ(open.tool("bandView", "toolPage")->caption(), QStringLiteral("3/3"));
  // The window keeps its smallest size of 600 x 465 pixels.
  open.w->resize(200, 100);
  // The short wait lets the resize be processed before the size is read.
  QTest::qWait(50);
  EXPECT_GE(open.w->width(), 600);
  EXPECT_GE(open.w->height(), 465);
}

TEST_F(PrintPreviewTest, ZoomInStopsAtTheLargestZoom) {
  OpenWindow open(2, g4Sample(), 3, 1);
  QTRY_VERIFY(open.settled());
  // From 395, one more step would pass 400, so the zoom stays at 395; from 390 it reaches exactly
  // 400.
  open.w->vpView->setZoom(395);
  open.w->runTool(QStringLiteral("toolZoomIn"));
  EXPECT_EQ(open.w->vpView->zoom(), 395);
  open.w->vpView->setZoom(390);
  open.w->runTool(QStringLiteral("toolZoomIn"));
  EXPECT_EQ(open.w->vpView->zoom(), 400);
  EXPECT_EQ(open.tool("bandView", "toolZoomRatio")->caption(), QStringLiteral("400%"));
}

TEST_F(PrintPreviewTest, MarginBoxesClampAndRenderOnlyOnAChange) {
  OpenWindow open(2, g4Sample(), 3, 1);
  QTRY_VERIFY(open.settled());
  frmPrintPreview &w = *open.w;
  // The stored 0.8 inch at 1440 twips per inch gives 1152.
  EXPECT_EQ(w.vp->marginTop(), 1152);  // the stored default 0.8
  struct Case {
    const char *typed;
    int twips;
    const char *shown;
  };
  // Below 0.1 inch, or text that is not a number, or a negative value, becomes the 0.1-inch
  // minimum (144 twips); a trailing inch mark is accepted, and the box is rewritten with the mark.
  for (const Case &c : {Case{"0.05", 144, "0.1\""}, Case{"1\"", 1440, "1\""}, Case{"abc", 144, "0.1\""},
                        Case{"-3", 144, "0.1\""}, Case{"1.5", 2160, "1.5\""}}) {
    w.txtMargin[0]->setText(QString::fromLatin1(c.typed));
    w.applyMarginBox(0);
    EXPECT_EQ(w.vp->marginTop(), c.twips) << c.typed;
    EXPECT_EQ(w.txtMargin[0]->text(), QString::fromLatin1(c.shown)) << c.typed;
  }
  const int renders = w.renderCount();
  w.txtMargin[0]->setText(QStringLiteral("1.5\""));
  // Applying the margin already in force must not start a render.
  w.applyMarginBox(0);  // equal to the margin in force: no render
  EXPECT_EQ(w.renderCount(), renders);
  // A margin that leaves no paper is refused with a message; the box shows the margin in force.
  ui::ScriptedAnswerer answers;
  w.txtMargin[0]->setText(QStringLiteral("400"));
  w.applyMarginBox(0);
  EXPECT_EQ(w.vp->marginTop(), 2160);
  EXPECT_EQ(w.txtMargin[0]->text(), QStringLiteral("1.5\""));
  // Exactly one message is raised for the refused margin, and the margin stays 1.5 inches (2160
  // twips).
  EXPECT_EQ(answers.requests().size(), 1);
}

TEST_F(PrintPreviewTest, NoPictureAnswersEveryPrintCommand) {
  // Load mode 5 opens the window with no picture; Print stays enabled, and each print command
  // answers with a single notice.
  OpenWindow open(5, g4Sample(), 3, 1);
  QTRY_VERIFY(open.settled());
  EXPECT_TRUE(open.w->cmdPrint->isEnabled());
  for (const char *t : {"toolPrintCurrentPage", "toolPrintAllPages", "toolPrintDialog"}) {
    ui::ScriptedAnswerer answers;
    open.w->runTool(QString::fromLatin1(t));
    ASSERT_EQ(answers.requests().size(), 1) << t;
    EXPECT_EQ(answers.last().text, QStringLiteral("No image to print."));
    EXPECT_EQ(answers.last().title, QStringLiteral("Notice"));
  }
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintPreviewTest, StoredValuesAreAppliedAndWrittenBack) {
  clsAppSettings store;
  initPrintSettingsStore(store);
  // A stored resolution of 0 must open with the third entry, "Medium", and layout 12 with "Tile".
  store.SaveSetting(kLayoutSection, QStringLiteral("Resolution"), Variant(int32_t(0)));
  store.SaveSetting(kLayoutSection, QStringLiteral("LayoutNumber"), Variant(int16_t(12)));
  store.SaveSetting(kLayoutSection, QStringLiteral("MarginLeft"), Variant(QStringLiteral("1.5")));
  store.SaveSetting(kLayoutSection, QStringLiteral("Orientation"), Variant(int32_t(1)));
  {
    OpenWindow open(2, g4Sample(), 3, 1);
    QTRY_VERIFY(open.settled());
    frmPrintPreview &w = *open.w;
    EXPECT_EQ(w.cmbResolution->currentIndex(), 2);  // a stored 0 opens with "Medium"
    EXPECT_EQ(w.cmbLayout->currentText(), QStringLiteral("Tile"));
    EXPECT_EQ(w.pageSetup().LayoutNumber, 12);
    EXPECT_EQ(w.vp->marginLeft(), 2160);
    EXPECT_EQ(w.vp->orientation(), 1);
    // Box 3 is the right margin; box 0 is the top one.
    w.txtMargin[3]->setText(QStringLiteral("0.5"));
    w.applyMarginBox(3);
    w.cmbLayout->setCurrentIndex(9);
    // Combo index 9 gives layout number 10.
    QMetaObject::invokeMethod(w.cmbLayout, "activated", Q_ARG(int, 9));
    EXPECT_EQ(w.pageSetup().LayoutNumber, 10);
  }
  // Closing wrote the new right margin and layout back as text, left the orientation as loaded,
  // and stored the normal window state as 0.
  EXPECT_EQ(store.GetSetting(kLayoutSection, QStringLiteral("MarginRight")).toText(), QStringLiteral("0.5"));
  EXPECT_EQ(store.GetSetting(kLayoutSection, QStringLiteral("LayoutNumber")).toText(), QStringLiteral("10"));
  EXPECT_EQ(store.GetSetting(kLayoutSection, QStringLiteral("Orientation")).toText(), QStringLiteral("1"));
  EXPECT_EQ(store.GetSetting(kLayoutSection, QStringLiteral("WindowState")).toText(), QStringLiteral("0"));
  EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(kToolbarLayoutFile)));

  // Closing maximised stores the state only; the normal placement stays.
  const QString left = store.GetSetting(kLayoutSection, QStringLiteral("Left")).toText();
  {
    OpenWindow open(2, g4Sample(), 3, 1);
    QTRY_VERIFY(open.settled());
    // A window closed maximised stores state 2 but keeps the normal placement stored before.
    open.w->showMaximized();
    QTRY_VERIFY(open.w->isMaximized());
  }
  EXPECT_EQ(store.GetSetting(kLayoutSection, QStringLiteral("WindowState")).toText(), QStringLiteral("2"));
  EXPECT_EQ(store.GetSetting(kLayoutSection, QStringLiteral("Left")).toText(), left);
}

// The preview keeps its place as its client area; a stored place off the screen comes up with the
// title bar on the screen, and the corrected place is what is stored again.
TEST_F(PrintPreviewTest, StoredPlaceOffTheScreenIsCorrected) {
  clsAppSettings store;
  initPrintSettingsStore(store);
  store.SaveSetting(QStringLiteral("PvLayout"), QStringLiteral("WindowState"), Variant(int32_t(0)));
  // At 15 twips per pixel, Left 1500 is 100 pixels; the Top lies far off the screen and must be
  // pulled back onto it.
  store.SaveSetting(QStringLiteral("PvLayout"), QStringLiteral("Left"), Variant(int32_t(1500)));
  store.SaveSetting(QStringLiteral("PvLayout"), QStringLiteral("Top"), Variant(int32_t(2147483647)));
  store.SaveSetting(QStringLiteral("PvLayout"), QStringLiteral("Width"), Variant(int32_t(9000)));
  store.SaveSetting(QStringLiteral("PvLayout"), QStringLiteral("Height"), Variant(int32_t(6000)));
  QRect shown;
  {
    OpenWindow open(2, g4Sample(), 3, 1);
    QTRY_VERIFY(open.settled());
    shown = open.w->geometry();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(shown)) << shown.y();
    EXPECT_EQ(shown.left(), 100);
  }
  // The corrected top is what is stored, in twips (pixels times 15), so the next open comes up at
  // the same place.
  EXPECT_EQ(store.GetSetting(QStringLiteral("PvLayout"), QStringLiteral("Top")).toDouble(), shown.top() * 15.0);
  {
    OpenWindow open(2, g4Sample(), 3, 1);
    QTRY_VERIFY(open.settled());
    EXPECT_EQ(open.w->geometry(), shown) << "the place it was closed at";
  }
}

TEST_F(PrintPreviewTest, ClosingWhileLoadingStoresNothing) {
  OpenWindow open(2, g4Sample(), 3, 1);
  bool closedDuringLoad = false;
  // The close arrives while the load processes events after its first page.
  QObject::connect(open.w->sb, &ctrStatusbar::PropertyChanged, open.w.get(), [&](const QString &) {
    if (open.w->sb->CaptionMain() == QStringLiteral("Loading image page...") && !closedDuringLoad)
      QTimer::singleShot(0, open.w.get(), [&] {
        closedDuringLoad = open.w->pages().loading();
        open.w->close();
      });
  });
  QTRY_VERIFY(!open.w->isVisible());
  EXPECT_TRUE(closedDuringLoad);
  EXPECT_EQ(open.w->renderCount(), 0);
  EXPECT_FALSE(open.w->pages().hasImage());
  clsAppSettings store;
  initPrintSettingsStore(store);
  // The default "none" comes back, so the closing stored no layout number.
  EXPECT_EQ(store.GetSetting(kLayoutSection, QStringLiteral("LayoutNumber"), Variant(QStringLiteral("none")))
                .toText(),
            QStringLiteral("none"));
}

TEST(PreviewPlacement, DefaultsOnTheWorkAreaAndTheSmallestSize) {
  struct Case {
    const char *what;
    std::optional<double> left, top, width, height;
    PlacementTwips expected;
  };
  // A 1024 x 768 pixel work area at (0, 0), 15 twips per pixel.
  const Case cases[] = {
      {"first open", {}, {}, {}, {}, {1536, 1152, 12288, 9216}},
      {"stored width below 600 pixels", 100.0, 200.0, 5000.0, 8000.0, {100, 200, 9000, 8000}},
      {"stored height below 465 pixels", 0.0, 0.0, 12000.0, 3000.0, {0, 0, 12000, 6975}},
  };
  // A stored width of 5000 is raised to 600 × 15 = 9000, and a height of 3000 to 465 × 15 = 6975.
  for (const Case &c : cases)
    EXPECT_EQ(previewPlacement(0, 0, 1024 * 15, 768 * 15, c.left, c.top, c.width, c.height, 15, 15),
              c.expected)
        << c.what;
}

TEST_F(PrintPreviewTest, CustomPaperOutsideItsLimitsIsRefused) {
  OpenWindow open(2, g4Sample(), 3, 1);
  QTRY_VERIFY(open.settled());
  frmPrintPreview &w = *open.w;
  const int custom = w.cmbPaperSizes->findData(printdoc::kPaperCustom);
  ASSERT_GE(custom, 0);
  w.cmbPaperSizes->setCurrentIndex(custom);
  QMetaObject::invokeMethod(w.cmbPaperSizes, "activated", Q_ARG(int, custom));
  ASSERT_EQ(w.vp->paperSize(), printdoc::kPaperCustom);
  EXPECT_TRUE(w.txtPaperSize[0]->isEnabled());
  const int width = w.vp->paperWidth();
  // Each refused width raises one message, keeps the width in force, rewrites the box with it and
  // leaves the window not busy.
  for (const char *typed : {"0", "400", "-2"}) {  // 0, about 10 m, negative
    ui::ScriptedAnswerer answers;
    w.txtPaperSize[0]->setText(QString::fromLatin1(typed));
    w.applyPaperSizeBox(0);
    EXPECT_EQ(answers.requests().size(), 1) << typed;
    EXPECT_EQ(w.vp->paperWidth(), width) << typed;
    EXPECT_EQ(w.txtPaperSize[0]->text(), FormatInches(width)) << typed;  // the render shows the size in force
    EXPECT_FALSE(w.busy());
  }
  w.txtPaperSize[0]->setText(QStringLiteral("5"));
  w.applyPaperSizeBox(0);
  // Five inches is 7200 twips, and the document still shows all three pages.
  EXPECT_EQ(w.vp->paperWidth(), 7200);
  EXPECT_EQ(w.vp->pageCount(), 3);
}

TEST_F(PrintPreviewTest, PrintToolsOfTheWindowWriteTheChosenPages) {
  // With no output file set, printing to the PDF device asks for a file through a file dialog,
  // answered here with out.pdf.
  printState().Overrides.outputFile.clear();
  OpenWindow open(2, g4Sample(), 3, 1);
  QTRY_VERIFY(open.settled());
  frmPrintPreview &w = *open.w;
  w.vpView->setPreviewPage(2);
  {
    // "Print to File (PDF)" without a file asks for one.
    ui::ScriptedAnswerer answers;
    answers.push(ui::DialogAnswer::withFiles({pdf}));
    w.runTool(QStringLiteral("toolPrintCurrentPage"));
    EXPECT_EQ(answers.requests().size(), 1);
  }
  EXPECT_EQ(w.printedPages(), 1);
  ASSERT_EQ(pdftools::pageCount(pdf), 1);
  const QImage shown = pdftools::renderPage(pdf, 1, 30);
  // The file chosen before is reused, so no dialog is answered here.
  w.runTool(QStringLiteral("toolPrintAllPages"));  // the file chosen before
  EXPECT_EQ(w.printedPages(), 3);
  ASSERT_EQ(pdftools::pageCount(pdf), 3);
  // The page printed alone was page 2, the one shown in the preview.
  EXPECT_EQ(shown, pdftools::renderPage(pdf, 2, 30));
}

TEST_F(PrintPreviewTest, SilentPrintDialogPrintsWhatTheUserConfirms) {
  {
    ui::ScriptedAnswerer answers;
    answers.pushCancel();
    // Mode 1 shows the print dialog, limited to the document's three pages; cancelling it leaves
    // no file.
    silent(1, g4Sample(), 3, 1);
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.last().kind, ui::DialogKind::Print);
    EXPECT_EQ(answers.last().maxPage, 3);
  }
  EXPECT_FALSE(QFile::exists(pdf));
  {
    ui::ScriptedAnswerer answers;
    ui::DialogAnswer confirm;
    confirm.accepted = true;
    // Confirming pages 2 to 3 prints those two pages only.
    confirm.fromPage = 2;
    confirm.toPage = 3;
    answers.push(confirm);
    silent(1, g4Sample(), 3, 1);
  }
  EXPECT_EQ(pdftools::pageCount(pdf), 2);
}
