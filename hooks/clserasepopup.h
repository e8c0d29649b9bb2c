// clsErasePopup: closes an open popup menu by synthesising an Escape key press and release when
// the hooked window receives WM_SETCURSOR with lParam exactly 2 (hit-test code 2, sent while a
// menu holds the pointer).
#pragma once

#include "hooks/hookclient.h"

namespace ombrix {

class clsErasePopup : public HookClient {
  Q_OBJECT
 public:
  explicit clsErasePopup(QObject *parent = nullptr);
  void StartHook(WindowHandle lnghWnd);
  LResult WindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) override;
};

}  // namespace ombrix
