#include "outside/desktoparea.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace ombrix {

clsDesktopArea::clsDesktopArea(QObject *parent) : QObject(parent) {}

int32_t clsDesktopArea::GetDesktopArea(int32_t &lngLeft, int32_t &lngTop, int32_t &lngWidth,
                                       WindowHandle hwnd) {
  QScreen *screen = nullptr;
  if (QWidget *w = widgetFromHandle(hwnd)) screen = w->screen();
  if (!screen && QApplication::activeWindow()) screen = QApplication::activeWindow()->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) {
    lngLeft = lngTop = lngWidth = 0;
    return 0;
  }
  const QRect area = screen->availableGeometry();
  lngLeft = area.x();
  lngTop = area.y();
  lngWidth = area.width();
  return area.height();
}

}  // namespace ombrix
