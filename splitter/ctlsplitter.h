// ctlSplitter: a container that divides its area into two panes separated by a movable bar.
//
// The owner places two widgets inside the splitter (as its children) and names them as the
// left-or-top and right-or-bottom pane; the splitter keeps them sized around the bar, lets the
// user drag the bar with the left button (between SplitterPosMin and SplitterPosMax percent of
// the free length), and hides or shows either pane. Lengths are twips; percentages are of the
// control's length along the axis minus the bar size.
//
// SplitterPos is applied by a 50 ms timer: reading it right after a set gives the old value.
// Hiding or showing a pane settles after its own 50 ms timer and that one. Property sets that
// change a value raise PropertyChanged(name).
#pragma once

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "platform/win/colors.h"
#include "platform/win/propertybag.h"

namespace ombrix {

enum mbOrientationConstants : int32_t { mbVertical = 0, mbHorizontal = 1 };
enum mbCursorStyleConstants : int32_t { mbCursorStyle1 = 0, mbCursorStyle2 = 1 };

class ctlSplitter : public QWidget {
  Q_OBJECT
 public:
  static constexpr uint32_t kErrNotContained = 0x800403E8;

  explicit ctlSplitter(QWidget *parent = nullptr);
  ~ctlSplitter() override;

  void ReadProperties(const PropertyBag &bag);
  void WriteProperties(PropertyBag &bag) const;

  int32_t Orientation() const { return orientation_; }
  void setOrientation(int32_t value);
  int32_t SplitterSize() const { return splitterSize_; }
  void setSplitterSize(int32_t value);
  int32_t SplitterPos() const { return splitterPos_; }
  void setSplitterPos(int32_t value);
  int32_t SplitterPosMin() const { return posMin_; }
  void setSplitterPosMin(int32_t value);
  int32_t SplitterPosMax() const { return posMax_; }
  void setSplitterPosMax(int32_t value);
  ColorRef SplitterColor() const { return splitterColor_; }
  void setSplitterColor(ColorRef value);
  ColorRef BackColor() const { return backColor_; }
  void setBackColor(ColorRef value);
  int32_t CursorStyle() const { return cursorStyle_; }
  void setCursorStyle(int32_t value);
  // Whether the bar can be dragged (the widget itself stays enabled; hides QWidget::setEnabled).
  bool Enabled() const { return enabled_; }
  void setEnabled(bool value);

  QWidget *LeftOrTopCtl() const { return leftOrTop_; }
  // Raises ComponentError 0x800403E8 "The control must be contained in the Splitter" (source
  // "Splitter Control") when a pane widget is not a child of the splitter; the reference stays.
  void setLeftOrTopCtl(QWidget *control);
  QWidget *RightOrBottomCtl() const { return rightOrBottom_; }
  void setRightOrBottomCtl(QWidget *control);
  bool LeftOrTopPaneVisible() const { return leftOrTopVisible_; }
  void setLeftOrTopPaneVisible(bool value);
  bool RightOrBottomPaneVisible() const { return rightOrBottomVisible_; }
  void setRightOrBottomPaneVisible(bool value);
  bool SplitterLink() const { return link_; }
  void setSplitterLink(bool value);
  bool KeepOldLeftOrTopPaneSizeAndPos() const { return keepOld_; }
  void setKeepOldLeftOrTopPaneSizeAndPos(bool value);
  int32_t SplitterPosOld() const { return posOld_; }
  void setSplitterPosOld(int32_t value);
  int32_t SplitterSizeOld() const { return sizeOld_; }
  void setSplitterSizeOld(int32_t value);

  // Lays the bar and the panes out.
  Q_INVOKABLE void Refresh();
  // True while a SplitterPos or a pane's hide or show waits for its 50 ms timer.
  bool isSettling() const;

  // The bar, its position along the axis (twips), and the control's lengths in twips.
  QWidget *picSplit() const { return picSplit_; }
  double barPosition() const { return barPos_; }
  double lengthAlong() const;
  double lengthAcross() const;

 Q_SIGNALS:
  void SplitBegin();
  void SplitComplete();
  void PropertyChanged(const QString &name);

 protected:
  void resizeEvent(QResizeEvent *) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void changed(const char *name);
  void applySplitterPos();
  void checkContained();
  void placeAlongAxis(QWidget *w, double start, double length);
  void paintBar(ColorRef color);
  void applyBackColor();
  void barPressed(QMouseEvent *e);
  void barMoved(QMouseEvent *e);
  void barReleased(QMouseEvent *e);

  QWidget *picSplit_;
  QWidget *picFrame1_;
  QWidget *picFrame2_;
  QCursor imgWE_, imgNS_;
  QTimer tmrSplitterPos_, tmrLeftOrTopPaneVisible_, tmrRightOrBottomPaneVisible_;

  int32_t orientation_ = mbVertical;
  int32_t splitterSize_ = 50;
  int32_t splitterPos_ = 50;
  int32_t posMin_ = 0;
  int32_t posMax_ = 100;
  ColorRef splitterColor_ = 0x80000010u;
  ColorRef backColor_ = 0x8000000Fu;
  int32_t cursorStyle_ = mbCursorStyle1;
  bool enabled_ = true;
  QPointer<QWidget> leftOrTop_;
  QPointer<QWidget> rightOrBottom_;
  bool leftOrTopVisible_ = true;
  bool rightOrBottomVisible_ = false;
  bool link_ = false;
  bool keepOld_ = true;
  int32_t posOld_ = 0;
  int32_t sizeOld_ = 0;

  std::optional<double> barOffset_;  // kept offset: last drag or applied SplitterPos
  double barPos_ = 0;                // where the bar is now
  double pendingPos_ = 0;
  bool dragging_ = false;
};

}  // namespace ombrix
