// ProgressControl: the platform's progress bar control, a child window that answers the progress
// messages and paints the bar.
//
// Created with ProgressControl::create(parent, style, ...); driven only through SendMessage with the
// PBM_* messages below, like the common control it stands for:
//   range (16-bit PBM_SETRANGE and 32-bit PBM_SETRANGE32, read back with PBM_GETRANGE), position
//   (kept inside the range), step and PBM_STEPIT (starting over from the low end when it passes
//   the high end), bar colour and background colour (CLR_DEFAULT or any value with a high byte
//   of its own gives the system colours), styles PBS_SMOOTH (a solid bar instead of blocks) and
//   PBS_VERTICAL (filling upwards), and WS_EX_STATICEDGE (a thin sunken edge).
// Defaults: range 0–100, position 0, step 10, system colours.
//
// progressControlVersion() sets which features the control has, as the platform's
// common-controls version did: below 470 (4.70) no 32-bit range, no smooth or vertical style;
// below 471 no colours. The default is the full set.
#pragma once

#include <QWidget>

#include "platform/win/colors.h"
#include "platform/win/window.h"

namespace ombrix {

inline constexpr uint32_t PBM_SETRANGE = 1025;
inline constexpr uint32_t PBM_SETPOS = 1026;
inline constexpr uint32_t PBM_DELTAPOS = 1027;
inline constexpr uint32_t PBM_SETSTEP = 1028;
inline constexpr uint32_t PBM_STEPIT = 1029;
inline constexpr uint32_t PBM_SETRANGE32 = 1030;
inline constexpr uint32_t PBM_GETRANGE = 1031;
inline constexpr uint32_t PBM_GETPOS = 1032;
inline constexpr uint32_t PBM_SETBARCOLOR = 1033;
inline constexpr uint32_t CCM_SETBKCOLOR = 0x2001;
inline constexpr int32_t PBS_SMOOTH = 1;
inline constexpr int32_t PBS_VERTICAL = 4;
inline constexpr ColorRef CLR_DEFAULT = 0xFF000000u;

// The record PBM_GETRANGE fills when lParam points to one.
struct PBRange {
  int32_t iLow = 0;
  int32_t iHigh = 0;
};

// The features of progress controls created from now on (470 = 4.70, 471 = 4.71).
int progressControlVersion();
void setProgressControlVersion(int version);

class ProgressControl : public QWidget {
  Q_OBJECT
 public:
  // Creates the control as a child of parent (a top-level window when parent is nullptr) with
  // the given style bits (PBS_SMOOTH, PBS_VERTICAL; WS_VISIBLE shows it); returns its handle.
  static WindowHandle create(QWidget *parent, int32_t style, int x, int y, int width, int height);

  int32_t low() const { return low_; }
  int32_t high() const { return high_; }
  int32_t position() const { return pos_; }
  int32_t step() const { return step_; }
  ColorRef barColor() const { return bar_; }
  ColorRef backgroundColor() const { return bk_; }
  bool smooth() const { return style_ & PBS_SMOOTH; }
  bool vertical() const { return style_ & PBS_VERTICAL; }
  // The part of the client area the bar fills (pixels), for the current values.
  QRect filledRect() const;

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  ProgressControl(QWidget *parent, int32_t style, int version);
  static LResult procedure(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam);
  LResult handle(uint32_t message, WParam wParam, LParam lParam);
  int32_t setPos(int32_t pos);
  QRect barArea() const;

  const int32_t style_;
  const int version_;
  int32_t low_ = 0, high_ = 100, pos_ = 0, step_ = 10;
  ColorRef bar_ = CLR_DEFAULT, bk_ = CLR_DEFAULT;
};

}  // namespace ombrix
