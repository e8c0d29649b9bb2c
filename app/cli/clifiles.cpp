#include "clifiles.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace ombrix::cli {

int checkInputFile(const QString &command, const QString &path, QTextStream &err) {
  const QFileInfo info(path);
  const QString prefix =
      QStringLiteral("ombrix-cli ") + command + QStringLiteral(": ") + path + QStringLiteral(": ");
  if (!info.exists()) {
    err << prefix << "no such file\n";
    return kExitNotFound;
  }
  if (info.isDir()) {
    err << prefix << "is a folder, not an image file\n";
    return kExitFailed;
  }
  if (!info.isFile() || !info.isReadable()) {
    err << prefix << "cannot be read\n";
    return kExitFailed;
  }
  return kExitOk;
}

int checkOutputPath(const QString &command, const QString &path, QTextStream &err) {
  const QFileInfo info(path);
  const QFileInfo folder(info.absolutePath());
  const QString prefix =
      QStringLiteral("ombrix-cli ") + command + QStringLiteral(": ") + path + QStringLiteral(": ");
  if (!folder.isDir()) {
    err << prefix << "its folder " << folder.absoluteFilePath() << " does not exist\n";
    return kExitFailed;
  }
  if (info.isDir()) {
    err << prefix << "is a folder\n";
    return kExitFailed;
  }
  return kExitOk;
}

bool writePng(const QImage &image, const QString &path, QString *error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  QImageWriter writer(&file, "png");
  writer.setCompression(1);
  if (!writer.write(image)) {
    *error = writer.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

QString withoutPath(const QString &description, const QString &path) {
  for (const QString &p : {path, QFileInfo(path).absoluteFilePath()}) {
    const QString prefix = p + QStringLiteral(": ");
    if (description.startsWith(prefix)) return description.mid(prefix.size());
  }
  return description;
}

}  // namespace ombrix::cli
