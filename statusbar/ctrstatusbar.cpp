/*
 * Lays out a status bar of three framed panels, main caption, sub caption and progress bar, in
 * twips: statusPanelLayout turns the style, gaps and widths into frame rectangles, and the labels
 * and bar are then placed inside the frames' new sizes. Every property set stores, raises
 * PropertyChanged even for an unchanged value, and then relays out or forwards the value to the
 * bar or a label. Two corner boxes, one carrying the size grip hook, follow the bottom-right
 * corner on resize.
 */
#include "statusbar/ctrstatusbar.h"

#include <cmath>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/filenames.h"
#include "platform/win/metrics.h"
#include "statusbar/statuslayout.h"

namespace ombrix {

namespace {

// Places a plain child in twips in its parent's coordinates; a negative size fails like an
// invalid property value and leaves the child where it was.
void placeTwips(QWidget *w, const std::optional<TwipsRect> &r) {
  if (!r)
    throw ComponentError(380, QStringLiteral("ztStatbr.ctrStatusbar"),
                         QStringLiteral("Invalid property value"));
  const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
  // Each edge is rounded on its own and the size taken as their difference: left 100 and width 200
  // twips at 15 per pixel give x = 7, right = 20, width 13.
  const int x = static_cast<int>(std::lround(r->left / tx));
  const int y = static_cast<int>(std::lround(r->top / ty));
  const int right = static_cast<int>(std::lround(r->right() / tx));
  const int bottom = static_cast<int>(std::lround(r->bottom() / ty));
  w->setGeometry(x, y, std::max(right - x, 0), std::max(bottom - y, 0));
}

void moveFrame(ctrFrame *f, const std::optional<TwipsRect> &r) {
  if (!r)
    throw ComponentError(380, QStringLiteral("ztFrame.ctrFrame"), QStringLiteral("Invalid property value"));
  // Takes twips; the frame's Width and Height read afterwards feed the label and bar rectangles.
  f->Move(r->left, r->top, r->width, r->height);
}

// One layout step: its failure is ignored and the next step runs.
template <typename F>
void step(F &&f) {
  // Only ComponentError is swallowed, so a failed placement leaves that child where it was and the
  // rest runs; other exceptions propagate.
  try {
    f();
  } catch (const ComponentError &) {
  }
}

QWidget *pictureBox(QWidget *parent) {
  auto *box = new QWidget(parent);
  box->setAutoFillBackground(true);
  return box;
}

}  // namespace

ctrStatusbar::ctrStatusbar(QWidget *parent) : QWidget(parent) {
  fr1_ = new ctrFrame(this);
  fr2_ = new ctrFrame(this);
  fr3_ = new ctrFrame(this);
  for (ctrFrame *f : {fr1_, fr2_, fr3_}) f->setBorderStyle(2);
  lblFrame1_ = new QLabel(fr1_);
  lblFrame2_ = new QLabel(fr2_);
  lblFrame1_->setText(captionMain_);
  lblFrame2_->setText(captionSub_);
  prgbar_ = new ctlProgressBar(fr3_);
  // Creates the bar's child window, so the setters below reach it at once.
  prgbar_->InitProperties();
  prgbar_->setVisible(prgbarVisible_);
  picDummy_ = pictureBox(this);
  picSizeGrip_ = pictureBox(this);

  // 1. The progress bar: no border, not smooth.
  prgbar_->setBorderStyle(epbBorderStyleNone);
  prgbar_->setSmooth(false);
  // 2. Natural label heights, then fixed size; main caption left, sub caption right.
  lblFrame1_->adjustSize();
  // Natural heights kept in twips; captionLabelRect uses them to place each label inside its
  // frame.
  h1_ = lblFrame1_->sizeHint().height() * twipsPerPixelY();
  lblFrame2_->adjustSize();
  h2_ = lblFrame2_->sizeHint().height() * twipsPerPixelY();
  lblFrame1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblFrame2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // 3. The size grip drawn into picSizeGrip after each of its repaints.
  mobjSizeGrip_ = std::make_unique<clsSizeGrip>();
  const WindowHandle grip = ombrix::windowHandle(picSizeGrip_);
  qint32 sizeX = 0, sizeY = 0;
  step([&] { mobjSizeGrip_->StartHook(grip, GetDC(grip), sizeX, sizeY); });
  // Both corner boxes share a top-left in resizeEvent; raising keeps the grip above picDummy.
  picSizeGrip_->raise();
}

ctrStatusbar::~ctrStatusbar() {
  if (mobjSizeGrip_) mobjSizeGrip_->UnHook();
  mobjSizeGrip_.reset();
}

double ctrStatusbar::ScaleWidth() const {
  return width() * twipsPerPixelX();
}
double ctrStatusbar::ScaleHeight() const {
  return height() * twipsPerPixelY();
}

void ctrStatusbar::changed(const char *name) {
  Q_EMIT PropertyChanged(QString::fromLatin1(name));
}

// ---- persistence -----------------------------------------------------------------------------

void ctrStatusbar::InitProperties() {
  // A new instance takes the defaults it was created with.
  layoutPanels();
  Refresh();
}

void ctrStatusbar::ReadProperties(const PropertyBag &bag) {
  // Each setter below already relays out or forwards; the final layoutPanels and Refresh run once
  // more with every value in place. Max is forwarded before Min.
  setStyle(bag.readProperty("Style", int32_t(1)).toInt32());
  setGapHeight(static_cast<float>(bag.readProperty("GapHeight", 20.0f).toDouble()));
  setGapWidth(static_cast<float>(bag.readProperty("GapWidth", 30.0f).toDouble()));
  setPrgbarMax(bag.readProperty("PrgbarMax", int32_t(100)).toInt32());
  setPrgbarMin(bag.readProperty("PrgbarMin", int32_t(0)).toInt32());
  setPrgbarPosition(bag.readProperty("PrgbarPosition", int32_t(0)).toInt32());
  setPrgbarWidth(static_cast<float>(bag.readProperty("PrgbarWidth", 1430.0f).toDouble()));
  setPrgbarVisible(bag.readProperty("PrgbarVisible", false).toBool());
  setCaptionSubWidth(static_cast<float>(bag.readProperty("CaptionSubWidth", 1200.0f).toDouble()));
  setCaptionSub(bag.readProperty("CaptionSub", QString("lblFrame2")).toText());
  setCaptionMain(bag.readProperty("CaptionMain", QString("lblFrame1")).toText());
  layoutPanels();
  Refresh();
}

void ctrStatusbar::WriteProperties(PropertyBag &bag) const {
  bag.writeProperty("Style", style_, int32_t(1));
  bag.writeProperty("GapWidth", gapWidth_, 30.0f);
  bag.writeProperty("GapHeight", gapHeight_, 20.0f);
  bag.writeProperty("PrgbarMax", prgbarMax_, int32_t(100));
  bag.writeProperty("PrgbarMin", prgbarMin_, int32_t(0));
  bag.writeProperty("PrgbarPosition", prgbarPosition_, int32_t(0));
  bag.writeProperty("PrgbarWidth", prgbarWidth_, 1430.0f);
  bag.writeProperty("PrgbarVisible", prgbarVisible_, false);
  bag.writeProperty("CaptionSubWidth", captionSubWidth_, 1200.0f);
  bag.writeProperty("CaptionSub", captionSub_, QString("lblFrame2"));
  bag.writeProperty("CaptionMain", captionMain_, QString("lblFrame1"));
}

// ---- properties ------------------------------------------------------------------------------

void ctrStatusbar::setStyle(int32_t value) {
  // No equality check: each call reports and relays out, even for the value already held.
  style_ = value;
  changed("Style");
  layoutPanels();
  Refresh();
}

void ctrStatusbar::setGapHeight(float value) {
  gapHeight_ = value;
  changed("GapHeight");
  layoutPanels();
  Refresh();
}

void ctrStatusbar::setGapWidth(float value) {
  gapWidth_ = value;
  changed("GapWidth");
  layoutPanels();
  Refresh();
}

void ctrStatusbar::setPrgbarWidth(float value) {
  prgbarWidth_ = value;
  changed("PrgbarWidth");
  layoutPanels();
  Refresh();
}

void ctrStatusbar::setCaptionSubWidth(float value) {
  captionSubWidth_ = value;
  changed("CaptionSubWidth");
  layoutPanels();
  Refresh();
}

void ctrStatusbar::setPrgbarMin(int32_t value) {
  prgbarMin_ = value;
  changed("PrgbarMin");
  // The bar's own setter ignores an unchanged value, while this control reports every set.
  prgbar_->setMin(value);
}

void ctrStatusbar::setPrgbarMax(int32_t value) {
  prgbarMax_ = value;
  changed("PrgbarMax");
  prgbar_->setMax(value);
}

void ctrStatusbar::setPrgbarPosition(int32_t value) {
  prgbarPosition_ = value;
  changed("PrgbarPosition");
  prgbar_->setPosition(value);
  fr3_->Refresh();
}

void ctrStatusbar::setPrgbarVisible(bool value) {
  prgbarVisible_ = value;
  changed("PrgbarVisible");
  prgbar_->setVisible(value);
  Refresh();
}

void ctrStatusbar::setCaptionMain(const QString &value) {
  // The raw value is kept for WriteProperties; only the label shows the converted form.
  captionMain_ = value;
  changed("CaptionMain");
  lblFrame1_->setText(displayFileName(value));  // bytes of names that are not UTF-8 shown as \xHH
  lblFrame1_->repaint();
  fr1_->Refresh();
}

void ctrStatusbar::setCaptionSub(const QString &value) {
  captionSub_ = value;
  changed("CaptionSub");
  lblFrame2_->setText(value);
  lblFrame2_->repaint();
  fr2_->Refresh();
}

void ctrStatusbar::Refresh() {
  lblFrame1_->repaint();
  lblFrame2_->repaint();
  fr1_->Refresh();
  fr2_->Refresh();
  fr3_->Refresh();
}

// ---- layout ----------------------------------------------------------------------------------

void ctrStatusbar::layoutPanels() {
  StatusLayoutInput in;
  in.style = style_;
  in.scaleWidth = ScaleWidth();
  in.scaleHeight = ScaleHeight();
  in.gapHeight = gapHeight_;
  in.gapWidth = gapWidth_;
  in.prgbarWidth = prgbarWidth_;
  in.captionSubWidth = captionSubWidth_;
  const StatusPanels panels = statusPanelLayout(in);
  // A style statusPanelLayout does not know leaves every panel as it was.
  if (!panels.known) return;

  // Style 1 brings back the panels style 2 hid.
  fr2_->setVisible(panels.subPanelsShown);
  fr3_->setVisible(panels.subPanelsShown);
  // Frames move before their contents because the label and bar rectangles come from each frame's
  // size after its move; a failed move leaves the old size for them.
  step([&] { moveFrame(fr1_, panels.fr1); });
  if (panels.subPanelsShown) {
    step([&] { moveFrame(fr2_, panels.fr2); });
    step([&] { moveFrame(fr3_, panels.fr3); });
    step([&] { placeTwips(prgbar_, progressBarRect(fr3_->Width(), fr3_->Height())); });
  }
  step([&] { placeTwips(lblFrame1_, captionLabelRect(fr1_->Width(), fr1_->Height(), h1_)); });
  if (panels.subPanelsShown)
    step([&] { placeTwips(lblFrame2_, captionLabelRect(fr2_->Width(), fr2_->Height(), h2_)); });
}

void ctrStatusbar::resizeEvent(QResizeEvent *) {
  layoutPanels();
  Refresh();
  // The corner boxes: 13 and 12 pixels, converted with the horizontal factor for both sizes.
  const double tx = twipsPerPixelX();
  // At 15 twips per pixel the dummy box is 195 twips square at the corner and the grip 180 twips
  // from the same top-left, one pixel short of both edges.
  const TwipsRect dummy{ScaleWidth() - 13 * tx, ScaleHeight() - 13 * tx, 13 * tx, 13 * tx};
  const TwipsRect grip{dummy.left, dummy.top, 12 * tx, 12 * tx};
  step([&] { placeTwips(picDummy_, dummy); });
  step([&] { placeTwips(picSizeGrip_, grip); });
}

}  // namespace ombrix
