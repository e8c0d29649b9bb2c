// clsFolderDialog: the modal folder picker (through the platform's dialog layer). After
// ShowFolderDialog, FolderDialogOk tells whether the user confirmed an existing folder and
// SelectedFolder gives its path.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/win/window.h"

namespace ombrix {

class clsFolderDialog {
 public:
  // lngFlags 1: file system folders only (the only kind this picker offers). An owner that is not
  // a window is taken as none.
  void ShowFolderDialog(const QString &strStartFolder, WindowHandle hwndOwner, const QString &strTitle,
                        int32_t lngFlags);
  bool FolderDialogOk() const { return mblnOk; }
  QString SelectedFolder() const { return mstrFolder; }

 private:
  bool mblnOk = false;
  QString mstrFolder;
};

}  // namespace ombrix
