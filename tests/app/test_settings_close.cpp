// Settings writes of the program with a settings store that another process keeps locked: a close,
// an Option menu click and the slide view's settings never wait the lock out.
#include <gtest/gtest.h>

#include <QFile>

#include "app/frmautoshowsetting.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "app/options.h"
#include "platform/bands/bandcontrol.h"
#include "platform/win/registry.h"
#include "settings/clsappsettings.h"
#include "testutil.h"

using namespace ombrix;

namespace {

Variant storedLeft() {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  return s.GetSetting("TbLayout", "Left", Variant(QStringLiteral("missing")));
}

// A value as the store file holds it, read by another program (ombrix-cli): "missing" when absent.
QString inStore(const QString &section, const QString &name) {
  const testutil::ProcessRun r = testutil::runProcess(
      QStringLiteral(OMBRIX_CLI_PATH),
      {"reg", "get", "HKEY_LOCAL_MACHINE\\Software\\Zentrel\\Ombrix 1\\" + section, name}, 30000);
  return r.code == 0 ? r.out.trimmed() : QStringLiteral("missing");
}

// Opens the program, moves its window (a setting to save) and closes it; with `locked`, while
// another process holds the store's write lock. True when the close ended while the lock was
// still held.
bool openMoveAndClose(bool locked) {
  resetProgramState();
  Main({});
  frmThumbExplorer &explorer = ThumbExplorer();
  explorer.move(explorer.x() + 37, explorer.y() + 11);
  QCoreApplication::processEvents();
  std::optional<testutil::StoreLock> lock;
  if (locked && !lock.emplace(win::registryFilePath()).holding()) return false;
  UnloadExplorer();
  const bool closed = !isExplorerLoaded() && !isViewerLoaded();
  const bool stillHeld = locked && lock->stillHeld();
  lock.reset();
  resetProgramState();
  return closed && (!locked || stillHeld);
}

}  // namespace

TEST(SettingsOnClose, LockedStoreDoesNotHoldTheClosingProgram) {
  const QString before = inStore("TbLayout", "Left");
  ASSERT_TRUE(openMoveAndClose(true)) << "the close waited for the other process's lock";
  EXPECT_EQ(inStore("TbLayout", "Left"), before);  // that run's settings are not stored, the stored ones kept
  ASSERT_TRUE(openMoveAndClose(false));
  EXPECT_NE(inStore("TbLayout", "Left"), before);  // an unlocked close saves the moved window
  EXPECT_EQ(storedLeft().toText(), inStore("TbLayout", "Left"));
}

// An Option click and the slide view's settings while another program holds the store: each returns
// after at most one bounded wait, the choice applies at once in the running program, and the
// program's close, once the lock is gone, stores it.
TEST(SettingsOnClick, LockedStoreHoldsNeitherAnOptionClickNorTheSlideViewSettings) {
  resetProgramState();
  Main({});
  frmThumbExplorer &e = ThumbExplorer();
  const bool invert = readOption("InvertLoadAWD");
  const QString storedInvert = inStore("Option", "InvertLoadAWD");
  const QString storedInterval = inStore("AsTimer", "Interval");
  const int16_t interval = e.AutoShowInterval() == 7 ? 5 : 7;
  {
    testutil::StoreLock lock(win::registryFilePath());
    ASSERT_TRUE(lock.holding());
    e.RunTool("bandOption", "toolInvertLoadAWD");
    frmAutoShowSetting dialog;
    dialog.setInterval(interval);
    e.AutoShowSettingClosed(dialog);  // what the dialog's Start reports to the explorer
    EXPECT_TRUE(lock.stillHeld()) << "a click waited for the other process's lock";

    EXPECT_EQ(gblnInvertLoadAWD, !invert);
    EXPECT_EQ(readOption("InvertLoadAWD"), !invert);
    for (bands::Tool *t : e.ab1()->instances("toolInvertLoadAWD")) EXPECT_EQ(t->checked(), !invert);
    EXPECT_EQ(e.AutoShowInterval(), interval);
    EXPECT_EQ(inStore("Option", "InvertLoadAWD"), storedInvert);
    EXPECT_EQ(inStore("AsTimer", "Interval"), storedInterval);
  }
  UnloadExplorer();
  EXPECT_EQ(inStore("Option", "InvertLoadAWD"), invert ? "False" : "True");
  EXPECT_EQ(inStore("AsTimer", "Interval"), QString::number(interval));
  EXPECT_FALSE(win::hasKeptValues());
  resetProgramState();
}
