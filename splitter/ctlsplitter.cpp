/*
 * Implements a splitter control that lays out two pane widgets on either side of a draggable bar
 * widget, measuring lengths in twips along the axis chosen by the orientation. Property setters
 * store their value, emit PropertyChanged with the property name and mostly call Refresh. Refresh
 * clamps the percentage, places the bar from the percentage (when linked) or from the offset kept
 * after a drag or an applied position, then places both panes around it. SplitterPos waits in
 * pendingPos_ and is applied by a 50 ms timer, and hiding a pane schedules a Refresh through its
 * own timer. Mouse events on the bar reach the press, move and release steps through eventFilter.
 */
#include "splitter/ctlsplitter.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/variant.h"
#include "platform/win/metrics.h"
#include "splitter/splitterlayout.h"

namespace ombrix {

namespace {

// The interval of all three timers, and so the delay before a set position or a hidden pane is
// laid out.
constexpr int kTimerMs = 50;

// The control's own resize cursors: a two-headed arrow across a double line, 32 × 32.
QCursor resizeCursor(bool westEast) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // For the north-south cursor the whole drawing is turned 90 degrees about the centre (16, 16).
  if (!westEast) {
    p.translate(16, 16);
    p.rotate(90);
    p.translate(-16, -16);
  }
  const QPolygonF arrow(
      {{3, 16}, {10, 9}, {10, 14}, {22, 14}, {22, 9}, {29, 16}, {22, 23}, {22, 18}, {10, 18}, {10, 23}});
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(Qt::black);
  p.drawPolygon(arrow);
  p.fillRect(QRectF(14, 4, 1.5, 24), Qt::black);
  p.fillRect(QRectF(16.5, 4, 1.5, 24), Qt::black);
  p.end();
  return QCursor(pm, 16, 16);
}

void setBackground(QWidget *w, const QColor &c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

// The pane's own Refresh when it has one, else a repaint.
void refreshPane(QWidget *w) {
  const QMetaObject *mo = w->metaObject();
  // Looked up by signature, so a pane with an invokable Refresh() is called directly and any other
  // pane is only repainted.
  const int index = mo->indexOfMethod("Refresh()");
  if (index >= 0)
    mo->method(index).invoke(w, Qt::DirectConnection);
  else
    w->update();
}

}  // namespace

ctlSplitter::ctlSplitter(QWidget *parent)
    : QWidget(parent), imgWE_(resizeCursor(true)), imgNS_(resizeCursor(false)) {
  picFrame1_ = new QWidget(this);
  picFrame2_ = new QWidget(this);
  picFrame1_->hide();  // design-time stand-ins for the panes
  picFrame2_->hide();
  picSplit_ = new QWidget(this);
  // The filter sends the bar's mouse events to eventFilter.
  picSplit_->installEventFilter(this);
  for (QTimer *t : {&tmrSplitterPos_, &tmrLeftOrTopPaneVisible_, &tmrRightOrBottomPaneVisible_}) {
    t->setInterval(kTimerMs);
    // The timers repeat, but each timeout handler stops its own timer first, so each start gives
    // one run.
    t->setSingleShot(false);
  }
  connect(&tmrSplitterPos_, &QTimer::timeout, this, &ctlSplitter::applySplitterPos);
  connect(&tmrLeftOrTopPaneVisible_, &QTimer::timeout, this, [this] {
    tmrLeftOrTopPaneVisible_.stop();
    Refresh();
  });
  connect(&tmrRightOrBottomPaneVisible_, &QTimer::timeout, this, [this] {
    tmrRightOrBottomPaneVisible_.stop();
    Refresh();
  });
  applyBackColor();
  // setCursorStyle has no equality check, so it already emits a CursorStyle change during
  // construction.
  setCursorStyle(cursorStyle_);
  // A new instance places its bar at its starting percentage once it has its size, as any
  // SplitterPos set does.
  pendingPos_ = splitterPos_;
  // The first tick comes 50 ms later, when the control normally has its size, so the bar is placed
  // by the real length.
  tmrSplitterPos_.start();
}

ctlSplitter::~ctlSplitter() = default;

void ctlSplitter::changed(const char *name) {
  Q_EMIT PropertyChanged(QString::fromLatin1(name));
}

double ctlSplitter::lengthAlong() const {
  // In vertical orientation the bar moves along x, so the length along is the width; pixels are
  // converted with the matching twips factor.
  return orientation_ == mbVertical ? width() * twipsPerPixelX() : height() * twipsPerPixelY();
}

double ctlSplitter::lengthAcross() const {
  return orientation_ == mbVertical ? height() * twipsPerPixelY() : width() * twipsPerPixelX();
}

// ---- persistence -----------------------------------------------------------------------------

void ctlSplitter::ReadProperties(const PropertyBag &bag) {
  // Max is read before Min, so the minimum is adjusted against the loaded maximum; SplitterPos
  // comes last and is applied by the timer, after the limits.
  setOrientation(bag.readProperty("Orientation", int32_t(mbVertical)).toInt32());
  setSplitterSize(bag.readProperty("SplitterSize", int32_t(50)).toInt32());
  setSplitterPosMax(bag.readProperty("SplitterPosMax", int32_t(100)).toInt32());
  setSplitterPosMin(bag.readProperty("SplitterPosMin", int32_t(0)).toInt32());
  setSplitterPos(bag.readProperty("SplitterPos", int32_t(50)).toInt32());
  setSplitterColor(static_cast<ColorRef>(bag.readProperty("SplitterColor", int32_t(0x80000010u)).toInt32()));
  setBackColor(static_cast<ColorRef>(bag.readProperty("BackColor", int32_t(0x8000000Fu)).toInt32()));
  setCursorStyle(bag.readProperty("CursorStyle", int32_t(mbCursorStyle1)).toInt32());
  setEnabled(bag.readProperty("Enabled", true).toBool());
  // Refresh runs at once with the loaded sizes, while the loaded position is applied only when the
  // timer fires.
  Refresh();
  // At run time the design-time pane frames stay hidden.
  picFrame1_->hide();
  picFrame2_->hide();
}

void ctlSplitter::WriteProperties(PropertyBag &bag) const {
  // Each property is written with the same default that ReadProperties reads it with.
  bag.writeProperty("Orientation", orientation_, int32_t(mbVertical));
  bag.writeProperty("SplitterSize", splitterSize_, int32_t(50));
  bag.writeProperty("SplitterPos", splitterPos_, int32_t(50));
  bag.writeProperty("SplitterPosMin", posMin_, int32_t(0));
  bag.writeProperty("SplitterPosMax", posMax_, int32_t(100));
  bag.writeProperty("SplitterColor", static_cast<int32_t>(splitterColor_), static_cast<int32_t>(0x80000010u));
  bag.writeProperty("BackColor", static_cast<int32_t>(backColor_), static_cast<int32_t>(0x8000000Fu));
  bag.writeProperty("CursorStyle", cursorStyle_, int32_t(mbCursorStyle1));
  bag.writeProperty("Enabled", enabled_, true);
}

// ---- property sets ---------------------------------------------------------------------------

void ctlSplitter::setOrientation(int32_t value) {
  // An equal value returns without emitting a change or refreshing.
  if (value == orientation_) return;
  orientation_ = value;
  changed("Orientation");
  setCursorStyle(cursorStyle_);
  Refresh();
}

void ctlSplitter::setSplitterSize(int32_t value) {
  if (value == splitterSize_) return;
  // The value is adjusted by adjustedBarSize against the control's width in twips before it is
  // stored.
  splitterSize_ = adjustedBarSize(value, width() * twipsPerPixelX());
  changed("SplitterSize");
  Refresh();
}

void ctlSplitter::setSplitterPos(int32_t value) {
  // While a value waits for the timer, a new one replaces it (even one equal to the value shown
  // now): the last value set is the one that is applied.
  if (value == splitterPos_ && !tmrSplitterPos_.isActive()) return;
  // start() on a running QTimer restarts its interval, so each new value delays the apply by
  // another 50 ms.
  pendingPos_ = value;
  tmrSplitterPos_.start();
}

void ctlSplitter::applySplitterPos() {
  tmrSplitterPos_.stop();
  const auto pos = static_cast<int32_t>(roundHalfEven(pendingPos_));
  if (pos != splitterPos_) {
    splitterPos_ = pos;
    changed("SplitterPos");
  }
  // Keeping the offset from the applied percentage lets an unlinked Refresh place the bar where
  // this position puts it.
  barOffset_ = linkedBarOffset(lengthAlong(), splitterSize_, splitterPos_);
  Refresh();
}

void ctlSplitter::setSplitterPosMin(int32_t value) {
  if (value == posMin_) return;
  // Each limit is adjusted against the other's current value, so the order in which they are set
  // matters.
  posMin_ = adjustedMinimum(value, posMax_);
  changed("SplitterPosMin");
  Refresh();
}

void ctlSplitter::setSplitterPosMax(int32_t value) {
  if (value == posMax_) return;
  posMax_ = adjustedMaximum(value, posMin_);
  changed("SplitterPosMax");
  Refresh();
}

void ctlSplitter::setSplitterColor(ColorRef value) {
  if (value == splitterColor_) return;
  splitterColor_ = value;
  // No Refresh: the bar colour is only painted while a drag is running (see paintBar).
  changed("SplitterColor");
}

void ctlSplitter::setBackColor(ColorRef value) {
  if (value == backColor_) return;
  backColor_ = value;
  changed("BackColor");
  applyBackColor();
}

void ctlSplitter::applyBackColor() {
  const QColor c = translateColor(backColor_, palette().color(QPalette::Button));
  // The control, the bar and both frames get the same translated colour.
  for (QWidget *w : {static_cast<QWidget *>(this), picSplit_, picFrame1_, picFrame2_}) setBackground(w, c);
}

void ctlSplitter::setCursorStyle(int32_t value) {
  // With no equality check, every call emits the change and reapplies the cursor; setOrientation
  // and setEnabled rely on this. Disabled gives the arrow, style 2 the drawn cursors, and any
  // other value Qt's size cursors.
  cursorStyle_ = value;
  changed("CursorStyle");
  if (!enabled_)
    picSplit_->setCursor(Qt::ArrowCursor);
  else if (value == mbCursorStyle2)
    picSplit_->setCursor(orientation_ == mbVertical ? imgWE_ : imgNS_);
  else
    picSplit_->setCursor(orientation_ == mbVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void ctlSplitter::setEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  changed("Enabled");
  setCursorStyle(cursorStyle_);
}

void ctlSplitter::checkContained() {
  // Null panes are skipped. The check runs after the pane is stored and announced, so a widget
  // that is not a direct child stays set when the error is thrown.
  for (QWidget *w : {leftOrTop_.data(), rightOrBottom_.data()}) {
    if (w && w->parentWidget() != this)
      throw ComponentError(errNumber(kErrNotContained), QStringLiteral("Splitter Control"),
                           QStringLiteral("The control must be contained in the Splitter"));
  }
}

void ctlSplitter::setLeftOrTopCtl(QWidget *control) {
  leftOrTop_ = control;
  changed("LeftOrTopCtl");
  checkContained();
  // The current visibility is applied to the new pane, which shows or hides it and sets the bar to
  // match.
  setLeftOrTopPaneVisible(leftOrTopVisible_);
  Refresh();
}

void ctlSplitter::setRightOrBottomCtl(QWidget *control) {
  rightOrBottom_ = control;
  changed("RightOrBottomCtl");
  checkContained();
  setRightOrBottomPaneVisible(rightOrBottomVisible_);
  Refresh();
}

void ctlSplitter::setLeftOrTopPaneVisible(bool value) {
  // With no pane the visible flag is left unchanged and no change is emitted.
  if (!leftOrTop_) return;
  leftOrTopVisible_ = value;
  changed("LeftOrTopPaneVisible");
  if (value) {
    leftOrTop_->setVisible(true);
    // Showing restores the kept size and position when keepOld_ is set, else 50 and 50.
    setSplitterSize(keepOld_ ? sizeOld_ : 50);
    setSplitterPos(keepOld_ ? posOld_ : 50);
    picSplit_->setVisible(true);
    Refresh();
  } else {
    leftOrTop_->setVisible(false);
    if (keepOld_) {
      sizeOld_ = splitterSize_;
      posOld_ = splitterPos_;
    }
    // A bar size of 1 and position 0 collapse the hidden pane; the timer runs one more Refresh 50
    // ms later, together with the position timer started here.
    setSplitterSize(1);
    setSplitterPos(0);
    picSplit_->setVisible(false);
    tmrLeftOrTopPaneVisible_.start();
  }
}

void ctlSplitter::setRightOrBottomPaneVisible(bool value) {
  if (!rightOrBottom_) return;
  rightOrBottomVisible_ = value;
  changed("RightOrBottomPaneVisible");
  if (value) {
    rightOrBottom_->setVisible(true);
    setSplitterSize(keepOld_ ? sizeOld_ : 50);
    // keepOld_, sizeOld_ and posOld_ are shared with the left or top pane. Here posOld_ is the
    // distance from 100: a bar at 70 keeps 30 and is restored to 100 - 30 = 70.
    setSplitterPos(keepOld_ ? 100 - posOld_ : 50);
    picSplit_->setVisible(true);
    Refresh();
  } else {
    rightOrBottom_->setVisible(false);
    if (keepOld_) {
      sizeOld_ = splitterSize_;
      posOld_ = 100 - splitterPos_;
    }
    setSplitterSize(1);
    setSplitterPos(100);
    picSplit_->setVisible(false);
    tmrRightOrBottomPaneVisible_.start();
  }
}

void ctlSplitter::setSplitterLink(bool value) {
  if (value == link_) return;
  link_ = value;
  changed("SplitterLink");
}

void ctlSplitter::setKeepOldLeftOrTopPaneSizeAndPos(bool value) {
  if (value == keepOld_) return;
  keepOld_ = value;
  changed("KeepOldLeftOrTopPaneSizeAndPos");
}

void ctlSplitter::setSplitterPosOld(int32_t value) {
  if (value == posOld_) return;
  posOld_ = value;
  changed("SplitterPosOld");
}

void ctlSplitter::setSplitterSizeOld(int32_t value) {
  if (value == sizeOld_) return;
  sizeOld_ = value;
  changed("SplitterSizeOld");
}

// ---- layout ----------------------------------------------------------------------------------

// Places a widget by twips along the axis (start, length) and across the whole control.
void ctlSplitter::placeAlongAxis(QWidget *w, double start, double length) {
  const double tAlong = orientation_ == mbVertical ? twipsPerPixelX() : twipsPerPixelY();
  // Example with 15 twips per pixel: start 1500 and length 50 give a=100 and b=lround(103.3)=103,
  // so the widget is 3 pixels long.
  const int a = static_cast<int>(std::lround(start / tAlong));
  const int b = static_cast<int>(std::lround((start + length) / tAlong));
  const int across = orientation_ == mbVertical ? height() : width();
  // A negative length becomes 0 pixels; across the axis the widget always spans the whole control.
  if (orientation_ == mbVertical)
    w->setGeometry(a, 0, std::max(b - a, 0), across);
  else
    w->setGeometry(0, a, across, std::max(b - a, 0));
}

void ctlSplitter::Refresh() {
  const double length = lengthAlong();
  const double bar = splitterSize_;
  // 1. The percentage within its limits.
  const int32_t clamped = clampPercent(splitterPos_, posMin_, posMax_);
  if (clamped != splitterPos_) {
    splitterPos_ = clamped;
    changed("SplitterPos");
  }
  // 2, 3. The bar, by percentage or by its kept offset.
  double x;
  if (link_) {
    x = linkedBarOffset(length, bar, splitterPos_);
  } else {
    // Before any drag or applied SplitterPos there is no kept offset: the percentage places the bar.
    x = barOffset_.value_or(linkedBarOffset(length, bar, splitterPos_));
    // The percentage follows the kept offset; when percentAtOffset gives no value the percentage
    // is left as it is.
    if (const auto pos = percentAtOffset(x, length, bar); pos && *pos != splitterPos_) {
      splitterPos_ = *pos;
      changed("SplitterPos");
    }
  }
  placeAlongAxis(picSplit_, x, bar);
  // barPos_ is the offset a later drag starts from.
  barPos_ = x;
  // 5, 6. The panes around it.
  if (leftOrTop_) {
    const Span s = leftOrTopSpan(x);
    placeAlongAxis(leftOrTop_, s.start, std::max(s.length, 0.0));
    refreshPane(leftOrTop_);
  }
  if (rightOrBottom_) {
    // The right or bottom span also depends on whether the left or top pane is visible.
    const Span s = rightOrBottomSpan(length, bar, x, leftOrTopVisible_);
    placeAlongAxis(rightOrBottom_, s.start, std::max(s.length, 0.0));
    refreshPane(rightOrBottom_);
  }
  // Raised last, so panes placed over it cannot hide the bar.
  if (picSplit_->isVisible()) picSplit_->raise();
}

bool ctlSplitter::isSettling() const {
  // True while a set position or a pane hide still waits for its timer.
  return tmrSplitterPos_.isActive() || tmrLeftOrTopPaneVisible_.isActive() ||
         tmrRightOrBottomPaneVisible_.isActive();
}

void ctlSplitter::resizeEvent(QResizeEvent *) {
  Refresh();
}

// ---- dragging --------------------------------------------------------------------------------

void ctlSplitter::paintBar(ColorRef color) {
  // Press paints the splitter colour and release the back colour, both through translateColor.
  setBackground(picSplit_, translateColor(color, palette().color(QPalette::Mid)));
}

bool ctlSplitter::eventFilter(QObject *watched, QEvent *event) {
  // Only the bar's events are handled; press, move and release are consumed and go no further.
  if (watched != picSplit_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      barPressed(static_cast<QMouseEvent *>(event));
      return true;
    case QEvent::MouseMove:
      barMoved(static_cast<QMouseEvent *>(event));
      return true;
    case QEvent::MouseButtonRelease:
      barReleased(static_cast<QMouseEvent *>(event));
      return true;
    default:
      return false;
  }
}

void ctlSplitter::barPressed(QMouseEvent *e) {
  // No drag starts with the left button missing, the control disabled or the left or top pane
  // hidden.
  if (e->button() != Qt::LeftButton || !enabled_ || !leftOrTopVisible_) return;
  dragging_ = true;
  paintBar(splitterColor_);
  picSplit_->raise();
  Q_EMIT SplitBegin();
}

void ctlSplitter::barMoved(QMouseEvent *e) {
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  const double length = lengthAlong();
  const double bar = splitterSize_;
  // The event comes from the bar, so the pointer is in the bar's own coordinates; that is why
  // dragTarget also gets the bar's current offset.
  const double pointer = orientation_ == mbVertical ? e->position().x() * twipsPerPixelX()
                                                    : e->position().y() * twipsPerPixelY();
  const double target = dragTarget(barPos_, pointer, dragRange(length, bar, posMin_, posMax_));
  // During the drag only the bar moves; the panes keep their place until release.
  placeAlongAxis(picSplit_, target, bar);
  barPos_ = target;
  if (const auto pos = percentAtOffset(target, length, bar); pos && *pos != splitterPos_) {
    splitterPos_ = *pos;
    changed("SplitterPos");
  }
  // The kept offset makes an unlinked Refresh keep the dragged place; a linked Refresh places the
  // bar from the percentage again.
  barOffset_ = target;
}

void ctlSplitter::barReleased(QMouseEvent *e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  paintBar(backColor_);
  // Refresh on release lays the panes out around the new bar place.
  Refresh();
  Q_EMIT SplitComplete();
}

}  // namespace ombrix
