// ctrStatusbar: the status bar docked at the bottom of the program's windows: a main caption, a
// sub caption and a progress bar in up to three sunken panels (ctrFrame), with a size grip drawn
// in the bottom-right corner by a clsSizeGrip hook. Lengths are twips.
//
// Style 1 shows the three panels, style 2 the main caption alone (see statuslayout.h). Every
// property set stores the value and raises PropertyChanged(name); then the set's own effect runs.
// A new instance calls InitProperties(), a stored one ReadProperties(bag).
#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>

#include "hooks/clssizegrip.h"
#include "outside/ctrframe.h"
#include "platform/win/propertybag.h"
#include "statusbar/ctlprogressbar.h"

namespace ombrix {

class ctrStatusbar : public QWidget {
  Q_OBJECT
 public:
  explicit ctrStatusbar(QWidget *parent = nullptr);
  ~ctrStatusbar() override;

  void InitProperties();
  void ReadProperties(const PropertyBag &bag);
  void WriteProperties(PropertyBag &bag) const;

  int32_t Style() const { return style_; }
  void setStyle(int32_t value);
  float GapHeight() const { return gapHeight_; }
  void setGapHeight(float value);
  float GapWidth() const { return gapWidth_; }
  void setGapWidth(float value);
  int32_t PrgbarMax() const { return prgbarMax_; }
  void setPrgbarMax(int32_t value);
  int32_t PrgbarMin() const { return prgbarMin_; }
  void setPrgbarMin(int32_t value);
  int32_t PrgbarPosition() const { return prgbarPosition_; }
  void setPrgbarPosition(int32_t value);
  float PrgbarWidth() const { return prgbarWidth_; }
  void setPrgbarWidth(float value);
  bool PrgbarVisible() const { return prgbarVisible_; }
  void setPrgbarVisible(bool value);
  float CaptionSubWidth() const { return captionSubWidth_; }
  void setCaptionSubWidth(float value);
  QString CaptionSub() const { return captionSub_; }
  void setCaptionSub(const QString &value);
  QString CaptionMain() const { return captionMain_; }
  void setCaptionMain(const QString &value);

  // Both labels redraw, then the three panels repaint.
  Q_INVOKABLE void Refresh();

  // The inner size in twips.
  double ScaleWidth() const;
  double ScaleHeight() const;

  // Children, for the owner's layout and for tests.
  ctrFrame *fr1() const { return fr1_; }
  ctrFrame *fr2() const { return fr2_; }
  ctrFrame *fr3() const { return fr3_; }
  QLabel *lblFrame1() const { return lblFrame1_; }
  QLabel *lblFrame2() const { return lblFrame2_; }
  ctlProgressBar *prgbar() const { return prgbar_; }
  QWidget *picSizeGrip() const { return picSizeGrip_; }
  QWidget *picDummy() const { return picDummy_; }

 Q_SIGNALS:
  void PropertyChanged(const QString &name);

 protected:
  void resizeEvent(QResizeEvent *) override;

 private:
  void layoutPanels();
  void changed(const char *name);

  ctrFrame *fr1_, *fr2_, *fr3_;
  QLabel *lblFrame1_, *lblFrame2_;
  ctlProgressBar *prgbar_;
  QWidget *picSizeGrip_, *picDummy_;
  std::unique_ptr<clsSizeGrip> mobjSizeGrip_;
  double h1_ = 0, h2_ = 0;  // natural label heights, twips

  int32_t style_ = 1;
  float gapHeight_ = 20, gapWidth_ = 30;
  int32_t prgbarMax_ = 100, prgbarMin_ = 0, prgbarPosition_ = 0;
  float prgbarWidth_ = 1430;
  bool prgbarVisible_ = false;
  float captionSubWidth_ = 1200;
  QString captionSub_ = QStringLiteral("lblFrame2");
  QString captionMain_ = QStringLiteral("lblFrame1");
};

}  // namespace ombrix
