// Slide view and full screen view driven through the real windows offscreen, on folders of
// pictures the tests make.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/frmautoshowsetting.h"
#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "filedata/filerecords.h"
#include "picbox/ctlpicbox.h"
#include "platform/bands/bandcontrol.h"
#include "platform/rasterview/rasterview.h"
#include "platform/ui/dialogs.h"
#include "settings/clsappsettings.h"
#include "statusbar/ctrstatusbar.h"
#include "thumbs/clsthumbnailbrowser.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

// n pictures 1.png … n.png, each of its own colour, in a folder of their own.
void makePictures(const QString &folder, int n) {
  // Each picture differs in width (72 to 104 pixels for five) and in hue, so no two files are
  // alike.
  for (int i = 1; i <= n; ++i) {
    QImage image(64 + 8 * i, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 50) % 360, 200, 220));
    ASSERT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("%1.png").arg(i))));
  }
}

// Looks up the viewer's list record at the selected item and returns the file name without its
// folder.
QString shownName(frmImageViewer &v) {
  const auto r = v.FileLists()->Item(Variant(v.ItemSelected()));
  return QFileInfo(r->FileName).fileName();
}

// Each test gets a new temporary folder of five pictures, a started program and an explorer
// browsing that folder. TearDown resets program state so the next test starts afresh.
class SlideView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    makePictures(dir.path(), 5);
    Main({});
    e = &ThumbExplorer();
    v = &ImageViewer();
    e->FolderTreeNodeSelect(dir.path());
    // All five pictures must be listed before any test begins.
    ASSERT_EQ(e->FileLists()->Count(), 5);
  }
  void TearDown() override { resetProgramState(); }

  // Slide View from the explorer: the dialog as the explorer filled it.
  frmAutoShowSetting &openDialog() {
    // Runs the toolbar command as a click would. The dialog it opens is then reachable through
    // AutoShowSettingDialog.
    e->RunTool("bandToolbar", "toolAutoShow");
    frmAutoShowSetting *d = AutoShowSettingDialog();
    EXPECT_NE(d, nullptr);
    return *d;
  }
  // interval is an index into the interval list (0 gives 100 ms, 12 gives 30000 ms). In these
  // tests sequence 0 is Normal, 1 Inverse and 2 Random.
  void start(int interval, int sequence) {
    frmAutoShowSetting &d = openDialog();
    d.setInterval(int16_t(interval));
    d.setSequence(int16_t(sequence));
    QTest::mouseClick(d.cmdStart(), Qt::LeftButton);
  }
  // Returns n items: the current one first, then the result of each of n - 1 manual steps;
  // steps(6) yields the current item plus five steps.
  QList<int32_t> steps(int n) {
    QList<int32_t> items{v->ItemSelected()};
    for (int i = 1; i < n; ++i) {
      v->AutoShowStep();
      items << v->ItemSelected();
    }
    return items;
  }

  QTemporaryDir dir;
  frmThumbExplorer *e = nullptr;
  frmImageViewer *v = nullptr;
};

}  // namespace

TEST_F(SlideView, DialogOpensWithTheDefaultsAndStartsAtTheSecondItem) {
  frmAutoShowSetting &d = openDialog();
  EXPECT_EQ(d.windowTitle(), "Slide View Setting");
  EXPECT_EQ(d.cboInterval()->currentText(), "1 sec");
  EXPECT_EQ(d.cboSequence()->currentText(), "Normal");
  EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint)) << d.windowFlags();
  EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(d.size(), QSize(230, 121));  // 3450 × 1815 twips
  EXPECT_TRUE(d.cboSequence()->isEditable());
  EXPECT_FALSE(d.cboInterval()->isEditable());
  // Before Start the viewer is on item 1; Start's first step moves it to item 2.
  EXPECT_EQ(v->ItemSelected(), 1);
  QSignalSpy started(v, &frmImageViewer::AutoShowStarted);
  QTest::mouseClick(d.cmdStart(), Qt::LeftButton);
  EXPECT_EQ(started.count(), 1);
  // Start closes the dialog and releases it.
  EXPECT_EQ(AutoShowSettingDialog(), nullptr);
  EXPECT_FALSE(e->isVisible());
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->AutoShowRunning());
  EXPECT_TRUE(v->AutoShowTimerActive());
  EXPECT_EQ(v->AutoShowTimerInterval(), 1000);
  v->StopAutoShow();  // the steps below are the test's own, not the timer's
  // Normal order wraps from item 5 back to item 1.
  EXPECT_EQ(steps(6), (QList<int32_t>{2, 3, 4, 5, 1, 2}));
  EXPECT_EQ(shownName(*v), "2.png");
}

TEST_F(SlideView, InverseOrderAndTheIntervalIndexEnds) {
  // Index 12 gives 30 s, so the timer does not step between the test's own steps; Inverse goes
  // from item 1 to item 5.
  start(12, 1);
  EXPECT_EQ(v->AutoShowTimerInterval(), 30000);
  EXPECT_EQ(steps(6), (QList<int32_t>{5, 4, 3, 2, 1, 5}));
  v->StopAutoShow();
  // Index 0 gives 100 ms, so the wait below sees a change well within 3 s.
  start(0, 0);
  EXPECT_EQ(v->AutoShowTimerInterval(), 100);
  // The real timer moves the show on by itself.
  const int32_t first = v->ItemSelected();
  QTRY_VERIFY_WITH_TIMEOUT(v->ItemSelected() != first, 3000);
}

TEST_F(SlideView, NoIntervalShowsOnlyTheFirstStepAndNoSequenceKeepsTheItem) {
  v->GetFileLists(e->FileLists());
  v->setItemSelected(3);
  QSignalSpy opens(v->pb1(), &ctlPicBox::BeforeFileOpen);
  // Both indexes are out of range. Interval -1 gives 0 ms, so no timer runs, and sequence -1 keeps
  // the item; Start still opens the current file once.
  v->StartAutoShow(-1, -1);
  EXPECT_EQ(opens.count(), 1);
  EXPECT_EQ(v->ItemSelected(), 3);
  EXPECT_FALSE(v->AutoShowTimerActive());
  v->AutoShowStep();  // a step re-opens the current file
  EXPECT_EQ(opens.count(), 2);
  EXPECT_EQ(v->ItemSelected(), 3);
}

TEST_F(SlideView, ChoiceIsKeptAfterStartNotAfterCancelAndAcrossARestart) {
  start(7, 2);  // "5 sec", "Random"
  v->StopAutoShow();
  frmAutoShowSetting &again = openDialog();
  EXPECT_EQ(again.cboInterval()->currentText(), "5 sec");
  EXPECT_EQ(again.cboSequence()->currentText(), "Random");
  // These choices are discarded by Cancel, so the explorer keeps 7 and 2.
  again.setInterval(0);
  again.setSequence(1);
  QTest::mouseClick(again.cmdCancel(), Qt::LeftButton);
  EXPECT_EQ(e->AutoShowInterval(), 7);
  EXPECT_EQ(e->AutoShowSequence(), 2);

  UnloadExplorer();  // the program closes; the next run reads "AsTimer"
  resetProgramState();
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  // The settings stored under "AsTimer" are the index values, 7 and 2, not the texts.
  EXPECT_EQ(s.GetSetting("AsTimer", "Interval").toInt32(), 7);
  EXPECT_EQ(s.GetSetting("AsTimer", "Sequence").toInt32(), 2);
  Main({});
  // The windows are fetched again after Main instead of being reused from SetUp.
  e = &ThumbExplorer();
  v = &ImageViewer();
  e->FolderTreeNodeSelect(dir.path());
  frmAutoShowSetting &restarted = openDialog();
  EXPECT_EQ(restarted.cboInterval()->currentText(), "5 sec");
  EXPECT_EQ(restarted.cboSequence()->currentText(), "Random");
}

TEST_F(SlideView, ClicksStopTheShowKeysAndWheelDoNot) {
  start(12, 0);  // 30 s: no tick of the timer comes between the test's own steps
  ASSERT_EQ(v->ItemSelected(), 2);
  // Right moves one item forward and a wheel delta of -120 moves one more, so item 2 becomes item
  // 4.
  Q_EMIT v->pb1()->KeyboardDown(39, 0);  // Right
  int32_t delta = -120;
  Q_EMIT v->pb1()->MouseWheel(delta);
  EXPECT_EQ(v->ItemSelected(), 4);
  EXPECT_TRUE(v->AutoShowRunning());
  v->AutoShowStep();  // goes on from the item navigated to
  EXPECT_EQ(v->ItemSelected(), 5);

  // A real click on the picture.
  QWidget *picture = v->pb1()->childAt(v->pb1()->rect().center());
  QTest::mouseClick(picture ? picture : v->pb1(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(v->AutoShowRunning());
  EXPECT_FALSE(v->AutoShowTimerActive());

  // Mouse-down, click and double click each stop it; so does the return to the explorer.
  const auto restart = [&] { v->StartAutoShow(12, 0); ASSERT_TRUE(v->AutoShowRunning()); };
  restart();
  // Button 4 also switches to full screen view, as TabMiddleButtonAndPopupToggleIt shows, so full
  // screen is turned off again after the mouse-down.
  int16_t button = 4, shift = 0;
  float x = 0, y = 0;
  Q_EMIT v->pb1()->MouseDown(button, shift, x, y);
  EXPECT_FALSE(v->AutoShowRunning());
  v->EntireScreen(false);
  restart();
  Q_EMIT v->pb1()->MouseClick();
  EXPECT_FALSE(v->AutoShowRunning());
  restart();
  Q_EMIT v->pb1()->MouseDblClick();
  EXPECT_FALSE(v->AutoShowRunning());
  restart();
  Q_EMIT v->pb1()->KeyboardDown(27, 0);  // Esc
  EXPECT_FALSE(v->AutoShowRunning());
  EXPECT_TRUE(e->isVisible());
}

TEST_F(SlideView, ATickWaitsForThePictureShownToBeComplete) {
  // Large JPEG pages are shown from their top rows first and completed in the background.
  QTemporaryDir big;
  for (int i = 1; i <= 3; ++i) {
    QImage image(4000, 2400, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 90, 180, 200));
    ASSERT_TRUE(image.save(QDir(big.path()).filePath(QStringLiteral("big%1.jpg").arg(i)), "JPEG", 85));
  }
  e->FolderTreeNodeSelect(big.path());
  ASSERT_EQ(e->FileLists()->Count(), 3);
  v->GetFileLists(e->FileLists());
  v->setItemSelected(1);
  v->StartAutoShow(12, 0);  // 30 s: the ticks below are the test's own
  ASSERT_EQ(v->ItemSelected(), 2);
  // A 4000 × 2400 JPEG is still being decoded right after it opens.
  ASSERT_TRUE(v->pb1()->LEAD1()->decodePending());
  v->AutoShowTick();  // the picture is not whole yet: the show waits
  EXPECT_EQ(v->ItemSelected(), 2);
  // The test waits up to 10 s for the background decode to finish before the next tick.
  QTRY_VERIFY_WITH_TIMEOUT(!v->pb1()->LEAD1()->decodePending(), 10000);
  v->AutoShowTick();
  EXPECT_EQ(v->ItemSelected(), 3);
}

TEST_F(SlideView, ARandomRepeatKeepsThePictureWithoutDecodingItAgain) {
  QTemporaryDir one;
  makePictures(one.path(), 1);
  QSignalSpy opens(v->pb1(), &ctlPicBox::BeforeFileOpen);
  // The viewer shows a file of another list: the show's first step must open its own.
  v->GetFileLists(e->FileLists());
  // This opens item 1 of the five-picture list, which is the first BeforeFileOpen.
  v->FileOpenSelected(1);
  ASSERT_EQ(opens.count(), 1);
  // Enter (13) returns to the explorer, which then browses the one-file folder.
  Q_EMIT v->pb1()->KeyboardDown(13, 0);  // back to the explorer
  e->FolderTreeNodeSelect(one.path());
  start(12, 2);  // Random over one file: every pick is a repeat
  // Start opens 1.png of the new list, the second open.
  EXPECT_EQ(opens.count(), 2);
  EXPECT_TRUE(v->windowTitle().endsWith(one.path() + "/1.png")) << v->windowTitle().toStdString();
  v->AutoShowStep();
  v->AutoShowStep();
  // Random repeats over the single file raise no further BeforeFileOpen.
  EXPECT_EQ(opens.count(), 2);
  EXPECT_EQ(v->ItemSelected(), 1);
  EXPECT_TRUE(v->AutoShowRunning());
}

TEST_F(SlideView, OneItemReopensAtEveryStep) {
  QTemporaryDir one;
  makePictures(one.path(), 1);
  e->FolderTreeNodeSelect(one.path());
  QSignalSpy opens(v->pb1(), &ctlPicBox::BeforeFileOpen);
  start(12, 0);
  v->AutoShowStep();
  v->AutoShowStep();
  EXPECT_EQ(v->ItemSelected(), 1);
  // Normal order over one file reopens it: one open at Start plus one for each of the two steps
  // makes 3.
  EXPECT_EQ(opens.count(), 3);
}

TEST_F(SlideView, EmptyListIsRefusedWithAMessage) {
  QTemporaryDir empty;
  e->FolderTreeNodeSelect(empty.path());
  ui::ScriptedAnswerer answers;
  e->RunTool("bandToolbar", "toolAutoShow");
  ASSERT_EQ(answers.requests().size(), 1);
  EXPECT_EQ(answers.last().text, "There is no file to show.");
  EXPECT_EQ(answers.last().title, "Notice");
  EXPECT_EQ(answers.last().icon(), ui::mbExclamation);
  EXPECT_EQ(AutoShowSettingDialog(), nullptr);
}

TEST_F(SlideView, FilesThatGoAwayOrBreakAreSkippedAndTheShowGoesOn) {
  start(12, 0);
  ASSERT_EQ(v->ItemSelected(), 2);
  ASSERT_TRUE(QFile::remove(dir.filePath("3.png")));
  QFile broken(dir.filePath("4.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file starts with the eight-byte PNG signature, so its header looks like a PNG but it
  // cannot be decoded.
  broken.write("\x89PNG\r\n\x1a\n not a picture any more");
  broken.close();
  ui::ScriptedAnswerer answers;
  v->AutoShowStep();
  // From item 2, the step passes over the removed 3.png and the broken 4.png and lands on 5.png
  // without any message box.
  EXPECT_EQ(v->ItemSelected(), 5);
  EXPECT_TRUE(v->AutoShowRunning());
  EXPECT_TRUE(v->sb()->CaptionMain().startsWith("Skipped 3.png (the file is missing), 4.png ("))
      << v->sb()->CaptionMain().toStdString();
  EXPECT_TRUE(v->sb()->CaptionMain().contains(" : 5.png : ")) << v->sb()->CaptionMain().toStdString();
  EXPECT_EQ(answers.requests().size(), 0);
  v->AutoShowStep();
  // Normal order wraps from item 5 back to item 1, which is still readable.
  EXPECT_EQ(v->ItemSelected(), 1);
}

TEST_F(SlideView, AShowOfOnlyUnreadableFilesStopsWithAMessage) {
  for (int i = 1; i <= 5; ++i) {
    QFile f(dir.filePath(QStringLiteral("%1.png").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("broken");
  }
  ui::ScriptedAnswerer answers;
  // Both Normal (0) and Random (2) must refuse a list whose five files all fail.
  for (const int sequence : {0, 2}) {
    // The answers are cleared so each sequence is checked for exactly one message.
    answers.clear();
    QSignalSpy started(v, &frmImageViewer::AutoShowStarted);
    start(0, sequence);
    EXPECT_FALSE(v->AutoShowRunning()) << sequence;
    EXPECT_FALSE(v->AutoShowTimerActive());
    EXPECT_EQ(started.count(), 0);
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.last().text, "Slide view stopped: none of its files can be shown.");
    EXPECT_EQ(answers.last().title, "Notice");
    EXPECT_TRUE(e->isVisible());  // the explorer stays: no show has started
  }
}

// ---------------------------------------------------------------------------------------------
// Full screen view (offscreen: the platform gives a full screen window its screen)

class FullScreen : public SlideView {};

TEST_F(FullScreen, CoversTheScreenWithoutBarsAndShowsTheNameStrip) {
  v->GetFileLists(e->FileLists());
  v->FileOpenSelected(2);
  const bool statusWas = v->StatusbarVisible();
  ASSERT_TRUE(statusWas);
  v->EntireScreen(true);
  EXPECT_TRUE(v->IsEntireScreen());
  EXPECT_TRUE(v->isFullScreen());
  EXPECT_TRUE(v->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(v->windowFlags().testFlag(Qt::FramelessWindowHint));
  // The geometry is polled because the full-screen size is applied after EntireScreen returns.
  QTRY_COMPARE_WITH_TIMEOUT(v->geometry(), v->screen()->geometry(), 3000);
  EXPECT_FALSE(v->picToolbar()->isVisible());
  EXPECT_FALSE(v->sb()->isVisible());
  EXPECT_EQ(v->pb1()->geometry(), QRect(QPoint(0, 0), v->centralWidget()->size()));
  EXPECT_TRUE(v->ab1()->tool("bandToolbar", "toolEntireScreen")->checked());
  // Help contents is disabled while in full screen view.
  EXPECT_FALSE(v->ab1()->tool("bandToolbar", "toolHelpContents")->enabled());
  auto *strip = qobject_cast<QLabel *>(v->TitleStrip());
  ASSERT_TRUE(strip);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->text(), "2.png");
  // The strip sits at the left edge with its bottom row on the last row of the picture box.
  EXPECT_LT(strip->x(), 10);
  EXPECT_EQ(strip->geometry().bottom(), v->pb1()->height() - 1);
  v->StepFile(+1);  // each opened file updates the strip; the window stays full screen
  EXPECT_EQ(strip->text(), "3.png");
  EXPECT_TRUE(v->isFullScreen());

  v->EntireScreen(false);
  EXPECT_FALSE(v->isFullScreen());
  EXPECT_FALSE(strip->isVisible());
  EXPECT_TRUE(v->sb()->isVisible());
  EXPECT_TRUE(v->picToolbar()->isVisible());
  EXPECT_FALSE(v->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(v->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(v->windowTitle().endsWith("/3.png"));
  EXPECT_FALSE(v->ab1()->tool("bandToolbar", "toolEntireScreen")->checked());
}

TEST_F(FullScreen, ARunningShowGoesOnInFullScreenView) {
  start(0, 0);
  ASSERT_TRUE(v->AutoShowRunning());
  QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : v->pb1();
  // Tab switches to full screen view, as TabMiddleButtonAndPopupToggleIt shows.
  QTest::keyClick(focus, Qt::Key_Tab);
  ASSERT_TRUE(v->IsEntireScreen());
  EXPECT_TRUE(v->AutoShowRunning());
  const auto *strip = qobject_cast<QLabel *>(v->TitleStrip());
  const QString first = strip->text();
  // With the 100 ms interval, the strip text changes as the show steps.
  QTRY_VERIFY_WITH_TIMEOUT(strip->text() != first, 3000);
  EXPECT_TRUE(v->AutoShowRunning());
}

TEST_F(FullScreen, NameStripOnlyWithTheOptionAndStatusBarOnlyWhenItWasOn) {
  v->GetFileLists(e->FileLists());
  v->FileOpenSelected(1);
  v->RunTool("bandView", "toolViewFilename");  // off
  v->RunTool("bandView", "toolViewStatusbar");  // off
  v->EntireScreen(true);
  EXPECT_FALSE(v->TitleStrip()->isVisible());
  v->EntireScreen(false);
  // The status bar was off before entering full screen, so it stays hidden after leaving.
  EXPECT_FALSE(v->sb()->isVisible());
  EXPECT_TRUE(v->picToolbar()->isVisible());
}

TEST_F(FullScreen, TabMiddleButtonAndPopupToggleIt) {
  v->GetFileLists(e->FileLists());
  v->FileOpenSelected(1);
  v->activateWindow();
  QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : v->pb1();
  QTest::keyClick(focus, Qt::Key_Tab);
  EXPECT_TRUE(v->IsEntireScreen());
  focus = QApplication::focusWidget() ? QApplication::focusWidget() : v->pb1();
  QTest::keyClick(focus, Qt::Key_Tab);
  EXPECT_FALSE(v->IsEntireScreen());

  int16_t button = 4, shift = 0;
  float x = 0, y = 0;
  Q_EMIT v->pb1()->MouseDown(button, shift, x, y);
  EXPECT_TRUE(v->IsEntireScreen());
  EXPECT_TRUE(v->ab1()->tool("bandPopup", "toolEntireScreen")->checked());
  v->RunTool("bandPopup", "toolEntireScreen");
  EXPECT_FALSE(v->IsEntireScreen());
}

TEST_F(FullScreen, ReturningToTheExplorerKeepsItForTheNextFileAndSingleViewEndsIt) {
  // Thumbnail index 0 is item 1; the toolbar command then opens it in full screen view.
  Q_EMIT e->Thumb()->ImgListItemSelected(0);
  e->RunTool("bandToolbar", "toolEntireScreen");
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->IsEntireScreen());
  EXPECT_FALSE(e->isVisible());
  Q_EMIT v->pb1()->KeyboardDown(13, 0);  // Enter: back to the explorer
  EXPECT_TRUE(e->isVisible());
  EXPECT_FALSE(v->isVisible());
  // Thumbnail index 3 is item 4, so the strip below shows 4.png.
  Q_EMIT e->Thumb()->ImgListItemSelected(3);
  Q_EMIT e->Thumb()->ImgListDblClick();
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->IsEntireScreen());
  EXPECT_TRUE(v->isFullScreen());
  EXPECT_EQ(qobject_cast<QLabel *>(v->TitleStrip())->text(), "4.png");
  Q_EMIT v->pb1()->KeyboardDown(27, 0);
  // After Esc returns to the explorer, the single-view command opens the viewer out of full
  // screen.
  e->RunTool("bandToolbar", "toolView");
  EXPECT_FALSE(v->IsEntireScreen());
  EXPECT_FALSE(v->isFullScreen());
}

// ---------------------------------------------------------------------------------------------
// Option submenu and command tables

TEST_F(SlideView, OptionEntriesShowAndWriteTheStoredValues) {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  bands::Tool *invert = v->ab1()->tool("bandOption", "toolInvertLoadAWD");
  bands::Tool *shared = e->ab1()->tool("bandOption", "toolUseSharedThumbnailCache");
  EXPECT_FALSE(invert->checked());
  EXPECT_TRUE(shared->checked());  // on by default

  v->RunTool("bandOption", "toolInvertLoadAWD");
  EXPECT_TRUE(invert->checked());
  EXPECT_TRUE(gblnInvertLoadAWD);
  // InvertLoadAWD is stored as the text "True"; UseSharedThumbnailCache below is stored as the
  // integer 0.
  EXPECT_EQ(s.GetSetting("Option", "InvertLoadAWD"), Variant(QStringLiteral("True")));
  e->FolderTreeNodeSelect(dir.path());  // the next browse uses it
  EXPECT_TRUE(e->Thumb()->OptionInvertLoadAWD());

  // The explorer's menu shows what the viewer stored when it opens.
  bands::Tool *explorerInvert = e->ab1()->tool("bandOption", "toolInvertLoadAWD");
  // BandOpen is what opening the menu raises; handling it reads the store again and updates the
  // check marks.
  Q_EMIT e->ab1()->BandOpen(e->ab1()->band("bandOption"));
  EXPECT_TRUE(explorerInvert->checked());
  e->RunTool("bandOption", "toolInvertLoadAWD");
  EXPECT_FALSE(gblnInvertLoadAWD);
  EXPECT_EQ(s.GetSetting("Option", "InvertLoadAWD"), Variant(QStringLiteral("False")));

  e->RunTool("bandOption", "toolUseSharedThumbnailCache");
  EXPECT_FALSE(shared->checked());
  EXPECT_EQ(s.GetSetting("Option", "UseSharedThumbnailCache"), Variant(int32_t(0)));
  // Another process (the companion tool) switches it back on: the menu shows it when it opens.
  s.SaveSetting("Option", "UseSharedThumbnailCache", Variant(int32_t(1)));
  Q_EMIT e->ab1()->BandOpen(e->ab1()->band("bandOption"));
  EXPECT_TRUE(shared->checked());
}

TEST_F(SlideView, EveryClickableToolHasItsCommand) {
  const auto check = [](bands::BandControl *ab1, const CommandTable &table, const char *window) {
    for (bands::Band *band : ab1->bands()) {
      for (bands::Tool *tool : band->tools()) {
        // Separators and tools that open a sub band carry no command; every other tool must be in
        // the window's table.
        if (tool->kind() == bands::ToolKind::Separator || tool->subBand()) continue;
        EXPECT_TRUE(table.contains(tool->name())) << window << ": " << tool->name().toStdString();
      }
    }
  };
  check(e->ab1(), e->Commands(), "explorer");
  check(v->ab1(), v->Commands(), "viewer");
}

TEST_F(SlideView, CommandsOnTheSelectionDoNothingWithoutOne) {
  // The popup's instances stay enabled before any thumbnail is selected.
  ui::ScriptedAnswerer answers;
  // Each command is disallowed while nothing is selected. Running it anyway opens no viewer and
  // shows no message.
  for (const char *t : {"toolView", "toolEntireScreen", "toolProperty"}) {
    EXPECT_FALSE(e->Commands().allowed(t)) << t;
    e->RunTool("bandPopup", t);
  }
  EXPECT_TRUE(e->isVisible());
  EXPECT_FALSE(v->isVisible());
  EXPECT_EQ(answers.requests().size(), 0);
  Q_EMIT e->Thumb()->ImgListItemSelected(1);
  EXPECT_TRUE(e->Commands().allowed("toolView"));
}

TEST_F(SlideView, StartedFromTheViewer) {
  // Thumbnail index 2 is item 3; the double click opens it in the viewer.
  Q_EMIT e->Thumb()->ImgListItemSelected(2);
  Q_EMIT e->Thumb()->ImgListDblClick();
  ASSERT_TRUE(v->isVisible());
  v->RunTool("bandToolbar", "toolAutoShow");
  frmAutoShowSetting *d = AutoShowSettingDialog();
  ASSERT_TRUE(d);
  // The dialog opened from the viewer has the viewer as its parent, while the explorer still fills
  // its fields.
  EXPECT_EQ(d->parentWidget(), v);
  EXPECT_EQ(d->cboInterval()->currentIndex(), e->AutoShowInterval());  // the explorer filled it
  d->setSequence(1);
  QTest::mouseClick(d->cmdStart(), Qt::LeftButton);
  EXPECT_TRUE(v->AutoShowRunning());
  EXPECT_EQ(v->ItemSelected(), 2);  // Inverse from item 3
  EXPECT_EQ(e->AutoShowSequence(), 1);
}

TEST(SlideViewWithoutExplorer, NobodyFillsTheDialogSoTheShowHasOnlyItsFirstStep) {
  QTemporaryDir dir;
  makePictures(dir.path(), 3);
  Main({dir.filePath("1.png")});  // started with a file: the explorer is not loaded
  frmImageViewer &v = ImageViewer();
  ASSERT_FALSE(isExplorerLoaded());
  v.RunTool("bandView", "toolAutoShow");
  frmAutoShowSetting *d = AutoShowSettingDialog();
  ASSERT_TRUE(d);
  // Nothing filled the dialog, so its interval list has no current entry.
  EXPECT_EQ(d->cboInterval()->currentIndex(), -1);
  QTest::mouseClick(d->cmdStart(), Qt::LeftButton);
  // Index -1 gives 0 ms, so Start runs no timer.
  EXPECT_FALSE(v.AutoShowTimerActive());
  EXPECT_EQ(v.ItemSelected(), 1);  // no sequence chosen: the step keeps the item
  EXPECT_FALSE(isExplorerLoaded());
  // There is no fixture here, so the test resets program state itself.
  resetProgramState();
}
