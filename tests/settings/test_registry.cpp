// The SQLite-backed registry: names, types, hierarchy, deletion, several processes, durability.
#include <gtest/gtest.h>

#include <QFile>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/registry.h"

using namespace ombrix::win;

namespace {
// Appends a terminating NUL so the bytes match what the registry holds for REG_SZ data; for
// example sz("one") is four bytes: 'o', 'n', 'e', 0.
QByteArray sz(const char *s) { return QByteArray(s) + '\0'; }
}  // namespace

// A value written twice under names that differ only in case stays one value and keeps the
// spelling of its first write, while its data comes from the last write. Paths open in any case,
// and enumeration returns the spelling used at creation.
TEST(Registry, NamesIgnoreCaseAndKeepTheirCase) {
  RegKey k;
  ASSERT_EQ(k.create(HKEY_CURRENT_USER, "Software\\Test\\MixedCase"), kSuccess);
  ASSERT_EQ(k.setValue("ValueName", REG_SZ, sz("one")), kSuccess);
  ASSERT_EQ(k.setValue("VALUENAME", REG_SZ, sz("two")), kSuccess);  // same value
  QString name;
  ASSERT_EQ(k.enumValue(0, &name), kSuccess);
  EXPECT_EQ(name, "ValueName");
  // Only one value exists after both writes, so index 1 is already past the end.
  EXPECT_EQ(k.enumValue(1, &name), kNoMoreItems);

  RegKey again;
  ASSERT_EQ(again.open(HKEY_CURRENT_USER, "SOFTWARE\\test\\mixedcase"), kSuccess);
  uint32_t type = 0;
  QByteArray data;
  ASSERT_EQ(again.queryValue("valuename", &type, &data), kSuccess);
  EXPECT_EQ(data, sz("two"));
  RegKey parent;
  ASSERT_EQ(parent.open(HKEY_CURRENT_USER, "software\\TEST"), kSuccess);
  ASSERT_EQ(parent.enumKey(0, &name), kSuccess);
  EXPECT_EQ(name, "MixedCase");
}

TEST(Registry, TypesAndBytesAreKeptExactly) {
  RegKey k;
  ASSERT_EQ(k.create(HKEY_LOCAL_MACHINE, "A\\B"), kSuccess);
  // NUL bytes at both ends and in the middle show that binary data is stored by length, not as a C
  // string.
  const QByteArray binary("\x00\xff\x10\x00", 4);
  struct Case { const char *name; uint32_t type; QByteArray data; };
  // The cases cover empty data, the unnamed value (empty name) and type 77, which is not a
  // standard type. Each must come back with its type and bytes unchanged.
  const Case cases[] = {{"bin", REG_BINARY, binary},   {"empty", REG_SZ, QByteArray()},
                        {"dw", REG_DWORD, "\x01\x02\x03\x04"}, {"multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)},
                        {"", REG_SZ, sz("default")},   {"odd", 77, "xyz"}};
  for (const Case &c : cases) ASSERT_EQ(k.setValue(c.name, c.type, c.data), kSuccess) << c.name;
  for (const Case &c : cases) {
    uint32_t type = 0;
    // The buffer starts as "junk", so the check fails unless queryValue replaces it entirely,
    // including for the empty value.
    QByteArray data("junk");
    ASSERT_EQ(k.queryValue(c.name, &type, &data), kSuccess) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(data, c.data) << c.name;
  }
  // subkeys starts at -1 so a queryInfo that leaves it unwritten fails the zero check below.
  int longest = 0, values = 0, subkeys = -1;
  ASSERT_EQ(k.queryInfo(&longest, &values, &subkeys), kSuccess);
  // Of the names bin, empty, dw, multi, "" and odd, the longest are "empty" and "multi", with 5
  // characters each.
  EXPECT_EQ(longest, 5);
  EXPECT_EQ(values, 6);
  EXPECT_EQ(subkeys, 0);
  // Enumeration keeps creation order, and rewriting a value keeps its place.
  ASSERT_EQ(k.setValue("bin", REG_BINARY, "x"), kSuccess);
  QString name;
  ASSERT_EQ(k.enumValue(0, &name), kSuccess);
  EXPECT_EQ(name, "bin");
}

TEST(Registry, OpenCreateDeleteAndHives) {
  RegKey k;
  EXPECT_EQ(k.open(HKEY_LOCAL_MACHINE, "No\\Such\\Key"), kFileNotFound);
  // A handle that is none of the hives gives kInvalidHandle, not kFileNotFound.
  EXPECT_EQ(k.open(0x80000007u, "x"), kInvalidHandle);
  EXPECT_EQ(k.create(0, "x"), kInvalidHandle);
  ASSERT_EQ(k.create(HKEY_USERS, "P\\Q\\R"), kSuccess);
  ASSERT_EQ(k.setValue("v", REG_DWORD, "\1\0\0\0"), kSuccess);
  k.close();
  // Hives are separate trees.
  EXPECT_EQ(k.open(HKEY_CLASSES_ROOT, "P\\Q\\R"), kFileNotFound);
  // No recursion: a key with subkeys stays, with everything below it.
  EXPECT_EQ(deleteKey(HKEY_USERS, "P\\Q"), kAccessDenied);
  EXPECT_EQ(k.open(HKEY_USERS, "P\\Q\\R"), kSuccess);
  k.close();
  // The lower-case path deletes the key created as "P\\Q\\R", so deletion matches names without
  // regard to case.
  EXPECT_EQ(deleteKey(HKEY_USERS, "p\\q\\r"), kSuccess);
  EXPECT_EQ(k.open(HKEY_USERS, "P\\Q\\R"), kFileNotFound);
  EXPECT_EQ(deleteKey(HKEY_USERS, "P\\Q\\R"), kFileNotFound);
  // An empty path is refused with kAccessDenied; at this point the hive still holds P\\Q.
  EXPECT_EQ(deleteKey(HKEY_USERS, ""), kAccessDenied);
  // Writing through a key that another caller deleted meanwhile fails instead of leaving an orphan.
  ASSERT_EQ(k.create(HKEY_USERS, "Gone"), kSuccess);
  ASSERT_EQ(deleteKey(HKEY_USERS, "Gone"), kSuccess);
  // k still holds the handle from create. The test requires only that the write fails, not a
  // particular code.
  EXPECT_NE(k.setValue("v", REG_SZ, sz("x")), kSuccess);
}

TEST(Registry, FileIsPrivate) {
  RegKey k;
  ASSERT_EQ(k.create(HKEY_CURRENT_USER, "x"), kSuccess);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(registryFilePath()).constData(), &st), 0);
  // Masking with 0777 drops the file-type bits; 0600 leaves read and write to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Registry, EnvironmentExpansion) {
  qputenv("OMBRIX_TEST_VAR", "/home/me");
  EXPECT_EQ(expandEnvironmentStrings("%OMBRIX_TEST_VAR%\\pics"), "/home/me\\pics");
  EXPECT_EQ(expandEnvironmentStrings("100% sure"), "100% sure");
  EXPECT_EQ(expandEnvironmentStrings("%NOT_SET_ANYWHERE%x"), "%NOT_SET_ANYWHERE%x");
  // The first % stays literal and the following %OMBRIX_TEST_VAR% still expands.
  EXPECT_EQ(expandEnvironmentStrings("a%%OMBRIX_TEST_VAR%"), "a%/home/me");
}

TEST(Registry, TwoProcessesWritingAtOnceBothSucceed) {
  constexpr int kWrites = 150;
  // Parent and child write into separate subtrees of the same hive at the same time, each through
  // its own RegKey objects.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failures = 0;
    for (int i = 0; i < kWrites; ++i) {
      RegKey k;
      // i % 7 spreads the 150 writes over keys K0 to K6, so each key is created once and then
      // opened again. Names v0 to v149 are all distinct, so every write adds a new value.
      if (k.create(HKEY_LOCAL_MACHINE, QStringLiteral("Race\\Child\\K%1").arg(i % 7)) != kSuccess ||
          k.setValue(QStringLiteral("v%1").arg(i), REG_SZ, sz("c")) != kSuccess)
        ++failures;
    }
    // _exit ends the child without running gtest's or static destructors; any failed write turns
    // into exit code 1.
    _exit(failures == 0 ? 0 : 1);
  }
  int failures = 0;
  for (int i = 0; i < kWrites; ++i) {
    RegKey k;
    if (k.create(HKEY_LOCAL_MACHINE, QStringLiteral("Race\\Parent\\K%1").arg(i % 7)) != kSuccess ||
        k.setValue(QStringLiteral("v%1").arg(i), REG_SZ, sz("p")) != kSuccess)
      ++failures;
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int total = 0;
  for (const char *who : {"Child", "Parent"}) {
    for (int j = 0; j < 7; ++j) {
      RegKey k;
      ASSERT_EQ(k.open(HKEY_LOCAL_MACHINE, QStringLiteral("Race\\%1\\K%2").arg(who).arg(j)), kSuccess);
      int count = 0;
      k.queryInfo(nullptr, &count);
      total += count;
    }
  }
  // 150 distinct values from each side across 14 keys make 300, so a single lost write lowers the
  // total.
  EXPECT_EQ(total, 2 * kWrites);
}

TEST(Registry, WriteThatReturnedSurvivesKill9) {
  int fds[2];
  // The pipe lets the child report its first write's result before it is killed.
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    RegKey k;
    const bool ok = k.create(HKEY_LOCAL_MACHINE, "Durable") == kSuccess &&
                    k.setValue("after", REG_SZ, sz("written")) == kSuccess;
    const char c = ok ? '1' : '0';
    (void)!write(fds[1], &c, 1);
    // Keep writing until killed, so the kill lands in the middle of work.
    for (int i = 0;; ++i) k.setValue(QStringLiteral("spin%1").arg(i % 50), REG_SZ, sz("x"));
  }
  close(fds[1]);
  char c = 0;
  // read blocks until the child's byte arrives, so the kill below comes only after that setValue
  // has returned.
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  close(fds[0]);
  // SIGKILL gives the child no chance to finish a statement, close the database or flush anything.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(c, '1');
  RegKey k;
  ASSERT_EQ(k.open(HKEY_LOCAL_MACHINE, "Durable"), kSuccess);
  QByteArray data;
  ASSERT_EQ(k.queryValue("after", nullptr, &data), kSuccess);
  EXPECT_EQ(data, sz("written"));
  // The database is still writable after the crash.
  EXPECT_EQ(k.setValue("again", REG_SZ, sz("y")), kSuccess);
}
