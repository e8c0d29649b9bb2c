/*
 * Loads the three window band tables (explorer, viewer and preview) and checks what those windows
 * rely on: each table validates and loads, and it uses only bundled icon names. Each test also
 * checks specific captions, tooltips, list indices, sub-bands and widget contents. A tool listed
 * in several bands becomes a separate Tool for each placement, reached by band and tool name
 * through BandControl::tool or through instancesOf and instances. Some of those instances keep
 * their own state, such as the checked mark, while others share text across placements.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest/QTest>

#include "platform/bands/bandcontrol.h"
#include "platform/bands/windowbands.h"

using namespace ombrix::bands;

// Runs three checks on each table: validateTable must accept it, each non-empty icon name must be
// among the bundled ones, and loading it into a fresh BandControl must not throw.
TEST(WindowBands, EveryWindowTableBuildsWithBundledIcons) {
  const QStringList bundled = bundledIconNames();
  for (const auto &[name, table] : {std::pair{"explorer", explorerBands()}, std::pair{"viewer", viewerBands()},
                                    std::pair{"preview", previewBands()}}) {
    EXPECT_NO_THROW(validateTable(table)) << name;
    for (const ToolDef &t : table.tools) {
      // Tools without an icon name are skipped, since they need no bundled image.
      if (!t.icon.isEmpty()) {
        EXPECT_TRUE(bundled.contains(t.icon)) << name << " " << t.icon.toStdString();
      }
    }
    BandControl ab;
    EXPECT_NO_THROW(ab.loadTable(table)) << name;
  }
}

TEST(WindowBands, ExplorerPopupHoldsTheFolderToolTwice) {
  BandControl ab;
  ab.loadTable(explorerBands());
  // instancesOf returns every placement of one tool within one band, so the popup listing
  // toolViewFolder twice yields two Tool objects.
  const QList<Tool *> inPopup = ab.band("bandPopup")->instancesOf("toolViewFolder");
  ASSERT_EQ(inPopup.size(), 2);
  EXPECT_EQ(inPopup[0]->caption(), "View Folder");
  EXPECT_EQ(inPopup[1]->caption(), "View Folder");
  // Caption and tooltip can differ per band for the same tool: toolViewFolder reads "Folder Pane"
  // in bandView, and toolView has an empty tooltip on the toolbar.
  EXPECT_EQ(ab.tool("bandView", "toolViewFolder")->caption(), "Folder Pane");
  EXPECT_EQ(ab.tool("bandView", "toolView")->tooltip(), "Image Viewer");
  EXPECT_EQ(ab.tool("bandToolbar", "toolView")->tooltip(), "");
  // Counts placements across all bands: the two in the popup plus three elsewhere.
  EXPECT_EQ(ab.instances("toolViewFolder").size(), 5);

  // Each place is its own instance: the click names the one chosen, its mark is its own.
  QSignalSpy clicks(&ab, &BandControl::ToolClick);
  // Triggering the second popup instance must emit ToolClick exactly once, carrying that
  // instance's own Tool pointer rather than the first one's.
  inPopup[1]->action()->trigger();
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks[0][0].value<Tool *>(), inPopup[1]);
  inPopup[1]->setChecked(true);
  // The checked mark is kept per instance, so checking one popup entry leaves the other unchecked.
  EXPECT_FALSE(inPopup[0]->checked());

  Tool *size = ab.tool("bandToolbar", "toolThumbSizeCombo");
  // The trailing blank is part of the expected caption.
  EXPECT_EQ(size->caption(), "Thumb Size ");
  EXPECT_EQ(size->listIndex(), 2);
  // A list index of -1 means no entry is selected, while toolThumbSizeCombo starts at entry 2.
  EXPECT_EQ(ab.tool("bandToolbar", "toolThumbColorCombo")->listIndex(), -1);
  EXPECT_EQ(ab.tool("bandThumbSize", "toolThumbSize6")->caption(), "Size 400x400 pixel");
  // Compares pointers, so the tool must open the very band object that band() returns.
  EXPECT_EQ(ab.tool("bandTool", "toolThumbSize")->subBand(), ab.band("bandThumbSize"));
}

TEST(WindowBands, ViewerToolbarSpanAndSharedZoomRatio) {
  QWidget window;
  auto *ab = new BandControl(&window);
  // A shown and exposed parent window is needed before recalcLayout, so that left() returns
  // laid-out positions.
  ab->loadTable(viewerBands());
  window.resize(1600, 200);
  ab->resize(1600, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ab->recalcLayout();
  // The viewer's smallest width comes from this span of its toolbar.
  const int span = ab->tool("bandToolbar", "toolHelpContents")->left() - ab->tool("bandToolbar", "toolPrint")->left();
  EXPECT_GT(span, 0);

  EXPECT_EQ(ab->tool("bandToolbar", "toolCopyToClipboard")->caption(), "Copy to Clipboard");
  EXPECT_EQ(ab->tool("bandEdit", "toolCopyToClipboard")->caption(), "Copy Image to Clipboard");
  // The ratio shown after a zoom goes to the popup's instance and shows on the toolbar as well.
  ab->tool("bandPopup", "toolZoomRatio")->setText("137");
  EXPECT_EQ(ab->tool("bandToolbar", "toolZoomRatio")->text(), "137");
  ab->tool("bandToolbar", "toolZoomRatio")->setListIndex(3);
  // The test expects that selecting entry 3 on the toolbar instance puts "100" into the popup
  // instance's text, so a list choice updates the shared text.
  EXPECT_EQ(ab->tool("bandPopup", "toolZoomRatio")->text(), "100");
  ab->tool("bandToolbar", "toolPageNumber")->setCaption("1/12");
  EXPECT_EQ(ab->tool("bandToolbar", "toolPageNumber")->caption(), "1/12");
}

TEST(WindowBands, PreviewToolbarsAndPopups) {
  BandControl ab;
  ab.loadTable(previewBands());
  QStringList shown;
  // Reads the toolbar widget's actions in order, writing "|" for separators and the object name
  // otherwise. The object name is expected to be the tool name.
  for (QAction *a : ab.band("bandView")->widget()->actions()) shown << (a->isSeparator() ? "|" : a->objectName());
  EXPECT_EQ(shown, (QStringList{"toolFirstPage", "toolPrevPage", "toolPage", "toolNextPage", "toolLastPage",
                                "toolGotoPage", "|", "toolZoomIn", "toolZoomOut", "toolZoomActualSize", "toolZoom",
                                "toolZoomRatio", "|", "toolWholePage", "toolPageWidth", "toolTwoPages",
                                "toolThumbnail", "|", "toolPrintPage"}));
  // The zoom tool's sub-band must hold seven tools.
  EXPECT_EQ(ab.tool("bandView", "toolZoom")->subBand()->tools().size(), 7);
  EXPECT_EQ(ab.tool("Band2", "toolZoom150")->caption(), "150%");
  EXPECT_EQ(ab.tool("bandView", "toolTwoPages")->tooltip(), "Two Pages");
  // Every tool of a band can be switched in one sweep, as the preview does while it loads.
  for (Tool *t : ab.band("bandModify")->tools()) t->setEnabled(false);
  for (Tool *t : ab.band("bandModify")->tools()) EXPECT_FALSE(t->action()->isEnabled());
}
