// clsDesktopArea: the desktop work area (the screen without panels and docks) in pixels.
#pragma once

#include <QObject>
#include <cstdint>

#include "platform/win/window.h"

namespace ombrix {

class clsDesktopArea : public QObject {
  Q_OBJECT
 public:
  explicit clsDesktopArea(QObject *parent = nullptr);

  // Work area of the screen that holds the window hwnd; without a window (0), of the screen
  // that holds the active window, else the primary screen. Left, top and width come back
  // through the arguments, the height is the result; all 0 when there is no screen.
  int32_t GetDesktopArea(int32_t &lngLeft, int32_t &lngTop, int32_t &lngWidth, WindowHandle hwnd = 0);
};

}  // namespace ombrix
