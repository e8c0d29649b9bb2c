#include "platform/rasterview/painterdc.h"

#include <QHash>

namespace ombrix {

namespace {
// Window device contexts of platform/win are 0x40000000 + handle; painters get numbers of their own.
constexpr DeviceContext kPainterDcBase = 0x70000000;
DeviceContext nextOffset = 1;

QHash<DeviceContext, QPainter *> &painters() {
  static QHash<DeviceContext, QPainter *> table;
  return table;
}
}  // namespace

PainterDC::PainterDC(QPainter &painter) : handle_(kPainterDcBase + nextOffset) {
  nextOffset = nextOffset >= 0x0FFFFFFF ? 1 : nextOffset + 1;
  painters().insert(handle_, &painter);
}

PainterDC::~PainterDC() { painters().remove(handle_); }

QPainter *PainterDC::painterOf(DeviceContext dc) { return painters().value(dc, nullptr); }

}  // namespace ombrix
