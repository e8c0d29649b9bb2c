// clsWindowUtil: window services for the viewer, its dialogs and the print preview — topmost
// switching, removing the title bar, placing the mouse pointer, and attaching a window to a
// reference window. Handles are those of platform/win; a handle that is not a window raises
// kErrOutsideInvalidWindow.
#pragma once

#include <cstdint>

#include "platform/win/window.h"

class QWidget;

namespace ombrix {

class clsWindowUtil {
 public:
  // True: the window stays above every window that is not topmost; false undoes it. A shown
  // window stays shown.
  void SetTopMost(WindowHandle hwnd, bool blnTopMost);
  // Removes the title bar (and frame) of the window. The next change of the window title brings
  // them back; the title is cleared here so that setting the same title again counts as a change.
  void HideTitleBar(WindowHandle hwnd);
  // True: the window takes the window system's full screen state (the whole screen, above panels);
  // false: it returns to the size it had. Where no window manager answers the request (a bare X
  // server) the window is made to cover its screen directly.
  void SetFullScreen(WindowHandle hwnd, bool blnFullScreen);
  // Moves the mouse pointer to a point of the window's client area, in pixels.
  void PlaceCursor(WindowHandle hwnd, int32_t x, int32_t y);
  // Makes the window a transient of the reference window: it leaves the task bar and stays with
  // the reference window while that exists. The tie ends by itself when the reference goes.
  void AttachToReferenceWindow(WindowHandle hwnd, WindowHandle hwndReference);
};

// Whether full screen was asked for the window (and not ended). The window system may still be
// answering, or (without a window manager) never report the state at all.
bool isFullScreenRequested(const QWidget *window);

}  // namespace ombrix
