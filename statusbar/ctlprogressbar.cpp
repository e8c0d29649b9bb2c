/*
 * Wraps a platform progress control as a child window inside a Qt widget. Each property lives in a
 * member; a setter that changes it raises PropertyChanged and, when a child exists, sends the
 * matching message. The child is built by InitProperties or ReadProperties, rebuilt by
 * recreateChild when Smooth or Orientation changes, and sized to the contents rect in whole
 * pixels. Border styles are extended window styles whose frame change comes back through procedure
 * as WM_NCCALCSIZE, where frameChanged sets the margins and refits the child.
 */
#include "statusbar/ctlprogressbar.h"

#include <QPainter>

#include "platform/runtime/variant.h"
#include "platform/win/metrics.h"
#include "platform/win/progresscontrol.h"

namespace ombrix {

namespace {
constexpr ColorRef kDefaultForeColor = 0x8000000Du;  // highlight
constexpr ColorRef kDefaultBackColor = 0x8000000Fu;  // button face
constexpr ColorRef kForced = 0xFFFFFFFFu;            // −1: makes the next set act
// Pixel width of the sunken edge on each side; frameChanged uses it as the contents margin, so the
// child never covers the two rings paintEvent draws.
constexpr int kClientEdge = 2;

Variant colorVariant(ColorRef c) {
  // Stored as signed 32-bit values so colors with the top bit set round-trip bit for bit through
  // colorFrom; 0xFFFFFFFF is stored as −1.
  return Variant(static_cast<int32_t>(c));
}
ColorRef colorFrom(const Variant &v) {
  return static_cast<ColorRef>(v.toInt32());
}
}  // namespace

ctlProgressBar::ctlProgressBar(QWidget *parent) : QWidget(parent) {
  registerWindow(this, &ctlProgressBar::procedure);
}

ctlProgressBar::~ctlProgressBar() {
  destroyChild();
}

LResult ctlProgressBar::procedure(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) {
  if (message == WM_NCCALCSIZE) {
    // Handles a frame recalculation, such as the one setBorderStyle triggers, by resetting the
    // margins and the child's geometry; returning 0 skips default processing for this message.
    if (auto *self = qobject_cast<ctlProgressBar *>(widgetFromHandle(hwnd))) self->frameChanged();
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- lifecycle -------------------------------------------------------------------------------

void ctlProgressBar::InitProperties() {
  // With no child yet these setters only store and report, so createChild builds the child once
  // with the chosen styles.
  setSmooth(false);
  setOrientation(epbHorizontal);
  createChild();
  // Runs after createChild so the new child gets its static edge in the same pass.
  setBorderStyle(epbBorderStyleSingle);
  // The container's background, kept only: the child shows its own until the next BackColor set.
  const QWidget *container = parentWidget();
  backColor_ =
      container ? refFromColor(container->palette().color(container->backgroundRole())) : kDefaultBackColor;
}

void ctlProgressBar::ReadProperties(const PropertyBag &bag) {
  // On a first read no child exists, so Smooth and Orientation only store here and the child is
  // created once, after them, with those styles.
  setSmooth(bag.readProperty("Smooth", false).toBool());
  setOrientation(bag.readProperty("Orientation", int32_t(epbHorizontal)).toInt32());
  createChild();
  // so the exstyles reach both windows even when the stored style equals the one an earlier call
  // left.
  borderStyle_ = -1;  // always applied
  setBorderStyle(bag.readProperty("BorderStyle", int32_t(epbBorderStyleSingle)).toInt32());
  setForeColor(colorFrom(bag.readProperty("ForeColor", colorVariant(kDefaultForeColor))));
  setBackColor(colorFrom(bag.readProperty("BackColor", colorVariant(kDefaultBackColor))));
  setMin(bag.readProperty("Min", int32_t(0)).toInt32());
  setMax(bag.readProperty("Max", int32_t(100)).toInt32());
  setStep(bag.readProperty("Step", int32_t(1)).toInt32());
}

void ctlProgressBar::WriteProperties(PropertyBag &bag) const {
  bag.writeProperty("BorderStyle", borderStyle_, int32_t(epbBorderStyleSingle));
  bag.writeProperty("Smooth", smooth_, false);
  bag.writeProperty("Orientation", orientation_, int32_t(epbHorizontal));
  bag.writeProperty("ForeColor", colorVariant(foreColor_), colorVariant(kDefaultForeColor));
  bag.writeProperty("BackColor", colorVariant(backColor_), colorVariant(kDefaultBackColor));
  bag.writeProperty("Min", min_, int32_t(0));
  bag.writeProperty("Max", max_, int32_t(100));
  bag.writeProperty("Step", step_, int32_t(1));
}

// ---- the child control -----------------------------------------------------------------------

QSize ctlProgressBar::childPixelSize() const {
  // Inner size in twips, then whole pixels: round(twips) \ round(twips per pixel).
  const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
  const QRect inner = contentsRect();
  // Example: 100 pixels at 14.4 twips per pixel are 1440 twips; the factor rounds to 14 and
  // integer division gives 102 pixels. A factor that rounds to 0 or less gives 0.
  const auto px = [](double twips, double factor) {
    const int64_t f = static_cast<int64_t>(roundHalfEven(factor));
    return f > 0 ? static_cast<int>(static_cast<int64_t>(roundHalfEven(twips)) / f) : 0;
  };
  return QSize(px(inner.width() * tx, tx), px(inner.height() * ty, ty));
}

void ctlProgressBar::destroyChild() {
  if (child_ != 0) DestroyWindow(child_);
  child_ = 0;
}

void ctlProgressBar::createChild() {
  // Any earlier child is destroyed first; if creation fails child_ stays 0 and every setter just
  // stores its value.
  destroyChild();
  int32_t style = WS_CHILD | WS_VISIBLE;
  if (orientation_ == epbVertical) style |= PBS_VERTICAL;
  if (smooth_) style |= PBS_SMOOTH;
  const QSize size = childPixelSize();
  const QPoint origin = contentsRect().topLeft();
  child_ = ProgressControl::create(this, style, origin.x(), origin.y(), size.width(), size.height());
  if (child_ == 0) return;
  // The child starts with its own range and step (0–100, 10); it is given the ones this control
  // reports so that the bar and the properties agree.
  sendRange();
  SendMessage(child_, PBM_SETSTEP, step_, 0);
  SendMessage(child_, PBM_SETPOS, position_, 0);
}

void ctlProgressBar::recreateChild() {
  // The current values are copied before createChild; each field is then reset to a value its
  // setter cannot match, so the following set acts and reapplies the value to the new child,
  // raising PropertyChanged again.
  const int32_t border = borderStyle_;
  const int32_t position = position_;
  const ColorRef back = backColor_;
  const ColorRef fore = foreColor_;
  createChild();
  position_ = -1;
  setPosition(position);
  borderStyle_ = -1;
  setBorderStyle(border);
  backColor_ = kForced;
  setBackColor(back);
  foreColor_ = kForced;
  setForeColor(fore);
}

void ctlProgressBar::sendRange() {
  if (child_ == 0) return;
  SendMessage(child_, PBM_SETRANGE32, min_, max_);
  PBRange range;
  const LResult high = SendMessage(child_, PBM_GETRANGE, 0, reinterpret_cast<LParam>(&range));
  const LResult low = SendMessage(child_, PBM_GETRANGE, 1, reinterpret_cast<LParam>(&range));
  // PBM_GETRANGE returns the high limit for wParam 0 and the low one for wParam 1; a mismatch
  // means the 32-bit range was not taken.
  if (high != max_ || low != min_) {
    // An older control without 32-bit ranges: the low 16 bits of each limit.
    const uint32_t packed =
        (static_cast<uint32_t>(min_) & 0xFFFFu) | ((static_cast<uint32_t>(max_) & 0xFFFFu) << 16);
    // Example: Min 0 and Max 70000 pack 0 in the low word and 70000 & 0xFFFF = 4464 in the high
    // word.
    SendMessage(child_, PBM_SETRANGE, 0, static_cast<LParam>(static_cast<int32_t>(packed)));
  }
  // The child clamps its position into each range it gets: under the range at creation (1..100) a
  // Position of 0 became 1, which a later range of 0..100 would keep as a chunk of bar. It shows
  // the control's Position again, as far as the new range allows.
  SendMessage(child_, PBM_SETPOS, position_, 0);
}

LParam ctlProgressBar::translated(ColorRef color) const {
  ColorRef rgb = 0;
  // OleTranslateColor resolves a system-color reference to RGB; when it fails, a value with all
  // bits set is sent instead.
  return static_cast<LParam>(OleTranslateColor(color, rgb) ? rgb : 0xFFFFFFFFu);
}

void ctlProgressBar::frameChanged() {
  // Only the 3D border style sets WS_EX_CLIENTEDGE on this window, so only it gets a margin; every
  // other style gets none.
  const bool edge = GetWindowLong(ombrix::windowHandle(this), GWL_EXSTYLE) & WS_EX_CLIENTEDGE;
  const int m = edge ? kClientEdge : 0;
  setContentsMargins(m, m, m, m);
  if (QWidget *child = widgetFromHandle(child_)) {
    child->setGeometry(QRect(contentsRect().topLeft(), childPixelSize()));
  }
  update();
}

// ---- properties ------------------------------------------------------------------------------

void ctlProgressBar::setOrientation(int32_t value) {
  if (value == orientation_) return;
  orientation_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("Orientation"));
  // The vertical and smooth styles are given only at creation in createChild, so a change with a
  // child present rebuilds it.
  if (child_ != 0) recreateChild();
}

void ctlProgressBar::setSmooth(bool value) {
  if (value == smooth_) return;
  smooth_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("Smooth"));
  if (child_ != 0) recreateChild();
}

void ctlProgressBar::setBorderStyle(int32_t value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("BorderStyle"));
  const WindowHandle self = ombrix::windowHandle(this);
  int32_t ex = GetWindowLong(self, GWL_EXSTYLE);
  int32_t childEx = child_ ? GetWindowLong(child_, GWL_EXSTYLE) : 0;
  // An unknown value is already stored and reported when this branch returns, but no window style
  // changes.
  switch (value) {
    case epdBorderStyle3d:
      ex |= WS_EX_CLIENTEDGE;
      childEx &= ~WS_EX_STATICEDGE;
      break;
    case epbBorderStyleSingle:
      ex &= ~WS_EX_CLIENTEDGE;
      childEx |= WS_EX_STATICEDGE;
      break;
    case epbBorderStyleNone:
      ex &= ~WS_EX_CLIENTEDGE;
      childEx &= ~WS_EX_STATICEDGE;
      break;
    default:
      return;
  }
  SetWindowLong(self, GWL_EXSTYLE, ex);
  if (child_) SetWindowLong(child_, GWL_EXSTYLE, childEx);
  // SWP_FRAMECHANGED makes each frame be recomputed, which sends WM_NCCALCSIZE to procedure and so
  // runs frameChanged for this control.
  SetWindowPos(self, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
  if (child_) SetWindowPos(child_, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
}

void ctlProgressBar::setBackColor(ColorRef value) {
  if (value == backColor_) return;
  backColor_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("BackColor"));
  // Sent through translated, so system-color references reach the child as RGB.
  if (child_) SendMessage(child_, CCM_SETBKCOLOR, 0, translated(value));
}

void ctlProgressBar::setForeColor(ColorRef value) {
  if (value == foreColor_) return;
  foreColor_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("ForeColor"));
  if (child_) SendMessage(child_, PBM_SETBARCOLOR, 0, translated(value));
}

void ctlProgressBar::setMin(int32_t value) {
  if (value == min_) return;
  min_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("Min"));
  // sendRange returns at once without a child, so the value waits for createChild.
  sendRange();
}

void ctlProgressBar::setMax(int32_t value) {
  if (value == max_) return;
  max_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("Max"));
  sendRange();
}

void ctlProgressBar::setStep(int32_t value) {
  if (value == step_) return;
  step_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("Step"));
  if (child_) SendMessage(child_, PBM_SETSTEP, value, 0);
}

void ctlProgressBar::setPosition(int32_t value) {
  if (value == position_) return;
  position_ = value;
  Q_EMIT PropertyChanged(QStringLiteral("Position"));
  if (child_) SendMessage(child_, PBM_SETPOS, value, 0);
}

void ctlProgressBar::StepIt() {
  // Only the branch without a child changes position_ and raises PropertyChanged.
  if (child_)
    SendMessage(child_, PBM_STEPIT, 0, 0);
  else
    setPosition(position_ + step_);
}

// ---- window ----------------------------------------------------------------------------------

void ctlProgressBar::resizeEvent(QResizeEvent *) {
  if (QWidget *child = widgetFromHandle(child_)) {
    // Uses the same twips-to-pixel rule as createChild, so a resize and a recreation size the
    // child alike.
    child->setGeometry(QRect(contentsRect().topLeft(), childPixelSize()));
    child->update();
  }
}

void ctlProgressBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), translateColor(backColor_, palette().color(QPalette::Button)));
  if (!(GetWindowLong(ombrix::windowHandle(this), GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
  // Sunken 3D client edge: outer shadow/highlight, inner dark shadow/light.
  const int r = width() - 1, b = height() - 1;
  auto edge = [&](int inset, int topLeft, int bottomRight) {
    p.setPen(colorFromRef(GetSysColor(topLeft)));
    p.drawLine(inset, inset, r - inset, inset);
    p.drawLine(inset, inset, inset, b - inset);
    p.setPen(colorFromRef(GetSysColor(bottomRight)));
    p.drawLine(inset, b - inset, r - inset, b - inset);
    p.drawLine(r - inset, inset, r - inset, b - inset);
  };
  // Each call draws one ring: inset 0 is the outer one, inset 1 the inner one, together filling
  // the two-pixel margin.
  edge(0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  edge(1, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

}  // namespace ombrix
