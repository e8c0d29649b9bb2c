/*
 * Implements the progress control as a QWidget registered under a window handle. create builds the
 * widget and registers procedure, which finds the widget from the handle and passes each message
 * to handle. handle keeps the range, position, step and colours, clamps the position through
 * setPos and schedules repaints. paintEvent draws the background, the optional static edge and the
 * bar from barArea and filledRect. A control's version is fixed at construction, so
 * setProgressControlVersion affects only controls created afterwards.
 */
#include "platform/win/progresscontrol.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {
// Shared by every control; create reads it when each control is made.
int gVersion = 600;

// A colour of the control: CLR_DEFAULT (and any value with a high byte, such as CLR_NONE) means
// the system colour.
QColor shownColor(ColorRef value, int systemIndex) {
  // The high-byte test covers CLR_DEFAULT (0xFF000000) and CLR_NONE alike.
  if ((value & 0xFF000000u) != 0) return colorFromRef(GetSysColor(systemIndex));
  return colorFromRef(value);
}

LResult makeLong(int32_t low, int32_t high) {
  // Packs low into bits 0–15 and high into bits 16–31: low 0 and high 100 give 0x00640000. Bits
  // above 16 in low are lost.
  return static_cast<LResult>(
      static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFFu)));
}
}  // namespace

int progressControlVersion() {
  return gVersion;
}
void setProgressControlVersion(int version) {
  gVersion = version;
}

// Below version 470 the smooth and vertical bits are dropped from style_, so smooth() and
// vertical() report false for such a control.
ProgressControl::ProgressControl(QWidget *parent, int32_t style, int version)
    : QWidget(parent),
      style_(version >= 470 ? style : style & ~(PBS_SMOOTH | PBS_VERTICAL)),
      version_(version) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

WindowHandle ProgressControl::create(QWidget *parent, int32_t style, int x, int y, int width, int height) {
  auto *control = new ProgressControl(parent, style, gVersion);
  const WindowHandle h = registerWindow(control, &ProgressControl::procedure);
  // The window layer stores the style bits exactly as passed, including any bits the constructor
  // dropped from style_.
  SetWindowLong(h, GWL_STYLE, style);
  // Negative sizes become 0.
  control->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  if (style & WS_VISIBLE) control->show();
  return h;
}

LResult ProgressControl::procedure(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) {
  auto *control = qobject_cast<ProgressControl *>(widgetFromHandle(hwnd));
  // A handle that maps to no ProgressControl is answered with 0.
  if (!control) return 0;
  return control->handle(message, wParam, lParam);
}

int32_t ProgressControl::setPos(int32_t pos) {
  const int32_t previous = pos_;
  // Clamps into the range whichever way round it was set, so low 100 and high 0 still clamp to
  // 0..100; returns the old position.
  pos_ = std::clamp(pos, std::min(low_, high_), std::max(low_, high_));
  if (pos_ != previous) update();
  return previous;
}

LResult ProgressControl::handle(uint32_t message, WParam wParam, LParam lParam) {
  const WindowHandle self = ombrix::windowHandle(this);
  switch (message) {
    case PBM_SETRANGE: {
      // The old range is packed before the new one replaces it, and setPos then pulls the position
      // into the new range.
      const LResult previous = makeLong(low_, high_);
      low_ = static_cast<int32_t>(lParam & 0xFFFF);  // 16-bit ranges are unsigned
      high_ = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
      setPos(pos_);
      update();
      return previous;
    }
    case PBM_SETRANGE32: {
      if (version_ < 470) return 0;  // unknown to an older control
      const LResult previous = makeLong(low_, high_);
      // Both parameters are taken whole as signed 32-bit values, while the previous range returned
      // is packed into 16-bit halves by makeLong.
      low_ = static_cast<int32_t>(wParam);
      high_ = static_cast<int32_t>(lParam);
      setPos(pos_);
      update();
      return previous;
    }
    case PBM_GETRANGE: {
      if (lParam) {
        auto *range = reinterpret_cast<PBRange *>(lParam);
        range->iLow = low_;
        range->iHigh = high_;
      }
      // A nonzero wParam returns the low end and zero returns the high end; a null lParam skips
      // filling the record.
      return wParam ? low_ : high_;
    }
    case PBM_SETPOS:
      return setPos(static_cast<int32_t>(wParam));
    case PBM_DELTAPOS:
      // The delta is relative to the current position and is clamped like PBM_SETPOS.
      return setPos(pos_ + static_cast<int32_t>(wParam));
    case PBM_GETPOS:
      return pos_;
    case PBM_SETSTEP: {
      const int32_t previous = step_;
      // The step is not checked, so a negative step makes PBM_STEPIT move downwards.
      step_ = static_cast<int32_t>(wParam);
      return previous;
    }
    case PBM_STEPIT: {
      const int32_t previous = pos_;
      int64_t next = static_cast<int64_t>(pos_) + step_;
      // Passing the high end wraps by the excess: with range 0–100, position 95 and step 10, next
      // is 105, which becomes 0 + 5 = 5. Falling below the low end stops at the low end.
      if (next > std::max(low_, high_)) next = std::min(low_, high_) + (next - std::max(low_, high_));
      if (next < std::min(low_, high_)) next = std::min(low_, high_);
      // The int64 arithmetic keeps pos_ + step_ from overflowing; the value is clamped to int32
      // first, and setPos then clamps it to the range.
      setPos(static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
      return previous;
    }
    case PBM_SETBARCOLOR: {
      // Below version 471 the colour messages change nothing and return 0.
      if (version_ < 471) return 0;
      const ColorRef previous = bar_;
      bar_ = static_cast<ColorRef>(lParam);
      update();
      return static_cast<LResult>(previous);
    }
    case CCM_SETBKCOLOR: {
      if (version_ < 471) return 0;
      const ColorRef previous = bk_;
      bk_ = static_cast<ColorRef>(lParam);
      update();
      return static_cast<LResult>(previous);
    }
    default:
      return DefWindowProc(self, message, wParam, lParam);
  }
}

QRect ProgressControl::barArea() const {
  const bool edge = GetWindowLong(ombrix::windowHandle(const_cast<ProgressControl *>(this)), GWL_EXSTYLE) &
                    WS_EX_STATICEDGE;
  // With WS_EX_STATICEDGE the bar sits 2 pixels in from each side; without it, 1 pixel.
  const int inset = (edge ? 1 : 0) + 1;  // the edge and one pixel of background around the bar
  return rect().adjusted(inset, inset, -inset, -inset);
}

QRect ProgressControl::filledRect() const {
  const QRect area = barArea();
  const int64_t span = static_cast<int64_t>(high_) - low_;
  // An empty or reversed range (high not above low) draws no bar, although setPos still accepts
  // positions in it.
  if (span <= 0 || area.isEmpty()) return {};
  const double fraction = std::clamp(static_cast<double>(static_cast<int64_t>(pos_) - low_) / span, 0.0, 1.0);
  if (vertical()) {
    // For an area 50 pixels tall at 40%, the bar is 20 pixels high, anchored at the bottom.
    const int h = static_cast<int>(std::lround(area.height() * fraction));
    return QRect(area.left(), area.bottom() - h + 1, area.width(), h);
  }
  const int w = static_cast<int>(std::lround(area.width() * fraction));
  return QRect(area.left(), area.top(), w, area.height());
}

void ProgressControl::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), shownColor(bk_, COLOR_BTNFACE));
  const bool edge = GetWindowLong(ombrix::windowHandle(this), GWL_EXSTYLE) & WS_EX_STATICEDGE;
  // Shadow on the top and left with highlight on the bottom and right gives the sunken look; a
  // widget 1 pixel wide or high skips the edge.
  if (edge && width() > 1 && height() > 1) {
    p.setPen(colorFromRef(GetSysColor(COLOR_BTNSHADOW)));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(colorFromRef(GetSysColor(COLOR_BTNHIGHLIGHT)));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  }
  const QRect filled = filledRect();
  if (filled.isEmpty()) return;
  const QColor bar = shownColor(bar_, COLOR_HIGHLIGHT);
  if (smooth()) {
    p.fillRect(filled, bar);
    return;
  }
  // Blocks two thirds as long as the bar is thick, two pixels apart; a block that is begun is drawn whole
  // (clipped to the bar).
  const QRect area = barArea();
  // The clip stops a whole last block from running over the inset background and edge.
  p.setClipRect(area);
  if (vertical()) {
    // In an area 18 pixels thick, a block is 12 pixels long and blocks start every 14 pixels; a
    // block is never shorter than 2 pixels.
    const int block = std::max(2, area.width() * 2 / 3);
    for (int bottom = area.bottom(); bottom >= filled.top(); bottom -= block + 2)
      p.fillRect(QRect(area.left(), bottom - block + 1, area.width(), block), bar);
  } else {
    const int block = std::max(2, area.height() * 2 / 3);
    // Blocks are drawn while their start lies within the filled part, so the last block may reach
    // beyond the filled length.
    for (int left = area.left(); left <= filled.right(); left += block + 2)
      p.fillRect(QRect(left, area.top(), block, area.height()), bar);
  }
}

}  // namespace ombrix
