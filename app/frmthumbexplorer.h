// frmThumbExplorer: the thumbnail explorer window — folder pane and thumbnail pane side by side,
// bands on top, status bar below. Restores and saves its layout ("TbLayout", "AsTimer" and the
// last browsed folder in the registry) and takes part in the closing protocol.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <memory>

#include "app/commandtable.h"

class QCloseEvent;
class QResizeEvent;
class QShowEvent;

namespace ombrix {

class clsFileLists;
struct clsFileList;
class clsThumbnailBrowser;
class clsFolderTree;
class clsFormResizeLimit;
class clsHelpLauncher;
class clsWebPage;
class ctlSplitter;
class ctrStatusbar;
namespace bands {
class BandControl;
class Band;
class Tool;
}  // namespace bands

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
  void OpenSelectedInViewer(int32_t index);

  // Layout and the View commands.
  void ArrangeExplorer();
  void ShowFolderPane();
  void HideFolderPane();
  void ShowExplorerToolbar(bool flag);
  void ShowExplorerStatusbar(bool flag);
  // Browsing and selection.
  void FolderTreeNodeSelect(const QString &strPath);
  std::shared_ptr<clsFileList> FileListSelectedItem() const;
  void SetThumbSize(int16_t intSize, bool blnEventFire);
  void SetThumbColor(int16_t intColor, bool blnEventFire);
  void ApplyThumbSizeMenu(int16_t index);
  void ApplyThumbColorMenu(int16_t index);
  void ShowExplorerCaption(int mode);
  void ShowFileInfo();
  void EnableItemTools(bool flag);
  void RunTool(const QString &band, const QString &tool);
  // Number of browses started (for tests of the one-re-browse rule).
  int BrowseCount() const { return mintBrowseCount; }
  // The viewer's ExitRasterViewerAction: hide the viewer out of sight, show the explorer again.
  void ExitRasterViewerAction();
  // The slide view settings dialog opens (filled with the remembered choice) and closes by Start
  // (the choice is read back and stored); the viewer's show has started.
  void AutoShowSettingOpened(class frmAutoShowSetting &dialog);
  void AutoShowSettingClosed(class frmAutoShowSetting &dialog);
  void AutoShowStarted();
  // The window's commands, by tool name.
  const CommandTable &Commands() const { return mCommands; }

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
  int32_t SelectedIndex() const { return mlngSelectedIndex; }
  bands::BandControl *ab1() const { return ab1_; }
  ctrStatusbar *sb() const { return sb_; }
  ctlSplitter *sp() const { return sp_; }
  clsThumbnailBrowser *Thumb() const { return mobjThumb.get(); }
  clsFolderTree *FolderTree() const { return mobjFolderTree.get(); }

 Q_SIGNALS:
  // Raised when the clean-up has run (once per window).
  void CleanedUp();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FirstActivate();
  void onStartUpTimer();
  void onCmdTreeStart();
  void onToolClick(bands::Tool *tool);
  void onBandOpen(bands::Band *band);
  void onComboChange(bands::Tool *tool);
  void startBrowse(const QString &folder);
  void buildCommands();
  void applyThumbSizeChoice(int16_t n);
  void applyThumbColorChoice(int16_t n);
  void openInViewerWithView(bool entireScreen);
  void startSlideView();
  bands::Tool *toolOf(const QString &band, const QString &tool) const;
  // A thumbnail became the selection (0-based): tools, status bar and caption follow it.
  void itemSelected(int index);
  // Selects the thumbnail of a file (and scrolls it into view); false when it is not in the list.
  bool selectFile(const QString &file);
  // The file the viewer shows (or showed last); empty when it has none.
  QString viewedFile() const;
  // Scrolls the folder tree so that its selected folder is wholly in view (onlyWhenCut: only when
  // it is partly in view, cut at an edge).
  void showTreeSelection(bool onlyWhenCut = false);
  // Checks or unchecks a tool in every band that holds it.
  void setCheckedEverywhere(const QString &tool, bool checked);

  QWidget *client_ = nullptr;
  QWidget *picToolbar_ = nullptr;
  bands::BandControl *ab1_ = nullptr;
  ctlSplitter *sp_ = nullptr;
  QWidget *SSSplitter1_ = nullptr;
  QWidget *SSSplitter2_ = nullptr;
  ctrStatusbar *sb_ = nullptr;
  QTimer tmrStartUp;
  QTimer tmrCmdTreeStart;
  QTimer tmrUnload;
  std::unique_ptr<clsThumbnailBrowser> mobjThumb;
  std::unique_ptr<clsFolderTree> mobjFolderTree;
  std::unique_ptr<clsHelpLauncher> mobjHelp;
  std::unique_ptr<clsWebPage> mobjWebPage;
  QPointer<clsFormResizeLimit> mobjResizeLimit;
  double mBandMenu = 0;
  double mBandToolbar = 0;
  int32_t mlngSelectedIndex = 0;
  int mintBrowseCount = 0;
  QString mstrCurrentFolder;
  QString mstrSelectAfterBrowse;  // the file to select when the coming browse finishes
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
  CommandTable mCommands;
};

// The Browse value: the folder followed by seventeen separators; read back with every trailing
// separator removed and exactly one put back ("" when nothing is left).
QString browseValueFromFolder(const QString &folder);
QString folderFromBrowseValue(const QString &value);

}  // namespace ombrix
