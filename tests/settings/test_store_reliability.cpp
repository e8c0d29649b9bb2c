// The settings store under pressure: two instances at once, a store locked by another process, a
// read-only folder and a full disk.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/componenterror.h"
#include "platform/ui/dialogs.h"
#include "platform/win/registry.h"
#include "settings/clsappsettings.h"
#include "settings/clsregistry.h"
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

namespace {

// The value the store file holds (by the value's name alone), as another program would read it:
// "missing" when it has none.
QString inStore(const char *valueName) {
  sqlite3 *db = nullptr;
  QString out = QStringLiteral("missing");
  if (sqlite3_open_v2(QFile::encodeName(win::registryFilePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE lname=lower(?1)", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, valueName, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray data(static_cast<const char *>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
        out = sqlite3_column_int(st, 0) == win::REG_DWORD && data.size() == 4
                  ? QString::number(qFromLittleEndian<int32_t>(data.constData()))
                  : QString::fromUtf8(data.left(data.size() - 1));
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

}  // namespace

TEST(SettingsStore, LockedStoreMakesTheCloseGiveUpInsteadOfWaiting) {
  clsAppSettings s = programSettings();
  s.SaveSetting("Busy", "Kept", Variant(QStringLiteral("before")));
  ASSERT_EQ(text(s, "Busy", "Kept"), "before");

  testutil::StoreLock holder(win::registryFilePath());
  ASSERT_TRUE(holder.holding());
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
  EXPECT_TRUE(holder.stillHeld()) << "the lock was released before the close ended";
  holder.release();

  // Nothing reached the store, nothing stored was lost; this process still sees its values.
  EXPECT_EQ(inStore("K0"), "missing");
  EXPECT_EQ(text(s, "Busy", "Kept"), "before");
  EXPECT_EQ(s.GetSetting("Busy", "K2").toInt32(), 102);
  {
    // The next batch writes its own values and the kept ones, in one transaction: another
    // connection sees nothing before the batch ends.
    const win::WriteBatch close;
    s.SaveSetting("Busy", "K0", Variant(int32_t(7)));
    s.SaveSetting("Busy", "K1", Variant(int32_t(8)));
    EXPECT_EQ(inStore("K0"), "missing");
    EXPECT_EQ(inStore("K2"), "missing");
    EXPECT_TRUE(close.ok());
  }
  EXPECT_EQ(inStore("K0"), "7");
  EXPECT_EQ(inStore("K1"), "8");
  EXPECT_EQ(inStore("K4"), "104");
  EXPECT_FALSE(win::hasKeptValues());
}

// Writes outside a close (a menu click, a dialog's OK) on a locked store: each gives up after one
// bounded wait, so they end while the other process still holds the lock. The values hold for this
// run, and the first write after the lock is gone stores them all.
TEST(SettingsStore, LockedStoreWritesOutsideACloseGiveUpAndAreStoredLater) {
  clsAppSettings s = programSettings();
  s.SaveSetting("Click", "Shown", Variant(int32_t(1)));
  {
    testutil::StoreLock holder(win::registryFilePath());
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(errorOf([&] { s.SaveSetting("Click", "Shown", Variant(int32_t(0))); }),
              eErrAppSettings_SaveSettingFailure);
    EXPECT_TRUE(win::storeProblem().contains("is busy")) << win::storeProblem().toStdString();
    for (int i = 0; i < 2; ++i) {
      clsRegistry reg;
      reg.setClassKey(win::HKEY_CURRENT_USER);
      reg.setSectionKey("Software\\Zentrel\\Clicks");
      reg.setValueKey(QStringLiteral("C%1").arg(i));
      reg.setValueType(win::REG_SZ);
      EXPECT_NE(errorOf([&] { reg.setValue(Variant(QStringLiteral("v%1").arg(i))); }), 0);  // its key is new
      EXPECT_EQ(reg.Value().toText(), QStringLiteral("v%1").arg(i));  // holds for this run
    }
    EXPECT_TRUE(holder.stillHeld()) << "the writes waited for the other process's lock";
    EXPECT_EQ(s.GetSetting("Click", "Shown").toInt32(), 0);
    EXPECT_EQ(inStore("Shown"), "1");
    EXPECT_TRUE(win::hasKeptValues());
  }
  // The user turns something back to what the store holds: that value is no longer kept.
  s.SaveSetting("Click", "Shown", Variant(int32_t(1)));
  EXPECT_EQ(s.GetSetting("Click", "Shown").toInt32(), 1);
  // That write found the store free and wrote the kept values with it.
  EXPECT_EQ(inStore("C0"), "v0");
  EXPECT_EQ(inStore("C1"), "v1");
  EXPECT_EQ(inStore("Shown"), "1");
  EXPECT_FALSE(win::hasKeptValues());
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
