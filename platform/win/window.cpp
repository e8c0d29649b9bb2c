/*
 * Keeps a process-wide table that gives widgets handles and lets a window procedure answer
 * messages for them. The table lives in one State reached through state(). Each window record
 * holds a class procedure and a current procedure. Once these two differ, a Dispatcher event
 * filter turns paint, wheel, pointer, show and resize events into messages. dispatchEvent pushes a
 * Delivery onto a stack and calls the procedure; DefWindowProc then finds that entry and lets the
 * widget process the event, and an event no procedure handed on is consumed. The same table also
 * holds properties, style words, device contexts as shifted handles, and size limits obtained
 * through WM_GETMINMAXINFO, next to helpers for drawing the size grip, synthetic keys and placing
 * windows on work areas.
 */
#include "platform/win/window.h"

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/win/metrics.h"

namespace ombrix {

namespace {

// Handles are given out in order (0x10010, 0x10014, 0x10018, ...) and next is never lowered, so a
// destroyed window's handle is not handed out again and no handle is 0.
constexpr WindowHandle kFirstHandle = 0x10010;
constexpr WindowHandle kHandleStep = 4;
// Device contexts are the window's handle moved into a range of their own, so that a window
// handle is never mistaken for a device context.
constexpr int32_t kDcOffset = 0x40000000;

// The map key is the lower-case name, so the case used at the first SetProp is kept here for
// EnumProps.
struct Property {
  QString name;  // as first set
  intptr_t value = 0;
};

// A window counts as hooked exactly while proc differs from classProc (see isHooked); both start
// as DefWindowProc.
struct WindowRecord {
  QPointer<QWidget> widget;
  WindowProcedure classProc = &DefWindowProc;
  WindowProcedure proc = &DefWindowProc;
  QMap<QString, Property> props;  // keyed by the lower-case name
  int32_t style = 0;
  int32_t exStyle = 0;
  // Size limits: the widget's own, remembered when a hook first changed them.
  bool limitsApplied = false;
  // Set while refreshSizeLimits changes the widget's sizes, so that the Resize events this causes
  // do not start a second refresh.
  bool inLimitRefresh = false;
  // Captured at the first hooked refresh, before any answer of the hook changed them, and restored
  // when the hook goes away.
  QSize ownMin;
  QSize ownMax;
};

// A Qt event being delivered as a message; the default procedure hands it to the widget.
struct Delivery {
  WindowHandle hwnd;
  uint32_t message;
  QPointer<QObject> receiver;  // a hook may destroy the window before it handles the event
  QEvent *event;
  bool delivered;
};

// Installed on each hooked widget: routes the events that stand for messages through the
// window's procedure.
class Dispatcher : public QObject {
 public:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installed once on the application: while a popup menu holds the pointer, tells the hooked
// window under the pointer (menu-mode WM_SETCURSOR).
class PopupWatcher : public QObject {
 public:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// deliveries is a stack: a procedure may send or cause further deliveries while one is running,
// and each dispatchEvent pops its own entry.
struct State {
  QHash<WindowHandle, WindowRecord> windows;
  QHash<const QObject *, WindowHandle> byWidget;
  WindowHandle next = kFirstHandle;
  QPointer<Dispatcher> dispatcher;
  QPointer<PopupWatcher> popupWatcher;
  std::vector<Delivery> deliveries;
};

State &state() {
  static State s;
  return s;
}

// Null also when the QPointer has already cleared, even if the destroyed signal has not yet
// removed the entry. The returned pointer points into the QHash, so callers look it up again after
// anything that may add or remove windows.
WindowRecord *record(WindowHandle hwnd) {
  auto &windows = state().windows;
  auto it = windows.find(hwnd);
  if (it == windows.end() || it->widget.isNull()) return nullptr;
  return &it.value();
}

// Created on first use, which is the first hook. The popup watcher is installed on the application
// once, and only when an application exists.
Dispatcher *dispatcher() {
  State &s = state();
  if (s.dispatcher.isNull()) {
    s.dispatcher = new Dispatcher;
    if (qApp) s.dispatcher->moveToThread(qApp->thread());
  }
  if (s.popupWatcher.isNull() && qApp) {
    s.popupWatcher = new PopupWatcher;
    s.popupWatcher->moveToThread(qApp->thread());
    qApp->installEventFilter(s.popupWatcher);
  }
  return s.dispatcher;
}

bool isHooked(const WindowRecord &rec) {
  return rec.proc != rec.classProc;
}

// Runs from the destroyed signal, so it removes both maps' entries, and with them the window's
// properties, using only the pointer value of the half-destroyed object.
void forget(const QObject *object) {
  State &s = state();
  auto it = s.byWidget.find(object);
  if (it == s.byWidget.end()) return;
  s.windows.remove(it.value());
  s.byWidget.erase(it);
}

WindowHandle ensureHandle(QWidget *widget) {
  State &s = state();
  auto it = s.byWidget.constFind(widget);
  if (it != s.byWidget.constEnd()) return it.value();
  const WindowHandle h = s.next;
  s.next += kHandleStep;
  WindowRecord rec;
  rec.widget = widget;
  // Only the starting style. GetWindowLong later reports WS_VISIBLE from the widget's current
  // visibility rather than from this bit.
  rec.style = (widget->parentWidget() ? WS_CHILD : 0) | (widget->isVisible() ? WS_VISIBLE : 0);
  s.windows.insert(h, rec);
  s.byWidget.insert(widget, h);
  QObject::connect(widget, &QObject::destroyed, [](QObject *o) { forget(o); });
  return h;
}

// Delivers a Qt event as a message through the window's procedure. True when the event counts as
// handled (the widget processed it inside the call, or a hook consumed it).
bool dispatchEvent(WindowHandle hwnd, QObject *receiver, QEvent *event, uint32_t message, WParam wParam,
                   LParam lParam) {
  // Returning true stops Qt's own delivery. Either the widget already processed the event inside
  // DefWindowProc, or no procedure handed it on and it is consumed.
  WindowRecord *rec = record(hwnd);
  if (!rec) return false;
  State &s = state();
  s.deliveries.push_back(Delivery{hwnd, message, receiver, event, false});
  const size_t depth = s.deliveries.size();
  (void)CallWindowProc(rec->proc, hwnd, message, wParam, lParam);
  // Nested deliveries pop their own entries, so the entry at depth-1 is this call's. resize then
  // drops it, together with anything a nested call left above it.
  const bool delivered = s.deliveries.size() >= depth && s.deliveries[depth - 1].delivered;
  s.deliveries.resize(depth - 1);
  // A consumed message is finished: it must not travel on to a parent.
  if (!delivered) event->accept();
  return true;
}

// x goes into the low 16 bits and y into the high 16, sign-extended through int32. For example, x
// 10 and y -2 give 0xFFFE000A, a negative LParam.
LParam packPoint(int x, int y) {
  return static_cast<LParam>(
      static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu)));
}

// The delta goes into the high word and the key bits into the low word. For example, a notch of
// 120 with Shift held gives 0x00780004, and -120 gives 0xFF880000, sign-extended.
WParam wheelWParam(const QWheelEvent *we, int delta) {
  uint32_t keys = 0;
  const Qt::MouseButtons b = we->buttons();
  if (b & Qt::LeftButton) keys |= MK_LBUTTON;
  if (b & Qt::RightButton) keys |= MK_RBUTTON;
  if (b & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (we->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (we->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
  return static_cast<WParam>(static_cast<int32_t>((static_cast<uint32_t>(delta) << 16) | keys));
}

// As an application filter this sees every object's events. It acts only on mouse moves of the
// active popup, and always returns false so that the popup still gets the move.
bool PopupWatcher::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::MouseMove) return false;
  QWidget *popup = QApplication::activePopupWidget();
  if (!popup || watched != popup) return false;
  State &s = state();
  const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
  // Walks from the widget under the pointer up through its parents, stopping at the popup. Only
  // the first hooked window found is told, with wParam its own handle and lParam HTCAPTION (2).
  for (QWidget *w = QApplication::widgetAt(global); w && w != popup; w = w->parentWidget()) {
    auto it = s.byWidget.constFind(w);
    if (it == s.byWidget.constEnd()) continue;
    WindowRecord *rec = record(it.value());
    if (rec && isHooked(*rec)) {
      SendMessage(it.value(), WM_SETCURSOR, it.value(), HTCAPTION);
      break;
    }
  }
  return false;
}

// Unhooked windows are skipped even though the filter is removed on unhook, because the record
// check also covers windows whose widget is being destroyed.
bool Dispatcher::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Paint && type != QEvent::Wheel && type != QEvent::Enter && type != QEvent::MouseMove &&
      type != QEvent::Show && type != QEvent::Resize)
    return false;
  State &s = state();
  auto it = s.byWidget.constFind(watched);
  if (it == s.byWidget.constEnd()) return false;
  const WindowHandle hwnd = it.value();
  WindowRecord *rec = record(hwnd);
  if (!rec || !isHooked(*rec)) return false;

  switch (type) {
    case QEvent::Paint:
      return dispatchEvent(hwnd, watched, event, WM_PAINT, 0, 0);
    case QEvent::Wheel: {
      auto *we = static_cast<QWheelEvent *>(event);
      const int delta = we->angleDelta().y();
      if (delta == 0) return false;  // horizontal wheels are another message
      const QPoint g = we->globalPosition().toPoint();
      return dispatchEvent(hwnd, watched, event, WM_MOUSEWHEEL, wheelWParam(we, delta),
                           packPoint(g.x(), g.y()));
    }
    case QEvent::Enter:
    case QEvent::MouseMove:
      // A notification only: the widget still gets the event. The lParam is HTCLIENT in the low
      // word and WM_MOUSEMOVE in the high word (0x02000001).
      SendMessage(hwnd, WM_SETCURSOR, hwnd, packPoint(HTCLIENT, WM_MOUSEMOVE));
      return false;
    case QEvent::Show:
    case QEvent::Resize:
      // Returns false so that Qt's own show and resize handling still runs after the limits are
      // updated.
      refreshSizeLimits(hwnd);
      return false;
    default:
      return false;
  }
}

// Digits, letters and F1 to F12 map by offset; for example, 0x43 gives Key_A + 2, Key_C. Codes
// outside these ranges and the switch give Key_unknown.
int qtKeyFromVirtualKey(uint8_t vk) {
  if (vk >= 0x30 && vk <= 0x39) return Qt::Key_0 + (vk - 0x30);
  if (vk >= 0x41 && vk <= 0x5A) return Qt::Key_A + (vk - 0x41);
  if (vk >= 0x70 && vk <= 0x7B) return Qt::Key_F1 + (vk - 0x70);
  switch (vk) {
    case 8:
      return Qt::Key_Backspace;
    case 9:
      return Qt::Key_Tab;
    case 13:
      return Qt::Key_Return;
    case 16:
      return Qt::Key_Shift;
    case 17:
      return Qt::Key_Control;
    case 18:
      return Qt::Key_Alt;
    case 27:
      return Qt::Key_Escape;
    case 32:
      return Qt::Key_Space;
    case 33:
      return Qt::Key_PageUp;
    case 34:
      return Qt::Key_PageDown;
    case 35:
      return Qt::Key_End;
    case 36:
      return Qt::Key_Home;
    case 37:
      return Qt::Key_Left;
    case 38:
      return Qt::Key_Up;
    case 39:
      return Qt::Key_Right;
    case 40:
      return Qt::Key_Down;
    case 45:
      return Qt::Key_Insert;
    case 46:
      return Qt::Key_Delete;
    default:
      return Qt::Key_unknown;
  }
}

}  // namespace

// ---- Handles ---------------------------------------------------------------------------------

WindowHandle windowHandle(QWidget *widget) {
  return widget ? ensureHandle(widget) : 0;
}

QWidget *widgetFromHandle(WindowHandle hwnd) {
  WindowRecord *rec = record(hwnd);
  return rec ? rec->widget.data() : nullptr;
}

// For a hooked window only classProc changes, so the hook stays installed and later calls through
// to the new class procedure.
WindowHandle registerWindow(QWidget *widget, WindowProcedure classProcedure) {
  if (!widget) return 0;
  const WindowHandle h = ensureHandle(widget);
  WindowRecord *rec = record(h);
  if (rec && classProcedure) {
    const bool hooked = isHooked(*rec);
    rec->classProc = classProcedure;
    if (!hooked) rec->proc = classProcedure;
  }
  return h;
}

bool IsWindow(WindowHandle hwnd) {
  return record(hwnd) != nullptr;
}

// Deleting the widget emits destroyed, which removes the handle, so IsWindow is false afterwards.
// Qt deletes the child widgets with it.
bool DestroyWindow(WindowHandle hwnd) {
  QWidget *w = widgetFromHandle(hwnd);
  if (!w) return false;
  w->hide();
  w->setParent(nullptr);
  delete w;
  return true;
}

WindowHandle GetParent(WindowHandle hwnd) {
  QWidget *w = widgetFromHandle(hwnd);
  // A widget that is its own window returns 0 even when it has a parent widget. windowHandle gives
  // the parent a handle if it had none yet.
  if (!w || w->isWindow()) return 0;
  return windowHandle(w->parentWidget());
}

uint32_t GetWindowThreadProcessId(WindowHandle hwnd) {
  return IsWindow(hwnd) ? GetCurrentProcessId() : 0;
}

uint32_t GetCurrentProcessId() {
  return static_cast<uint32_t>(::getpid());
}

QRect GetClientRect(WindowHandle hwnd) {
  QWidget *w = widgetFromHandle(hwnd);
  return w ? QRect(0, 0, w->width(), w->height()) : QRect();
}

// ---- Properties ------------------------------------------------------------------------------

bool SetProp(WindowHandle hwnd, const QString &name, intptr_t value) {
  // Names are keyed in lower case: setting "Foo" and then "FOO" leaves one property named "Foo"
  // holding the second value. An empty name is refused.
  WindowRecord *rec = record(hwnd);
  if (!rec || name.isEmpty()) return false;
  const QString key = name.toLower();
  auto it = rec->props.find(key);
  if (it == rec->props.end())
    rec->props.insert(key, Property{name, value});
  else
    it->value = value;
  return true;
}

intptr_t GetProp(WindowHandle hwnd, const QString &name) {
  WindowRecord *rec = record(hwnd);
  if (!rec) return 0;
  auto it = rec->props.constFind(name.toLower());
  return it == rec->props.constEnd() ? 0 : it->value;
}

intptr_t RemoveProp(WindowHandle hwnd, const QString &name) {
  WindowRecord *rec = record(hwnd);
  if (!rec) return 0;
  auto it = rec->props.find(name.toLower());
  if (it == rec->props.end()) return 0;
  const intptr_t v = it->value;
  rec->props.erase(it);
  return v;
}

// The list is empty for a handle that is not a window, and sorting ignores case to match the keys.
QStringList EnumProps(WindowHandle hwnd) {
  QStringList names;
  if (WindowRecord *rec = record(hwnd)) {
    for (const Property &p : std::as_const(rec->props)) names << p.name;
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

// ---- Procedures ------------------------------------------------------------------------------

LResult DefWindowProc(WindowHandle hwnd, uint32_t message, WParam, LParam) {
  // The search runs from the newest delivery, so a nested delivery of the same message to the same
  // window finds the innermost entry. A message with no matching entry (plain SendMessage,
  // WM_GETMINMAXINFO) does nothing and returns 0.
  State &s = state();
  for (auto it = s.deliveries.rbegin(); it != s.deliveries.rend(); ++it) {
    if (it->hwnd != hwnd || it->message != message) continue;
    // A second call for the same delivery, such as a hook calling on twice, does not make the
    // widget process the event again.
    if (it->delivered) return 0;
    it->delivered = true;
    // The widget's own handling, bypassing the filter that routed the event here.
    QObject *receiver = it->receiver.data();
    QEvent *event = it->event;
    // QObject::event skips the event filters, so this does not re-enter the Dispatcher. A receiver
    // destroyed by a hook is skipped.
    if (receiver) receiver->event(event);
    return 0;
  }
  return 0;
}

WindowProcedure GetWindowProc(WindowHandle hwnd) {
  WindowRecord *rec = record(hwnd);
  return rec ? rec->proc : nullptr;
}

// The filter is added only on the change from unhooked to hooked, and removed only when the class
// procedure is put back, so chaining hooks does not install it twice. Callers keep the returned
// procedure to call on.
WindowProcedure SetWindowProc(WindowHandle hwnd, WindowProcedure procedure) {
  WindowRecord *rec = record(hwnd);
  if (!rec || !procedure) return nullptr;
  const WindowProcedure previous = rec->proc;
  const bool wasHooked = isHooked(*rec);
  rec->proc = procedure;
  const bool hooked = isHooked(*rec);
  if (hooked && !wasHooked) {
    rec->widget->installEventFilter(dispatcher());
  } else if (!hooked && wasHooked) {
    if (!state().dispatcher.isNull()) rec->widget->removeEventFilter(state().dispatcher);
    refreshSizeLimits(hwnd);  // give the widget its own limits back
  }
  return previous;
}

LResult CallWindowProc(WindowProcedure procedure, WindowHandle hwnd, uint32_t message, WParam wParam,
                       LParam lParam) {
  return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

LResult SendMessage(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) {
  WindowRecord *rec = record(hwnd);
  if (!rec) return 0;
  return CallWindowProc(rec->proc, hwnd, message, wParam, lParam);
}

// A window never hooked returns early. The first hooked call captures the widget's own limits. A
// window unhooked after limits were applied gets them back and clears limitsApplied. A hooked one
// is asked through WM_GETMINMAXINFO.
void refreshSizeLimits(WindowHandle hwnd) {
  WindowRecord *rec = record(hwnd);
  if (!rec || rec->inLimitRefresh) return;
  const bool hooked = isHooked(*rec);
  if (!hooked && !rec->limitsApplied) return;
  QWidget *w = rec->widget;
  if (!rec->limitsApplied) {
    rec->ownMin = w->minimumSize();
    rec->ownMax = w->maximumSize();
  }
  rec->inLimitRefresh = true;
  if (!hooked) {
    rec->limitsApplied = false;
    w->setMinimumSize(rec->ownMin);
    w->setMaximumSize(rec->ownMax);
    if (WindowRecord *again = record(hwnd)) again->inLimitRefresh = false;
    return;
  }
  rec->limitsApplied = true;

  MinMaxInfo info;
  QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect avail = screen->availableGeometry();
    info.ptMaxSize = {avail.width(), avail.height()};
    // The work area's offset from its screen's origin: a screen at (1920,0) whose available area
    // starts at (1920,30) gives (0,30).
    info.ptMaxPosition = {avail.x() - screen->geometry().x(), avail.y() - screen->geometry().y()};
  }
  info.ptMinTrackSize = {rec->ownMin.width(), rec->ownMin.height()};
  info.ptMaxTrackSize = {rec->ownMax.width(), rec->ownMax.height()};
  const QSize ownMin = rec->ownMin;
  // The hook may destroy the window or register others. record is null once the widget is gone, so
  // a non-null record after this also means w is still alive.
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));

  // The record pointer may be stale after calling out; look the window up again.
  rec = record(hwnd);
  if (!rec) return;
  // Qt needs a maximum no smaller than the minimum, and a window keeps at least one pixel.
  const int minW = std::clamp(info.ptMinTrackSize.x, 0, QWIDGETSIZE_MAX);
  // The answer is clamped. For example, min 300 x -5 with max 100 x 0 gives minimum 300 x 0 and
  // maximum 300 x 1.
  const int minH = std::clamp(info.ptMinTrackSize.y, 0, QWIDGETSIZE_MAX);
  const int maxW = std::clamp(info.ptMaxTrackSize.x, std::max(minW, 1), QWIDGETSIZE_MAX);
  const int maxH = std::clamp(info.ptMaxTrackSize.y, std::max(minH, 1), QWIDGETSIZE_MAX);
  (void)ownMin;
  // Sizes are set only when they differ, which avoids needless resize events.
  if (w->minimumSize() != QSize(minW, minH)) w->setMinimumSize(minW, minH);
  if (w->maximumSize() != QSize(maxW, maxH)) w->setMaximumSize(maxW, maxH);
  if ((rec = record(hwnd))) rec->inLimitRefresh = false;
}

// ---- Styles ----------------------------------------------------------------------------------

int32_t GetWindowLong(WindowHandle hwnd, int index) {
  WindowRecord *rec = record(hwnd);
  if (!rec) return 0;
  if (index == GWL_STYLE) {
    // Any WS_VISIBLE bit stored by SetWindowLong is ignored on reading. Indexes other than the two
    // style words give 0.
    int32_t style = rec->style & ~WS_VISIBLE;
    if (rec->widget->isVisible()) style |= WS_VISIBLE;
    return style;
  }
  if (index == GWL_EXSTYLE) return rec->exStyle;
  return 0;
}

int32_t SetWindowLong(WindowHandle hwnd, int index, int32_t value) {
  WindowRecord *rec = record(hwnd);
  if (!rec) return 0;
  int32_t previous = 0;
  if (index == GWL_STYLE) {
    previous = GetWindowLong(hwnd, GWL_STYLE);
    // Only the stored word changes; the widget is not shown, hidden or reparented. The previous
    // value comes from GetWindowLong, so it carries the live visibility.
    rec->style = value;
  } else if (index == GWL_EXSTYLE) {
    previous = rec->exStyle;
    rec->exStyle = value;
  }
  return previous;
}

bool SetWindowPos(WindowHandle hwnd, int x, int y, int cx, int cy, uint32_t flags) {
  QWidget *w = widgetFromHandle(hwnd);
  if (!w) return false;
  if (!(flags & SWP_NOMOVE)) w->move(x, y);
  // Negative sizes become 0. Other flags, such as SWP_NOZORDER, have no effect.
  if (!(flags & SWP_NOSIZE)) w->resize(std::max(cx, 0), std::max(cy, 0));
  if (flags & SWP_FRAMECHANGED) {
    // The procedure may destroy the window, so the widget is looked up again before the repaint.
    SendMessage(hwnd, WM_NCCALCSIZE, 0, 0);
    if (QWidget *again = widgetFromHandle(hwnd)) again->update();
  }
  return true;
}

// ---- Device contexts ---------------------------------------------------------------------------

DeviceContext GetDC(WindowHandle hwnd) {
  // For example, handle 0x10010 gives device context 0x40010010, and WindowFromDC subtracts the
  // offset again.
  return IsWindow(hwnd) ? hwnd + kDcOffset : 0;
}

WindowHandle WindowFromDC(DeviceContext dc) {
  // Values at or below the offset, including 0 and every window handle, give 0 before any lookup.
  if (dc <= kDcOffset) return 0;
  const WindowHandle h = dc - kDcOffset;
  return IsWindow(h) ? h : 0;
}

bool DrawFrameControl(DeviceContext dc, const QRect &rect, int type, int state) {
  if (type != DFC_SCROLL || state != DFCS_SCROLLSIZEGRIP) return false;
  QWidget *w = widgetFromHandle(WindowFromDC(dc));
  // Qt allows a QPainter on a widget only while it handles its paint event, which the Qt flag
  // tested here marks.
  if (!w || !w->testAttribute(Qt::WA_WState_InPaintEvent)) return false;
  QPainter painter(w);
  paintSizeGrip(painter, rect, w->palette());
  return true;
}

void paintSizeGrip(QPainter &painter, const QRect &rect, const QPalette &palette) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  painter.save();
  painter.setClipRect(rect);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const int right = rect.right();
  const int bottom = rect.bottom();
  // Ridges start at offsets 3, 7, 11, ... below the side length. A 12-pixel side gives three
  // ridges, while a 16-pixel side also gets one at 15. The clip keeps each line inside rect, and
  // save and restore leave the caller's painter unchanged.
  const int size = std::min(rect.width(), rect.height());
  const QColor light = palette.color(QPalette::Light);
  const QColor shadow = palette.color(QPalette::Dark);
  // Three ridges of diagonal lines in the bottom-right corner, each a light line above two shadow lines.
  for (int offset = 3; offset < size; offset += 4) {
    painter.setPen(light);
    painter.drawLine(QPoint(right - offset - 1, bottom), QPoint(right, bottom - offset - 1));
    painter.setPen(shadow);
    painter.drawLine(QPoint(right - offset, bottom), QPoint(right, bottom - offset));
    painter.drawLine(QPoint(right - offset + 1, bottom), QPoint(right, bottom - offset + 1));
  }
  painter.restore();
}

// ---- Keyboard --------------------------------------------------------------------------------

void keybd_event(uint8_t virtualKey, uint8_t, uint32_t flags) {
  // The scan code is ignored and no modifier state is kept, so a synthesized Shift does not change
  // later keys. Because the event is posted, it arrives after this returns.
  QWidget *target = QApplication::activePopupWidget();
  if (!target) target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) return;
  const QEvent::Type type = (flags & KEYEVENTF_KEYUP) ? QEvent::KeyRelease : QEvent::KeyPress;
  QCoreApplication::postEvent(target, new QKeyEvent(type, qtKeyFromVirtualKey(virtualKey), Qt::NoModifier));
}

// ---- Placing top-level windows ----------------------------------------------------------------

namespace {

// A coordinate or side from a setting, kept within a range where pixel arithmetic cannot overflow.
double sane(double v, double fallback) {
  // NaN and infinities give the fallback. Clamping to ±1e7 keeps sums such as left + width far
  // inside what qRound can turn into an int.
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, -1e7, 1e7);
}

// Length of the common part of two intervals, 0 when they do not meet: [0,100] and [80,200] give
// 20.
double overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

QRect placeTitleBarOnScreen(const QRectF &client, int titleBar, const QList<QRect> &workAreas) {
  // With no work areas the client rectangle is returned only rounded.
  if (workAreas.isEmpty()) return client.toAlignedRect();
  const int bar = std::max(0, titleBar);
  QRect bounds;
  for (const QRect &wa : workAreas) bounds |= wa;
  // A missing top defaults to bar pixels below the top of the bounds, so that the title bar is
  // inside. A missing size defaults to 80% of the first work area.
  double left = sane(client.left(), bounds.left());
  double top = sane(client.top(), bounds.top() + bar);
  double width = sane(client.width(), 0);
  double height = sane(client.height(), 0);
  if (width < 1) width = std::max(1.0, workAreas.front().width() * 0.8);
  if (height < 1) height = std::max(1.0, workAreas.front().height() * 0.8);
  width = std::min(width, double(bounds.width()));
  height = std::min(height, double(std::max(1, bounds.height() - bar)));

  // The title bar strip above the client area.
  const double barTop = top - bar, barBottom = bar > 0 ? top : top + 1;
  // Example: work areas (0,0,1920,1040) and (1920,0,1280,1024), bar 30, client (3000,500,800,600).
  // The strip 470..500 fits vertically, and 200 pixels overlap the second area, at least the grip
  // of 64, so the window stays.
  const double grip = std::min(width, double(kTitleBarGrip));
  for (const QRect &wa : workAreas) {
    const double waRight = wa.left() + double(wa.width()), waBottom = wa.top() + double(wa.height());
    const bool wholeHeight = barTop >= wa.top() && barBottom <= waBottom;
    if (wholeHeight && overlap(left, left + width, wa.left(), waRight) >= grip)
      return QRect(qRound(left), qRound(top), qRound(width), qRound(height));
  }

  // Move into the work area the window overlaps most, else the nearest one.
  const QRect *target = nullptr;
  // With client (3180,500,800,600) only 20 pixels overlap, so the window moves. The second area
  // overlaps it by 20 × 554, and the result is (2400,424,800,600) after clamping.
  double best = 0;
  for (const QRect &wa : workAreas) {
    const double area = overlap(left, left + width, wa.left(), wa.left() + double(wa.width())) *
                        overlap(barTop, top + height, wa.top(), wa.top() + double(wa.height()));
    if (area > best) best = area, target = &wa;
  }
  // No area overlaps the window at all, so the nearest one by the squared distance from the
  // window's centre is chosen.
  if (!target) {
    const double cx = left + width / 2, cy = top + height / 2;
    best = std::numeric_limits<double>::infinity();
    for (const QRect &wa : workAreas) {
      const double dx = std::max({wa.left() - cx, 0.0, cx - (wa.left() + double(wa.width()))});
      const double dy = std::max({wa.top() - cy, 0.0, cy - (wa.top() + double(wa.height()))});
      if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, target = &wa;
    }
  }
  const QRect &wa = *target;
  width = std::min(width, double(wa.width()));
  height = std::min(height, double(std::max(1, wa.height() - bar)));
  left = std::clamp(left, double(wa.left()), wa.left() + double(wa.width()) - width);
  top = std::clamp(top, double(wa.top() + bar), wa.top() + double(wa.height()) - height);
  return QRect(qRound(left), qRound(top), qRound(width), qRound(height));
}

QRect placeTitleBarOnScreen(const QRectF &client, const QWidget *window) {
  QList<QRect> areas;
  // The primary screen goes first because a missing size defaults from the first work area.
  if (QScreen *primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
  for (QScreen *screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) areas << screen->availableGeometry();
  if (areas.isEmpty()) return client.toAlignedRect();
  int bar = GetSystemMetrics(SM_CYCAPTION);
  if (window && window->isVisible()) {
    // The title bar height is the gap between the frame's top and the client area's top, once the
    // window is shown. Otherwise the system caption height is used.
    const int known = window->geometry().top() - window->frameGeometry().top();
    if (known > 0) bar = known;
  }
  return placeTitleBarOnScreen(client, bar, areas);
}

}  // namespace ombrix
