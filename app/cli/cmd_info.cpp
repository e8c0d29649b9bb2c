// ombrix-cli info FILE [--page N]: the image property report of one file, as the property dialog
// shows it for a record filled the way the thumbnail browser fills it.
#include <QFileInfo>

#include "command.h"
#include "filedata/propertyreport.h"
#include "thumbs/filejob.h"

namespace {

int runInfo(const QStringList &args, QTextStream &out, QTextStream &err) {
  QString path;
  int page = 1;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == QLatin1String("--page")) {
      bool ok = false;
      page = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
      if (!ok || page < 1) {
        err << "ombrix-cli info: --page needs a page number of 1 or more\n";
        return 2;
      }
    } else if (a.startsWith(QLatin1String("--")) || !path.isEmpty()) {
      err << "ombrix-cli info: unexpected argument '" << a << "'\nusage: ombrix-cli info FILE [--page N]\n";
      return 2;
    } else {
      path = a;
    }
  }
  if (path.isEmpty()) {
    err << "usage: ombrix-cli info FILE [--page N]\n";
    return 2;
  }
  // The record keeps the path as given, made absolute as the browser's full paths are.
  const QString full = QFileInfo(path).absoluteFilePath();
  QString error;
  const auto record = ombrix::thumbs::recordForFile(full, page, &error);
  if (!record) {
    // The engine's descriptions usually name the file already.
    if (error.contains(full) || error.contains(path))
      err << "ombrix-cli info: " << error << "\n";
    else
      err << "ombrix-cli info: " << path << ": " << error << "\n";
    return 1;
  }
  for (const QString &line : ombrix::propertyReportLines(*record)) out << line << "\n";
  return 0;
}

}  // namespace

OMBRIX_CLI_COMMAND(info, "info",
                   "  info FILE [--page N]      image property report of one file (page 1 by default)",
                   runInfo);
