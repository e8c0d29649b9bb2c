// frmProperty: the image property dialog — the fixed fifteen-line report of one file record in a
// read-only text box. A single instance; setting another record replaces the report.
#pragma once

#include <QDialog>

#include "filedata/filerecords.h"

class QPlainTextEdit;
class QPushButton;

namespace ombrix {

class frmProperty : public QDialog {
  Q_OBJECT

 public:
  explicit frmProperty(QWidget *owner = nullptr);
  ~frmProperty() override;

  void SetFileListSelectedItem(const clsFileList &record);
  QString ReportText() const;

 private:
  QPlainTextEdit *Text1;
  QPushButton *cmdOk;
  std::optional<clsFileList> mRecord;
};

// The single property dialog: shown modeless and owned by the caller's window, then given the record.
frmProperty &ShowPropertyDialog(QWidget *owner, const clsFileList &record);
bool isPropertyDialogLoaded();

}  // namespace ombrix
