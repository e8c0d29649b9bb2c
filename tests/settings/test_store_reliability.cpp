// The settings store under pressure: two instances at once, a store locked by another process, a
// read-only folder and a full disk.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/componenterror.h"
#include "platform/ui/dialogs.h"
#include "platform/win/registry.h"
#include "settings/clsappsettings.h"
#include "settings/settingsnotice.h"
#include "testutil.h"

using namespace ombrix;

namespace {

int32_t errorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const ComponentError &e) {
    return e.number();
  }
  return 0;
}

clsAppSettings programSettings() {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  return s;
}

QString text(clsAppSettings &s, const QString &section, const QString &key) {
  return s.GetSetting(section, key, Variant(QStringLiteral("missing"))).toText();
}

// Runs `body` in a second process (another instance of the program) and returns its exit code.
int inOtherProcess(const std::function<int()> &body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(SettingsStore, TwoInstancesKeepEachOthersChanges) {
  for (const bool storedBefore : {true, false}) {
    SCOPED_TRACE(storedBefore ? "settings stored before" : "first run");
    const QString section = storedBefore ? "TwoStored" : "TwoFirstRun";
    if (storedBefore) {
      clsAppSettings earlier = programSettings();
      earlier.SaveSetting(section, "StatusbarVisible", Variant(true));
      earlier.SaveSetting(section, "ToolbarVisible", Variant(true));
    }
    // This instance reads its settings at start, as a window does at load.
    clsAppSettings mine = programSettings();
    const bool status = mine.GetSetting(section, "StatusbarVisible", Variant(true)).toBool();
    bool toolbar = mine.GetSetting(section, "ToolbarVisible", Variant(true)).toBool();
    const int32_t width = mine.GetSetting(section, "Width", Variant(120)).toInt32();
    // The other instance starts, hides its status bar and closes, saving all its settings.
    const int other = inOtherProcess([&] {
      clsAppSettings theirs = programSettings();
      const bool theirToolbar = theirs.GetSetting(section, "ToolbarVisible", Variant(true)).toBool();
      theirs.GetSetting(section, "StatusbarVisible", Variant(true));
      theirs.SaveSetting(section, "StatusbarVisible", Variant(false));
      theirs.SaveSetting(section, "ToolbarVisible", Variant(theirToolbar));
      return 0;
    });
    ASSERT_EQ(other, 0);
    // This instance hides its toolbar and closes last, saving all its settings.
    toolbar = false;
    {
      const win::WriteBatch close;
      mine.SaveSetting(section, "StatusbarVisible", Variant(status));
      mine.SaveSetting(section, "ToolbarVisible", Variant(toolbar));
      mine.SaveSetting(section, "Width", Variant(width));
      EXPECT_TRUE(close.ok());
    }
    clsAppSettings after = programSettings();
    EXPECT_EQ(text(after, section, "StatusbarVisible"), "False");  // the other instance's change
    EXPECT_EQ(text(after, section, "ToolbarVisible"), "False");    // this instance's change
    // A setting missing from the store is written even when this run left it at its default.
    EXPECT_EQ(after.GetSetting(section, "Width").toInt32(), 120);
  }
}

TEST(SettingsStore, LockedStoreMakesTheCloseGiveUpInsteadOfWaiting) {
  clsAppSettings s = programSettings();
  s.SaveSetting("Busy", "Kept", Variant(QStringLiteral("before")));
  ASSERT_EQ(text(s, "Busy", "Kept"), "before");

  // Another process takes the store's write lock and keeps it until told, or for 10 s at most: a
  // close that waited for the lock would see it released and write after all.
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open_v2(QFile::encodeName(win::registryFilePath()).constData(), &db,
                                    SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    const char c = ok ? '1' : '0';
    (void)!write(locked[1], &c, 1);
    alarm(10);  // the default action ends the process, and with it the lock
    char r = 0;
    (void)!read(release[0], &r, 1);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(locked[0], &c, 1), 1);
  ASSERT_EQ(c, '1');

  {
    // A close that changed nothing needs no lock at all.
    const win::WriteBatch close;
    s.SaveSetting("Busy", "Kept", Variant(QStringLiteral("before")));
    EXPECT_TRUE(close.ok());
  }
  {
    const win::WriteBatch close(300);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(errorOf([&] { s.SaveSetting("Busy", QStringLiteral("K%1").arg(i), Variant(int32_t(100 + i))); }),
                eErrAppSettings_SaveSettingFailure);
    EXPECT_FALSE(close.ok());
    EXPECT_TRUE(win::storeProblem().contains("is busy")) << win::storeProblem().toStdString();
    // Reading goes on while the batch has given up.
    EXPECT_EQ(text(s, "Busy", "Kept"), "before");
  }
  int status = 0;
  EXPECT_EQ(waitpid(holder, &status, WNOHANG), 0) << "the lock was released before the close ended";
  (void)!write(release[1], "x", 1);
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);

  // That run's settings are lost, nothing else is; the next close writes again.
  EXPECT_EQ(text(s, "Busy", "K0"), "missing");
  EXPECT_EQ(text(s, "Busy", "Kept"), "before");
  {
    const win::WriteBatch close;
    s.SaveSetting("Busy", "K0", Variant(int32_t(7)));
    s.SaveSetting("Busy", "K1", Variant(int32_t(8)));
    // One transaction: another connection sees nothing before the batch ends.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(win::registryFilePath()).constData(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE lname IN ('k0','k1')", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_TRUE(close.ok());
  }
  EXPECT_EQ(s.GetSetting("Busy", "K0").toInt32(), 7);
  EXPECT_EQ(s.GetSetting("Busy", "K1").toInt32(), 8);
}

TEST(SettingsStore, UnwritableStoreIsReadAndTheUserIsToldOnce) {
  struct Case {
    const char *name;
    testutil::PrivateMount kind;
    const char *reason;
  };
  const Case cases[] = {{"read-only folder", testutil::PrivateMount::ReadOnly, "is read-only"},
                        {"full disk", testutil::PrivateMount::SmallDisk, "disk full"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const testutil::ScopedEnv store("OMBRIX_REGISTRY", QFile::encodeName(dir.filePath("registry.sqlite")));
    const auto fill = [&] {
      clsAppSettings s = programSettings();
      s.SaveSetting("Option", "Kept", Variant(QStringLiteral("stored")));
    };
    if (c.kind == testutil::PrivateMount::ReadOnly) fill();
    const int code = testutil::runWithPrivateMount(dir.path(), c.kind, [&] {
      if (c.kind == testutil::PrivateMount::SmallDisk) {
        fill();
        // Fill the disk to the last block.
        QFile filler(dir.filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly)) return 10;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
      }
      win::resetUnwritableStoreNotice();
      ui::ScriptedAnswerer answers;
      installSettingsNotice();
      clsAppSettings s = programSettings();
      if (text(s, "Option", "Kept") != "stored") return 1;
      if (errorOf([&] { s.SaveSetting("Option", "New", Variant(QStringLiteral("x"))); }) !=
          eErrAppSettings_SaveSettingFailure)
        return 2;
      if (!win::storeProblem().contains(QString::fromUtf8(c.reason))) {
        fprintf(stderr, "problem: %s\n", qPrintable(win::storeProblem()));
        return 3;
      }
      // Later reads and failed writes tell the user nothing new.
      if (text(s, "Option", "Kept") != "stored") return 4;
      if (errorOf([&] { s.SaveSetting("Option", "Kept", Variant(QStringLiteral("y"))); }) == 0) return 5;
      if (answers.requests().size() != 1) return 6;
      if (!answers.last().text.contains(QString::fromUtf8(c.reason))) return 7;
      return 0;
    });
    if (code == testutil::kNoPrivateMount) GTEST_SKIP() << "no private mounts on this system";
    EXPECT_EQ(code, 0);
  }
}
