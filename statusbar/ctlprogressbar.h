// ctlProgressBar: a control that shows progress through one child progress control (the
// platform's ProgressControl) filling its client area. Every property is kept here and forwarded
// to the child by its messages; changing Smooth or Orientation recreates the child with the
// values kept. The control raises PropertyChanged(name) for each property set that changes a
// value; a set with the value held does nothing.
//
// Lifecycle: a new instance calls InitProperties(), a stored one ReadProperties(bag); both create
// the child. WriteProperties stores what differs from the defaults.
#pragma once

#include <QWidget>

#include "platform/win/colors.h"
#include "platform/win/propertybag.h"
#include "platform/win/window.h"

namespace ombrix {

enum EPBOrientation : int32_t { epbHorizontal = 0, epbVertical = 1 };
enum EPBBorderStyle : int32_t { epbBorderStyleNone = 0, epbBorderStyleSingle = 1, epdBorderStyle3d = 2 };

class ctlProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit ctlProgressBar(QWidget *parent = nullptr);
  ~ctlProgressBar() override;

  void InitProperties();
  void ReadProperties(const PropertyBag &bag);
  void WriteProperties(PropertyBag &bag) const;

  int32_t Orientation() const { return orientation_; }
  void setOrientation(int32_t value);
  bool Smooth() const { return smooth_; }
  void setSmooth(bool value);
  int32_t BorderStyle() const { return borderStyle_; }
  void setBorderStyle(int32_t value);
  ColorRef BackColor() const { return backColor_; }
  void setBackColor(ColorRef value);
  ColorRef ForeColor() const { return foreColor_; }
  void setForeColor(ColorRef value);
  int32_t Min() const { return min_; }
  void setMin(int32_t value);
  int32_t Max() const { return max_; }
  void setMax(int32_t value);
  int32_t Step() const { return step_; }
  void setStep(int32_t value);
  int32_t Position() const { return position_; }
  void setPosition(int32_t value);
  // Handle of the child progress control (0 when there is none).
  WindowHandle hwnd() const { return child_; }

  // With a child, advances the bar by Step (Position keeps its value); without one, Position grows by Step.
  void StepIt();

 Q_SIGNALS:
  void PropertyChanged(const QString &name);

 protected:
  void resizeEvent(QResizeEvent *) override;
  void paintEvent(QPaintEvent *) override;

 private:
  static LResult procedure(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam);
  void createChild();
  void recreateChild();
  void destroyChild();
  void sendRange();
  QSize childPixelSize() const;
  void frameChanged();
  LParam translated(ColorRef color) const;

  int32_t orientation_ = 0;
  bool smooth_ = false;
  int32_t borderStyle_ = 0;
  ColorRef backColor_ = 0;
  ColorRef foreColor_ = 0x8000000Du;
  int32_t min_ = 1;
  int32_t max_ = 100;
  int32_t step_ = 1;
  int32_t position_ = 0;
  WindowHandle child_ = 0;
};

}  // namespace ombrix
