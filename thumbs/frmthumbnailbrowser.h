// frmThumbnailBrowser: the borderless window that holds the thumbnail grid and runs browses.
//
// One window per process: every clsThumbnailBrowser drives the same one (instance()). The window is
// never shown in the task bar; the host embeds it in its own window through its window handle. It
// holds the grid `ldImgList` (filling the whole window) and a BrowseCore that lists the folder and
// makes the thumbnails on worker threads; the browse itself runs on the calling thread, and while it
// waits for thumbnails it processes pending events so the host window stays responsive.
//
// The window's events are Qt signals with the names and arguments of clsThumbnailBrowser's events;
// the grid's notifications are raised under the ImgList… names (deselection of an item raises
// ImgListItemUnSelected with the item that lost the selection).
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "filedata/filerecords.h"
#include "platform/imagelist/imagelist.h"
#include "platform/win/window.h"
#include "thumbs/browsecore.h"

namespace ombrix::thumbs {

class frmThumbnailBrowser : public QWidget {
  Q_OBJECT
 public:
  // The window of this process, loaded (created and set up) when it is not.
  static frmThumbnailBrowser *instance();
  // Whether the window is loaded now.
  static bool isLoaded();
  // Unloads the window: releases the grid, the records and the candidates. During a browse (from an
  // event handler) the browse is ended after the current file and the window unloads when it returns.
  static void unload();

  // Browse a folder (see clsThumbnailBrowser::StartBrowse).
  void StartBrowse(const QString &strSelectedDir);
  // False while a browse runs.
  bool isIdle() const { return core_.isIdle(); }

  bool EnsureVisibleItem() const { return ensureVisibleItem_; }
  void setEnsureVisibleItem(bool value) { ensureVisibleItem_ = value; }
  int ImgListItemColorDepth() const { return colourDepth_; }
  void setImgListItemColorDepth(int value) { colourDepth_ = value; }
  bool OptionInvertLoadAWD() const { return invertAwd_; }
  void setOptionInvertLoadAWD(bool value) { invertAwd_ = value; }

  // The records of the last or running browse (the collection handed out with BrowseFinished).
  std::shared_ptr<clsFileLists> currentRecords() const { return core_.currentRecords(); }
  // Worker threads of a browse (0 = one per core).
  void setWorkers(int workers) { core_.setWorkers(workers); }

  ImageList *ldImgList = nullptr;

 Q_SIGNALS:
  void BrowseStarted();
  void BrowseFinished(std::shared_ptr<ombrix::clsFileLists> &objFileLists);
  void Progress(int &lngProgressPercent);
  void ImgListItemSelected(int nIndex);
  void ImgListItemUnSelected(int nIndex);
  void ImgListClick();
  void ImgListDblClick();
  void ImgListKeyDown(int &KeyCode, int &Shift);
  void ImgListKeyPress(int &KeyAscii);
  void ImgListKeyUp(int &KeyCode, int &Shift);
  void ImgListMouseDown(int Button, int Shift, float X, float y);
  void ImgListMouseMove(int Button, int Shift, float X, float y);
  void ImgListMouseUp(int Button, int Shift, float X, float y);
  void ImgListGotFocus();
  void ImgListLostFocus();
  void ImgListOwnerDrawItem(int nIndex, ombrix::DeviceContext hDC, float ItemLeft, float ItemTop,
                            float ItemRight, float ItemBottom, float ItemBackLeft, float ItemBackTop,
                            float ItemBackRight, float ItemBackBottom);
  void ImgListResize();
  void ImgListScroll();
  void ImgListValidate(bool &Cancel);

 private:
  frmThumbnailBrowser();
  ~frmThumbnailBrowser() override;
  void setUpImageList();
  void connectImageList();
  void keepResponsive(bool force);

  static QPointer<frmThumbnailBrowser> instance_;

  BrowseCore core_;
  bool ensureVisibleItem_ = false;
  int colourDepth_ = 0;
  int depthInForce_ = 0;  // the last depth of the table that a browse used
  bool invertAwd_ = false;
  bool unloadPending_ = false;
  QElapsedTimer sinceEvents_;
};

}  // namespace ombrix::thumbs
