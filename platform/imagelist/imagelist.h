// ImageList: the thumbnail grid. A vertically scrolling grid of equal cells on the background
// colour; each cell shows one item's thumbnail centred in the item area and its caption on a line
// below. One item at a time is selected; mouse and keyboard move the selection.
//
// Geometry (pixels). The item area of a cell is item width × item height: a thumbnail that fits is
// drawn at its own size, a larger one is drawn reduced to fit (keeping its aspect ratio). The cell
// (its "back" rectangle) adds a frame of kCellPadding around the item area and, when captions are
// shown, the caption line below it. Cells are laid out left to right and top to bottom with the
// horizontal and vertical spacing between them and before the first column and row. The grid is
// laid out arithmetically, so adding an item, scrolling and painting cost the same with ten items or
// a hundred thousand: only the cells in view are painted, and adding an item repaints only when it
// lands in view.
//
// Notifications (Qt signals, delivered synchronously on the GUI thread). Selection changes made by
// the user raise ItemUnSelected(previous) when an item was selected, then ItemSelected(new); a
// selection set by the program raises nothing. Mouse buttons, shift and key codes follow the
// desktop conventions (buttons 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; virtual key
// codes); mouse positions are pixels in the widget. Order of a left click on an item:
// [ItemUnSelected] ItemSelected, MouseDown, MouseUp, Click; a double click continues with
// [selection] DblClick, MouseUp. Keys: KeyDown (a handler may set KeyCode to 0 to stop the list's own
// handling of the key), the list's navigation, KeyPress for keys that type a character (Enter 13,
// Escape 27, Backspace 8 included), KeyUp. Validate comes when the focus is about to move to another
// widget of the same window; setting Cancel keeps the focus here (and no LostFocus is raised).
//
// With owner drawing on, every visible cell is handed to OwnerDrawItem with a device context that
// wraps the painter (PainterDC::painterOf) instead of being drawn by the list; the list still fills
// the background.
//
// The widget receives all its input itself (the scroll bar is its child), so a hook attached to its
// window handle sees every message of the list.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/win/colors.h"
#include "platform/win/window.h"

class QScrollBar;

namespace ombrix {

class ImageList : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCellPadding = 4;  // frame around the item area, inside the cell
  static constexpr int kSelectNone = 0;   // selection modes
  static constexpr int kSelectSingle = 1;

  explicit ImageList(QWidget *parent = nullptr);
  ~ImageList() override;

  // ---- Items ----
  // Appends an item; the list keeps its own copy of the thumbnail. Returns the new item's index.
  int addItem(const QImage &thumbnail, const QString &caption, int32_t userValue = 0);
  // Removes every item; no item is selected afterwards and the view returns to the top.
  void clear();
  int count() const { return static_cast<int>(items_.size()); }
  // Item data; a null image, empty caption or 0 for an index out of range.
  QImage itemImage(int index) const;
  QString itemCaption(int index) const;
  int32_t itemUserValue(int index) const;

  // ---- Selection ----
  // Index of the selected item, -1 when none.
  int selectedIndex() const { return selected_; }
  // Selects an item (-1 or an index out of range: none). Raises no notification.
  void setSelectedIndex(int index);

  // ---- Geometry ----
  double itemWidth() const { return itemWidth_; }
  double itemHeight() const { return itemHeight_; }
  // Item area size in pixels (values below 1 count as 1; fractions are rounded).
  void setItemWidth(double width);
  void setItemHeight(double height);
  double spacingX() const { return spacingX_; }
  double spacingY() const { return spacingY_; }
  void setSpacingX(double pixels);  // negative values count as 0
  void setSpacingY(double pixels);
  bool showCaptions() const { return showCaptions_; }
  void setShowCaptions(bool on);
  // Number of columns at the current width (at least 1).
  int columns() const { return columns_; }
  // Cell (back rectangle) and item area of an item, in widget pixels at the current scroll
  // position; empty for an index out of range.
  QRect itemRect(int index) const;
  QRect itemImageRect(int index) const;
  // Index of the item whose cell holds the point (widget pixels), -1 for spacing, empty space or
  // the scroll bar.
  int hitTest(const QPoint &point) const;
  // Scrolls as little as needed for the item's cell to be in view.
  void ensureVisible(int index);
  // Vertical scroll offset in pixels (0 = top) and its largest value.
  int scrollOffset() const;
  void setScrollOffset(int pixels);
  int maxScrollOffset() const;
  // The part of the widget where cells are shown (without the scroll bar).
  QRect contentRect() const;

  // ---- Appearance and behaviour ----
  ColorRef backColor() const { return backColor_; }
  void setBackColor(ColorRef color);  // background of the list (system colours allowed)
  ColorRef itemBackColor() const { return itemBackColor_; }
  void setItemBackColor(ColorRef color);  // fill of cells that are not selected
  int selectionMode() const { return selectionMode_; }
  // kSelectNone: the user cannot select; kSelectSingle (start value): one item. Other values are
  // ignored.
  void setSelectionMode(int mode);
  bool ownerDraw() const { return ownerDraw_; }
  void setOwnerDraw(bool on);

  // The list's window handle.
  WindowHandle hWnd();

  QSize sizeHint() const override;

 Q_SIGNALS:
  void ItemSelected(int nIndex);
  void ItemUnSelected(int nIndex);
  void Click();
  void DblClick();
  void KeyDown(int &KeyCode, int &Shift);
  void KeyPress(int &KeyAscii);
  void KeyUp(int &KeyCode, int &Shift);
  void MouseDown(int Button, int Shift, float X, float Y);
  void MouseMove(int Button, int Shift, float X, float Y);
  void MouseUp(int Button, int Shift, float X, float Y);
  void GotFocus();
  void LostFocus();
  void OwnerDrawItem(int nIndex, DeviceContext hDC, float ItemLeft, float ItemTop, float ItemRight,
                     float ItemBottom, float ItemBackLeft, float ItemBackTop, float ItemBackRight,
                     float ItemBackBottom);
  void Resize();
  void Scroll();
  void Validate(bool &Cancel);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  struct Item {
    QImage image;
    QString caption;
    int32_t userValue = 0;
  };

  int cellWidth() const;
  int cellHeight() const;
  int captionHeight() const;
  int rowCount() const;
  int contentHeight() const;
  // Cell rectangle in content coordinates (scroll offset 0).
  QRect cellInContent(int index) const;
  void relayout();
  void updateScrollBar();
  void geometryChanged();  // cell size or spacing changed
  void userSelect(int index);
  void moveSelection(int virtualKey);
  void repaintItem(int index);
  const QPixmap &displayPixmap(int index, const QSize &area);
  void pruneCache(int first, int last);
  void paintCell(QPainter &painter, int index, const QRect &cell, const QRect &area);

  std::vector<Item> items_;
  std::unordered_map<int, QPixmap> pixmaps_;  // display copies of the cells last painted
  QScrollBar *scrollBar_ = nullptr;
  int selected_ = -1;
  double itemWidth_ = 160;
  double itemHeight_ = 120;
  double spacingX_ = 5;
  double spacingY_ = 5;
  bool showCaptions_ = true;
  int columns_ = 1;
  ColorRef backColor_ = kSystemColorFlag | COLOR_BTNFACE;
  ColorRef itemBackColor_ = kSystemColorFlag | COLOR_BTNFACE;
  int selectionMode_ = kSelectSingle;
  bool ownerDraw_ = false;
  bool pressedInside_ = false;  // a left press happened here (a release completes a click)
  bool afterDoubleClick_ = false;
  bool refocusing_ = false;  // the focus comes back after a cancelled Validate
  int lastOffset_ = 0;       // scroll offset the widget shows
};

}  // namespace ombrix
