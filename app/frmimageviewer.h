// frmImageViewer: the single image viewer window. Shows one item of a shared file list, steps
// through the list with wrap-around, keeps its layout settings ("SvLayout", "FvLayout") and takes
// part in the closing protocol.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <memory>

class QCloseEvent;

namespace ombrix {

class clsFileLists;

class frmImageViewer : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmImageViewer(QWidget *parent = nullptr);
  ~frmImageViewer() override;

  // Load handler: the command-line file becomes the list, then Initialise; the window shows itself
  // when its first file opens.
  void Load();
  void Initialise();
  void CleanUpViewer();

  void GetFileLists(const std::shared_ptr<clsFileLists> &objFileLists);
  void FileOpenSelected(int32_t lngItemSelected);
  int32_t ItemSelected() const { return mlngItemSelected; }
  void setItemSelected(int32_t value) { mlngItemSelected = value; }
  bool ZoomWithSnapWindow() const { return mblnZoomWithSnapWindow; }
  bool CaptionVisible() const { return mblnCaptionVisible; }
  void setCaptionVisible(bool value);

  static int32_t WrapIndex(int32_t index, int32_t count, int32_t step);
  void StepFile(int32_t step);
  void ShowFirstFile();
  void ShowLastFile();
  void ReturnToBrowser();
  void ShowViewerCaption();

  int32_t PageCurrent() const { return mlngPageCurrent; }
  int32_t PageTotal() const { return mlngPageTotal; }
  bool ToolbarVisible() const { return mblnToolbarVisible; }
  bool StatusbarVisible() const { return mblnStatusbarVisible; }
  bool FilenameVisible() const { return mblnFilenameVisible; }
  const std::shared_ptr<clsFileLists> &FileLists() const { return mobjFileLists; }

 Q_SIGNALS:
  void AutoShowStarted();
  void ExitRasterViewerAction();
  // Raised when the clean-up has run (once per window).
  void CleanedUp();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void onCommandFileError();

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
  bool mblnHelpAvailable = false;
  bool mblnCleanedUp = false;
  QTimer tmrCmdErr;
  QTimer tmrAutoShow;
};

}  // namespace ombrix
