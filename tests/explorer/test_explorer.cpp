// The explorer window browsing real folders offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QTreeWidget>

#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "filedata/filerecords.h"
#include "outside/foldertree.h"
#include "settings/clsregistry.h"
#include "platform/bands/bandcontrol.h"
#include "statusbar/ctrstatusbar.h"
#include "platform/win/window.h"
#include "thumbs/clsthumbnailbrowser.h"
#include "thumbs/frmthumbnailbrowser.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

class Explorer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile::copy(testutil::dataFile("good/hopper.png"), dir.filePath("a.png"));
    QFile::copy(testutil::dataFile("good/hopper.jpg"), dir.filePath("c.jpg"));
    QFile bad(dir.filePath("b.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x89PNG\r\n\x1a\n broken");
    bad.close();
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    Main({});
    e = &ThumbExplorer();
  }
  void TearDown() override { resetProgramState(); }
  bands::Tool *tool(const char *name) const { return e->ab1()->tool("bandToolbar", name); }
  QTemporaryDir dir;
  frmThumbExplorer *e = nullptr;
};

}  // namespace

TEST_F(Explorer, BrowsingAFolderFillsTheListAndTheStatusBar) {
  EXPECT_EQ(e->BrowseCount(), 0);  // restoring the settings starts no browse
  EXPECT_FALSE(tool("toolProperty")->enabled());
  const QString folder = dir.path();
  e->FolderTreeNodeSelect(folder);
  EXPECT_EQ(e->BrowseCount(), 1);
  ASSERT_TRUE(e->FileLists());
  EXPECT_EQ(e->FileLists()->Count(), 2);  // the damaged file and the text file leave no record
  EXPECT_EQ(e->sb()->CaptionSub(), "2 File(s)");
  EXPECT_EQ(e->sb()->CaptionMain(), "Browsing [" + folder + "] finished.");
  EXPECT_EQ(e->windowTitle(), "Ombrix : " + folder + "/");
  EXPECT_TRUE(tool("toolAutoShow")->enabled());
  EXPECT_FALSE(tool("toolProperty")->enabled());  // nothing selected yet

  Q_EMIT e->Thumb()->ImgListItemSelected(1);
  EXPECT_EQ(e->SelectedIndex(), 2);
  EXPECT_TRUE(tool("toolProperty")->enabled());
  EXPECT_TRUE(e->ab1()->tool("bandEdit", "toolCopyToClipboard")->enabled());
  EXPECT_TRUE(e->windowTitle().endsWith("/c.jpg"));
  EXPECT_TRUE(e->sb()->CaptionMain().startsWith("c.jpg : 128x128 pixels : "));

  // Enter opens the selection in the viewer; Enter there comes back.
  int key = 13;
  Q_EMIT e->Thumb()->ImgListKeyPress(key);
  EXPECT_FALSE(e->isVisible());
  EXPECT_TRUE(ImageViewer().isVisible());
  EXPECT_EQ(ImageViewer().ItemSelected(), 2);
  Q_EMIT ImageViewer().ExitRasterViewerAction();
  EXPECT_TRUE(e->isVisible());
  EXPECT_FALSE(ImageViewer().isVisible());
}

TEST_F(Explorer, EmptyPathClearsAndFolderWithoutImagesDisablesSlideView) {
  QTemporaryDir empty;
  e->FolderTreeNodeSelect(empty.path());
  EXPECT_EQ(e->sb()->CaptionSub(), "0 File(s)");
  EXPECT_FALSE(tool("toolAutoShow")->enabled());
  e->FolderTreeNodeSelect(QString());
  EXPECT_EQ(e->windowTitle(), "Ombrix");
  EXPECT_EQ(e->sb()->CaptionMain(), "");
  EXPECT_EQ(e->CurrentFolder(), "");
}

TEST_F(Explorer, SizeChoicesRebrowseOnce) {
  e->FolderTreeNodeSelect(dir.path());
  const int before = e->BrowseCount();
  e->RunTool("bandThumbSize", "toolThumbSize6");
  EXPECT_EQ(e->BrowseCount(), before + 1);
  EXPECT_EQ(e->Thumb()->ImgListItemWidth(), 400);
  EXPECT_EQ(e->Thumb()->ImgListItemHeight(), 400);
  EXPECT_EQ(tool("toolThumbSizeCombo")->text(), "400x400 pixel");
  int checked = 0;
  for (int i = 0; i <= 6; ++i)
    checked += e->ab1()->tool("bandThumbSize", QStringLiteral("toolThumbSize%1").arg(i))->checked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(e->ab1()->tool("bandThumbSize", "toolThumbSize6")->checked());

  // A combo change counts only after the user opened the list.
  bands::Tool *combo = tool("toolThumbColorCombo");
  combo->setListIndex(1);
  Q_EMIT e->ab1()->ComboChange(combo);
  EXPECT_EQ(e->BrowseCount(), before + 1);
  Q_EMIT e->ab1()->ComboListOpen(combo);
  Q_EMIT e->ab1()->ComboChange(combo);
  EXPECT_EQ(e->BrowseCount(), before + 2);
  EXPECT_EQ(e->Thumb()->ImgListItemColorDepth(), 1);
  Q_EMIT e->ab1()->ComboChange(combo);  // locked again until the next opening
  EXPECT_EQ(e->BrowseCount(), before + 2);
}

TEST_F(Explorer, FolderPaneToggleSwitchesTheFolderDialogTool) {
  EXPECT_FALSE(tool("toolOpenFolderDialog")->enabled());
  e->RunTool("bandView", "toolViewFolder");
  EXPECT_FALSE(e->FolderVisible());
  EXPECT_TRUE(tool("toolOpenFolderDialog")->enabled());
  EXPECT_TRUE(e->ab1()->tool("bandFile", "toolOpenFolderDialog")->enabled());
  e->RunTool("bandView", "toolViewFolder");
  EXPECT_TRUE(e->FolderVisible());
  EXPECT_FALSE(tool("toolOpenFolderDialog")->enabled());
}

TEST_F(Explorer, TreeSelectionBrowses) {
  ASSERT_TRUE(e->FolderTree());
  e->FolderTree()->SelectFolder(dir.path());
  QTRY_COMPARE_WITH_TIMEOUT(e->CurrentFolder(), dir.path(), 5000);
  ASSERT_TRUE(e->FileLists());
  EXPECT_EQ(e->FileLists()->Count(), 2);
}

TEST(ExplorerStart, OpensTheFolderBrowsedLast) {
  QTemporaryDir dir;
  QFile::copy(testutil::dataFile("good/hopper.png"), dir.filePath("a.png"));
  clsRegistry r;
  r.setClassKey(HKEY_LOCAL_MACHINE);
  r.setSectionKey("SOFTWARE\\Zentrel\\Ombrix 1\\TbPath");
  r.setValueKey("Browse");
  r.setValueType(REG_SZ);
  r.setValue(Variant(dir.path() + "/" + QString(17, '/')));
  Main({});
  frmThumbExplorer &e = ThumbExplorer();
  QTRY_VERIFY_WITH_TIMEOUT(e.FileLists() && e.FileLists()->Count() == 1, 5000);
  EXPECT_EQ(e.sb()->CaptionMain(), "Browsing [" + dir.path() + "] finished.");
  resetProgramState();
}

TEST(ExplorerStart, CommandLineFilesFolderIsBrowsedAfterReturningToTheBrowser) {
  QTemporaryDir dir;
  QFile::copy(testutil::dataFile("good/hopper.png"), dir.filePath("a.png"));
  QFile::copy(testutil::dataFile("good/hopper.gif"), dir.filePath("b.gif"));
  Main({dir.filePath("a.png")});
  ImageViewer().ReturnToBrowser();
  frmThumbExplorer &e = ThumbExplorer();
  EXPECT_TRUE(e.isVisible());
  QTRY_COMPARE_WITH_TIMEOUT(e.CurrentFolder(), dir.path(), 5000);  // as the tree reports it
  QTRY_VERIFY_WITH_TIMEOUT(e.FileLists() && e.FileLists()->Count() == 1, 5000);  // .gif is not browsed
  resetProgramState();
}

namespace {

QTreeWidget *treeOf(frmThumbExplorer &e) {
  return qobject_cast<QTreeWidget *>(widgetFromHandle(e.FolderTree()->TreeWindowHandle()));
}

ImageList *gridOf() { return thumbs::frmThumbnailBrowser::instance()->ldImgList; }

// Whether an item's rectangle lies wholly inside a viewport's height.
bool wholly(const QRect &item, const QWidget *viewport) { return item.top() >= 0 && item.bottom() < viewport->height(); }

}  // namespace

// A browse started from the tree disables the tree meanwhile, which hands the focus on to the
// next control (the size combo, where the next Up would change the thumbnail size): the focus
// comes back to the tree.
TEST_F(Explorer, FocusStaysInTheTreeAcrossABrowse) {
  e->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(e));
  QTreeWidget *tree = treeOf(*e);
  ASSERT_TRUE(tree);
  tree->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), tree);
  e->FolderTree()->SelectFolder(dir.path());
  QTRY_COMPARE_WITH_TIMEOUT(e->CurrentFolder(), dir.path(), 5000);
  EXPECT_EQ(QApplication::focusWidget(), tree);
  const int16_t size = e->ThumbSize();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(e->ThumbSize(), size);
}

// Toolbar, Statusbar and Folder Pane sit in the View menu, the popup menu (and the toolbar): every
// instance shows the real state, and one click on any of them switches.
TEST_F(Explorer, LayoutSwitchesShowTheirStateEverywhereAndSwitchAtOnce) {
  for (const char *name : {"toolViewToolbar", "toolViewStatusbar", "toolViewFolder"}) {
    const QList<bands::Tool *> all = e->ab1()->instances(name);
    ASSERT_GE(all.size(), 2) << name;
    for (bands::Tool *t : all) EXPECT_TRUE(t->checked()) << name << " in " << t->band()->name().toStdString();
  }
  struct Switch {
    const char *tool;
    std::function<bool()> shown;
  };
  const Switch switches[] = {{"toolViewToolbar", [&] { return e->ToolbarVisible(); }},
                             {"toolViewStatusbar", [&] { return e->StatusbarVisible(); }},
                             {"toolViewFolder", [&] { return e->FolderVisible(); }}};
  for (const Switch &sw : switches) {
    e->RunTool("bandPopup", sw.tool);
    EXPECT_FALSE(sw.shown()) << sw.tool << ": the first click hides";
    for (bands::Tool *t : e->ab1()->instances(sw.tool)) EXPECT_FALSE(t->checked()) << sw.tool;
    e->RunTool("bandView", sw.tool);
    EXPECT_TRUE(sw.shown()) << sw.tool;
    for (bands::Tool *t : e->ab1()->instances(sw.tool)) EXPECT_TRUE(t->checked()) << sw.tool;
  }
}

// Back from the viewer, the file it showed last is the selection, scrolled into view; a file of a
// folder that is browsed only after the return (a command-line file) once that browse is over.
TEST(ExplorerReturn, SelectsTheFileViewedLast) {
  QTemporaryDir dir;
  for (int i = 0; i < 40; ++i)
    QFile::copy(testutil::dataFile("good/hopper.png"), dir.filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0'))));
  Main({});
  frmThumbExplorer &e = ThumbExplorer();
  e.FolderTreeNodeSelect(dir.path());
  ASSERT_EQ(e.FileLists()->Count(), 40);
  e.OpenSelectedInViewer(3);
  ImageViewer().FileOpenSelected(37);  // stepped on in the viewer
  Q_EMIT ImageViewer().ExitRasterViewerAction();
  EXPECT_EQ(e.SelectedIndex(), 37);
  EXPECT_EQ(gridOf()->selectedIndex(), 36);
  EXPECT_TRUE(e.sb()->CaptionMain().startsWith("p36.png : "));
  EXPECT_TRUE(wholly(gridOf()->itemRect(36), gridOf())) << "scrolled into view";
  resetProgramState();

  Main({dir.filePath("p38.png")});
  ImageViewer().ReturnToBrowser();
  frmThumbExplorer &again = ThumbExplorer();
  QTRY_VERIFY_WITH_TIMEOUT(again.FileLists() && again.FileLists()->Count() == 40, 5000);
  EXPECT_EQ(again.SelectedIndex(), 39);
  EXPECT_EQ(gridOf()->selectedIndex(), 38);
  resetProgramState();
}

// The folder browsed last is selected in the tree at start-up, before the panes have their sizes:
// once the browse is over it is wholly in view.
TEST(ExplorerStart, TreeSelectionIsWhollyInView) {
  QTemporaryDir dir;
  // Long names: the tree gets a horizontal scroll bar once it is laid out, over its bottom row.
  const QString longName = QString(60, QChar('n'));
  for (int i = 0; i < 60; ++i) QDir(dir.path()).mkdir(QStringLiteral("f%1").arg(i, 2, 10, QChar('0')) + longName);
  const QString last = dir.filePath("f59" + longName);
  QFile::copy(testutil::dataFile("good/hopper.png"), last + "/a.png");
  clsRegistry r;
  r.setClassKey(HKEY_LOCAL_MACHINE);
  r.setSectionKey("SOFTWARE\\Zentrel\\Ombrix 1\\TbPath");
  r.setValueKey("Browse");
  r.setValueType(REG_SZ);
  r.setValue(Variant(last + "/" + QString(17, '/')));
  Main({});
  frmThumbExplorer &e = ThumbExplorer();
  QTRY_VERIFY_WITH_TIMEOUT(e.FileLists() && e.FileLists()->Count() == 1, 5000);
  QTest::qWait(200);  // the start-up timer has applied the splitter
  QTreeWidget *tree = treeOf(e);
  ASSERT_TRUE(tree && tree->currentItem());
  EXPECT_TRUE(wholly(tree->visualItemRect(tree->currentItem()), tree->viewport()))
      << "item " << tree->visualItemRect(tree->currentItem()).y() << "+" << tree->visualItemRect(tree->currentItem()).height()
      << " of " << tree->viewport()->height() << " scroll " << tree->verticalScrollBar()->value() << "/"
      << tree->verticalScrollBar()->maximum() << " " << tree->currentItem()->text(0).toStdString();
  resetProgramState();
}
