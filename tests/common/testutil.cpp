#include "testutil.h"

#include <QDir>
#include <QFileInfo>

namespace testutil {

QString corpusDir() {
  const QByteArray env = qgetenv("OMBRIX_CORPUS");
  if (!env.isEmpty() && QFileInfo(QString::fromLocal8Bit(env)).isDir())
    return QDir(QString::fromLocal8Bit(env)).canonicalPath();
  // Run by hand, outside CTest: the corpus beside the source tree.
  const QString beside = sourceDir() + QStringLiteral("/../shared/corpus");
  if (QFileInfo(beside).isDir()) return QDir(beside).canonicalPath();
  return {};
}

QString corpusFile(const QString &relative) { return corpusDir() + "/" + relative; }

QString sourceDir() { return QStringLiteral(OMBRIX_SOURCE_ROOT); }

}  // namespace testutil
