// ombrix-cli reg over the same registry the program reads.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "app/mdlmain.h"
#include "settings/clsappsettings.h"
#include "testutil.h"

using namespace ombrix;

namespace {

using CliRun = testutil::ProcessRun;

CliRun cli(const QStringList &args) {
  // Every call starts with the reg action; 30000 is passed as runProcess's limit.
  return testutil::runProcess(QStringLiteral(OMBRIX_CLI_PATH), QStringList{"reg"} + args, 30000);
}

// The key under which ReadOptions finds the program's options.
const QString kOption = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Zentrel\\Ombrix 1\\Option");

}  // namespace

TEST(CliReg, SetsTheOptionTheProgramReads) {
  // A value set by the tool becomes the program's global once ReadOptions runs. The get that
  // follows uses the short hive name and lower-case key and value names, and still finds it.
  ASSERT_EQ(cli({"set", kOption, "InvertLoadAWD", "True"}).code, 0);
  ReadOptions();
  EXPECT_TRUE(gblnInvertLoadAWD);
  const CliRun get = cli({"get", "hklm\\software\\zentrel\\ombrix 1\\option", "invertloadawd"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "True\n");
}

TEST(CliReg, TypesListingAndDeletion) {
  const QString key = "HKCU\\Software\\Test";
  // A dword accepts a negative decimal and 0x hex, and reads back in decimal: 0x10 prints as 16.
  // Binary is given as hex digits. An expand_sz string is kept as given, with %HOME% not expanded.
  EXPECT_EQ(cli({"set", key, "n", "-5", "--type", "dword"}).code, 0);
  EXPECT_EQ(cli({"set", key, "x", "0x10", "--type", "dword"}).code, 0);
  EXPECT_EQ(cli({"set", key, "b", "00ff10", "--type", "binary"}).code, 0);
  EXPECT_EQ(cli({"set", key, "e", "%HOME%/x", "--type", "expand_sz"}).code, 0);
  // An empty value name sets the default value of Sub, which also creates Sub as a subkey.
  EXPECT_EQ(cli({"set", key + "\\Sub", "", "default"}).code, 0);
  EXPECT_EQ(cli({"get", key, "n"}).out, "-5\n");
  EXPECT_EQ(cli({"get", key, "x"}).out, "16\n");
  const CliRun values = cli({"values", key});
  EXPECT_EQ(values.code, 0);
  // The values listing has one line per value, with name, type and data separated by tabs; Sub's
  // default value is not among them.
  EXPECT_EQ(values.out, "n\tdword\t-5\nx\tdword\t16\nb\tbinary\t00ff10\ne\texpand_sz\t%HOME%/x\n");
  EXPECT_EQ(cli({"keys", key}).out, "Sub\n");
  // A key with subkeys is not deleted.
  EXPECT_EQ(cli({"delete-key", key}).code, 3);
  EXPECT_EQ(cli({"delete-key", key + "\\Sub"}).code, 0);
  EXPECT_EQ(cli({"delete-value", key, "n"}).code, 0);
  EXPECT_EQ(cli({"get", key, "n"}).code, 1);
  // Deleting a value that is already gone fails with 1, the same code get gives for a missing
  // value.
  EXPECT_EQ(cli({"delete-value", key, "n"}).code, 1);
}

TEST(CliReg, ClearErrors) {
  struct Case {
    QStringList args;
    int code;
    const char *message;
  };
  // Malformed requests exit with 2 and a missing key with 1. Each case also checks that its
  // message names the reason.
  const Case cases[] = {
      {{"get", "Software\\X", "v"}, 2, "does not start with a hive"},
      {{"get", "HKLM\\No\\Such", "v"}, 1, "no key"},
      {{"set", "HKLM\\T", "v", "12x", "--type", "dword"}, 2, "not a 32-bit number"},
      {{"set", "HKLM\\T", "v", "abc", "--type", "binary"}, 2, "hex digits"},
      {{"set", "HKLM\\T", "v", "1", "--type", "qword"}, 2, "unknown type"},
      {{"get", "HKLM\\T"}, 2, "expected 2"},
      {{"frobnicate"}, 2, "unknown action"},
  };
  for (const Case &c : cases) {
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
  }
}

TEST(CliReg, StoreProblemsAreNamed) {
  QTemporaryDir dir;
  {
    // Not a database at all.
    const QString path = dir.filePath("damaged.sqlite");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text repeated 100 times gives a file that is clearly not a database, so reading, setting and
    // deleting a key must each exit with 3 and name the file.
    f.write(QByteArray("these are not the settings you are looking for\n").repeated(100));
    f.close();
    const testutil::ScopedEnv store("OMBRIX_REGISTRY", QFile::encodeName(path));
    for (const QStringList &args : {QStringList{"get", kOption, "InvertLoadAWD"},
                                    QStringList{"set", kOption, "InvertLoadAWD", "True"},
                                    QStringList{"delete-key", kOption}}) {
      const CliRun r = cli(args);
      EXPECT_EQ(r.code, 3) << args.join(' ').toStdString();
      EXPECT_TRUE(r.err.contains("settings file " + path + " is damaged: not a database")) << r.err.toStdString();
    }
  }
  {
    // A store that cannot even be created is not a key "with subkeys".
    const testutil::ScopedEnv store("OMBRIX_REGISTRY", QFile::encodeName(dir.filePath("plain-file/registry.sqlite")));
    QFile blocker(dir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun r = cli({"delete-key", kOption});
    EXPECT_EQ(r.code, 3);
    EXPECT_FALSE(r.err.contains("subkeys")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot be created: Not a directory")) << r.err.toStdString();
  }
}

TEST(CliReg, ReadOnlyStoreIsReadAndWritesSayWhy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("registry.sqlite");
  const testutil::ScopedEnv store("OMBRIX_REGISTRY", QFile::encodeName(path));
  // The value is written while the store is still writable; the mount below then makes its folder
  // read-only.
  ASSERT_EQ(cli({"set", kOption, "InvertLoadAWD", "True"}).code, 0);
  const QString tool = QStringLiteral("'" OMBRIX_CLI_PATH "' reg ");
  const QString key = "'" + kOption + "'";
  const int code = testutil::runWithPrivateMount(dir.path(), testutil::PrivateMount::ReadOnly, [&] {
    const testutil::ProcessRun get = testutil::runShell(tool + "get " + key + " InvertLoadAWD");
    // Each failing step returns its own code, so a nonzero result shows whether reading failed (1)
    // or writing was not refused with the read-only message (2).
    if (get.code != 0 || !get.out.endsWith("True\n")) {
      fprintf(stderr, "get: %d %s\n", get.code, qPrintable(get.out));
      return 1;
    }
    const testutil::ProcessRun set = testutil::runShell(tool + "set " + key + " InvertLoadAWD False");
    if (set.code != 3 || !set.out.contains("settings file " + path + " is read-only")) {
      fprintf(stderr, "set: %d %s\n", set.code, qPrintable(set.out));
      return 2;
    }
    return 0;
  });
  // The mount helper returns kNoPrivateMount when it cannot create the mount, and the test is then
  // skipped instead of failing.
  if (code == testutil::kNoPrivateMount) GTEST_SKIP() << "no private mounts on this system";
  EXPECT_EQ(code, 0);
  // Once the mount is gone, the refused set has left the stored True in place.
  EXPECT_EQ(cli({"get", kOption, "InvertLoadAWD"}).out, "True\n");
}
