#include "testutil.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <stdexcept>

namespace testutil {

QString sourceDir() {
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
  const QByteArray env = qgetenv("OMBRIX_CORPUS");
  if (env.isEmpty()) return {};
  const QString dir = QString::fromLocal8Bit(env);
  if (!QFileInfo(dir).isDir())
    throw std::runtime_error("OMBRIX_CORPUS is not a folder: " + dir.toStdString());
  return QDir(dir).canonicalPath();
}

QStringList sampleFiles(const QString &kind) {
  QStringList files;
  QStringList dirs{dataDir() + "/" + kind};
  if (const QString extra = extraCorpusDir(); !extra.isEmpty()) dirs << extra + "/" + kind;
  for (const QString &dirPath : dirs) {
    const QDir dir(dirPath);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
  }
  return files;
}

void installUnexpectedDialogAnswerer() {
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
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace testutil
