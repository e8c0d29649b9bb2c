/*
 * Exercises ctlProgressBar, which wraps a native progress control reached here through its window
 * handle. That child is created only by InitProperties or ReadProperties. The tests check that the
 * wrapper's properties reach the child and that Smooth and Orientation recreate it while carrying
 * its values over. They also cover how border styles split the edges between wrapper and child,
 * how colours are translated, which sets emit PropertyChanged, and what the property bag stores
 * and reads back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/win/progresscontrol.h"
#include "statusbar/ctlprogressbar.h"

using namespace ombrix;

namespace {

// Maps the child's handle back to its widget; the result is null while no child exists.
ProgressControl *childOf(const ctlProgressBar &bar) {
  return qobject_cast<ProgressControl *>(widgetFromHandle(bar.hwnd()));
}

struct Host {
  QWidget container;
  ctlProgressBar *bar;
  Host() {
    // A known container background lets the first test check that BackColor picks it up: 10, 20,
    // 30 packed blue-high is 0x001E140A.
    QPalette pal = container.palette();
    pal.setColor(container.backgroundRole(), QColor(10, 20, 30));
    container.setPalette(pal);
    container.resize(300, 60);
    bar = new ctlProgressBar(&container);
    bar->setGeometry(10, 10, 200, 20);
  }
};

}  // namespace

TEST(ProgressBar, NewInstanceCreatesItsChildWithDefaults) {
  Host host;
  ctlProgressBar &bar = *host.bar;
  // There is no child window until InitProperties runs.
  EXPECT_EQ(bar.hwnd(), 0);
  EXPECT_EQ(bar.Min(), 1) << "value at creation";
  bar.InitProperties();
  ASSERT_NE(bar.hwnd(), 0);
  ProgressControl *child = childOf(bar);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(bar.hwnd()), ombrix::windowHandle(&bar));
  EXPECT_EQ(child->geometry(), QRect(0, 0, 200, 20)) << "the child fills the control";
  EXPECT_EQ(bar.BorderStyle(), epbBorderStyleSingle);
  EXPECT_TRUE(GetWindowLong(bar.hwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE);
  EXPECT_EQ(bar.BackColor(), 0x001E140Au) << "the container's background";
  EXPECT_EQ(child->backgroundColor(), CLR_DEFAULT) << "kept only, not sent";
  EXPECT_EQ(bar.ForeColor(), 0x8000000Du);
  EXPECT_FALSE(child->smooth());
  EXPECT_FALSE(child->vertical());
  // The child agrees with the range and step the control reports.
  EXPECT_EQ(child->low(), bar.Min());
  EXPECT_EQ(child->high(), 100);
  EXPECT_EQ(child->step(), 1);

  PropertyBag bag;
  bar.WriteProperties(bag);
  // Min 1 and the container's BackColor differ from the values ReadProperties gives absent keys (0
  // and 0x8000000F), and only these two are written.
  EXPECT_EQ(bag.names(), (QStringList{"BackColor", "Min"}));

  host.container.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.container));
  // Resizing the wrapper resizes the child with it.
  bar.resize(120, 16);
  EXPECT_EQ(child->size(), QSize(120, 16));
}

TEST(ProgressBar, PositionFillsTheBarAndStepItAdvancesOnlyTheChild) {
  Host host;
  ctlProgressBar &bar = *host.bar;
  bar.InitProperties();
  bar.setMin(0);
  bar.setMax(100);
  bar.setPosition(50);
  EXPECT_EQ(bar.Position(), 50);
  ProgressControl *child = childOf(bar);
  EXPECT_EQ(child->position(), 50);
  const QRect filled = child->filledRect();
  // The 4 pixels are the child's edge on both sides; position 50 of 0..100 fills half of the width
  // that remains.
  EXPECT_NEAR(filled.width(), (child->width() - 4) / 2.0, 1.0) << "half of the bar inside its edge";

  bar.setStep(7);
  bar.StepIt();
  EXPECT_EQ(child->position(), 57);
  EXPECT_EQ(bar.Position(), 50) << "Position keeps the value it was given";

  // With no child to forward to, StepIt adds the step to Position itself: 0 + 5 = 5.
  ctlProgressBar loose;  // no child yet
  loose.setStep(5);
  loose.StepIt();
  EXPECT_EQ(loose.Position(), 5);
}

TEST(ProgressBar, ThirtyTwoBitRangeOrItsLow16BitsOnAnOlderControl) {
  {
    Host host;
    host.bar->InitProperties();
    host.bar->setMax(200000);
    EXPECT_EQ(childOf(*host.bar)->high(), 200000);
  }
  // The control version is process-wide state, so it is saved here and restored afterwards; 400
  // selects the older control with a 16-bit range.
  const int saved = progressControlVersion();
  setProgressControlVersion(400);
  {
    Host host;
    host.bar->InitProperties();
    host.bar->setMax(200000);
    EXPECT_EQ(host.bar->Max(), 200000);
    // 200000 is 0x30D40, and its low 16 bits give 0x0D40 = 3392, while Max still reports the full
    // value.
    EXPECT_EQ(childOf(*host.bar)->high(), 200000 & 0xFFFF);
  }
  setProgressControlVersion(saved);
}

TEST(ProgressBar, SmoothOrOrientationRecreateTheChildKeepingItsValues) {
  Host host;
  ctlProgressBar &bar = *host.bar;
  bar.InitProperties();
  bar.setPosition(30);
  bar.setBorderStyle(epbBorderStyleNone);
  bar.setForeColor(0x000000FF);
  bar.setBackColor(0x00FFFFFF);
  bar.setStep(3);
  const WindowHandle before = bar.hwnd();

  // Smooth recreates the child: the old window is destroyed and the new one receives position,
  // colours, step and border.
  bar.setSmooth(true);
  EXPECT_NE(bar.hwnd(), before);
  EXPECT_FALSE(IsWindow(before));
  ProgressControl *child = childOf(bar);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->smooth());
  EXPECT_EQ(child->position(), 30);
  EXPECT_EQ(child->barColor(), 0x000000FFu);
  EXPECT_EQ(child->backgroundColor(), 0x00FFFFFFu);
  EXPECT_EQ(child->step(), 3);
  EXPECT_EQ(bar.BorderStyle(), epbBorderStyleNone);
  EXPECT_FALSE(GetWindowLong(bar.hwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE);

  const WindowHandle smooth = bar.hwnd();
  bar.setOrientation(epbVertical);
  EXPECT_NE(bar.hwnd(), smooth);
  EXPECT_TRUE(childOf(bar)->vertical());
  EXPECT_TRUE(childOf(bar)->smooth());
  EXPECT_EQ(childOf(bar)->position(), 30);
}

TEST(ProgressBar, BorderStylesMoveTheEdgeBetweenControlAndBar) {
  Host host;
  ctlProgressBar &bar = *host.bar;
  bar.InitProperties();
  const WindowHandle self = ombrix::windowHandle(&bar);
  struct Case {
    int32_t style;
    bool clientEdge, staticEdge;
  };
  // The last case repeats 3d after None, to check that the client edge comes back.
  for (const Case c : {Case{epdBorderStyle3d, true, false},
                       {epbBorderStyleSingle, false, true},
                       {epbBorderStyleNone, false, false},
                       {epdBorderStyle3d, true, false}}) {
    bar.setBorderStyle(c.style);
    EXPECT_EQ(bool(GetWindowLong(self, GWL_EXSTYLE) & WS_EX_CLIENTEDGE), c.clientEdge) << c.style;
    EXPECT_EQ(bool(GetWindowLong(bar.hwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE), c.staticEdge) << c.style;
    // The 3d client edge sits on the wrapper and takes 2 pixels per side, so the child shrinks to
    // 196 × 16. The other styles leave the child at the full 200 × 20.
    const int m = c.clientEdge ? 2 : 0;
    EXPECT_EQ(childOf(bar)->geometry(), QRect(m, m, 200 - 2 * m, 20 - 2 * m)) << c.style;
  }
  // Without a child only the control's own edge changes.
  ctlProgressBar loose;
  loose.setBorderStyle(epdBorderStyle3d);
  EXPECT_TRUE(GetWindowLong(ombrix::windowHandle(&loose), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST(ProgressBar, ColoursTranslatedOrSentAsAllOnes) {
  Host host;
  ctlProgressBar &bar = *host.bar;
  bar.InitProperties();
  // Values with the high bit set name system colours and are translated through GetSysColor. An
  // index with no such colour, and the value 0x05000000, both reach the child as 0xFFFFFFFF.
  bar.setForeColor(0x80000010);  // button shadow
  EXPECT_EQ(childOf(bar)->barColor(), GetSysColor(COLOR_BTNSHADOW));
  bar.setForeColor(0x80000019);  // no such system colour
  EXPECT_EQ(childOf(bar)->barColor(), 0xFFFFFFFFu);
  bar.setBackColor(0x05000000);
  EXPECT_EQ(childOf(bar)->backgroundColor(), 0xFFFFFFFFu);
}

TEST(ProgressBar, SetsNotifyOnlyOnChange) {
  Host host;
  ctlProgressBar &bar = *host.bar;
  bar.InitProperties();
  QSignalSpy spy(&bar, &ctlProgressBar::PropertyChanged);
  // After InitProperties, Max is already 100 and Position 0, so these two sets change nothing and
  // emit nothing.
  bar.setMax(100);
  bar.setPosition(0);
  EXPECT_EQ(spy.count(), 0);
  bar.setMax(50);
  bar.setPosition(5);
  bar.setStep(2);
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy[0][0].toString(), "Max");
  EXPECT_EQ(spy[1][0].toString(), "Position");
  EXPECT_EQ(spy[2][0].toString(), "Step");
}

TEST(ProgressBar, StoredPropertiesReadBackThroughTheirSets) {
  PropertyBag bag;
  {
    Host host;
    ctlProgressBar &bar = *host.bar;
    bar.InitProperties();
    bar.setSmooth(true);
    bar.setBorderStyle(epdBorderStyle3d);
    bar.setForeColor(0x0000FF00);
    bar.setBackColor(0x8000000F);
    bar.setMin(1);
    bar.setMax(500);
    bar.setStep(5);
    bar.WriteProperties(bag);
  }
  // BorderStyle is written before Smooth although Smooth was set first. BackColor is left out
  // because it holds 0x8000000F, the value read back for an absent key.
  EXPECT_EQ(bag.names(), (QStringList{"BorderStyle", "Smooth", "ForeColor", "Min", "Max", "Step"}));

  Host host;
  ctlProgressBar &bar = *host.bar;
  QSignalSpy spy(&bar, &ctlProgressBar::PropertyChanged);
  // Reading applies each key through its set, Smooth before BorderStyle, and creates the child.
  // The absent BackColor takes its default and still signals, because the wrapper held another
  // value before.
  bar.ReadProperties(bag);
  QStringList names;
  for (const auto &args : spy) names << args[0].toString();
  EXPECT_EQ(names, (QStringList{"Smooth", "BorderStyle", "ForeColor", "BackColor", "Max", "Step"}))
      << "Min 1 equals the value held at creation, so its set does nothing";
  ProgressControl *child = childOf(bar);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->smooth());
  EXPECT_EQ(child->low(), 1);
  EXPECT_EQ(child->high(), 500);
  EXPECT_EQ(child->step(), 5);
  EXPECT_EQ(child->barColor(), 0x0000FF00u);
  EXPECT_EQ(bar.BackColor(), 0x8000000Fu);

  // Absent keys give the defaults.
  Host fresh;
  // An empty bag sets the defaults and still creates the child.
  fresh.bar->ReadProperties(PropertyBag());
  EXPECT_EQ(fresh.bar->Min(), 0);
  EXPECT_EQ(fresh.bar->BorderStyle(), epbBorderStyleSingle);
  EXPECT_EQ(fresh.bar->BackColor(), 0x8000000Fu);
  EXPECT_EQ(childOf(*fresh.bar)->low(), 0);
}

TEST(ProgressBar, PaintsARealBar) {
  Host host;
  ctlProgressBar &bar = *host.bar;
  bar.InitProperties();
  bar.setMin(0);
  bar.setSmooth(true);
  bar.setForeColor(0x000000FF);  // red
  bar.setBackColor(0x00FFFFFF);
  // Position 25 of 0..100 fills about a quarter of the 200 pixels. So x 20 lies in the red bar and
  // x 150 in the white background; 0x000000FF is red in this blue-high order.
  bar.setPosition(25);
  host.container.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.container));
  const QImage img = bar.grab().toImage();
  EXPECT_EQ(img.pixelColor(20, 10), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(150, 10), QColor(255, 255, 255));
}
