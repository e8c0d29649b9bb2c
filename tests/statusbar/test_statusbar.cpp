/*
 * Checks ctrStatusbar's three panels, labels, progress bar and size grip inside a shown window.
 * Positions are measured in twips through each panel's Left, Top, Width and Height. Layout runs on
 * resize and on layout sets such as Style and GapWidth, but not on the progress-range sets. The
 * main panel gets what the 1200-twip sub panel, the 1430-twip progress panel and two gaps leave.
 * Later tests follow progress values down to the native child and check which properties are
 * stored and read back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "platform/win/metrics.h"
#include "platform/win/progresscontrol.h"
#include "statusbar/ctrstatusbar.h"

using namespace ombrix;

namespace {

struct Window {
  QWidget window;
  ctrStatusbar *bar;
  explicit Window(double widthTwips = 8100) {
    window.resize(700, 100);
    bar = new ctrStatusbar(&window);
    bar->InitProperties();
    // The width is converted with the horizontal ratio and the 285-twip height with the vertical
    // one.
    bar->setGeometry(0, 60, static_cast<int>(std::lround(widthTwips / twipsPerPixelX())),
                     static_cast<int>(std::lround(285 / twipsPerPixelY())));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

// Left, right, top and bottom of a panel in twips.
std::vector<double> edges(const ctrFrame *f) {
  return {f->Left(), f->Left() + f->Width(), f->Top(), f->Top() + f->Height()};
}

}  // namespace

TEST(StatusBar, PanelsOfA8100TwipsWideBar) {
  Window w;
  ctrStatusbar &bar = *w.bar;
  // The width only round-trips within half a pixel, so the exact edge checks below need a DPI at
  // which 8100 twips is a whole number of pixels.
  ASSERT_NEAR(bar.ScaleWidth(), 8100, twipsPerPixelX() / 2);
  if (std::abs(bar.ScaleWidth() - 8100) > 1e-6)
    GTEST_SKIP() << "screen DPI makes 8100 twips no whole pixel count";
  const double bottom = bar.ScaleHeight();
  // The main panel gets 8100 − 1430 − 1200 − 2 × 30 = 5410. The sub panel starts a 30-twip gap
  // later, at 5440, and the progress panel at 6640 + 30 = 6670, all 20 twips down.
  EXPECT_EQ(edges(bar.fr1()), (std::vector<double>{0, 5410, 20, bottom}));
  EXPECT_EQ(edges(bar.fr2()), (std::vector<double>{5440, 6640, 20, bottom}));
  EXPECT_EQ(edges(bar.fr3()), (std::vector<double>{6670, 8100, 20, bottom}));
  EXPECT_TRUE(bar.fr2()->isVisible());
  EXPECT_TRUE(bar.fr3()->isVisible());
  // On screen the panels keep their gaps and the last one ends at the right edge.
  EXPECT_LT(bar.fr1()->geometry().right(), bar.fr2()->geometry().left() - 1);
  EXPECT_LT(bar.fr2()->geometry().right(), bar.fr3()->geometry().left() - 1);
  EXPECT_EQ(bar.fr3()->geometry().right(), bar.width() - 1);
  // The labels sit inside their panels, the progress bar 25 twips in from its panel's corner.
  EXPECT_EQ(bar.lblFrame1()->parentWidget(), bar.fr1());
  EXPECT_EQ(bar.lblFrame1()->x(), static_cast<int>(std::lround(50 / twipsPerPixelX())));
  EXPECT_EQ(bar.prgbar()->parentWidget(), bar.fr3());
  EXPECT_EQ(bar.prgbar()->x(), static_cast<int>(std::lround(25 / twipsPerPixelX())));
  EXPECT_EQ(bar.prgbar()->x() + bar.prgbar()->width(),
            static_cast<int>(std::lround((25 + 1210) / twipsPerPixelX())));
  EXPECT_FALSE(bar.prgbar()->isVisible()) << "hidden until PrgbarVisible";
  // The size grip corner: 13 and 12 pixels at the bottom-right.
  EXPECT_EQ(bar.picDummy()->geometry(), QRect(bar.width() - 13, bar.height() - 13, 13, 13));
  EXPECT_EQ(bar.picSizeGrip()->geometry(), QRect(bar.width() - 13, bar.height() - 13, 12, 12));
}

TEST(StatusBar, Style2ShowsOnlyTheMainPanelAndStyle1BringsTheOthersBack) {
  Window w;
  ctrStatusbar &bar = *w.bar;
  // Style 2 hides the other two panels and stretches the main one across the whole width.
  bar.setStyle(2);
  EXPECT_FALSE(bar.fr2()->isVisible());
  EXPECT_FALSE(bar.fr3()->isVisible());
  EXPECT_DOUBLE_EQ(bar.fr1()->Left(), 0);
  EXPECT_DOUBLE_EQ(bar.fr1()->Width(), bar.ScaleWidth());
  EXPECT_DOUBLE_EQ(bar.fr1()->Top(), 20);
  bar.setStyle(1);
  EXPECT_TRUE(bar.fr2()->isVisible());
  EXPECT_TRUE(bar.fr3()->isVisible());
  EXPECT_DOUBLE_EQ(bar.fr1()->Width(), bar.ScaleWidth() - 1430 - 1200 - 60);
  // Another style leaves the panels where they are.
  const double before = bar.fr1()->Width();
  // Style 7 matches neither layout, so the following resize leaves the main panel's width alone.
  bar.setStyle(7);
  bar.resize(bar.width() + 40, bar.height());
  EXPECT_DOUBLE_EQ(bar.fr1()->Width(), before);
}

TEST(StatusBar, CaptionsShowInTheirPanels) {
  Window w;
  ctrStatusbar &bar = *w.bar;
  QSignalSpy spy(&bar, &ctrStatusbar::PropertyChanged);
  // Each caption set signals once, in set order; the sub label is right-aligned and must fit
  // inside its panel.
  bar.setCaptionSub("45%");
  bar.setCaptionMain("C:/img/photo.jpg  640 x 480");
  EXPECT_EQ(bar.lblFrame2()->text(), "45%");
  EXPECT_TRUE(bar.lblFrame2()->alignment() & Qt::AlignRight);
  EXPECT_TRUE(bar.lblFrame1()->alignment() & Qt::AlignLeft);
  EXPECT_TRUE(bar.lblFrame2()->isVisible());
  EXPECT_TRUE(bar.fr2()->rect().contains(bar.lblFrame2()->geometry()));
  EXPECT_EQ(bar.lblFrame1()->text(), "C:/img/photo.jpg  640 x 480");
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0][0].toString(), "CaptionSub");
  EXPECT_EQ(spy[1][0].toString(), "CaptionMain");
}

TEST(StatusBar, TooNarrowForTheFixedPanelsStillPlacesTheOthers) {
  Window w;
  ctrStatusbar &bar = *w.bar;
  const double mainBefore = bar.fr1()->Width();
  // At 2000 twips the fixed panels and gaps (2690) would leave the main panel a negative width, so
  // it keeps its old one. The two right panels are still placed from the right edge, the sub panel
  // starting near 2000 − 2660 = −660.
  bar.resize(static_cast<int>(std::lround(2000 / twipsPerPixelX())), bar.height());
  EXPECT_DOUBLE_EQ(bar.fr1()->Width(), mainBefore) << "placing the main panel failed; it stays";
  EXPECT_DOUBLE_EQ(bar.fr3()->Left(), bar.ScaleWidth() - 1430);
  EXPECT_DOUBLE_EQ(bar.fr2()->Left(), bar.ScaleWidth() - 1430 - 1200 - 30);
}

TEST(StatusBar, ProgressRangeDoesNotRelayoutAndPositionReachesTheBar) {
  Window w;
  ctrStatusbar &bar = *w.bar;
  // Moved by hand, so any layout pass would show up as a changed width.
  bar.fr1()->Move(15, 15, 300, 150);  // moved by hand
  bar.setPrgbarMin(10);
  bar.setPrgbarMax(500);
  EXPECT_DOUBLE_EQ(bar.fr1()->Width(), 300) << "range sets do not lay the panels out";
  EXPECT_EQ(bar.prgbar()->Min(), 10);
  EXPECT_EQ(bar.prgbar()->Max(), 500);
  // Once PrgbarVisible is set the bar shows, borderless and not smooth, and its position goes
  // straight to the native child.
  bar.setPrgbarVisible(true);
  bar.setPrgbarPosition(255);
  EXPECT_TRUE(bar.prgbar()->isVisible());
  auto *child = qobject_cast<ProgressControl *>(widgetFromHandle(bar.prgbar()->hwnd()));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->position(), 255);
  EXPECT_FALSE(child->smooth());
  EXPECT_EQ(bar.prgbar()->BorderStyle(), epbBorderStyleNone);
  // 30 is the gap already in use, yet the set lays the panels out again and restores the main
  // width.
  bar.setGapWidth(30);  // a layout set
  EXPECT_DOUBLE_EQ(bar.fr1()->Width(), bar.ScaleWidth() - 1430 - 1200 - 60);
}

// As the explorer sets it up before any browse: range 0..100 at position 0 shows no bar at all
// (the child once kept the 1 it was clamped to under the range of its creation).
TEST(StatusBar, ProgressAtZeroShowsNoBarBeforeAnyProgress) {
  Window w;
  ctrStatusbar &bar = *w.bar;
  bar.setPrgbarVisible(true);
  bar.setPrgbarMin(0);
  bar.setPrgbarMax(100);
  auto *child = qobject_cast<ProgressControl *>(widgetFromHandle(bar.prgbar()->hwnd()));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->position(), 0);
  EXPECT_TRUE(child->filledRect().isEmpty());
  // A position outside a later range is clamped into it, and comes back when the range allows.
  bar.setPrgbarPosition(40);
  // The child clamps 40 into 0..20, but the requested 40 is kept, so widening the range brings it
  // back.
  bar.setPrgbarMax(20);
  EXPECT_EQ(child->position(), 20);
  bar.setPrgbarMax(100);
  EXPECT_EQ(child->position(), 40);
}

TEST(StatusBar, SizeGripDrawnInTheCorner) {
  Window w;
  ctrStatusbar &bar = *w.bar;
  const QImage img = bar.grab().toImage();
  const QRect grip = bar.picSizeGrip()->geometry();
  const QColor face = bar.picSizeGrip()->palette().color(bar.picSizeGrip()->backgroundRole());
  int marked = 0;
  // Counts the grip pixels that differ from the panel face; more than 8 means grip marks were
  // drawn.
  for (int y = grip.top(); y <= grip.bottom(); ++y)
    for (int x = grip.left(); x <= grip.right(); ++x)
      if (img.pixelColor(x, y) != face) ++marked;
  EXPECT_GT(marked, 8);
}

TEST(StatusBar, StoredPropertiesInTheirOrder) {
  PropertyBag bag;
  {
    Window w;
    w.bar->setStyle(2);
    w.bar->setGapWidth(45);
    w.bar->setPrgbarVisible(true);
    w.bar->setCaptionMain("Ready");
    w.bar->setPrgbarMax(100);  // the default: not stored
    w.bar->WriteProperties(bag);
  }
  // Keys are written in a fixed order, with Style first.
  EXPECT_EQ(bag.names(), (QStringList{"Style", "GapWidth", "PrgbarVisible", "CaptionMain"}));

  QWidget host;
  ctrStatusbar bar(&host);
  QSignalSpy spy(&bar, &ctrStatusbar::PropertyChanged);
  // Reading sets every property in its own fixed order, whether its key is present or not, and
  // each set signals on this uninitialised bar. Absent keys give GapHeight 20 and CaptionSub
  // "lblFrame2".
  bar.ReadProperties(bag);
  QStringList names;
  for (const auto &args : spy) names << args[0].toString();
  EXPECT_EQ(names,
            (QStringList{"Style", "GapHeight", "GapWidth", "PrgbarMax", "PrgbarMin", "PrgbarPosition",
                         "PrgbarWidth", "PrgbarVisible", "CaptionSubWidth", "CaptionSub", "CaptionMain"}));
  EXPECT_EQ(bar.Style(), 2);
  EXPECT_FLOAT_EQ(bar.GapWidth(), 45);
  EXPECT_FLOAT_EQ(bar.GapHeight(), 20);
  EXPECT_TRUE(bar.PrgbarVisible());
  EXPECT_EQ(bar.CaptionMain(), "Ready");
  EXPECT_EQ(bar.CaptionSub(), "lblFrame2");
}
