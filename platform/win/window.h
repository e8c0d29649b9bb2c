// Window layer: 32-bit handles for widgets, per-window properties, window procedures and message
// dispatch.
//
// Every QWidget can be given a handle (a positive 32-bit number, never reused within the process).
// Each handle has a window procedure: at first the procedure of its window class (DefWindowProc
// for plain widgets; our own controls may register one that answers their messages). A hook can
// replace the procedure with SetWindowProc; while a window's procedure is not its class procedure,
// the Qt events that stand for the messages below are routed through the procedure:
//
//   WM_PAINT (15)          QEvent::Paint
//   WM_SETCURSOR (32)      the pointer entering or moving over the window (HTCLIENT), or, while a
//                          popup menu holds the mouse, moving over the window (lParam 2)
//   WM_GETMINMAXINFO (36)  asked whenever the window's size limits are needed (show, resize,
//                          refreshSizeLimits); the answer becomes the widget's minimum and
//                          maximum size
//   WM_MOUSEWHEEL (522)    QEvent::Wheel with a vertical delta (120 a notch, high word of wParam)
//
// The window's own handling of the Qt event is what the class procedure does for that message:
// when a hook calls the previous procedure, the widget processes the event at that moment; when no
// procedure does, the widget never sees it (consumed).
//
// Everything here belongs to the GUI thread.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

class QPainter;
class QPalette;
class QWidget;

namespace ombrix {

using WindowHandle = int32_t;   // 0: no window
using DeviceContext = int32_t;  // 0: none
using WParam = intptr_t;
using LParam = intptr_t;  // wide enough for a pointer to a message record
using LResult = intptr_t;
using WindowProcedure = LResult (*)(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam);

// Message numbers.
inline constexpr uint32_t WM_PAINT = 15;
inline constexpr uint32_t WM_SETCURSOR = 32;
inline constexpr uint32_t WM_GETMINMAXINFO = 36;
inline constexpr uint32_t WM_NCCALCSIZE = 0x83;  // sent when a window's frame changed
inline constexpr uint32_t WM_MOUSEMOVE = 0x200;
inline constexpr uint32_t WM_MOUSEWHEEL = 522;

// Hit-test codes carried in the low word of WM_SETCURSOR's lParam.
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;

// Key-state bits in the low word of WM_MOUSEWHEEL's wParam.
inline constexpr int MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;

// A point as the min/max record stores it.
struct WinPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The 40-byte record of WM_GETMINMAXINFO (lParam points to it). Sizes in pixels.
struct MinMaxInfo {
  WinPoint ptReserved;
  WinPoint ptMaxSize;
  WinPoint ptMaxPosition;
  WinPoint ptMinTrackSize;
  WinPoint ptMaxTrackSize;
};
static_assert(sizeof(MinMaxInfo) == 40, "the min/max record is five pairs of 32-bit values");

// ---- Handles -------------------------------------------------------------------------------

// The handle of a widget, given at the first ask and kept until the widget is destroyed.
// 0 for nullptr.
WindowHandle windowHandle(QWidget *widget);
// The widget of a handle; nullptr when the handle is not (or no longer) a window.
QWidget *widgetFromHandle(WindowHandle hwnd);
// Registers a widget with the procedure of its window class (our own controls that answer
// messages); returns its handle. A widget already known keeps its handle and gets the new class
// procedure when it is not hooked.
WindowHandle registerWindow(QWidget *widget, WindowProcedure classProcedure);

bool IsWindow(WindowHandle hwnd);
// Hides, detaches and destroys the window with its children (the widget is deleted). False when
// hwnd is not a window.
bool DestroyWindow(WindowHandle hwnd);
// Handle of the parent widget; 0 for a top-level window or a handle that is not a window.
WindowHandle GetParent(WindowHandle hwnd);
// Process that owns the window (0 when it is not a window); all widgets belong to this process.
uint32_t GetWindowThreadProcessId(WindowHandle hwnd);
uint32_t GetCurrentProcessId();

// Client rectangle in pixels (0, 0, width, height); empty when not a window.
QRect GetClientRect(WindowHandle hwnd);

// ---- Window properties ---------------------------------------------------------------------
// Names compare without regard to case. Values are pointer-sized numbers. A window's properties
// vanish with it.

// False when hwnd is not a window.
bool SetProp(WindowHandle hwnd, const QString &name, intptr_t value);
// 0 when absent.
intptr_t GetProp(WindowHandle hwnd, const QString &name);
// Removes the property and returns its value (0 when absent).
intptr_t RemoveProp(WindowHandle hwnd, const QString &name);
// Names of the window's properties, in the case they were set with, sorted.
QStringList EnumProps(WindowHandle hwnd);

// ---- Window procedures and messages --------------------------------------------------------

// The default procedure: the window's own handling. For a message being delivered from a Qt
// event, the widget processes that event now (once); WM_GETMINMAXINFO leaves the record as the
// platform filled it; anything else returns 0.
LResult DefWindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam);

WindowProcedure GetWindowProc(WindowHandle hwnd);
// Installs a procedure and returns the previous one; nullptr (nothing changed) when hwnd is not a
// window or procedure is nullptr. Restoring the class procedure ends the routing of events.
WindowProcedure SetWindowProc(WindowHandle hwnd, WindowProcedure procedure);
// Calls a procedure with the message; 0 when procedure is nullptr.
LResult CallWindowProc(WindowProcedure procedure, WindowHandle hwnd, uint32_t message, WParam wParam,
                       LParam lParam);
// Calls the window's current procedure; 0 when hwnd is not a window.
LResult SendMessage(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam);

// Asks the window for its size limits (WM_GETMINMAXINFO through its procedure) and applies the
// answer as the widget's minimum and maximum size. A window that was never hooked keeps the
// limits it has; one that is no longer hooked gets its own limits back.
void refreshSizeLimits(WindowHandle hwnd);

// ---- Window styles ------------------------------------------------------------------------
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int32_t WS_CHILD = 0x40000000;
inline constexpr int32_t WS_VISIBLE = 0x10000000;
inline constexpr int32_t WS_EX_CLIENTEDGE = 0x200;
inline constexpr int32_t WS_EX_STATICEDGE = 0x20000;
inline constexpr uint32_t SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_FRAMECHANGED = 0x20;

// Style words kept per window (the widget reads them when it paints its frame).
int32_t GetWindowLong(WindowHandle hwnd, int index);
// Returns the previous value; 0 when not a window or the index is not a style word.
int32_t SetWindowLong(WindowHandle hwnd, int index, int32_t value);
// Moves and sizes a window in its parent (pixels) unless the flags say not to; with
// SWP_FRAMECHANGED the window gets WM_NCCALCSIZE and repaints its frame. False when not a window.
bool SetWindowPos(WindowHandle hwnd, int x, int y, int cx, int cy, uint32_t flags);

// ---- Device contexts and drawing -------------------------------------------------------------

// The device context of a window: drawing into it paints on the window while the window paints
// (that is, inside its WM_PAINT). 0 when not a window.
DeviceContext GetDC(WindowHandle hwnd);
WindowHandle WindowFromDC(DeviceContext dc);

inline constexpr int DFC_SCROLL = 3;
inline constexpr int DFCS_SCROLLSIZEGRIP = 8;
// Draws a frame control into a device context; only the size grip (DFC_SCROLL,
// DFCS_SCROLLSIZEGRIP) is known. False when nothing could be drawn (unknown kind, no window, or
// the window is not painting).
bool DrawFrameControl(DeviceContext dc, const QRect &rect, int type, int state);
// The size grip itself, for any painter: ridges of diagonal lines in the rectangle's bottom-right
// corner, in the palette's light and dark colours.
void paintSizeGrip(QPainter &painter, const QRect &rect, const QPalette &palette);

// ---- Placing top-level windows ----------------------------------------------------------------

// Where a window goes whose client area is `client` (pixels; any values, also far out of range
// from a damaged setting) so that its title bar, `titleBar` pixels tall above the client area, is
// on one of the work areas. The title bar counts as on a work area when its whole height and at
// least kTitleBarGrip pixels of its width (or all of it, when narrower) lie inside it. A window so
// placed keeps its place and its size (no larger than the bounds of all work areas); any other one
// moves into the work area it overlaps most, else the nearest one, shrunk to fit it.
// `workAreas` must not be empty.
inline constexpr int kTitleBarGrip = 64;
QRect placeTitleBarOnScreen(const QRectF &client, int titleBar, const QList<QRect> &workAreas);
// The same on this desktop: the work areas of all screens (the primary one first), and the
// window's own title bar height when its frame is known, else the system's caption height.
QRect placeTitleBarOnScreen(const QRectF &client, const QWidget *window);

// ---- Keyboard input ------------------------------------------------------------------------
inline constexpr uint32_t KEYEVENTF_KEYUP = 2;
// Synthesises a key press (or release with KEYEVENTF_KEYUP) of a virtual key, delivered to the
// open popup menu, else the focus widget, else the active window. Posted, as real input is.
void keybd_event(uint8_t virtualKey, uint8_t scanCode, uint32_t flags);

}  // namespace ombrix
