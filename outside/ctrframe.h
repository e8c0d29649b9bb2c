// ctrFrame: a panel container that draws a border chosen by its border style and holds child
// controls placed in its own coordinates.
//
// Border styles: 0 none, 1 a single dark line, 2 a sunken panel edge (shadow at the top and left,
// highlight at the bottom and right). Placement is in twips in the parent's coordinates and reads
// back as given; the window takes the nearest pixels. A negative width or height is an invalid
// value: Move raises and the frame stays where it was.
#pragma once

#include <QWidget>

namespace ombrix {

class ctrFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ctrFrame(QWidget *parent = nullptr);

  int32_t BorderStyle() const { return borderStyle_; }
  void setBorderStyle(int32_t style);

  // Raises ComponentError 380 "Invalid property value" for a negative width or height.
  void Move(double left, double top, double width, double height);
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }

  // Repaints the frame and its contents.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  int32_t borderStyle_ = 2;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace ombrix
