#include "testutil.h"

#include <QDir>
#include <QFileInfo>

namespace testutil {

QString corpusDir() {
  const QByteArray env = qgetenv("OMBRIX_CORPUS");
  if (!env.isEmpty() && QFileInfo(QString::fromLocal8Bit(env)).isDir())
    return QDir(QString::fromLocal8Bit(env)).canonicalPath();
  return {};
}

QString corpusFile(const QString &relative) { return corpusDir() + "/" + relative; }

QString sourceDir() { return QString::fromLocal8Bit(qgetenv("OMBRIX_SOURCE_DIR")); }

}  // namespace testutil
