// BrowserEvents: the notifications of the thumbnail browser, declared once. The browser window
// (frmThumbnailBrowser) raises them through its events() object; clsThumbnailBrowser is itself a
// BrowserEvents and raises the same notifications for its host by forwarding every one of them
// from the window it drives (forwardAll). All connections are direct, so handlers run at once and
// what they write into reference arguments reaches the code that raised the notification.
#pragma once

#include <QObject>
#include <memory>

#include "filedata/filerecords.h"
#include "platform/win/window.h"

namespace ombrix::thumbs {

class BrowserEvents : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Connects every notification of `from` to the same notification of `to`.
  static void forwardAll(BrowserEvents *from, BrowserEvents *to);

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
};

}  // namespace ombrix::thumbs
