#include "clifiles.h"

#include <QFileInfo>
#include <QBuffer>
#include <QImageWriter>
#include <unistd.h>

#include "platform/runtime/filenames.h"

namespace ombrix::cli {

// The checks go through the raw bytes of the name, so names that are not UTF-8 pass them.
int checkInputFile(const QString &command, const QString &path, QTextStream &err) {
  const QString prefix = QStringLiteral("ombrix-cli ") + command + QStringLiteral(": ") + displayFileName(path) +
                         QStringLiteral(": ");
  if (!fileExists(path)) {
    err << prefix << "no such file\n";
    return kExitNotFound;
  }
  if (isDirectory(path)) {
    err << prefix << "is a folder, not an image file\n";
    return kExitFailed;
  }
  if (!isRegularFile(path) || ::access(encodeFileName(path).constData(), R_OK) != 0) {
    err << prefix << "cannot be read\n";
    return kExitFailed;
  }
  return kExitOk;
}

int checkOutputPath(const QString &command, const QString &path, QTextStream &err) {
  const QString folder = QFileInfo(path).absolutePath();  // names only, no file system access
  const QString prefix = QStringLiteral("ombrix-cli ") + command + QStringLiteral(": ") + displayFileName(path) +
                         QStringLiteral(": ");
  if (!isDirectory(folder)) {
    err << prefix << "its folder " << displayFileName(folder) << " does not exist\n";
    return kExitFailed;
  }
  if (isDirectory(path)) {
    err << prefix << "is a folder\n";
    return kExitFailed;
  }
  return kExitOk;
}

bool writePng(const QImage &image, const QString &path, QString *error) {
  // Encoded in memory, then written by the name's exact bytes (QSaveFile would spoil a name that is
  // not UTF-8).
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setCompression(1);
  if (!writer.write(image)) {
    *error = writer.errorString();
    return false;
  }
  return writeFileAtomically(path, buffer.data(), *error);
}

QString withoutPath(const QString &description, const QString &path) {
  for (const QString &p : {path, QFileInfo(path).absoluteFilePath()}) {
    const QString prefix = p + QStringLiteral(": ");
    if (description.startsWith(prefix)) return description.mid(prefix.size());
  }
  return description;
}

}  // namespace ombrix::cli
