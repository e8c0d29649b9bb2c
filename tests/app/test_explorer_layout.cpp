// The explorer's persisted layout.
#include <gtest/gtest.h>

#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "app/windowgeometry.h"
#include "settings/clsappsettings.h"
#include "settings/clsregistry.h"

using namespace ombrix;

namespace {

class ExplorerLayout : public ::testing::Test {
 protected:
  // Resets the program between tests, so the next Main starts from scratch while the values
  // already saved stay in the store.
  void TearDown() override { resetProgramState(); }
  static clsAppSettings store() {
    clsAppSettings s;
    s.Init("Zentrel", "Ombrix 1");
    return s;
  }
  // Reads the stored last-folder value straight from the registry, without going through the
  // explorer.
  static QString browseValue() {
    clsRegistry r;
    r.setClassKey(HKEY_LOCAL_MACHINE);
    r.setSectionKey("SOFTWARE\\Zentrel\\Ombrix 1\\TbPath");
    r.setValueKey("Browse");
    return r.Value().toText();
  }
};

}  // namespace

// The stored place (and its default) is the window's normal geometry: the client area, around
// which the window system puts its frame.
static QRectF normalGeometryTwips(const QWidget &w) {
  const QRect n = w.normalGeometry();
  // One pixel is 15 twips, so a window at x 100 px is stored as 1500.
  return QRectF(n.x() * 15.0, n.y() * 15.0, n.width() * 15.0, n.height() * 15.0);
}

// With nothing stored, the window gets a 10% margin and 80% of the work area in each direction,
// within 15 twips, one pixel. Every pane and option takes its default.
TEST_F(ExplorerLayout, FirstRunUsesTheWorkArea) {
  Main({});
  frmThumbExplorer &w = ThumbExplorer();
  const QRectF wa = w.WorkArea();
  const QRectF g = normalGeometryTwips(w);
  EXPECT_NEAR(g.left(), wa.left() + 0.1 * wa.width(), 15);
  EXPECT_NEAR(g.top(), wa.top() + 0.1 * wa.height(), 15);
  EXPECT_NEAR(g.width(), 0.8 * wa.width(), 15);
  EXPECT_NEAR(g.height(), 0.8 * wa.height(), 15);
  EXPECT_TRUE(w.FolderVisible());
  EXPECT_EQ(w.FolderWidth(), 25);
  EXPECT_EQ(w.ThumbSize(), 2);
  EXPECT_EQ(w.ThumbColor(), 4);
  EXPECT_TRUE(w.StatusbarVisible());
  EXPECT_TRUE(w.ToolbarVisible());
  EXPECT_EQ(w.AutoShowInterval(), 3);
  EXPECT_EQ(w.AutoShowSequence(), 0);
  EXPECT_EQ(w.CurrentFolder(), "");
  // The key of the last folder is created at load.
  clsRegistry r;
  r.setClassKey(HKEY_LOCAL_MACHINE);
  r.setSectionKey("SOFTWARE\\Zentrel\\Ombrix 1\\TbPath");
  // The last-folder key exists after load, even though this run saved nothing.
  EXPECT_TRUE(r.KeyExists());
}

TEST_F(ExplorerLayout, FolderWidthIsClamped) {
  // Stored folder widths are kept between 10 and 90: 5 becomes 10, 95 becomes 90 and 40 is kept.
  for (const auto &[stored, expected] : {std::pair{5, 10.0}, {95, 90.0}, {40, 40.0}}) {
    store().SaveSetting("TbLayout", "FolderWidth", Variant(int32_t(stored)));
    frmThumbExplorer w;
    w.RestoreExplorerLayout();
    EXPECT_EQ(w.FolderWidth(), expected) << stored;
  }
}

TEST_F(ExplorerLayout, BrowseValueKeepsSeventeenSeparators) {
  // The stored value is the folder followed by 17 slashes, and reading it drops them. A value
  // without them still gets a trailing slash, and a value of only slashes or blanks gives no
  // folder.
  EXPECT_EQ(browseValueFromFolder("/pictures/"), "/pictures/" + QString(17, '/'));
  EXPECT_EQ(folderFromBrowseValue("/pictures/" + QString(17, '/')), "/pictures/");
  EXPECT_EQ(folderFromBrowseValue("/pictures"), "/pictures/");
  EXPECT_EQ(folderFromBrowseValue(QString(18, '/')), "");
  EXPECT_EQ(folderFromBrowseValue("   "), "");

  Main({});
  ThumbExplorer().setCurrentFolder("/pictures/");
  // Unloading saves the folder, and the next Main reads it back.
  UnloadExplorer();
  EXPECT_EQ(browseValue(), "/pictures/" + QString(17, '/'));
  resetProgramState();
  Main({});
  EXPECT_EQ(ThumbExplorer().CurrentFolder(), "/pictures/");
}

TEST_F(ExplorerLayout, MaximizedKeepsTheLastNormalGeometry) {
  clsAppSettings s = store();
  s.SaveSetting("TbLayout", "Left", Variant(int32_t(1500)));
  s.SaveSetting("TbLayout", "Top", Variant(int32_t(900)));
  s.SaveSetting("TbLayout", "Width", Variant(int32_t(9600)));
  s.SaveSetting("TbLayout", "Height", Variant(int32_t(4500)));
  Main({});
  frmThumbExplorer &w = ThumbExplorer();
  const QRectF g = normalGeometryTwips(w);
  EXPECT_NEAR(g.left(), 1500, 15);
  EXPECT_NEAR(g.width(), 9600, 15);
  w.setWindowState(Qt::WindowMaximized);
  w.setCurrentFolder("/x/");
  UnloadExplorer();
  // WindowState 2 is stored for a maximised window, while Left and Width keep the normal geometry
  // from before maximising, and the next start comes up maximised again.
  EXPECT_EQ(s.GetSetting("TbLayout", "WindowState"), Variant(int32_t(2)));
  EXPECT_EQ(s.GetSetting("TbLayout", "Left"), Variant(int32_t(1500)));
  EXPECT_EQ(s.GetSetting("TbLayout", "Width"), Variant(int32_t(9600)));

  resetProgramState();
  Main({});
  EXPECT_EQ(windowStateCode(&ThumbExplorer()), 2);
}

TEST_F(ExplorerLayout, MinimizedStoresNoGeometryOrFolderPane) {
  clsAppSettings s = store();
  s.SaveSetting("TbLayout", "WindowState", Variant(int32_t(0)));
  s.SaveSetting("TbLayout", "FolderWidth", Variant(int32_t(33)));
  Main({});
  frmThumbExplorer &w = ThumbExplorer();
  w.setWindowState(Qt::WindowMinimized);
  // If the platform plugin leaves the window unminimised, there is nothing to check, so the test
  // is skipped.
  if (windowStateCode(&w) != 1) GTEST_SKIP() << "this platform plugin cannot minimise";
  UnloadExplorer();
  // A minimised window leaves the stored state and folder width as they were, but ThumbSize is
  // written anyway.
  EXPECT_EQ(s.GetSetting("TbLayout", "WindowState"), Variant(int32_t(0)));
  EXPECT_EQ(s.GetSetting("TbLayout", "FolderWidth"), Variant(int32_t(33)));
  EXPECT_EQ(s.GetSetting("TbLayout", "ThumbSize"), Variant(int32_t(2)));  // always written
}

// A stored place off every screen (a damaged or hand-edited setting) is not used as it is: the
// window comes up with its title bar on the screen, and that corrected place is what is saved.
TEST_F(ExplorerLayout, PlaceOffTheScreenIsCorrectedAndSavedCorrected) {
  struct Case {
    const char *what;
    int32_t left, top;
  };
  // A top of INT32_MAX, a top above the screen, and a left of -INT32_MAX.
  const Case cases[] = {{"top far below", 1500, 2147483647}, {"top above", 1500, -3705}, {"left far left", -2147483647, 900}};
  for (const Case &c : cases) {
    clsAppSettings s = store();
    s.SaveSetting("TbLayout", "WindowState", Variant(int32_t(0)));
    s.SaveSetting("TbLayout", "Left", Variant(c.left));
    s.SaveSetting("TbLayout", "Top", Variant(c.top));
    s.SaveSetting("TbLayout", "Width", Variant(int32_t(9000)));
    s.SaveSetting("TbLayout", "Height", Variant(int32_t(4500)));
    Main({});
    frmThumbExplorer &w = ThumbExplorer();
    const QRect screen = workAreaPixels(&w);
    const QRect g = w.geometry();
    EXPECT_TRUE(screen.contains(g)) << c.what << ": " << g.x() << "," << g.y();
    // 9000 by 4500 twips is 600 by 300 pixels, so only the place is corrected and the size stays.
    EXPECT_EQ(g.size(), QSize(600, 300)) << c.what;
    UnloadExplorer();
    // The saved Left and Top are the corrected pixel place times 15, not the values that were
    // stored.
    EXPECT_EQ(s.GetSetting("TbLayout", "Left").toDouble(), g.x() * 15.0) << c.what;
    EXPECT_EQ(s.GetSetting("TbLayout", "Top").toDouble(), g.y() * 15.0) << c.what;
    resetProgramState();
  }
}

// What is saved gives back the same window at the next start.
TEST_F(ExplorerLayout, SavedPlaceRestoresTheSameWindow) {
  clsAppSettings s = store();
  s.SaveSetting("TbLayout", "Left", Variant(int32_t(1530)));
  s.SaveSetting("TbLayout", "Top", Variant(int32_t(960)));
  s.SaveSetting("TbLayout", "Width", Variant(int32_t(9615)));
  s.SaveSetting("TbLayout", "Height", Variant(int32_t(6015)));
  Main({});
  const QRect first = ThumbExplorer().geometry();
  // Each twip value divides by 15: 1530, 960, 9615 and 6015 give 102, 64, 641 and 401 pixels.
  EXPECT_EQ(first, QRect(102, 64, 641, 401));
  UnloadExplorer();
  resetProgramState();
  Main({});
  EXPECT_EQ(ThumbExplorer().geometry(), first);
  UnloadExplorer();
  // Saving gives back 6015, so the twip-to-pixel round trip does not drift from one start to the
  // next.
  EXPECT_EQ(s.GetSetting("TbLayout", "Height").toDouble(), 6015);
}
