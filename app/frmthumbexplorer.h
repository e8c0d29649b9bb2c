// frmThumbExplorer: the thumbnail explorer window — folder pane and thumbnail pane side by side,
// bands on top, status bar below. Restores and saves its layout ("TbLayout", "AsTimer" and the
// last browsed folder in the registry) and takes part in the closing protocol.
#pragma once

#include <QMainWindow>
#include <QRectF>
#include <memory>

class QCloseEvent;

namespace ombrix {

class clsFileLists;

class frmThumbExplorer : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmThumbExplorer(QWidget *parent = nullptr);
  ~frmThumbExplorer() override;

  // Load handler: LoadExplorer, then the window shows itself.
  void Load();
  void LoadExplorer();
  void RestoreExplorerLayout();
  void SaveExplorerLayout();
  void CleanUpExplorer();

  // Explorer to viewer: hides itself, hands the list to the viewer and opens the item there.
  void OpenInViewer(const std::shared_ptr<clsFileLists> &list, int32_t itemSelected);
  // The viewer's ExitRasterViewerAction: hide the viewer out of sight, show the explorer again.
  void ExitRasterViewerAction();

  // State read by other windows and by tests.
  QString CurrentFolder() const { return mstrCurrentFolder; }
  void setCurrentFolder(const QString &folder) { mstrCurrentFolder = folder; }
  bool FolderVisible() const { return mblnFolderVisible; }
  double FolderWidth() const { return msngFolderWidth; }
  bool ToolbarVisible() const { return mblnToolbarVisible; }
  bool StatusbarVisible() const { return mblnStatusbarVisible; }
  int16_t ThumbSize() const { return mintThumbSize; }
  int16_t ThumbColor() const { return mintThumbColor; }
  int16_t AutoShowInterval() const { return mintAutoShowInterval; }
  int16_t AutoShowSequence() const { return mintAutoShowSequence; }
  QRectF WorkArea() const { return mWorkArea; }
  const std::shared_ptr<clsFileLists> &FileLists() const { return mobjFileLists; }

 Q_SIGNALS:
  // Raised when the clean-up has run (once per window).
  void CleanedUp();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  QString mstrCurrentFolder;
  bool mblnFolderVisible = true;
  double msngFolderWidth = 25;
  bool mblnFolderPaneDeferred = false;
  bool mblnToolbarVisible = true;
  bool mblnStatusbarVisible = true;
  int16_t mintThumbSize = 2;
  int16_t mintThumbColor = 4;
  int16_t mintAutoShowInterval = 3;
  int16_t mintAutoShowSequence = 0;
  bool mblnComboChangeLocked = false;
  bool mblnFirstActivate = true;
  bool mblnHelpAvailable = false;
  bool mblnCleanedUp = false;
  QRectF mWorkArea;  // twips
  std::shared_ptr<clsFileLists> mobjFileLists;
};

// The Browse value: the folder followed by seventeen separators; read back with every trailing
// separator removed and exactly one put back ("" when nothing is left).
QString browseValueFromFolder(const QString &folder);
QString folderFromBrowseValue(const QString &value);

}  // namespace ombrix
