// frmThumbnailBrowser: the borderless window that holds the thumbnail grid and runs browses.
//
// One window per process: every clsThumbnailBrowser drives the same one (instance()). The window is
// never shown in the task bar; the host embeds it in its own window through its window handle. It
// holds the grid `ldImgList` (filling the whole window) and a BrowseCore that lists the folder and
// makes the thumbnails on worker threads; the browse itself runs on the calling thread, and while it
// waits for thumbnails it processes pending events so the host window stays responsive.
//
// The window's events are the signals of its events() object, the same BrowserEvents that
// clsThumbnailBrowser raises for its host; the grid's notifications are raised under the ImgList… names (deselection of an item raises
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
#include "thumbs/browserevents.h"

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

  // The window's notifications (BrowserEvents), raised as the browse and the grid go.
  BrowserEvents *events() { return &events_; }

 private:
  frmThumbnailBrowser();
  ~frmThumbnailBrowser() override;
  void setUpImageList();
  void connectImageList();
  void keepResponsive(bool force);

  static QPointer<frmThumbnailBrowser> instance_;

  BrowserEvents events_;
  BrowseCore core_;
  bool ensureVisibleItem_ = false;
  int colourDepth_ = 0;
  int depthInForce_ = 0;  // the last depth of the table that a browse used
  bool invertAwd_ = false;
  bool unloadPending_ = false;
  QElapsedTimer sinceEvents_;
};

}  // namespace ombrix::thumbs
