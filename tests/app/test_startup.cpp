// Start-up, command line, hand-over and the closing protocol, with the real windows offscreen.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "filedata/filerecords.h"
#include "platform/ui/dialogs.h"
#include "platform/win/registry.h"
#include "settings/clsappsettings.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

class StartUp : public ::testing::Test {
 protected:
  // Every fixture test calls Main; resetting after each one keeps the windows and globals it set
  // up from reaching the next test.
  void TearDown() override { resetProgramState(); }
};

// A fresh store on the same keys the program reads, so each read through it sees what has been
// saved up to that moment.
clsAppSettings store() {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  return s;
}

}  // namespace

TEST(CommandLine, QuoteAndSpaceRules) {
  struct Case { const char *text; const char *file; bool started; };
  // The rows give the parsing rules. Surrounding spaces are trimmed, one pair of outer quotes is
  // removed, and a leading space or quotes between two names inside it are kept. A lone quote at
  // either end is dropped, and text left empty starts nothing.
  const Case cases[] = {
      {"\"/My Pictures/a.tif\"", "/My Pictures/a.tif", true},
      {"   /pics/a.tif  ", "/pics/a.tif", true},
      {"\"\"", "", false},
      {"\"", "", false},
      {"", "", false},
      {"\"/a b.tif\" \"/c d.tif\"", "/a b.tif\" \"/c d.tif", true},
      {"\" /lead.tif\"", " /lead.tif", true},
      {"\"/x.tif", "/x.tif", true},
      {"/y.tif\"", "/y.tif", true},
  };
  for (const Case &c : cases) {
    const CommandLine cmd = parseCommandLine(QString::fromUtf8(c.text));
    EXPECT_EQ(cmd.file, QString::fromUtf8(c.file)) << c.text;
    EXPECT_EQ(cmd.startedWithFile, c.started) << c.text;
  }
}

TEST_F(StartUp, OptionsComeFromTheSettingsStore) {
  ReadOptions();
  EXPECT_FALSE(gblnInvertLoadAWD);  // absent means off
  clsAppSettings s = store();
  s.SaveSetting("Option", "InvertLoadAWD", Variant(true));
  s.SaveSetting("InstallDir", "App", Variant(QStringLiteral("/opt/ombrix")));
  // Main reads the option and the install folder from the store, so values saved before it are the
  // ones in effect. The later text "False" shows that a string value is read as a boolean too.
  Main({});
  EXPECT_TRUE(gblnInvertLoadAWD);
  EXPECT_EQ(gstrAppDir, "/opt/ombrix");
  s.SaveSetting("Option", "InvertLoadAWD", Variant(QStringLiteral("False")));
  ReadOptions();
  EXPECT_FALSE(gblnInvertLoadAWD);
}

TEST_F(StartUp, NoFileStartsTheExplorer) {
  Main({});
  ASSERT_TRUE(isExplorerLoaded());
  EXPECT_TRUE(ThumbExplorer().isVisible());
  EXPECT_FALSE(gblnStartedWithFile);
  EXPECT_EQ(gstrAppDir, QCoreApplication::applicationDirPath());  // no installer setting
  // The explorer keeps a reference to the viewer, which is loaded but hidden.
  ASSERT_TRUE(isViewerLoaded());
  EXPECT_FALSE(ImageViewer().isVisible());
}

TEST_F(StartUp, AFileStartsTheViewer) {
  const QString file = testutil::dataFile("good/hopper.png");
  Main({file});
  EXPECT_TRUE(gblnStartedWithFile);
  EXPECT_EQ(gstrCommandFile, file);
  ASSERT_TRUE(isViewerLoaded());
  EXPECT_FALSE(isExplorerLoaded());
  frmImageViewer &viewer = ImageViewer();
  EXPECT_TRUE(viewer.isVisible());
  // The title names the opened file, and the one-record list built from the command line has that
  // record selected.
  EXPECT_EQ(viewer.windowTitle(), "Ombrix : " + file);
  ASSERT_TRUE(viewer.FileLists());
  EXPECT_EQ(viewer.FileLists()->Count(), 1);
  EXPECT_EQ(viewer.ItemSelected(), 1);

  // Returning to the browser while started with a file shows the explorer directly.
  viewer.ReturnToBrowser();
  EXPECT_FALSE(viewer.isVisible());
  ASSERT_TRUE(isExplorerLoaded());
  EXPECT_TRUE(ThumbExplorer().isVisible());
}

TEST_F(StartUp, AFileThatCannotBeLoadedIsReportedThenTheExplorerOpens) {
  // Collects the dialog requests, read back below to check that exactly one notice was asked for.
  ui::ScriptedAnswerer answers;
  const QString missing = "/no/such/dir/two names.tif";
  // The path is quoted as a command line carries a name with a space; the notice shows it
  // unquoted, so the parse runs before the load attempt.
  Main({"\"" + missing + "\""});
  EXPECT_FALSE(gblnStartedWithFile);
  EXPECT_FALSE(ImageViewer().isVisible());
  // The explorer is polled for up to five seconds instead of being checked right after Main
  // returns.
  QTRY_VERIFY_WITH_TIMEOUT(isExplorerLoaded(), 5000);
  ASSERT_EQ(answers.requests().size(), 1);
  const ui::DialogRequest &box = answers.last();
  EXPECT_EQ(box.text, "Can not load image file :\n" + missing);
  EXPECT_EQ(box.title, "Notice");
  EXPECT_EQ(box.icon(), ui::mbCritical);
  EXPECT_TRUE(ThumbExplorer().isVisible());
}

TEST_F(StartUp, ExplorerHandsItsListToTheViewerAndGetsItBack) {
  Main({});
  frmThumbExplorer &explorer = ThumbExplorer();
  auto list = std::make_shared<clsFileLists>();
  clsFileList rec;
  rec.FileName = testutil::dataFile("good/hopper.png");
  rec.CacheFileName = rec.FileName;
  rec.InfoPage = 1;
  rec.InfoTotalPages = 1;
  list->Add(rec);
  // Opening in the viewer hides the explorer and shows the viewer holding the same list object;
  // returning shows the explorer again.
  explorer.OpenInViewer(list, 1);
  EXPECT_FALSE(explorer.isVisible());
  frmImageViewer &viewer = ImageViewer();
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.FileLists().get(), list.get());  // shared, not copied
  viewer.ReturnToBrowser();
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_TRUE(explorer.isVisible());
}

// Closing either window runs both clean-ups once, the closing window's first.
TEST_F(StartUp, ClosingProtocolOrder) {
  // Both closing directions run here, so the state is reset at the top of each pass and the checks
  // below hold for either order.
  for (const bool explorerFirst : {true, false}) {
    resetProgramState();
    Main({});
    QStringList order;
    QObject::connect(&ThumbExplorer(), &frmThumbExplorer::CleanedUp, [&] { order << "explorer"; });
    QObject::connect(&ImageViewer(), &frmImageViewer::CleanedUp, [&] {
      // The explorer's settings are already written when the viewer cleans up after it.
      if (explorerFirst) {
      // ThumbSize 2 is expected in the store during the viewer's clean-up only when the explorer
      // closed first.
      EXPECT_EQ(store().GetSetting("TbLayout", "ThumbSize"), Variant(int32_t(2)));
    }
      order << "viewer";
    });
    if (explorerFirst) UnloadExplorer();
    else UnloadViewer();
    // Records which window started the close: 1 when the explorer did, 2 when the viewer did.
    EXPECT_EQ(gintUnloadOrigin, explorerFirst ? 1 : 2);
    EXPECT_EQ(order, explorerFirst ? QStringList({"explorer", "viewer"}) : QStringList({"viewer", "explorer"}));
    EXPECT_FALSE(isExplorerLoaded());
    EXPECT_FALSE(isViewerLoaded());
    // Both windows' layout settings are in the store after either close.
    EXPECT_EQ(store().GetSetting("SvLayout", "StatusbarVisible"), Variant(QStringLiteral("True")));
    EXPECT_EQ(store().GetSetting("FvLayout", "FilenameVisible"), Variant(QStringLiteral("True")));
    // Events left by the closed windows are handled before the next pass resets the state.
    QCoreApplication::processEvents();
  }
}
