/*
 * Converts between twips and pixels using the primary screen's logical DPI. System metric queries
 * are answered from the screen geometry and the application's QStyle, with fixed fallbacks when
 * either is missing. The factors are read at every call, so a DPI change takes effect at once.
 */
#include "platform/win/metrics.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <cmath>

namespace ombrix {

namespace {

double factor(bool horizontal) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) return 15.0;
  const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  // At 96 DPI this is 1440/96 = 15 and at 144 DPI it is 10; a missing screen or a non-positive DPI
  // gives 15.
  return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int styleMetric(QStyle::PixelMetric metric, int fallback) {
  // Without a QApplication object no style is asked; a style answer of 0 or less also gives the
  // fallback.
  const QStyle *style = qApp ? QApplication::style() : nullptr;
  const int v = style ? style->pixelMetric(metric) : 0;
  return v > 0 ? v : fallback;
}

}  // namespace

double twipsPerPixelX() {
  return factor(true);
}
double twipsPerPixelY() {
  return factor(false);
}

int twipsToPixelsX(double twips) {
  // Rounds half away from zero: 22.5 twips at 15 twips per pixel is 1.5, which gives 2 pixels.
  return static_cast<int>(std::lround(twips / twipsPerPixelX()));
}
int twipsToPixelsY(double twips) {
  return static_cast<int>(std::lround(twips / twipsPerPixelY()));
}
double pixelsToTwipsX(int pixels) {
  return pixels * twipsPerPixelX();
}
double pixelsToTwipsY(int pixels) {
  return pixels * twipsPerPixelY();
}

int GetSystemMetrics(int index) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  switch (index) {
    case SM_CXSCREEN:
      // The full geometry of the primary screen, not its available area; 0 when there is no
      // screen.
      return screen ? screen->geometry().width() : 0;
    case SM_CYSCREEN:
      return screen ? screen->geometry().height() : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return styleMetric(QStyle::PM_ScrollBarExtent, 17);
    case SM_CYCAPTION:
      return styleMetric(QStyle::PM_TitleBarHeight, 23);
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXHTHUMB:
      return styleMetric(QStyle::PM_ScrollBarSliderMin, 17);
    case SM_CXICON:
    case SM_CYICON:
      return styleMetric(QStyle::PM_LargeIconSize, 32);
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    default:
      return 0;
  }
}

}  // namespace ombrix
