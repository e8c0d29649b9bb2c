#include "outside/folderdialog.h"

#include <QDir>
#include <QFileInfo>

#include "platform/ui/dialogs.h"

namespace ombrix {

void clsFolderDialog::ShowFolderDialog(const QString &strStartFolder, WindowHandle hwndOwner,
                                       const QString &strTitle, int32_t lngFlags) {
  (void)lngFlags;
  mblnOk = false;
  mstrFolder.clear();
  QString start = strStartFolder.trimmed();
  if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
  const std::optional<QString> chosen = ui::folderDialog(start, strTitle, widgetFromHandle(hwndOwner));
  if (!chosen) return;
  const QFileInfo info(chosen->trimmed());
  if (!info.isDir()) return;  // only an existing folder is a confirmed choice
  mstrFolder = QDir::cleanPath(info.absoluteFilePath());
  mblnOk = true;
}

}  // namespace ombrix
