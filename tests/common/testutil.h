// Small helpers shared by the tests.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

#include "platform/ui/dialogs.h"

class QTimer;

// Qt's QTRY_* macros report through QTest's own log and return from the function, which a
// GoogleTest test counts as a pass. These versions wait the same way (processing events) and then
// check with GoogleTest, so a condition that never comes true fails the test.
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                 \
  do {                                                                          \
    QElapsedTimer ombrixWait_;                                                  \
    ombrixWait_.start();                                                        \
    while (!(expr) && ombrixWait_.elapsed() < (timeout)) QTest::qWait(10);      \
    EXPECT_TRUE(expr) << "still false after " << (timeout) << " ms: " << #expr; \
  } while (false)
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                   \
  do {                                                                                         \
    QElapsedTimer ombrixWait_;                                                                 \
    ombrixWait_.start();                                                                       \
    while (!((actual) == (expected)) && ombrixWait_.elapsed() < (timeout)) QTest::qWait(10);   \
    EXPECT_TRUE((actual) == (expected))                                                        \
        << "still different after " << (timeout) << " ms: " << #actual << " vs " << #expected; \
  } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)

namespace testutil {

// Root of the source tree.
QString sourceDir();
// The test data kept in the repository (tests/data: good/ and bad/ sample files, fixtures/).
QString dataDir();
// A file below tests/data, e.g. dataFile("good/hopper.png"). A missing file ends the running test
// at once with its path (a std::runtime_error that GoogleTest reports).
QString dataFile(const QString &relative);
// The larger sample set named by OMBRIX_CORPUS (a folder with good/ and bad/), empty when unset.
QString extraCorpusDir();
// Paths of the sample files of one kind ("good" or "bad") for the table-driven tests: those of
// tests/data, followed by those of OMBRIX_CORPUS when it is set.
QStringList sampleFiles(const QString &kind);

// Every test runs with a default dialog answerer (installed by the test main) that fails the test
// with the dialog's text and answers as a user closing it would, so no test can stop at a modal
// dialog. Tests of the real Qt dialogs hold a RealDialogs for their duration: it removes the
// answerer and closes (and fails on) any modal dialog still open after `deadlineMs`.
void installUnexpectedDialogAnswerer();
class RealDialogs {
 public:
  explicit RealDialogs(int deadlineMs = 10000);
  ~RealDialogs();
  RealDialogs(const RealDialogs &) = delete;
  RealDialogs &operator=(const RealDialogs &) = delete;

 private:
  ombrix::ui::Answerer previous_;
  std::unique_ptr<QTimer> watchdog_;
};

// Sets an environment variable for the life of the object (seen by this process and the programs
// it starts), then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name)),
                                                           old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_.constData(), old_);
    else qunsetenv(name_.constData());
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  QByteArray name_;
  bool had_;
  QByteArray old_;
};

// What a program run as a child process gave: its exit code (-1 when it crashed or did not end
// within the time), its standard output and its standard error.
struct ProcessRun {
  int code;
  QString out, err;
};
ProcessRun runProcess(const QString &program, const QStringList &args, int timeoutMs);

// Whole content of a file named by its exact bytes (names that are not UTF-8, which Qt cannot name),
// "<missing>" when it cannot be opened; and a file written with those bytes and permission bits.
QByteArray readRawFile(const QByteArray &path);
bool writeRawFile(const QByteArray &path, const QByteArray &content, unsigned mode = 0644);

// Runs `body` in a child process that has a private mount namespace in which the folder `dir` is
// made read-only (a read-only bind mount) or replaced by an empty file system of `tmpfsKiB` KiB (a
// disk that fills up). As root the namespace is the child's own; as another user it comes with a
// user namespace. Returns the body's exit code, or kNoPrivateMount when the system allows neither
// (the caller skips). Only plain calls are safe in the body (no threads, no QProcess).
inline constexpr int kNoPrivateMount = 77;
enum class PrivateMount { ReadOnly, SmallDisk };
int runWithPrivateMount(const QString &dir, PrivateMount kind, const std::function<int()> &body, int tmpfsKiB = 256);
// Another process that takes the settings store's write lock (BEGIN IMMEDIATE on the SQLite file at
// `storePath`) and keeps it until release(), destruction, or for 10 s at most. A write that waited
// for the lock would see it released and succeed after all, so stillHeld() after a write returned
// shows that the write did not wait it out.
class StoreLock {
 public:
  explicit StoreLock(const QString &storePath);
  ~StoreLock();
  StoreLock(const StoreLock &) = delete;
  StoreLock &operator=(const StoreLock &) = delete;
  bool holding() const { return holding_; }
  bool stillHeld() const;
  void release();

 private:
  int locked_[2] = {-1, -1}, release_[2] = {-1, -1};
  int pid_ = -1;
  bool holding_ = false;
};

// Runs a command line through /bin/sh in the calling process (for the body above); output and
// errors together, and the exit code.
ProcessRun runShell(const QString &commandLine);

}  // namespace testutil
