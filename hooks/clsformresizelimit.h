// clsFormResizeLimit: imposes a minimum and maximum tracking size (pixels) on a window through
// WM_GETMINMAXINFO. The window's own answer is kept for the maximized size and position.
#pragma once

#include "hooks/hookclient.h"

namespace ombrix {

class clsFormResizeLimit : public HookClient {
  Q_OBJECT
 public:
  explicit clsFormResizeLimit(QObject *parent = nullptr);
  // Stores the four limits (the name notwithstanding, it sets them). A hooked window takes them
  // at once.
  void GetFormMinMaxLimit(qint32 &lngMinX, qint32 &lngMinY, qint32 &lngMaxX, qint32 &lngMaxY);
  // Hooks the window; its size limits are asked for at once, as they are at every later resize.
  void StartHook(WindowHandle lnghWnd);
  LResult WindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) override;

 private:
  qint32 minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};

}  // namespace ombrix
