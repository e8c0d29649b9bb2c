/*
 * Implements the shared test helpers. They locate test data in the source tree and in an optional
 * external corpus, and they install the dialog answerer that fails unscripted dialogs or a
 * watchdog for real ones. Other helpers run child programs and shell commands and read or write
 * files named by raw bytes. Two of the helpers fork: runWithPrivateMount runs a body in a child
 * that has its own mount namespace and reports back through the exit status. StoreLock keeps a
 * child holding a SQLite write lock, and talks to it over two pipes.
 */
#include "testutil.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace testutil {

QString sourceDir() {
  // OMBRIX_SOURCE_ROOT is a string macro supplied at build time, so the path is fixed when the
  // tests are compiled.
  return QStringLiteral(OMBRIX_SOURCE_ROOT);
}

QString dataDir() {
  return sourceDir() + QStringLiteral("/tests/data");
}

QString dataFile(const QString &relative) {
  const QString path = dataDir() + "/" + relative;
  // Thrown, not returned: GoogleTest ends the running test at once and shows the message, so a
  // missing fixture never turns into a misleading failure (or a dialog) further on.
  if (!QFileInfo::exists(path)) throw std::runtime_error("test data file missing: " + path.toStdString());
  return path;
}

QString extraCorpusDir() {
  // An unset or empty OMBRIX_CORPUS means no extra corpus. A value that names no folder throws
  // instead, so a mistyped path never silently shrinks the sample set.
  const QByteArray env = qgetenv("OMBRIX_CORPUS");
  if (env.isEmpty()) return {};
  const QString dir = QString::fromLocal8Bit(env);
  if (!QFileInfo(dir).isDir())
    throw std::runtime_error("OMBRIX_CORPUS is not a folder: " + dir.toStdString());
  // The canonical path resolves symlinks and relative parts, so the sample paths built from it are
  // absolute.
  return QDir(dir).canonicalPath();
}

QStringList sampleFiles(const QString &kind) {
  QStringList files;
  QStringList dirs{dataDir() + "/" + kind};
  // The extra corpus is consulted only when its path is non-empty, and its files follow those of
  // tests/data.
  if (const QString extra = extraCorpusDir(); !extra.isEmpty()) dirs << extra + "/" + kind;
  for (const QString &dirPath : dirs) {
    const QDir dir(dirPath);
    // Files are sorted by name within each folder, and a folder that does not exist contributes
    // nothing.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
  }
  return files;
}

void installUnexpectedDialogAnswerer() {
  // Each dialog that reaches this answerer fails the current test with its kind, title and text.
  // It is then answered with cancel, and a message box gets the result its style gives for Escape,
  // as if the user had closed it.
  ombrix::ui::setAnswerer([](const ombrix::ui::DialogRequest &request) {
    ADD_FAILURE() << "unexpected dialog (kind " << int(request.kind) << ") \"" << request.title.toStdString()
                  << "\": " << request.text.toStdString();
    ombrix::ui::DialogAnswer answer = ombrix::ui::DialogAnswer::cancel();
    if (request.kind == ombrix::ui::DialogKind::MessageBox)
      answer.button = ombrix::ui::msgBoxEscapeResult(request.style);
    return answer;
  });
}

RealDialogs::RealDialogs(int deadlineMs)
    : previous_(ombrix::ui::setAnswerer({})), watchdog_(std::make_unique<QTimer>()) {
  watchdog_->setInterval(deadlineMs);
  // The timer repeats every deadlineMs. At each tick an open modal widget fails the test and is
  // closed: a QDialog is rejected so that its exec() returns, and any other widget is closed.
  QObject::connect(watchdog_.get(), &QTimer::timeout, [deadlineMs] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) return;
    ADD_FAILURE() << "a modal dialog was still open after " << deadlineMs << " ms: \""
                  << modal->windowTitle().toStdString() << "\"";
    if (auto *dialog = qobject_cast<QDialog *>(modal))
      dialog->reject();
    else
      modal->close();
  });
  watchdog_->start();
}

RealDialogs::~RealDialogs() {
  ombrix::ui::setAnswerer(std::move(previous_));
}

ProcessRun runProcess(const QString &program, const QStringList &args, int timeoutMs) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(timeoutMs);
  // A crashed process reports -1, and both output streams are decoded as UTF-8.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

namespace {

// Writes the whole text in one write call, and fails when the file cannot be opened or the write
// is short.
bool writeProcFile(const char *path, const QByteArray &text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
  ::close(fd);
  return ok;
}

// Enters a private mount namespace (with a user namespace when not root).
bool enterPrivateMounts() {
  // Root can unshare the mount namespace directly. Other users first need a user namespace, in
  // which the caller's uid and gid are mapped to 0.
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    const QByteArray uid = QByteArray::number(::geteuid()), gid = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // The kernel refuses gid_map from an unprivileged process until setgroups is set to "deny".
    writeProcFile("/proc/self/setgroups", "deny");
    if (!writeProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
      return false;
  }
  // Marks every mount private recursively, so the bind or tmpfs mount made next stays out of the
  // parent's namespace.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

int runWithPrivateMount(const QString &dir, PrivateMount kind, const std::function<int()> &body, int tmpfsKiB) {
  const QByteArray path = QFile::encodeName(dir);
  // Only the child changes its mounts, so the test process keeps its normal view of the file
  // system.
  const pid_t child = ::fork();
  if (child < 0) return kNoPrivateMount;
  if (child == 0) {
    if (!enterPrivateMounts()) ::_exit(kNoPrivateMount);
    bool mounted = false;
    if (kind == PrivateMount::ReadOnly) {
      // A bind mount of the folder onto itself, then a remount with MS_RDONLY, gives a read-only
      // view, because the read-only flag does not take effect on the first bind call.
      mounted = ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    } else {
      // With the default 256 this yields "size=256k".
      const QByteArray options = "size=" + QByteArray::number(tmpfsKiB) + "k";
      mounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ::_exit(mounted ? body() : kNoPrivateMount);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return kNoPrivateMount;
  // A child killed by a signal reports 128 plus the signal number, for example 137 for signal 9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

QByteArray readRawFile(const QByteArray &path) {
  QByteArray out;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  // "<missing>" is returned only when open fails. A read error part-way returns the bytes read so
  // far.
  if (fd < 0) return "<missing>";
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
  ::close(fd);
  return out;
}

bool writeRawFile(const QByteArray &path, const QByteArray &content, unsigned mode) {
  // The O_CREAT mode is masked by the umask and is ignored for a file that already exists, hence
  // the fchmod below.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size() &&
                  ::fchmod(fd, mode_t(mode)) == 0;  // the mode whatever the umask
  // close runs even when the write or fchmod failed, and any failing step makes the result false.
  return ::close(fd) == 0 && ok;
}

StoreLock::StoreLock(const QString &storePath) {
  // locked_ carries one byte from the child, '1' when it holds the lock and '0' otherwise.
  // release_ carries the parent's go-ahead to let go. If either pipe fails, pid_ stays -1 and
  // holding_ stays false.
  if (::pipe(locked_) != 0 || ::pipe(release_) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    sqlite3 *db = nullptr;
    // The file is opened without create, so a missing store gives '0'. BEGIN IMMEDIATE takes
    // SQLite's write lock at once, not at the first write.
    const bool ok = sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                        SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    const char c = ok ? '1' : '0';
    (void)!::write(locked_[1], &c, 1);
    ::alarm(10);  // the default action ends the process, and with it the lock
    char r = 0;
    (void)!::read(release_[0], &r, 1);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child has reported. A failed fork skips the read and leaves holding_ false.
  holding_ = pid_ > 0 && ::read(locked_[0], &c, 1) == 1 && c == '1';
}

StoreLock::~StoreLock() {
  // Stops the child before the pipe ends are closed.
  release();
  for (int fd : {locked_[0], locked_[1], release_[0], release_[1]})
    if (fd >= 0) ::close(fd);
}

bool StoreLock::stillHeld() const {
  int status = 0;
  // WNOHANG returns 0 only while the child is still running, that is, still inside its
  // transaction.
  return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
}

void StoreLock::release() {
  if (pid_ <= 0) return;
  (void)!::write(release_[1], "x", 1);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Resetting pid_ makes later calls to release, and the call from the destructor, do nothing.
  pid_ = -1;
}

ProcessRun runShell(const QString &commandLine) {
  ProcessRun run{-1, {}, {}};
  // popen runs the line through /bin/sh, and the appended 2>&1 merges standard error into out, so
  // err stays empty.
  FILE *pipe = ::popen(QFile::encodeName(commandLine + " 2>&1").constData(), "r");
  if (!pipe) return run;
  QByteArray output;
  char buffer[4096];
  size_t n = 0;
  while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, qsizetype(n));
  const int status = ::pclose(pipe);
  // The code stays -1 when popen fails or the shell did not exit normally.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = QString::fromUtf8(output);
  return run;
}

}  // namespace testutil
