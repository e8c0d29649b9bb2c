// The program's close with a settings store that another process keeps locked.
#include <gtest/gtest.h>

#include <QFile>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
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

// Opens the program, moves its window (a setting to save) and closes it; with `locked`, while
// another process holds the store's write lock (for 10 s at most). True when the close ended while
// the lock was still held.
bool openMoveAndClose(bool locked) {
  resetProgramState();
  Main({});
  frmThumbExplorer &explorer = ThumbExplorer();
  explorer.move(explorer.x() + 37, explorer.y() + 11);
  QCoreApplication::processEvents();
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return false;
  pid_t holder = -1;
  if (locked) {
    holder = fork();
    if (holder == 0) {
      sqlite3 *db = nullptr;
      const bool ok = sqlite3_open_v2(QFile::encodeName(win::registryFilePath()).constData(), &db,
                                      SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
      (void)!write(ready[1], ok ? "1" : "0", 1);
      alarm(10);
      char c = 0;
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    if (holder < 0 || read(ready[0], &c, 1) != 1 || c != '1') return false;
  }
  UnloadExplorer();
  const bool closed = !isExplorerLoaded() && !isViewerLoaded();
  int status = 0;
  const bool stillHeld = locked && waitpid(holder, &status, WNOHANG) == 0;
  if (locked) {
    (void)!write(release[1], "x", 1);
    waitpid(holder, &status, 0);
  }
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  resetProgramState();
  return closed && (!locked || stillHeld);
}

}  // namespace

TEST(SettingsOnClose, LockedStoreDoesNotHoldTheClosingProgram) {
  const Variant before = storedLeft();
  ASSERT_TRUE(openMoveAndClose(true)) << "the close waited for the other process's lock";
  EXPECT_EQ(storedLeft(), before);  // that run's settings are lost, the stored ones kept
  ASSERT_TRUE(openMoveAndClose(false));
  EXPECT_NE(storedLeft(), before);  // an unlocked close saves the moved window
}
