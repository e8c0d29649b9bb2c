// frmImageViewer: the single image viewer window. Shows one item of a shared file list in the
// picture box, one page at a time, snaps its window around each image and centres it in the work
// area, steps through the list with wrap-around and through the pages of multi-page files, writes
// the file summary into its status bar, and dispatches its tools, keys, mouse and wheel.
#pragma once

#include <QMainWindow>
#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <memory>

#include "app/commandtable.h"
#include "app/slideview.h"

class QCloseEvent;
class QLabel;
class QResizeEvent;
class QMoveEvent;
class QShowEvent;

namespace ombrix {

class clsFileLists;
struct clsFileList;
class ctlPicBox;
class ctrStatusbar;
class clsMouseWheel;
class clsFormResizeLimit;
class clsWindowUtil;
class clsDesktopArea;
class clsHelpLauncher;
class clsWebPage;
namespace bands {
class BandControl;
class Band;
class Tool;
}  // namespace bands

class frmImageViewer : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmImageViewer(QWidget *parent = nullptr);
  ~frmImageViewer() override;

  // Load handler: the command-line file becomes the list, then Initialise; the window shows itself
  // when its first file opens.
  void Load();
  void Initialise();
  // "Step Through the Folder of an Opened File": the files of the shown file's folder become the
  // list, in the explorer's order, positioned on that file; listed in the background (FolderListed
  // when the list is in place).
  void StepThroughFolderOfOpenedFile();
  void CleanUpViewer();

  // Public members used by the explorer and the slide view.
  void GetFileLists(const std::shared_ptr<clsFileLists> &objFileLists);
  void FileOpenSelected(int32_t lngItemSelected);
  int32_t ItemSelected() const { return mlngItemSelected; }
  void setItemSelected(int32_t value) { mlngItemSelected = value; }
  bool ZoomWithSnapWindow() const { return mblnZoomWithSnapWindow; }
  bool CaptionVisible() const { return mblnCaptionVisible; }
  void setCaptionVisible(bool value);
  void EntireScreen(bool blnIsEntireScreen);
  bool IsEntireScreen() const { return mblnEntireScreen; }
  // Loads the file invisibly into the picture box and copies it to the clipboard: 0, or 1 when the
  // file cannot be loaded or anything fails.
  int16_t CopyToClipboardSilent(const QString &strFileName);

  // Operations.
  static int32_t WrapIndex(int32_t index, int32_t count, int32_t step);
  void StepFile(int32_t step);
  void ShowFirstFile();
  void ShowLastFile();
  void ChangePage(int32_t mode);
  void ReturnToBrowser();
  void ArrangeViewer();
  void ShowFileInfo();
  void ShowViewerCaption();
  void UpdateZoomRatioTool();
  void SnapWindowToImage(double width, double height);
  void GoToPage();
  void MagnifierOn();
  void MagnifierOff();
  // Slide view: starts a show with an index of the interval list and of the sequence list; one
  // step (also each tick of the show's timer); stops a running show.
  void StartAutoShow(int16_t intInterval, int16_t intSequence);
  void AutoShowStep();
  // A tick of the show's timer: the next step, unless the picture shown is still being completed.
  void AutoShowTick();
  void StopAutoShow();
  bool AutoShowRunning() const { return mblnAutoShowRunning; }
  int16_t AutoShowSequence() const { return mintAutoShowSequence; }
  int AutoShowTimerInterval() const;
  bool AutoShowTimerActive() const { return tmrAutoShow.isActive(); }
  // The random order's generator, seeded (tests and benchmarks repeat a show with it).
  SlideOrder &AutoShowOrder() { return mSlideOrder; }
  // The file name strip of full screen view.
  QWidget *TitleStrip() const;
  // The window's commands, by tool name.
  const CommandTable &Commands() const { return mCommands; }
  // Runs the command of a tool by name, as a click on it does.
  void RunTool(const QString &band, const QString &tool);
  void ApplyZoomRatioChoice(bands::Tool *tool);

  // State, for the other windows and for tests.
  int32_t PageCurrent() const { return mlngPageCurrent; }
  int32_t PageTotal() const { return mlngPageTotal; }
  bool ToolbarVisible() const { return mblnToolbarVisible; }
  bool StatusbarVisible() const { return mblnStatusbarVisible; }
  bool FilenameVisible() const { return mblnFilenameVisible; }
  bool MagnifyGlassOn() const { return mblnMagnifyGlass; }
  double ZoomRatioShown() const { return msngZoomRatio; }
  const std::shared_ptr<clsFileLists> &FileLists() const { return mobjFileLists; }
  ctlPicBox *pb1() const { return pb1_; }
  ctrStatusbar *sb() const { return sb_; }
  bands::BandControl *ab1() const { return ab1_; }
  QWidget *picToolbar() const { return picToolbar_; }
  QRectF WorkArea() const { return mWorkArea; }
  QSizeF MinWindowSize() const { return mMinWindowSize; }
  QSizeF SnapMargins() const { return mSnapMargins; }

 Q_SIGNALS:
  void AutoShowStarted();
  // A slide view step has ended: the item shown (0 when nothing could be shown) and how long the
  // step took, in nanoseconds.
  void AutoShowStepped(int32_t item, qint64 nsecs);
  void ExitRasterViewerAction();
  void FolderListed();
  // Raised when the clean-up has run (once per window).
  void CleanedUp();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void showEvent(QShowEvent *event) override;
  // Tab on the picture toggles full screen view instead of moving the focus.
  bool focusNextPrevChild(bool next) override;

 private:
  void onCommandFileError();
  void onToolClick(bands::Tool *tool);
  void onBandOpen(bands::Band *band);
  void onBeforeFileOpen(bool &ok, float &width, float &height);
  void onAlignSnapWindowAfter(float &width, float &height);
  void onMouseDown(int16_t &button, int16_t &shift, float &x, float &y);
  void onMouseDblClick();
  void onKeyboardDown(int16_t keyCode, int16_t shift);
  void onWheel(int32_t delta);
  void buildCommands();
  bool openForShow(int32_t item, QString &reason);
  void placeTitleStrip();
  void zoomInAtToolbar(bands::Tool *tool);
  void zoomOutAtToolbar(bands::Tool *tool);
  void zoomActualSize();
  void zoomCommand(void (ctlPicBox::*zoom)());
  void openImageFiles();
  void openItemPage();
  void prefetchNeighbours();
  void applyPageTools();
  void snapCheck();
  void KeepPointerOnTool(bands::Tool *tool);
  void ComputeSnapMargins();
  void ComputeMinWindowSize();
  void keepSnapInsideFrame();
  void watchFrame();
  void fitLargeImage(double maxWidth, double maxHeight);
  double innerWidthTwips() const;
  double innerHeightTwips() const;
  bands::Tool *toolOf(const QString &band, const QString &tool) const;
  std::shared_ptr<clsFileList> currentRecord() const;
  void message(const QString &text, int32_t style);

  QWidget *client_ = nullptr;
  QWidget *picToolbar_ = nullptr;
  bands::BandControl *ab1_ = nullptr;
  ctlPicBox *pb1_ = nullptr;
  ctrStatusbar *sb_ = nullptr;
  QLabel *ldTitle_ = nullptr;

  std::unique_ptr<clsWindowUtil> mobjWindowUtil;
  std::unique_ptr<clsDesktopArea> mobjDesktopArea;
  std::unique_ptr<clsHelpLauncher> mobjHelp;
  std::unique_ptr<clsWebPage> mobjWebPage;
  QPointer<clsMouseWheel> mobjMouseWheel;
  QPointer<clsFormResizeLimit> mobjResizeLimit;

  std::shared_ptr<clsFileLists> mobjFileLists;
  int32_t mlngItemSelected = 0;
  int32_t mlngPageCurrent = 1;
  int32_t mlngPageTotal = 1;
  bool mblnZoomWithSnapWindow = false;
  bool mblnCaptionVisible = true;
  QString mstrSavedCaption;
  bool mblnToolbarVisible = true;
  bool mblnStatusbarVisible = true;
  bool mblnFilenameVisible = true;
  bool mblnMagnifyGlass = false;
  bool mblnEntireScreen = false;
  bool mblnAutoShowRunning = false;
  double msngZoomRatio = 100;
  int16_t mintLastButton = 0;
  bool mblnHelpAvailable = false;
  bool mblnInitialised = false;
  bool mblnCleanedUp = false;
  QRectF mWorkArea;       // twips
  QSizeF mSnapMargins;    // twips
  QSizeF mMinWindowSize;  // twips
  QRectF mSnapRect;       // the outer rectangle the last snap asked for, twips
  QSize mSnapFrame;       // the frame's extra size (pixels) that snap was computed with
  bool mblnApplyingSnap = false;
  // The open under way is the one that first shows the window, still off the screen: its steps
  // have nothing on the screen to wait for.
  bool mblnFirstShowOpen = false;
  int mintSnapCorrections = 0;  // re-applications left while a window manager places the window
  QTimer tmrFrameWatch;         // looks at the frame for a while after the window is shown
  QElapsedTimer mFrameWatch;    // since the window was shown
  double mBandMenu = 0;   // twips
  double mBandToolbar = 0;
  QTimer tmrCmdErr;
  QTimer tmrUnload;
  QTimer tmrAutoShow;
  int16_t mintAutoShowSequence = 0;
  bool mblnAutoShowStepping = false;
  SlideOrder mSlideOrder;
  // The last open: whether the page reached the picture box, and why not.
  bool mblnLastOpenOk = true;
  QString mstrLastOpenError;
  CommandTable mCommands;
};

}  // namespace ombrix
