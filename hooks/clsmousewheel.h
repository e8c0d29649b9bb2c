// clsMouseWheel: raises MouseWheelRotation with the wheel distance (120 a notch, positive away
// from the user) for every WM_MOUSEWHEEL the hooked window receives, after the window handled it.
#pragma once

#include "hooks/hookclient.h"

namespace ombrix {

class clsMouseWheel : public HookClient {
  Q_OBJECT
 public:
  explicit clsMouseWheel(QObject *parent = nullptr);
  void StartHook(WindowHandle lnghWnd);
  LResult WindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) override;

 Q_SIGNALS:
  void MouseWheelRotation(qint32 &lngZDelta);
};

}  // namespace ombrix
