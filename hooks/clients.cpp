/*
 * Four HookClient subclasses, each built with the one message it watches and each reacting to it
 * in WindowProc, which returns 0 in every case. StartHook attaches a client to a window.
 * clsSizeGrip also keeps the device context it paints into, and clsFormResizeLimit holds four
 * limits that GetFormMinMaxLimit may set before or after hooking.
 */
#include <QRect>

#include "hooks/clserasepopup.h"
#include "hooks/clsformresizelimit.h"
#include "hooks/clsmousewheel.h"
#include "hooks/clssizegrip.h"
#include "platform/runtime/variant.h"
#include "platform/win/metrics.h"

namespace ombrix {

// ---- clsMouseWheel ---------------------------------------------------------------------------

clsMouseWheel::clsMouseWheel(QObject *parent) : HookClient(WM_MOUSEWHEEL, parent) {}

void clsMouseWheel::StartHook(WindowHandle lnghWnd) {
  startHook(lnghWnd);
}

LResult clsMouseWheel::WindowProc(WindowHandle, uint32_t message, WParam wParam, LParam) {
  if (message == WM_MOUSEWHEEL) {
    // The signed high word of wParam: the key-state bits in the low word never reach half of 65536.
    qint32 lngZDelta = static_cast<qint32>(roundHalfEven(static_cast<double>(wParam) / 65536.0));
    Q_EMIT MouseWheelRotation(lngZDelta);
  }
  return 0;
}

// ---- clsSizeGrip -----------------------------------------------------------------------------

clsSizeGrip::clsSizeGrip(QObject *parent) : HookClient(WM_PAINT, parent) {}

void clsSizeGrip::StartHook(WindowHandle lnghWnd, DeviceContext lnghDC, qint32 &lngSizeX, qint32 &lngSizeY) {
  // The context is stored before hooking so that a WM_PAINT arriving after the hook already has it
  // to paint into.
  hdc_ = lnghDC;
  startHook(lnghWnd);
  // Both outputs are overwritten with system metric values.
  lngSizeX = GetSystemMetrics(SM_CXHTHUMB);
  lngSizeY = GetSystemMetrics(SM_CXICON);
}

QRect clsSizeGrip::gripRect(const QRect &client) {
  // Example: a client rectangle at 0,0 of 200 by 100 gives a grip at 184,68, 16 wide and 32 high.
  return QRect(client.x() + client.width() - 16, client.y() + client.height() - 32, 16, 32);
}

LResult clsSizeGrip::WindowProc(WindowHandle hwnd, uint32_t message, WParam, LParam) {
  if (message == WM_PAINT)
    DrawFrameControl(hdc_, gripRect(GetClientRect(hwnd)), DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  return 0;
}

// ---- clsFormResizeLimit ----------------------------------------------------------------------

clsFormResizeLimit::clsFormResizeLimit(QObject *parent) : HookClient(WM_GETMINMAXINFO, parent) {}

void clsFormResizeLimit::GetFormMinMaxLimit(qint32 &lngMinX, qint32 &lngMinY, qint32 &lngMaxX,
                                            qint32 &lngMaxY) {
  minX_ = lngMinX;
  minY_ = lngMinY;
  maxX_ = lngMaxX;
  maxY_ = lngMaxY;
  // A window that is already hooked has its limits refreshed at once; otherwise StartHook applies
  // them later.
  if (hookedWindow() != 0) refreshSizeLimits(hookedWindow());
}

void clsFormResizeLimit::StartHook(WindowHandle lnghWnd) {
  startHook(lnghWnd);
  refreshSizeLimits(lnghWnd);
}

LResult clsFormResizeLimit::WindowProc(WindowHandle, uint32_t message, WParam, LParam lParam) {
  if (message == WM_GETMINMAXINFO && lParam != 0) {
    auto *target = reinterpret_cast<MinMaxInfo *>(lParam);
    // Only the two tracking sizes are replaced, and every other field keeps the window's own
    // value; a zero lParam is skipped.
    MinMaxInfo info = *target;
    info.ptMinTrackSize = {minX_, minY_};
    info.ptMaxTrackSize = {maxX_, maxY_};
    *target = info;
  }
  return 0;
}

// ---- clsErasePopup ---------------------------------------------------------------------------

clsErasePopup::clsErasePopup(QObject *parent) : HookClient(WM_SETCURSOR, parent) {}

void clsErasePopup::StartHook(WindowHandle lnghWnd) {
  startHook(lnghWnd);
}

LResult clsErasePopup::WindowProc(WindowHandle, uint32_t message, WParam, LParam lParam) {
  if (message == WM_SETCURSOR && lParam == HTCAPTION) {
    // A press followed by a release of the same key, so the key is never left down.
    keybd_event(27, 0, 0);
    keybd_event(27, 0, KEYEVENTF_KEYUP);
  }
  return 0;
}

}  // namespace ombrix
