// PainterDC: lends a QPainter out as a device context number, for code that draws "into a device
// context" (a printer page, a preview page). The number is valid while the PainterDC lives.
#pragma once

#include "platform/win/window.h"

class QPainter;

namespace ombrix {

class PainterDC {
 public:
  explicit PainterDC(QPainter &painter);
  ~PainterDC();
  PainterDC(const PainterDC &) = delete;
  PainterDC &operator=(const PainterDC &) = delete;

  DeviceContext handle() const { return handle_; }

  // The painter lent under `dc`; nullptr when the number is not (or no longer) one of ours.
  static QPainter *painterOf(DeviceContext dc);

 private:
  DeviceContext handle_;
};

}  // namespace ombrix
