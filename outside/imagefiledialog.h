// clsImageFileDialog: the windows' open, save-as and convert dialogs for image files, and the
// file list of a single named file.
//
// Files are read and written by the raster engine (formats recognised by content; saving writes a
// temporary file that replaces the target only when complete, so a failed save leaves the old file
// as it was). Records are filled as a browse fills them (page 1). Problems with a chosen file are
// told in a message box titled "Notice"; a cancelled dialog changes nothing and shows nothing.
#pragma once

#include <QList>
#include <QString>

#include "filedata/filerecords.h"
#include "platform/ui/dialogs.h"
#include "platform/win/window.h"

namespace ombrix {

class clsImageFileDialog {
 public:
  // Open dialog for one or more image files. When the user confirms and at least one chosen file
  // reads, the list is emptied and holds one record per readable chosen file, in the order chosen,
  // and blnOk is true. Files that do not read are named in an error message.
  void OpenImageFiles(clsFileLists &objFileLists, WindowHandle hwndOwner, bool &blnOk);
  // Save dialog proposing the source's name in its folder; writes page 1 of the source in the
  // format of the name's ending (the chosen file type decides, and adds its ending, when the name
  // has no known image ending). blnOk and strSavedFile tell the file written. An empty source
  // does nothing.
  void SaveImageFileAs(const QString &strSourceFile, QString &strSavedFile, WindowHandle hwndOwner, bool &blnOk);
  // Open dialog for the file to convert, then the save dialog as SaveImageFileAs.
  void ConvertImageFile(QString &strSavedFile, WindowHandle hwndOwner, bool &blnOk);
  // Empties the list and fills it with the record of the named file; false (list unchanged) when
  // the file cannot be read.
  bool LoadFileList(clsFileLists &objFileLists, const QString &strFileName);

  // Why the last operation failed (empty after success or cancel).
  QString LastError() const { return mstrLastError; }

  // File types of the open dialog ("All Image Files" first, "All Files" last) and of the save
  // dialog (one per writable format).
  static QList<ui::FileFilter> OpenFilters();
  static QList<ui::FileFilter> SaveFilters();

 private:
  QString mstrLastError;
};

}  // namespace ombrix
