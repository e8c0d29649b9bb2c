// clsSizeGrip: draws a size grip into a remembered device context after each repaint of the
// hooked window, in the 16 × 32 pixel rectangle at the bottom-right of its client area. It only
// draws: no hit-testing, no resizing.
#pragma once

#include "hooks/hookclient.h"

namespace ombrix {

class clsSizeGrip : public HookClient {
  Q_OBJECT
 public:
  explicit clsSizeGrip(QObject *parent = nullptr);
  // Hooks the window and remembers the device context; lngSizeX and lngSizeY receive the system's
  // scroll-box width and icon width (pixels) for the caller's layout.
  void StartHook(WindowHandle lnghWnd, DeviceContext lnghDC, qint32 &lngSizeX, qint32 &lngSizeY);
  LResult WindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) override;

  // The grip rectangle for a client rectangle: right and bottom edges shared, 16 wide, 32 tall.
  static QRect gripRect(const QRect &client);

 Q_SIGNALS:
  void NeedRefresh();  // declared for callers; never raised

 private:
  DeviceContext hdc_ = 0;
};

}  // namespace ombrix
