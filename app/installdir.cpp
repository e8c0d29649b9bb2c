/*
 * Works out the help-file folder from the program folder, falling back to the executable's path
 * before an application object exists. installDirSetting builds its default by calling
 * defaultInstallDir(programDir()) before GetSetting runs, so the file probe happens on every call,
 * even when a stored value wins.
 */
#include "app/installdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/runtime/errorlog.h"
#include "platform/runtime/variant.h"
#include "settings/clsappsettings.h"

#ifndef OMBRIX_DATA_FROM_BIN
#define OMBRIX_DATA_FROM_BIN "../share/ombrix"
#endif

namespace ombrix {

QString defaultInstallDir(const QString &programDir) {
  const QString installed = QDir::cleanPath(programDir + QStringLiteral("/" OMBRIX_DATA_FROM_BIN));
  // The program folder is probed first, so a build folder holding its own help file wins over an
  // installed data folder.
  for (const QString &dir : {programDir, installed}) {
    if (QFileInfo(dir + QStringLiteral("/Ombrix.hlp")).isFile()) return dir;
  }
  return programDir;
}

QString programDir() {
  // main calls installDirSetting for --help before QApplication exists, which is when this
  // fallback is taken. section(u'/', 0, -2) drops the last path element, so /usr/bin/ombrix gives
  // /usr/bin.
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString installDirSetting() {
  try {
    clsAppSettings settings;
    settings.Init(QStringLiteral("Zentrel"), QStringLiteral("Ombrix 1"));
    return settings
        .GetSetting(QStringLiteral("InstallDir"), QStringLiteral("App"),
                    Variant(defaultInstallDir(programDir())))
        .toText();
  } catch (...) {
    logIgnoredError("Main: read InstallDir/App");
    return QString();
  }
}

}  // namespace ombrix
