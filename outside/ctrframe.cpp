#include "outside/ctrframe.h"

#include <QPainter>
#include <cmath>

#include "platform/runtime/componenterror.h"
#include "platform/win/colors.h"
#include "platform/win/metrics.h"

namespace ombrix {

ctrFrame::ctrFrame(QWidget *parent) : QWidget(parent) {
  setAutoFillBackground(true);
}

void ctrFrame::setBorderStyle(int32_t style) {
  borderStyle_ = style;
  update();
}

void ctrFrame::Move(double left, double top, double width, double height) {
  if (width < 0 || height < 0)
    throw ComponentError(380, QStringLiteral("ztFrame.ctrFrame"), QStringLiteral("Invalid property value"));
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
  const int x = static_cast<int>(std::lround(left / tx));
  const int y = static_cast<int>(std::lround(top / ty));
  // The right and bottom edges are rounded on their own, so that neighbours keep their gaps.
  const int r = static_cast<int>(std::lround((left + width) / tx));
  const int b = static_cast<int>(std::lround((top + height) / ty));
  setGeometry(x, y, std::max(r - x, 0), std::max(b - y, 0));
}

void ctrFrame::Refresh() {
  repaint();
}

void ctrFrame::paintEvent(QPaintEvent *) {
  if (borderStyle_ == 0 || width() < 2 || height() < 2) return;
  QPainter p(this);
  const int r = width() - 1, b = height() - 1;
  if (borderStyle_ == 1) {
    p.setPen(colorFromRef(GetSysColor(COLOR_WINDOWFRAME)));
    p.drawRect(0, 0, r, b);
    return;
  }
  p.setPen(colorFromRef(GetSysColor(COLOR_BTNSHADOW)));
  p.drawLine(0, 0, r, 0);
  p.drawLine(0, 0, 0, b);
  p.setPen(colorFromRef(GetSysColor(COLOR_BTNHIGHLIGHT)));
  p.drawLine(0, b, r, b);
  p.drawLine(r, 0, r, b);
}

}  // namespace ombrix
