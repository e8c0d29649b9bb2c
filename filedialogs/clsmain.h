// clsMain: image file dialogs as a service. FileOpenAction asks for an image file; the save actions
// ask for a file name, a format and that format's bit depth, quality and page, and write a caller's
// bitmap or convert a file; FileConvertAction does both in turn.
//
// Files are written by the raster engine through a temporary file that replaces the target only
// when it is complete, so a failed save or conversion leaves the file that was there untouched.
// Nothing is reported to the user beyond what the dialogs show; failures come back as false (with
// the reason in LastError()). A cancelled dialog returns false and reports no file name.
//
// All dialogs go through platform/ui (tests answer them). Every clsMain of the process shares one
// hidden form with the owner window, the titles and the bitmap under work; creating a clsMain loads
// it, destroying one unloads it (its state starts afresh at the next use). GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

#include "filedialogs/bitmaphandle.h"
#include "platform/win/window.h"

namespace ombrix {

class clsMain {
 public:
  clsMain();
  ~clsMain();
  clsMain(const clsMain &) = delete;
  clsMain &operator=(const clsMain &) = delete;

  // Owner window of the dialogs (0 or a handle that is no window: none).
  void setOwnerHwnd(int32_t value);
  int32_t OwnerHwnd() const;
  // Titles. A dialog shows the title set for it, or "Open" / "Save As" while none is set: the open
  // dialog TitleOpenDialog, the bitmap save TitleSaveDialog, the save of a file "Save As", and
  // FileConvertAction TitleConvertOpenDialog and TitleConvertSaveDialog.
  void setTitleOpenDialog(const QString &value);
  void setTitleSaveDialog(const QString &value);
  void setTitleConvertOpenDialog(const QString &value);
  void setTitleConvertSaveDialog(const QString &value);
  QString TitleOpenDialog() const;
  QString TitleSaveDialog() const;
  QString TitleConvertOpenDialog() const;
  QString TitleConvertSaveDialog() const;

  // Open dialog with the 71 file types. Confirmed: the file in strFileName and true; cancelled:
  // false and strFileName unchanged.
  void FileOpenAction(bool &blnOpenOk, QString &strFileName);
  // Save dialog for the bitmap of a bitmap handle, which is written in the chosen format. True with
  // the file name when written. The dialog holds the handle only during the call. A number that is
  // no bitmap handle returns false without a dialog.
  void FileSaveActionFromBitmap(bool &blnSaveOk, int32_t &lngHwndOpenBitmap, QString &strSaveFileName);
  // Save dialog proposing the source's name with the ending ".jpg" (without folder; the dialog
  // starts in the source's folder); then the chosen page of the source is converted. An empty
  // source returns false without a dialog. strSaveFileName receives the chosen name (empty when
  // cancelled); true when the conversion was written.
  void FileSaveActionFromFile(bool &blnSaveOk, QString &strOpenFileName, QString &strSaveFileName);
  // FileOpenAction, then FileSaveActionFromFile on the chosen file. strFileName receives the saved
  // file's name (empty when the save dialog was cancelled; unchanged when the open dialog was).
  void FileConvertAction(bool &blnConvertOk, QString &strFileName);

  // The bitmap handle the save dialog holds (0 outside FileSaveActionFromBitmap).
  static int32_t DialogBitmapHandle();
  // Whether the conversion bitmap is held (only while FileSaveActionFromFile converts).
  static bool HoldsConversionBitmap();
  // Why the last action of this object failed; empty after success or cancel.
  QString LastError() const { return mstrLastError; }

 private:
  void openDialog(bool &ok, QString &fileName, const QString &title);
  void saveFromFile(bool &ok, const QString &source, QString &target, const QString &title);

  QString mstrLastError;
};

}  // namespace ombrix
