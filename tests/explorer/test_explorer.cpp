// The explorer window browsing real folders offscreen.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "filedata/filerecords.h"
#include "outside/foldertree.h"
#include "settings/clsregistry.h"
#include "platform/bands/bandcontrol.h"
#include "statusbar/ctrstatusbar.h"
#include "thumbs/clsthumbnailbrowser.h"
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
