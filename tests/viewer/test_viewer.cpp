// The viewer window driven offscreen with lists of real files.
#include <gtest/gtest.h>

#include <QCursor>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "app/windowgeometry.h"
#include "filedata/filerecords.h"
#include "picbox/ctlpicbox.h"
#include "platform/bands/bandcontrol.h"
#include "platform/printdoc/printdoc.h"
#include "print/printstate.h"
#include "platform/rasterview/pageprefetch.h"
#include "platform/ui/dialogs.h"
#include "settings/clsappsettings.h"
#include "statusbar/ctrstatusbar.h"
#include "thumbs/filejob.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

// Builds a list from files under good/ in the test data. A file that yields no record adds a test
// failure and is left out, so later positions shift. Items are addressed from 1, as in
// FileOpenSelected(3) for the third file.
std::shared_ptr<clsFileLists> listOf(const QStringList &names) {
  auto list = std::make_shared<clsFileLists>();
  for (const QString &n : names) {
    QString error;
    const auto rec = thumbs::recordForFile(testutil::dataFile("good/" + n), 1, &error);
    EXPECT_TRUE(rec.has_value()) << n.toStdString() << ": " << error.toStdString();
    if (rec) list->Add(*rec);
  }
  return list;
}

class Viewer : public ::testing::Test {
 protected:
  // Each test starts from the explorer with the viewer loaded but hidden. TearDown resets program
  // state, so settings and windows do not carry over into the next test.
  void SetUp() override {
    Main({});  // the explorer, with the viewer loaded hidden
    v = &ImageViewer();
  }
  void TearDown() override { resetProgramState(); }
  // Looks up a tool in the main toolbar band. The same tool names also exist in the bandPopup and
  // bandView bands.
  bands::Tool *tool(const char *name) const { return v->ab1()->tool("bandToolbar", name); }
  frmImageViewer *v = nullptr;
};

}  // namespace

// Three items and wrap-around: a forward step from item 3 goes to 1, a step back from 1 goes to 3,
// and first and last go to 1 and 3.
TEST_F(Viewer, StepsWrapAroundAtBothEnds) {
  v->GetFileLists(listOf({"hopper.png", "hopper.bmp", "hopper.gif"}));
  v->FileOpenSelected(3);
  EXPECT_TRUE(v->isVisible());
  v->StepFile(+1);
  EXPECT_EQ(v->ItemSelected(), 1);
  v->StepFile(-1);
  EXPECT_EQ(v->ItemSelected(), 3);
  v->ShowFirstFile();
  EXPECT_EQ(v->ItemSelected(), 1);
  v->ShowLastFile();
  EXPECT_EQ(v->ItemSelected(), 3);
  EXPECT_TRUE(v->windowTitle().endsWith("/hopper.gif"));
  EXPECT_TRUE(v->windowTitle().startsWith("Ombrix : "));
}

TEST_F(Viewer, OneFileListDoesNotReload) {
  v->GetFileLists(listOf({"hopper.png"}));
  // BeforeFileOpen counts the loads. In a one-item list, stepping either way should land on the
  // same item without loading it again.
  QSignalSpy opens(v->pb1(), &ctlPicBox::BeforeFileOpen);
  v->FileOpenSelected(1);
  EXPECT_EQ(opens.count(), 1);
  v->StepFile(+1);
  v->StepFile(-1);
  EXPECT_EQ(opens.count(), 1);
  EXPECT_EQ(v->ItemSelected(), 1);
}

TEST_F(Viewer, PageToolsForOneAndThreePages) {
  v->GetFileLists(listOf({"hopper.png", "multipage.tiff"}));
  v->FileOpenSelected(1);
  EXPECT_FALSE(tool("toolPageNext")->enabled());
  EXPECT_FALSE(tool("toolPagePrev")->enabled());
  EXPECT_FALSE(tool("toolGotoPage")->enabled());
  EXPECT_EQ(tool("toolPageNumber")->caption(), "1/1");
  // The popup's and the menu's page commands are never disabled: on one page they do nothing (no
  // reload, no Go to Page dialog — the default answerer fails on one) and the tools stay disabled.
  {
    QSignalSpy opens(v->pb1(), &ctlPicBox::BeforeFileOpen);
    for (const char *band : {"bandPopup", "bandView"})
      for (const char *t : {"toolPageNext", "toolPagePrev", "toolPageNext", "toolGotoPage"}) v->RunTool(band, t);
    EXPECT_EQ(opens.count(), 0);
    EXPECT_EQ(v->PageCurrent(), 1);
    EXPECT_FALSE(tool("toolPageNext")->enabled());
    EXPECT_FALSE(tool("toolPagePrev")->enabled());
    EXPECT_EQ(tool("toolPageNumber")->caption(), "1/1");
  }

  v->FileOpenSelected(2);
  EXPECT_EQ(v->PageTotal(), 3);
  EXPECT_TRUE(tool("toolPageNext")->enabled());
  EXPECT_FALSE(tool("toolPagePrev")->enabled());
  EXPECT_TRUE(tool("toolGotoPage")->enabled());
  EXPECT_EQ(tool("toolPageNumber")->caption(), "1/3");
  v->RunTool("bandToolbar", "toolPageNext");
  v->RunTool("bandToolbar", "toolPageNext");
  EXPECT_EQ(v->PageCurrent(), 3);
  EXPECT_EQ(tool("toolPageNumber")->caption(), "3/3");
  EXPECT_FALSE(tool("toolPageNext")->enabled());
  EXPECT_TRUE(tool("toolPagePrev")->enabled());
  v->RunTool("bandToolbar", "toolPagePrev");
  EXPECT_EQ(v->PageCurrent(), 2);
  EXPECT_TRUE(tool("toolPageNext")->enabled());
  // The menu's instance is not disabled at the end; a step from it stays in range.
  v->RunTool("bandView", "toolPageNext");
  QSignalSpy opens(v->pb1(), &ctlPicBox::BeforeFileOpen);
  v->RunTool("bandView", "toolPageNext");
  EXPECT_EQ(v->PageCurrent(), 3);
  EXPECT_EQ(opens.count(), 0);  // already on the last page: no reload
  EXPECT_FALSE(tool("toolPageNext")->enabled());
}

TEST_F(Viewer, GoToPageMessages) {
  v->GetFileLists(listOf({"multipage.tiff"}));
  v->FileOpenSelected(1);
  ui::ScriptedAnswerer answers;
  struct Case { const char *answer; int page; const char *message; };
  // A number above 3 or below 1, or text that is not a number, leaves the page unchanged and shows
  // a Notice. 2.9 goes to page 2, so the fraction is dropped rather than rounded. An empty answer
  // changes nothing and shows no Notice, so the page stays at the 2 from the case before.
  const Case cases[] = {
      {"11", 1, "Input page value must be equal or smaller than 3."},
      {"0", 1, "Input page value must be equal or larger than 1."},
      {"-3", 1, "Input page value must be equal or larger than 1."},
      {"abc", 1, "Input page value must be numeric."},
      {"2.9", 2, nullptr},
      {"", 2, nullptr},
  };
  for (const Case &c : cases) {
    // The answerer is cleared before each case, so requests()[0] is always that case's Go to Page
    // prompt.
    answers.clear();
    answers.pushText(QString::fromUtf8(c.answer));
    v->GoToPage();
    ASSERT_GE(answers.requests().size(), 1);
    EXPECT_EQ(answers.requests()[0].text, "Enter page number. ( 1 - 3 )");
    EXPECT_EQ(answers.requests()[0].title, "Go to Page");
    EXPECT_EQ(v->PageCurrent(), c.page) << c.answer;
    if (c.message) {
      ASSERT_EQ(answers.requests().size(), 2) << c.answer;
      EXPECT_EQ(answers.last().text, c.message);
      EXPECT_EQ(answers.last().title, "Notice");
      EXPECT_EQ(answers.last().icon(), ui::mbExclamation);
    } else {
      EXPECT_EQ(answers.requests().size(), 1) << c.answer;
    }
  }
  // The last page set was 2, by the "2.9" case.
  EXPECT_EQ(tool("toolPageNumber")->caption(), "2/3");
}

TEST_F(Viewer, StatusBarSummary) {
  auto list = listOf({"hopper.png"});
  v->GetFileLists(list);
  v->FileOpenSelected(1);
  const auto r = list->Item(Variant(int32_t(1)));
  // The caption is built from the record's own bit depth, size on disk and modify date, so only
  // the layout and the 128x128 size are fixed here.
  EXPECT_EQ(v->sb()->CaptionMain(), "hopper.png : 128x128 pixels : " + QString::number(r->InfoBits) + " bits : " +
                                        QString::number(r->InfoSizeDisk) + " bytes : " + r->ModifyDate.toText() +
                                        " modified");
}

// Geometry is compared in twips with a tolerance of 30. The smallest window is wider than the
// 800-pixel offscreen screen, so its width is capped at the work area's width.
TEST_F(Viewer, SnapsAroundTinyAndHugeImages) {
  v->GetFileLists(listOf({"multipage.tiff", "g4-multi.tiff"}));
  v->FileOpenSelected(1);  // 10 × 10 pixels: the smallest window, centred in the work area
  const QRectF wa = v->WorkArea();
  QRectF g = outerGeometryTwips(v);
  const QSizeF minSize = v->MinWindowSize();
  ASSERT_GT(minSize.width(), 800);
  // No wider than the work area (the toolbar of the tests' 800-pixel screen is wider than that).
  EXPECT_NEAR(g.width(), std::min(minSize.width(), wa.width()), 30);
  EXPECT_NEAR(g.height(), minSize.height(), 30);
  EXPECT_NEAR(g.left(), wa.left() + (wa.width() - g.width()) / 2, 30);
  EXPECT_NEAR(g.top(), wa.top() + (wa.height() - g.height()) / 2, 30);

  // The tall picture fills the work area's height, with the window's top at the work area's top.
  v->FileOpenSelected(2);  // 3307 × 4677 pixels: larger than the work area
  g = outerGeometryTwips(v);
  EXPECT_NEAR(g.height(), wa.height(), 30);
  EXPECT_NEAR(g.top(), wa.top(), 30);
}

TEST_F(Viewer, SmallPicturesShowEveryToolAndKeepOneWindowSize) {
  // 128 x 128 pictures: far narrower than the toolbar.
  v->GetFileLists(listOf({"hopper.png", "hopper.bmp", "hopper.gif", "flower2.jpg"}));
  v->FileOpenSelected(1);
  const QRect first = v->frameGeometry();
  // Every tool is in the window, unless the toolbar is wider than the screen (the offscreen screen
  // of the tests is 800 pixels wide): then the window takes the work area's width, and no more.
  const QRectF wa = v->WorkArea();
  const QRectF g = outerGeometryTwips(v);
  EXPECT_GE(g.left(), wa.left() - 15);
  EXPECT_LE(g.right(), wa.right() + 15);
  QWidget *client = v->centralWidget();
  // Tools are checked for clipping only when the window is narrower than the work area; otherwise
  // the cap from the check above applies.
  if (g.width() < wa.width() - 15) {
    for (bands::Tool *t : v->ab1()->band("bandToolbar")->tools()) {
      QWidget *w = t->widget();
      if (!w || !w->isVisibleTo(v)) continue;
      // Each visible tool's rectangle is mapped into the central widget's coordinates, so it can
      // be compared with that widget's width.
      const QRect r(w->mapTo(client, QPoint(0, 0)), w->size());
      EXPECT_LE(r.right(), client->width() - 1) << t->name().toStdString() << " is cut off";
    }
  }
  // One size for one picture size: stepping and opening again give the very same window.
  for (int item : {2, 3, 1, 1, 3}) {
    v->FileOpenSelected(item);
    EXPECT_EQ(v->frameGeometry(), first) << item;
  }
  // A wider picture (300 x 225) that still fits within the minimum width gets the same width.
  v->FileOpenSelected(4);
  EXPECT_EQ(v->frameGeometry().width(), first.width());
}

TEST_F(Viewer, ZoomToolsPutThePointerBackOnTheClickedTool) {
  v->GetFileLists(listOf({"hopper.png"}));
  v->FileOpenSelected(1);
  for (const char *name : {"toolZoomInAtToolbar", "toolZoomOutAtToolbar", "toolZoomInAtToolbar"}) {
    // The pointer is first parked at (3, 3), so a move back onto the clicked tool's centre can be
    // observed.
    QCursor::setPos(v->screen(), QPoint(3, 3));
    v->RunTool("bandToolbar", name);
    QWidget *w = tool(name)->widget();
    ASSERT_TRUE(w && w->isVisible()) << name;
    EXPECT_EQ(QCursor::pos(), w->mapToGlobal(w->rect().center())) << name;
  }
}

TEST_F(Viewer, KeysAndWheelStep) {
  v->GetFileLists(listOf({"hopper.png", "hopper.bmp", "hopper.gif", "hopper.jpg"}));
  v->FileOpenSelected(1);
  struct Case { int key; int expected; };
  // Right/Down/Space forward, Left/Up back, PageUp/Home first, PageDown/End last.
  for (const Case c : {Case{39, 2}, {40, 3}, {32, 4}, {37, 3}, {38, 2}, {34, 4}, {36, 1}, {35, 4}, {33, 1}}) {
    Q_EMIT v->pb1()->KeyboardDown(int16_t(c.key), 0);
    EXPECT_EQ(v->ItemSelected(), c.expected) << c.key;
  }
  int32_t delta = -120;
  // A negative wheel delta steps forward, from 1 to 2, and a positive one steps back, to 1.
  Q_EMIT v->pb1()->MouseWheel(delta);
  EXPECT_EQ(v->ItemSelected(), 2);
  delta = 120;
  Q_EMIT v->pb1()->MouseWheel(delta);
  EXPECT_EQ(v->ItemSelected(), 1);
  // Enter goes back to the browser.
  Q_EMIT v->pb1()->KeyboardDown(13, 0);
  EXPECT_FALSE(v->isVisible());
  EXPECT_TRUE(ThumbExplorer().isVisible());
}

TEST_F(Viewer, MagnifierBlocksNavigationAndRightClickTurnsItOff) {
  v->GetFileLists(listOf({"hopper.png", "hopper.bmp"}));
  v->FileOpenSelected(1);
  // While the magnifier is on, the zoom-window and next tools are disabled and a step leaves the
  // item unchanged.
  v->RunTool("bandToolbar", "toolMagnifyGlass");
  ASSERT_TRUE(v->MagnifyGlassOn());
  EXPECT_FALSE(tool("toolZoomWindow")->enabled());
  EXPECT_FALSE(tool("toolNextAtToolbar")->enabled());
  v->StepFile(+1);
  EXPECT_EQ(v->ItemSelected(), 1);
  int16_t button = 2, shift = 0;
  float x = 1, y = 1;
  // Button 2 is the right-click that turns the magnifier off. It also unchecks its tool and
  // re-enables the zoom-window tool.
  Q_EMIT v->pb1()->MouseDown(button, shift, x, y);
  EXPECT_FALSE(v->MagnifyGlassOn());
  EXPECT_FALSE(tool("toolMagnifyGlass")->checked());
  EXPECT_TRUE(tool("toolZoomWindow")->enabled());
  // A double click after a right-button press does not leave; after a left press it does.
  Q_EMIT v->pb1()->MouseDblClick();
  EXPECT_TRUE(v->isVisible());
  button = 1;
  Q_EMIT v->pb1()->MouseDown(button, shift, x, y);
  Q_EMIT v->pb1()->MouseDblClick();
  EXPECT_FALSE(v->isVisible());
}

TEST_F(Viewer, ZoomRatioCombo) {
  v->GetFileLists(listOf({"hopper.png"}));
  v->FileOpenSelected(1);
  bands::Tool *combo = tool("toolZoomRatio");
  // Index 5 is the 200 entry, and the resulting ratio is checked within 0.5.
  combo->setListIndex(5);  // "200"
  v->ApplyZoomRatioChoice(combo);
  EXPECT_NEAR(v->pb1()->ZoomRatio(), 200, 0.5);
  combo->setText("5000");  // beyond the limit: the ratio the picture box kept is written back
  v->ApplyZoomRatioChoice(combo);
  EXPECT_EQ(combo->text(), QString::number(v->ZoomRatioShown()));
  EXPECT_LE(v->ZoomRatioShown(), 1000);
}

TEST_F(Viewer, PrintSubmenuRules) {
  v->GetFileLists(listOf({"hopper.png", "multipage.tiff"}));
  v->FileOpenSelected(1);
  bands::Band *printPage = v->ab1()->band("bandPrintPage");
  // BandOpen is emitted so the submenu updates its tools' enabled state before they are read. All
  // Pages is enabled only for the three-page TIFF.
  Q_EMIT v->ab1()->BandOpen(printPage);
  EXPECT_TRUE(printPage->tool("toolPrintCurrentPage")->enabled());
  EXPECT_FALSE(printPage->tool("toolPrintAllPages")->enabled());
  v->FileOpenSelected(2);
  Q_EMIT v->ab1()->BandOpen(printPage);
  EXPECT_TRUE(printPage->tool("toolPrintAllPages")->enabled());
}

TEST_F(Viewer, ViewTogglesAreSavedAtCleanUp) {
  v->RunTool("bandView", "toolViewStatusbar");
  v->RunTool("bandView", "toolViewFilename");
  EXPECT_FALSE(v->StatusbarVisible());
  // The toggles reach the stored settings only when the viewer is unloaded. A fresh clsAppSettings
  // then reads them back as the text "False" and "True".
  UnloadViewer();
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  EXPECT_EQ(s.GetSetting("SvLayout", "StatusbarVisible"), Variant(QStringLiteral("False")));
  EXPECT_EQ(s.GetSetting("SvLayout", "ToolbarVisible"), Variant(QStringLiteral("True")));
  EXPECT_EQ(s.GetSetting("FvLayout", "FilenameVisible"), Variant(QStringLiteral("False")));
}

TEST_F(Viewer, NeighboursAreDecodedAhead) {
  // The prefetch cache is a shared instance, so it is cleared first; otherwise pending and cached
  // bytes would include earlier tests' decodes.
  PagePrefetch::instance().clear();
  v->GetFileLists(listOf({"hopper.png", "hopper.bmp", "hopper.gif"}));
  v->FileOpenSelected(1);
  QTRY_COMPARE_WITH_TIMEOUT(PagePrefetch::instance().pending(), 0, 10000);
  EXPECT_GT(PagePrefetch::instance().cachedBytes(), 0);  // items 2 and 3 (the wrap-around neighbour)
  v->StepFile(+1);  // takes item 2 from the cache, then prefetches around it
  QTRY_COMPARE_WITH_TIMEOUT(PagePrefetch::instance().pending(), 0, 10000);
  EXPECT_TRUE(v->windowTitle().endsWith("/hopper.bmp"));
  EXPECT_EQ(v->pb1()->GetPicture().size(), QSize(128, 128));

  // The stored budget applies from the next file on: one smaller than a page decodes nothing ahead.
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  // A budget of 0 MB is smaller than any page. The next step should decode nothing ahead, leaving
  // the completed count unchanged.
  s.SaveSetting("Option", "PrefetchBudgetMB", Variant(int32_t(0)));
  const PagePrefetch::Stats before = PagePrefetch::instance().stats();
  v->StepFile(+1);
  QTRY_COMPARE_WITH_TIMEOUT(PagePrefetch::instance().pending(), 0, 10000);
  EXPECT_EQ(PagePrefetch::instance().cachedBytes(), 0);
  EXPECT_EQ(PagePrefetch::instance().stats().completed, before.completed);
  // A stored budget that is not a number is expected to fall back to kDefaultBudget from the next
  // step on.
  s.SaveSetting("Option", "PrefetchBudgetMB", Variant(QStringLiteral("not a number")));
  v->StepFile(+1);
  EXPECT_EQ(PagePrefetch::instance().budget(), PagePrefetch::kDefaultBudget);
}

TEST_F(Viewer, PrintCurrentPageSendsTheShownPageThroughThePrintService) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("viewer.pdf"));
  // The print overrides send output to a PDF file instead of a printer. They are cleared before
  // pdfinfo runs, so later code does not keep printing to this file.
  print::printState().Overrides.device = printdoc::pdfDeviceName();
  print::printState().Overrides.outputFile = pdf;
  auto list = std::make_shared<clsFileLists>();
  QString error;
  const auto rec = thumbs::recordForFile(testutil::sourceDir() + "/tests/data/print/g4-multi.tiff", 1, &error);
  ASSERT_TRUE(rec.has_value()) << error.toStdString();
  list->Add(*rec);
  v->GetFileLists(list);
  v->FileOpenSelected(1);
  v->RunTool("bandView", "toolPageNext");
  v->RunTool("bandView", "toolPageNext");
  ASSERT_EQ(v->PageCurrent(), 3);
  v->RunTool("bandPrintPage", "toolPrintCurrentPage");
  // r refers to the shared request, so it reflects the second print when read after it. Current
  // Page is sent as mode 2 with page 3, and All Pages as mode 3 starting at page 1.
  const print::PrintRequest &r = print::printState().Request;
  EXPECT_EQ(r.PicCurrentPageNumber, 3);
  EXPECT_EQ(r.PicTotalPageNumber, 3);
  EXPECT_EQ(r.SilentPrintMode, 2);
  EXPECT_TRUE(r.SilentRun);
  EXPECT_TRUE(QFile::exists(pdf));
  v->RunTool("bandPrintPage", "toolPrintAllPages");
  EXPECT_EQ(r.SilentPrintMode, 3);
  EXPECT_EQ(r.PicCurrentPageNumber, 1);
  print::printState().Overrides = {};
  QProcess info;
  info.start("pdfinfo", {pdf});
  info.waitForFinished(30000);
  // The PDF is expected to hold 3 pages, the output of the All Pages print.
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+3\\n")));
}
