// clsThumbnailBrowser: the thumbnail browser service the explorer window creates.
//
// It drives the process's one frmThumbnailBrowser (all objects share it) and raises that window's
// events as its own. Members in interface order:
//   LoadForm()                      loads the window (nothing when it is loaded)
//   UnloadForm()                    unloads it (thumbnails, records and settings go with it)
//   setVisible(bool)                shows or hides the window
//   RefreshForm()                   repaints the window
//   WindowHandle() → int32_t        the window's handle, for embedding it in a host window
//   ImgListSetFocus()               gives the keyboard focus to the grid
//   ImgListSelectItem(nIndex)       selects a thumbnail (0-based) and scrolls it into view, raising
//                                   no event (the caller knows what it selected)
//   StartBrowse(strSelectedDir)     browses a folder:
//       - while a browse runs (a call from an event handler) the call is ignored, not queued;
//       - "" removes every thumbnail and empties the records last handed out with BrowseFinished
//         (the same collection object), raising no event;
//       - otherwise: BrowseStarted once the folder is listed, Progress(0), for each candidate file i
//         of N (folder order, accepted name endings only) Progress(round(i / N × 100)), then
//         Progress(0) and BrowseFinished(records). Each good file adds one record and one thumbnail
//         (the n-th thumbnail shows the n-th record, its item number is n); a file that cannot be
//         read or decoded adds neither, and the file after it raises no Progress of its own. A folder
//         that cannot be listed raises no BrowseStarted, keeps the thumbnails, and hands back the
//         records of the previous browse.
//       Files are decoded on worker threads; the call returns when the browse has ended, all events
//       are raised on the calling thread, and pending window events are processed meanwhile.
//   EnsureVisibleItem / setEnsureVisibleItem          scroll to each new thumbnail while browsing
//   ImgListItemWidth / setImgListItemWidth            grid cell (item area) width in pixels
//   ImgListItemHeight / setImgListItemHeight          … and height; thumbnails are reduced to fit it
//   ImgListItemColorDepth / setImgListItemColorDepth  0 file's own, 1 = 1 bit, 2 = 8, 3 = 16, 4 = 24 bits
//       (another value keeps the depth the last browse used; the file's own before any)
//   OptionInvertLoadAWD / setOptionInvertLoadAWD      invert thumbnails of fax-format files
// Vector files are rasterized into twice the cell size at 68 × cell width / 160 dpi.
//
// Events (Qt signals, direct, on the GUI thread), in interface order: BrowseStarted, BrowseFinished,
// Progress, then the grid's notifications ImgListItemSelected(nIndex) (0-based; its record is
// objFileLists->Item(nIndex + 1)), ImgListItemUnSelected(nIndex) (the item that lost the selection
// to another), ImgListClick, ImgListDblClick, ImgListKeyDown, ImgListKeyPress, ImgListKeyUp,
// ImgListMouseDown, ImgListMouseMove, ImgListMouseUp, ImgListGotFocus, ImgListLostFocus,
// ImgListOwnerDrawItem, ImgListResize, ImgListScroll, ImgListValidate.
//
// Destroying the object unloads the shared window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "filedata/filerecords.h"
#include "platform/win/window.h"
#include "thumbs/browserevents.h"
#include "thumbs/frmthumbnailbrowser.h"

namespace ombrix {

class clsThumbnailBrowser : public thumbs::BrowserEvents {
  Q_OBJECT
 public:
  explicit clsThumbnailBrowser(QObject *parent = nullptr);
  ~clsThumbnailBrowser() override;

  void LoadForm();
  void UnloadForm();
  void setVisible(bool value);
  void RefreshForm();
  ombrix::WindowHandle WindowHandle();
  void ImgListSetFocus();
  void ImgListSelectItem(int nIndex);
  void StartBrowse(QString strSelectedDir);
  bool EnsureVisibleItem();
  void setEnsureVisibleItem(bool value);
  float ImgListItemWidth();
  void setImgListItemWidth(float value);
  float ImgListItemHeight();
  void setImgListItemHeight(float value);
  int16_t ImgListItemColorDepth();
  void setImgListItemColorDepth(int16_t value);
  bool OptionInvertLoadAWD();
  void setOptionInvertLoadAWD(bool value);

  // The window this object drives (loaded on demand); for hosts and tests.
  thumbs::frmThumbnailBrowser *form();

 private:
  void link(thumbs::frmThumbnailBrowser *form);

  QPointer<thumbs::frmThumbnailBrowser> linked_;  // the window whose events are forwarded
};

}  // namespace ombrix
