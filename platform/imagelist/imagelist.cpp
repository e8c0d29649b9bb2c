/*
 * Shows thumbnails in a vertically scrolling grid of fixed-size cells, each with an optional
 * caption, and supports a single selection moved by mouse or by virtual key codes. relayout
 * derives the column count, scroll bar visibility and scroll range from the widget size, item size
 * and spacing, and the scroll offset is simply the bar's value. Paint events scale each image once
 * into a per-index display pixmap cache, which geometry changes clear and each paint prunes to the
 * rows near the view. Mouse, key, focus and paint activity are re-emitted as signals. In
 * owner-draw mode OwnerDrawItem is emitted for each visible cell in place of the built-in
 * painting.
 */
#include "platform/imagelist/imagelist.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/rasterview/painterdc.h"
#include "platform/rasterview/rasterview.h"

namespace ombrix {

namespace {

// The codes moveSelection compares against virtualKeyFromQt's result; any other code leaves the
// selection alone.
constexpr int kVkPageUp = 33, kVkPageDown = 34, kVkEnd = 35, kVkHome = 36, kVkLeft = 37, kVkUp = 38,
              kVkRight = 39, kVkDown = 40;

// Rounds to whole pixels and clamps at zero: 2.5 gives 3 (lround rounds halves away from zero),
// and -1.2 gives 0.
int pixels(double value) {
  return std::max(0, static_cast<int>(std::lround(value)));
}

// Bit mask of every button held, for MouseMove: left 1, right 2, middle 4, so left plus middle
// gives 5. Press and release report a single button through buttonCodeFromQt instead.
int buttonMask(Qt::MouseButtons buttons) {
  int mask = 0;
  if (buttons & Qt::LeftButton) mask |= 1;
  if (buttons & Qt::RightButton) mask |= 2;
  if (buttons & Qt::MiddleButton) mask |= 4;
  return mask;
}

}  // namespace

// Mouse tracking lets MouseMove fire with no button held. WA_OpaquePaintEvent matches paintEvent,
// which fills its whole clip itself. The scroll bar stays hidden until relayout finds the content
// taller than the widget.
ImageList::ImageList(QWidget *parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->hide();
  // lastOffset_ keeps the previous value so dy is the change: going from 0 to 40 gives dy = -40,
  // and the drawn content moves up 40 pixels.
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
    const int dy = lastOffset_ - value;
    lastOffset_ = value;
    if (dy == 0) return;
    const QRect area = contentRect();
    // A jump of a full view height or more leaves nothing reusable on screen, so the whole area is
    // repainted instead.
    if (std::abs(dy) < area.height())
      scroll(0, dy, area);  // moves what is already drawn; only the uncovered strip is painted
    else
      update(area);
    Q_EMIT Scroll();
  });
  // Computes columns_, the bar and its range for the initial size before any item is added.
  relayout();
}

ImageList::~ImageList() = default;

// ---- Items ----------------------------------------------------------------------------------

int ImageList::addItem(const QImage &thumbnail, const QString &caption, int32_t userValue) {
  // The count before the push is the new item's index.
  const int index = count();
  // With 3 columns and 3 items there is 1 row; a fourth item makes 2, so only then does the layout
  // change.
  const int rowsBefore = rowCount();
  items_.push_back(Item{thumbnail, caption, userValue});
  // A new row changes the scroll range (and may bring the scroll bar); anything else changes
  // nothing of the layout.
  if (rowCount() != rowsBefore) updateScrollBar();
  // Paints only the new cell, and only if it lies in view.
  repaintItem(index);
  return index;
}

// Cache keys are item indices, so the cache must go along with the items. The selection is reset
// without emitting ItemUnSelected.
void ImageList::clear() {
  items_.clear();
  pixmaps_.clear();
  selected_ = -1;
  // Relayout shrinks the range first; setting the value to 0 then runs the scroll handler, which
  // scrolls back and emits Scroll if the offset changes.
  relayout();
  scrollBar_->setValue(0);
  update();
}

// Out-of-range indices give a null image here, an empty caption and 0 in the two accessors below.
QImage ImageList::itemImage(int index) const {
  return index >= 0 && index < count() ? items_[size_t(index)].image : QImage();
}

QString ImageList::itemCaption(int index) const {
  return index >= 0 && index < count() ? items_[size_t(index)].caption : QString();
}

int32_t ImageList::itemUserValue(int index) const {
  return index >= 0 && index < count() ? items_[size_t(index)].userValue : 0;
}

// ---- Selection ------------------------------------------------------------------------------

void ImageList::setSelectedIndex(int index) {
  // Programmatic selection: an out-of-range index clears it, no signals are emitted, and both the
  // old and new cells repaint (repaintItem ignores -1).
  if (index < 0 || index >= count()) index = -1;
  if (index == selected_) return;
  const int previous = selected_;
  selected_ = index;
  repaintItem(previous);
  repaintItem(index);
}

void ImageList::userSelect(int index) {
  // User selection ignores -1, so a click in a gap or below the last item keeps the current
  // selection. ItemUnSelected for the old item is emitted before ItemSelected.
  if (index < 0 || index >= count() || index == selected_) return;
  const int previous = selected_;
  selected_ = index;
  repaintItem(previous);
  repaintItem(index);
  if (previous >= 0) Q_EMIT ItemUnSelected(previous);
  Q_EMIT ItemSelected(index);
}

// ---- Geometry -------------------------------------------------------------------------------

void ImageList::setItemWidth(double width) {
  // Whole pixels, at least 1: 119.6 becomes 120. An unchanged value skips the cache flush and
  // relayout.
  width = std::max(1.0, std::round(width));
  if (width == itemWidth_) return;
  itemWidth_ = width;
  geometryChanged();
}

void ImageList::setItemHeight(double height) {
  height = std::max(1.0, std::round(height));
  if (height == itemHeight_) return;
  itemHeight_ = height;
  geometryChanged();
}

void ImageList::setSpacingX(double value) {
  // Spacing is only clamped here; pixels() rounds it where it is used.
  value = std::max(0.0, value);
  if (value == spacingX_) return;
  spacingX_ = value;
  geometryChanged();
}

void ImageList::setSpacingY(double value) {
  value = std::max(0.0, value);
  if (value == spacingY_) return;
  spacingY_ = value;
  geometryChanged();
}

void ImageList::setShowCaptions(bool on) {
  if (on == showCaptions_) return;
  showCaptions_ = on;
  geometryChanged();
}

// Cached pixmaps were scaled for the old image area, so they are dropped before the relayout and
// full repaint.
void ImageList::geometryChanged() {
  pixmaps_.clear();
  relayout();
  update();
}

int ImageList::captionHeight() const {
  // The caption strip is the font's line height plus 4 pixels, or nothing when captions are
  // hidden.
  return showCaptions_ ? fontMetrics().height() + 4 : 0;
}

int ImageList::cellWidth() const {
  return pixels(itemWidth_) + 2 * kCellPadding;
}

int ImageList::cellHeight() const {
  return pixels(itemHeight_) + 2 * kCellPadding + captionHeight();
}

int ImageList::rowCount() const {
  // Ceiling division: 7 items in 3 columns give 3 rows, and 0 items give 0. relayout keeps
  // columns_ at least 1.
  return (count() + columns_ - 1) / columns_;
}

int ImageList::contentHeight() const {
  const int sy = pixels(spacingY_);
  // One spacing above the first row plus one below each row: with sy 4, cells 150 high and 2 rows,
  // the height is 4 + 2 × 154 = 312.
  return sy + rowCount() * (cellHeight() + sy);
}

// Content coordinates, before scrolling. Index 4 in 3 columns is row 1, column 1.
QRect ImageList::cellInContent(int index) const {
  const int sx = pixels(spacingX_), sy = pixels(spacingY_);
  const int row = index / columns_, column = index % columns_;
  return QRect(sx + column * (cellWidth() + sx), sy + row * (cellHeight() + sy), cellWidth(), cellHeight());
}

QRect ImageList::contentRect() const {
  QRect r = rect();
  // isVisibleTo works before the widget itself is shown, so the layout is right at construction.
  if (scrollBar_->isVisibleTo(this)) r.setRight(scrollBar_->geometry().left() - 1);
  return r;
}

// Columns are first fitted to the full width. If the content is then taller than the widget, the
// bar is needed and the columns are refitted to the narrower width. For example, with sx 4 and
// cells 128 wide (step 132), a width of 500 gives (500 - 4) / 132 = 3 columns.
void ImageList::relayout() {
  const int sx = pixels(spacingX_);
  const int step = cellWidth() + sx;
  const auto columnsFor = [&](int width) { return std::max(1, (width - sx) / step); };
  const int barWidth = scrollBar_->sizeHint().width();
  columns_ = columnsFor(width());
  bool needBar = contentHeight() > height();
  if (needBar) columns_ = columnsFor(width() - barWidth);
  scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
  scrollBar_->setVisible(needBar);
  // A line step is a quarter row and a page step is the widget height. The range is computed with
  // the final column count, and setting it can clamp the current value, which runs the scroll
  // handler.
  const int rowStep = cellHeight() + pixels(spacingY_);
  scrollBar_->setSingleStep(std::max(1, rowStep / 4));
  scrollBar_->setPageStep(std::max(1, height()));
  scrollBar_->setRange(0, std::max(0, contentHeight() - height()));
}

void ImageList::updateScrollBar() {
  // Without a change in bar visibility or columns, no cell has moved, so the caller's single-cell
  // repaint is enough.
  const bool hadBar = scrollBar_->isVisibleTo(this);
  const int columnsBefore = columns_;
  relayout();
  // Columns change when the bar comes or goes: every cell moves.
  if (hadBar != scrollBar_->isVisibleTo(this) || columnsBefore != columns_) update();
}

QRect ImageList::itemRect(int index) const {
  if (index < 0 || index >= count()) return {};
  // Widget coordinates: the content rect shifted up by the scroll offset. Empty for an
  // out-of-range index.
  return cellInContent(index).translated(0, -scrollOffset());
}

// The image area, inset by the padding from the cell's top-left corner.
QRect ImageList::itemImageRect(int index) const {
  const QRect cell = itemRect(index);
  if (cell.isEmpty()) return {};
  return QRect(cell.left() + kCellPadding, cell.top() + kCellPadding, pixels(itemWidth_),
               pixels(itemHeight_));
}

// Converts to content coordinates past the leading spacing, then uses modulo on the step to reject
// gaps. With sx 4 and a step of 132, x = 135 gives 131, and 131 % 132 = 131 ≥ 128, so the point
// lies in a gap. A 64-bit product keeps row × columns from overflowing.
int ImageList::hitTest(const QPoint &point) const {
  if (!contentRect().contains(point) || count() == 0) return -1;
  const int sx = pixels(spacingX_), sy = pixels(spacingY_);
  const int x = point.x() - sx, y = point.y() + scrollOffset() - sy;
  if (x < 0 || y < 0) return -1;
  const int stepX = cellWidth() + sx, stepY = cellHeight() + sy;
  if (x % stepX >= cellWidth() || y % stepY >= cellHeight()) return -1;
  const int column = x / stepX, row = y / stepY;
  // Points to the right of the last column lie beyond the grid.
  if (column >= columns_) return -1;
  const int64_t index = int64_t(row) * columns_ + column;
  return index < count() ? static_cast<int>(index) : -1;
}

// Scrolls just far enough to bring the cell and its spacing into view: a cell above aligns to the
// top, a cell below to the bottom. The bar clamps the value to its range.
void ImageList::ensureVisible(int index) {
  if (index < 0 || index >= count()) return;
  const QRect cell = cellInContent(index);
  const int view = contentRect().height();
  const int sy = pixels(spacingY_);
  const int offset = scrollOffset();
  if (cell.top() - sy < offset)
    setScrollOffset(cell.top() - sy);
  else if (cell.bottom() + 1 + sy > offset + view)
    setScrollOffset(cell.bottom() + 1 + sy - view);
}

int ImageList::scrollOffset() const {
  return scrollBar_->value();
}

void ImageList::setScrollOffset(int value) {
  scrollBar_->setValue(value);
}

int ImageList::maxScrollOffset() const {
  return scrollBar_->maximum();
}

// ---- Appearance -----------------------------------------------------------------------------

void ImageList::setBackColor(ColorRef color) {
  backColor_ = color;
  update();
}

void ImageList::setItemBackColor(ColorRef color) {
  itemBackColor_ = color;
  update();
}

void ImageList::setSelectionMode(int mode) {
  if (mode == kSelectNone || mode == kSelectSingle) selectionMode_ = mode;
}

void ImageList::setOwnerDraw(bool on) {
  ownerDraw_ = on;
  update();
}

WindowHandle ImageList::hWnd() {
  return ombrix::windowHandle(this);
}

// Room for three columns, two rows and the scroll bar.
QSize ImageList::sizeHint() const {
  const int sx = pixels(spacingX_), sy = pixels(spacingY_);
  return QSize(sx + 3 * (cellWidth() + sx) + scrollBar_->sizeHint().width(), sy + 2 * (cellHeight() + sy));
}

// ---- Painting -------------------------------------------------------------------------------

void ImageList::repaintItem(int index) {
  const QRect r = itemRect(index);
  if (!r.isEmpty() && r.intersects(contentRect())) update(r);
}

// One pixmap per index, built on first paint. Larger images are scaled down to fit the area with
// their aspect kept; smaller ones keep their size and are not enlarged. A null image caches a null
// pixmap, so paintCell draws no picture for it.
const QPixmap &ImageList::displayPixmap(int index, const QSize &area) {
  auto found = pixmaps_.find(index);
  if (found != pixmaps_.end()) return found->second;
  const QImage &image = items_[size_t(index)].image;
  QPixmap pixmap;
  if (!image.isNull()) {
    if (image.width() > area.width() || image.height() > area.height())
      pixmap = QPixmap::fromImage(image.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
      pixmap = QPixmap::fromImage(image);
  }
  return pixmaps_.emplace(index, std::move(pixmap)).first->second;
}

// The margin is the number of items in view: a view of items 20..31 gives 12, so 8..43 are kept.
// Nothing is erased while the cache holds no more than three screenfuls plus one row.
void ImageList::pruneCache(int first, int last) {
  // Keep the display copies of the cells in view and a screenful on either side.
  const int margin = std::max(0, last - first + 1);
  if (int(pixmaps_.size()) <= 3 * margin + columns_) return;
  for (auto it = pixmaps_.begin(); it != pixmaps_.end();) {
    if (it->first < first - margin || it->first > last + margin)
      it = pixmaps_.erase(it);
    else
      ++it;
  }
}

// Paints in order: the background, the centred picture, the selection frame, the caption and the
// focus rectangle. Later layers draw over earlier ones. The colour group follows focus, so the
// selection changes colour when focus leaves.
void ImageList::paintCell(QPainter &painter, int index, const QRect &cell, const QRect &area) {
  const bool selected = index == selected_;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  painter.fillRect(cell, translateColor(itemBackColor_, palette().color(QPalette::Button)));

  const QPixmap &pixmap = displayPixmap(index, area.size());
  if (!pixmap.isNull()) {
    // Device-independent size, so a pixmap with a device pixel ratio above 1 is centred by its
    // logical size.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    const QPoint at(area.left() + (area.width() - size.width()) / 2,
                    area.top() + (area.height() - size.height()) / 2);
    painter.drawPixmap(at, pixmap);
  }

  const QColor highlight = palette().color(group, QPalette::Highlight);
  if (selected) {
    painter.save();
    QPen pen(highlight, 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen inset by 1 keeps the whole frame inside the cell.
    painter.drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
    painter.restore();
  }
  if (showCaptions_) {
    // The strip runs from half a padding below the image area to the cell's bottom, inset 2 pixels
    // on each side. The text is elided in the middle to fit 4 pixels less than the strip's width.
    const QRect caption(cell.left() + 2, area.bottom() + 1 + kCellPadding / 2, cell.width() - 4,
                        cell.bottom() - area.bottom() - kCellPadding / 2 - 1);
    if (selected) painter.fillRect(caption, highlight);
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::ButtonText));
    const QString text =
        fontMetrics().elidedText(items_[size_t(index)].caption, Qt::ElideMiddle, caption.width() - 4);
    painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
  if (selected && hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = cell.adjusted(3, 3, -3, -3);
    option.backgroundColor = highlight;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

// The background is filled first because the widget paints opaquely. Only rows that meet the clip
// are visited.
void ImageList::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  const QRect area = contentRect();
  const QRect clip = event->rect() & area;
  painter.fillRect(clip, translateColor(backColor_, palette().color(QPalette::Button)));
  if (count() == 0 || clip.isEmpty()) return;
  painter.setClipRect(clip);

  const int offset = scrollOffset();
  const int sy = pixels(spacingY_);
  const int rowStep = cellHeight() + sy;
  // Maps a widget y to a row, clamping the spacing above the first row to row 0. With offset 300,
  // sy 4 and a row step of 154, y = 0 gives (0 + 300 - 4) / 154 = row 1.
  const auto rowAt = [&](int y) { return std::max(0, (y + offset - sy) / rowStep); };
  const int lastRow = rowCount() - 1;
  const int firstPainted = rowAt(clip.top()), lastPainted = std::min(lastRow, rowAt(clip.bottom()));

  std::unique_ptr<PainterDC> dc;
  // One PainterDC wraps this painter for the whole paint. Rectangles go out as left, top, right,
  // bottom with right and bottom exclusive, hence the +1.
  if (ownerDraw_) dc = std::make_unique<PainterDC>(painter);
  for (int row = firstPainted; row <= lastPainted; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const int index = row * columns_ + column;
      if (index >= count()) break;
      const QRect cell = cellInContent(index).translated(0, -offset);
      if (!cell.intersects(clip)) continue;
      const QRect image(cell.left() + kCellPadding, cell.top() + kCellPadding, pixels(itemWidth_),
                        pixels(itemHeight_));
      if (dc) {
        Q_EMIT OwnerDrawItem(index, dc->handle(), image.left(), image.top(), image.right() + 1,
                             image.bottom() + 1, cell.left(), cell.top(), cell.right() + 1,
                             cell.bottom() + 1);
        // The owner can change the list from inside the signal, so the loop stops once the index
        // is no longer valid.
        if (index >= count()) return;  // the owner emptied the list
      } else {
        paintCell(painter, index, cell, image);
      }
    }
  }
  // Pruning uses the whole view, not the clip, so the items kept follow the scroll position. The
  // range runs from the first item of the top visible row to the last item of the bottom one,
  // capped at count - 1.
  const int firstInView = rowAt(area.top()) * columns_;
  const int lastInView = std::min(count() - 1, (std::min(lastRow, rowAt(area.bottom())) + 1) * columns_ - 1);
  pruneCache(firstInView, lastInView);
}

// Resize is emitted on every resize, but the grid repaints in full only when the column count
// changes.
void ImageList::resizeEvent(QResizeEvent *) {
  const int columnsBefore = columns_;
  relayout();
  if (columnsBefore != columns_) update();
  Q_EMIT Resize();
}

// ---- Input ----------------------------------------------------------------------------------

void ImageList::mousePressEvent(QMouseEvent *event) {
  const QPointF at = event->position();
  const int button = buttonCodeFromQt(event->button());
  const int shift = shiftMaskFromQt(event->modifiers());
  // Left-button press state feeds the Click test in mouseReleaseEvent. The selection changes
  // before MouseDown, so handlers see the new item.
  afterDoubleClick_ = false;
  pressedInside_ = event->button() == Qt::LeftButton;
  if (selectionMode_ == kSelectSingle && (button == 1 || button == 2)) userSelect(hitTest(at.toPoint()));
  Q_EMIT MouseDown(button, shift, float(at.x()), float(at.y()));
  event->accept();
}

void ImageList::mouseDoubleClickEvent(QMouseEvent *event) {
  // A double-click with any other button is handled as another press.
  if (event->button() != Qt::LeftButton) {
    mousePressEvent(event);
    return;
  }
  pressedInside_ = false;
  // Makes the release that ends this double-click emit no Click.
  afterDoubleClick_ = true;
  if (selectionMode_ == kSelectSingle) userSelect(hitTest(event->position().toPoint()));
  Q_EMIT DblClick();
  event->accept();
}

void ImageList::mouseMoveEvent(QMouseEvent *event) {
  const QPointF at = event->position();
  Q_EMIT MouseMove(buttonMask(event->buttons()), shiftMaskFromQt(event->modifiers()), float(at.x()),
                   float(at.y()));
  event->accept();
}

void ImageList::mouseReleaseEvent(QMouseEvent *event) {
  const QPointF at = event->position();
  // Click needs a left press and a left release, with no double-click in between, and the release
  // inside the widget. Dragging out and releasing cancels the click.
  const bool click = event->button() == Qt::LeftButton && pressedInside_ && !afterDoubleClick_ &&
                     rect().contains(at.toPoint());
  if (event->button() == Qt::LeftButton) {
    pressedInside_ = false;
    afterDoubleClick_ = false;
  }
  Q_EMIT MouseUp(buttonCodeFromQt(event->button()), shiftMaskFromQt(event->modifiers()), float(at.x()),
                 float(at.y()));
  if (click) Q_EMIT Click();
  event->accept();
}

void ImageList::wheelEvent(QWheelEvent *event) {
  const int rowStep = cellHeight() + pixels(spacingY_);
  int dy = event->pixelDelta().y();
  // Pixel deltas are used when present. Otherwise each 120-unit notch scrolls half a row: with a
  // row step of 154 that is 77 pixels. A positive delta (wheel up) lowers the offset.
  if (dy == 0) dy = event->angleDelta().y() * std::max(1, rowStep / 2) / 120;
  if (dy != 0 && maxScrollOffset() > 0) setScrollOffset(scrollOffset() - dy);
  event->accept();
}

void ImageList::moveSelection(int key) {
  const int n = count();
  if (n == 0 || selectionMode_ != kSelectSingle) return;
  const int current = selected_;
  const int rowStep = cellHeight() + pixels(spacingY_);
  // One page is as many whole rows as fit in the view: 3 columns, a 500-pixel view and a 154 row
  // step give 3 rows, so 9 items.
  const int page = columns_ * std::max(1, contentRect().height() / rowStep);
  int next = current;
  switch (key) {
    case kVkLeft:
      // With nothing selected, every navigation key selects item 0, except End, which selects the
      // last item.
      next = current < 0 ? 0 : std::max(0, current - 1);
      break;
    case kVkRight:
      next = current < 0 ? 0 : std::min(n - 1, current + 1);
      break;
    case kVkUp:
      // On the first row, Up stays on the current item; userSelect then emits nothing.
      next = current < 0 ? 0 : (current >= columns_ ? current - columns_ : current);
      break;
    case kVkDown:
      if (current < 0)
        next = 0;
      else if (current + columns_ < n)
        next = current + columns_;
      else if (current / columns_ < (n - 1) / columns_)
        next = n - 1;  // the row below is shorter: its last item
      break;
    case kVkHome:
      next = 0;
      break;
    case kVkEnd:
      next = n - 1;
      break;
    case kVkPageUp:
      next = current < 0 ? 0 : std::max(0, current - page);
      break;
    case kVkPageDown:
      next = current < 0 ? 0 : std::min(n - 1, current + page);
      break;
    default:
      return;
  }
  userSelect(next);
  // Runs even when the selection is unchanged, scrolling the current item back into view.
  ensureVisible(selected_);
}

void ImageList::keyPressEvent(QKeyEvent *event) {
  int keyCode = virtualKeyFromQt(event->key());
  int shift = shiftMaskFromQt(event->modifiers());
  // KeyDown is emitted before navigation, so handlers see the old selection.
  Q_EMIT KeyDown(keyCode, shift);
  if (keyCode != 0) moveSelection(keyCode);
  // Return, Enter, Escape and Backspace map to the ASCII codes 13, 27 and 8. Other keys send their
  // first character only when it is printable, and a key with no character sends no KeyPress.
  int ascii = 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ascii = 13;
      break;
    case Qt::Key_Escape:
      ascii = 27;
      break;
    case Qt::Key_Backspace:
      ascii = 8;
      break;
    default:
      if (!event->text().isEmpty() && event->text().front().unicode() >= 32)
        ascii = event->text().front().unicode();
  }
  if (ascii != 0) Q_EMIT KeyPress(ascii);
  event->accept();
}

void ImageList::keyReleaseEvent(QKeyEvent *event) {
  // Auto-repeat releases are dropped, so each physical release gives one KeyUp while KeyDown
  // repeats.
  if (event->isAutoRepeat()) return;
  int keyCode = virtualKeyFromQt(event->key());
  int shift = shiftMaskFromQt(event->modifiers());
  Q_EMIT KeyUp(keyCode, shift);
  event->accept();
}

void ImageList::focusInEvent(QFocusEvent *event) {
  // Repaints the selected cell so its focus rectangle and colour group follow focus.
  repaintItem(selected_);
  // When focus returns through the Validate cancel below, GotFocus is not emitted again.
  if (refocusing_) {
    refocusing_ = false;
    return;
  }
  Q_EMIT GotFocus();
  (void)event;
}

void ImageList::focusOutEvent(QFocusEvent *event) {
  repaintItem(selected_);
  QWidget *next = QApplication::focusWidget();
  // Validate runs only when focus moves to another widget in the same window, not on window
  // deactivation or popups.
  const bool withinWindow = next && next != this && next->window() == window() &&
                            event->reason() != Qt::ActiveWindowFocusReason &&
                            event->reason() != Qt::PopupFocusReason;
  if (withinWindow) {
    bool cancel = false;
    Q_EMIT Validate(cancel);
    // A cancelled Validate takes focus back on the next event loop turn and emits no LostFocus. If
    // the widget is hidden or disabled by then, the flag is cleared so the next focus-in emits
    // GotFocus.
    if (cancel) {
      refocusing_ = true;
      QTimer::singleShot(0, this, [this] {
        if (isVisible() && isEnabled())
          setFocus(Qt::OtherFocusReason);
        else
          refocusing_ = false;
      });
      return;
    }
  }
  Q_EMIT LostFocus();
}

}  // namespace ombrix
