// clsPrintPreview: the print service, the one way into the print component. A caller fills the
// request member by member, then either opens the preview window modally (LoadFormNow) or prints
// without showing a window (PrintSilent); both return when the window has closed.
//
// Calling order: create the object; OptionInvertLoad when the caller inverts fax files on load and
// the file is a fax; LoadTitleCaption and LoadTitleIcon for the preview window; LoadPicFileName,
// LoadPicTotalPageNumber, LoadPicCurrentPageNumber; LoadFormNow(1 or 2) or PrintSilent(1, 2 or 3);
// release the object.
//
// Creating an object turns InvertLoad off; every other field of the request keeps its last value.
// PrintSilentProgress repeats each SilentModeProgress notification of the window unchanged.
#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "print/frmprintpreview.h"

namespace ombrix::print {

class clsPrintPreview : public QObject {
  Q_OBJECT
 public:
  explicit clsPrintPreview(QObject *parent = nullptr);
  ~clsPrintPreview() override;

  void LoadPicImage(const QImage &objPicImage);
  void LoadPicFileName(const QString &strPicFileName);
  void LoadPicTotalPageNumber(int32_t lngPicTotalPageNumber);
  void LoadPicCurrentPageNumber(int32_t lngPicCurrentPageNumber);
  void LoadTitleCaption(const QString &strTitleCaption);
  void LoadTitleIcon(const QIcon &objTitleIcon);
  // A silent run: 1 all pages through the print dialog, 2 the current page, 3 all pages, any
  // other value prints nothing. Returns when the run has ended.
  void PrintSilent(int32_t lngPrintSilentMode);
  // The preview window, modally: 1 the current page, 2 all pages, any other value no picture.
  void LoadFormNow(int32_t lngLoadFormMode);
  bool OptionInvertLoad() const;
  void setOptionInvertLoad(bool value);
  // Pages turned by their orientation tag and colour-managed as on the screen (off until set).
  const raster::DisplayOptions &displayOptions() const;
  void setDisplayOptions(const raster::DisplayOptions &display);

  // The owner window of the preview window (none by default).
  void setOwnerWidget(QWidget *owner) { owner_ = owner; }
  // Outcome of the last run: pages handed to the printer or written, the print's error, and
  // whether the picture could not be loaded.
  int printedPages() const { return printedPages_; }
  QString printError() const { return printError_; }
  bool loadFailed() const { return loadFailed_; }
  // The window while a run is in progress (nullptr otherwise).
  frmPrintPreview *window() const { return mfrmPrintPreview; }

 Q_SIGNALS:
  void PrintSilentProgress(const QString &strStatus, int16_t intPercent);
  // The window of a run has loaded its controls and is about to be shown.
  void WindowCreated(ombrix::print::frmPrintPreview *window);

 private:
  void run();

  QPointer<frmPrintPreview> mfrmPrintPreview;
  QPointer<QWidget> owner_;
  int printedPages_ = 0;
  QString printError_;
  bool loadFailed_ = false;
};

}  // namespace ombrix::print
