// Outer window geometry in twips, as the windows persist and snap it.
#pragma once

#include <QRectF>
#include <cstdint>

class QWidget;

namespace ombrix {

// Outer (frame) rectangle of a window in twips.
QRectF outerGeometryTwips(const QWidget *window);
// Moves and sizes a window so that its outer rectangle is the given one in twips (a window that
// has not been shown yet has no frame to allow for). Stored places use the normal geometry
// instead (QWidget::normalGeometry, placed with placeTitleBarOnScreen).
void setOuterGeometryTwips(QWidget *window, double left, double top, double width, double height);
// Window state as stored: 0 normal, 1 minimized, 2 maximized (or full screen).
int32_t windowStateCode(const QWidget *window);
void applyWindowStateCode(QWidget *window, int32_t code);
// Work area of the screen that holds the window (or the primary screen), in pixels and in twips.
QRect workAreaPixels(const QWidget *window);
QRectF workAreaTwips(const QWidget *window);

}  // namespace ombrix
