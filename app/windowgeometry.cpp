/*
 * Converts window geometry between Qt pixels and twips, and window states to and from the stored
 * state code. Every rectangle goes through pixelsToTwipsX/Y or twipsToPixelsX/Y one axis at a
 * time. setOuterGeometryTwips reads the current frame before moving, so it must run on a window
 * whose frame geometry is already known. The work area is taken from the window's own screen, then
 * the screen under its frame centre, then the primary screen.
 */
#include "windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "outside/windowutil.h"
#include "platform/win/metrics.h"

namespace ombrix {

QRectF outerGeometryTwips(const QWidget *window) {
  const QRect outer = window->frameGeometry();
  return QRectF(pixelsToTwipsX(outer.x()), pixelsToTwipsY(outer.y()), pixelsToTwipsX(outer.width()),
                pixelsToTwipsY(outer.height()));
}

void setOuterGeometryTwips(QWidget *window, double left, double top, double width, double height) {
  // The frame adds to the client size; keep the outer size what was asked.
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  // The frame thickness is taken from the current geometry; for example, a frame of 1000x800
  // around a client of 984x770 gives 16x30, so a width that converts to 1000 pixels resizes the
  // client to 984.
  const int extraW = frame.width() - client.width();
  const int extraH = frame.height() - client.height();
  window->move(twipsToPixelsX(left), twipsToPixelsY(top));
  // std::max keeps the client at least 1x1 when the asked size is smaller than the frame.
  window->resize(std::max(1, twipsToPixelsX(width) - extraW), std::max(1, twipsToPixelsY(height) - extraH));
}

int32_t windowStateCode(const QWidget *window) {
  if (window->isMinimized()) return 1;
  // Full screen is a maximized window that also covers the panels.
  if (window->isMaximized() || window->isFullScreen() || isFullScreenRequested(window)) return 2;
  return 0;
}

void applyWindowStateCode(QWidget *window, int32_t code) {
  // Only the minimized and maximized bits are cleared, so other bits such as full screen stay;
  // code 0 or any unknown code leaves both cleared.
  Qt::WindowStates state = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (code == 1) state |= Qt::WindowMinimized;
  else if (code == 2) state |= Qt::WindowMaximized;
  window->setWindowState(state);
}

QRect workAreaPixels(const QWidget *window) {
  QScreen *screen = nullptr;
  if (window && window->windowHandle()) screen = window->windowHandle()->screen();
  if (!screen && window) screen = QGuiApplication::screenAt(window->frameGeometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The fixed 1024x768 rectangle is used only when no screen exists at all.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRectF workAreaTwips(const QWidget *window) {
  const QRect r = workAreaPixels(window);
  return QRectF(pixelsToTwipsX(r.x()), pixelsToTwipsY(r.y()), pixelsToTwipsX(r.width()),
                pixelsToTwipsY(r.height()));
}

}  // namespace ombrix
