/*
 * Drives a ctlSplitter inside a real shown Qt window and checks bar offsets, pane geometry,
 * signals and stored properties, all measured in twips. Each test builds a Rig, which attaches two
 * child panes and then waits for the control's 50 ms timers to finish before any check. A position
 * set takes effect only when such a timer fires, so the tests either call settle or poll with
 * QTRY_*. Offsets are compared in twips through barPosition and in pixels through px, which
 * converts with the horizontal twips-per-pixel ratio.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "platform/runtime/componenterror.h"
#include "platform/win/metrics.h"
#include "splitter/ctlsplitter.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

// Rounds to the nearest whole pixel: at 15 twips per pixel, 1475 twips is 98.3 and gives 98.
int px(double twips) {
  return static_cast<int>(std::lround(twips / twipsPerPixelX()));
}

// A shown splitter, widthTwips × 1500, with two panes; the bar starts at 50 %.
struct Rig {
  // Top-level host that owns sp through Qt parenting, so destroying the Rig also destroys the
  // splitter and both panes.
  QWidget window;
  ctlSplitter *sp;
  QWidget *left;
  QWidget *right;
  // link picks what a resize keeps: the bar's percentage (true) or its twips offset (false).
  // widthTwips is the length along the split, so for a horizontal bar it becomes the height.
  explicit Rig(bool link, double widthTwips = 3000, int32_t orientation = mbVertical) {
    window.resize(500, 300);
    sp = new ctlSplitter(&window);
    if (orientation == mbVertical)
      sp->resize(px(widthTwips), px(1500));
    else
      sp->resize(px(1500), px(widthTwips));
    sp->setOrientation(orientation);
    sp->setSplitterLink(link);
    left = new QWidget(sp);
    right = new QWidget(sp);
    // The old size and position are set before the panes are attached, because attaching a pane
    // applies its visibility through those old values; both are 50 here, giving a 50-twip bar at
    // 50 %.
    sp->setSplitterSizeOld(50);
    sp->setSplitterPosOld(50);
    sp->setLeftOrTopCtl(left);
    sp->setRightOrBottomCtl(right);
    sp->setRightOrBottomPaneVisible(true);
    window.show();
    // Waits until the window is exposed, so the visibility and geometry checks see a mapped
    // window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
  }
  // Waits until the 50 ms timers have fired (with a deadline).
  void settle() { QTRY_VERIFY_WITH_TIMEOUT(!sp->isSettling(), 5000); }
};

}  // namespace

TEST(Splitter, ThreeThousandWideAtFiftyPercent) {
  Rig rig(true);
  ctlSplitter &sp = *rig.sp;
  EXPECT_EQ(sp.SplitterPos(), 50);
  EXPECT_EQ(sp.SplitterSize(), 50);
  // The bar size comes off the length before the percentage is taken: (3000 − 50) × 50 % = 1475.
  // The right pane then starts after the bar, at 1475 + 50 = 1525.
  EXPECT_DOUBLE_EQ(sp.barPosition(), 1475);
  EXPECT_EQ(rig.left->geometry(), QRect(0, 0, px(1475), sp.height()));
  EXPECT_EQ(rig.right->x(), px(1525));
  EXPECT_EQ(rig.right->x() + rig.right->width(), px(3000));
  EXPECT_EQ(sp.picSplit()->x(), px(1475));
  EXPECT_TRUE(rig.left->isVisible());
  EXPECT_TRUE(rig.right->isVisible());
}

TEST(Splitter, PositionAppliedBy50msTimer) {
  Rig rig(false);
  ctlSplitter &sp = *rig.sp;
  QSignalSpy changes(&sp, &ctlSplitter::PropertyChanged);
  sp.setSplitterPos(30);
  EXPECT_EQ(sp.SplitterPos(), 50) << "the old value until the timer fires";
  QTRY_COMPARE(sp.SplitterPos(), 30);
  // Once applied, the bar sits at (3000 − 50) × 30 % = 885 twips.
  EXPECT_DOUBLE_EQ(sp.barPosition(), 885);
  EXPECT_EQ(rig.left->width(), px(885));
  // PropertyChanged carries the property name as its only argument, so a one-name list matches one
  // emission.
  EXPECT_TRUE(changes.contains(QVariantList{"SplitterPos"}));
  // The last value set while one waits is the one applied, even if it equals the value shown.
  sp.setSplitterPos(70);
  sp.setSplitterPos(30);
  rig.settle();
  EXPECT_EQ(sp.SplitterPos(), 30);
}

TEST(Splitter, ResizeKeepsOffsetOrPercentage) {
  {
    // Unlinked: the bar keeps its 1475 offset in the 4500-wide control and the percentage is
    // recomputed, 1475 / 4450 = 33.1 → 33.
    Rig rig(false);
    rig.sp->resize(px(4500), rig.sp->height());
    EXPECT_DOUBLE_EQ(rig.sp->barPosition(), 1475);
    EXPECT_EQ(rig.left->width(), px(1475));
    EXPECT_EQ(rig.sp->SplitterPos(), 33);
  }
  {
    // Linked: the 50 % is kept and the offset follows it, (4500 − 50) × 50 % = 2225.
    Rig rig(true);
    rig.sp->resize(px(4500), rig.sp->height());
    EXPECT_EQ(rig.sp->SplitterPos(), 50);
    EXPECT_DOUBLE_EQ(rig.sp->barPosition(), 2225);
    EXPECT_EQ(rig.left->width(), px(2225));
  }
}

TEST(Splitter, DraggingStopsAtTheLimits) {
  Rig rig(false);
  ctlSplitter &sp = *rig.sp;
  // With limits 20..80 the drag range runs from 2950 × 20 % = 590 to 2950 × 80 % = 2360 twips.
  sp.setSplitterPosMin(20);
  sp.setSplitterPosMax(80);
  QSignalSpy begin(&sp, &ctlSplitter::SplitBegin), complete(&sp, &ctlSplitter::SplitComplete);
  QWidget *bar = sp.picSplit();
  const QPoint grip(1, 10);
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  EXPECT_EQ(begin.count(), 1);
  // A move far past either end clamps the bar to the range. SplitterPos follows the bar during the
  // drag, while the panes wait for the release.
  QTest::mouseMove(bar, QPoint(-400, 10));
  EXPECT_DOUBLE_EQ(sp.barPosition(), 590);
  EXPECT_EQ(sp.SplitterPos(), 20);
  EXPECT_EQ(rig.left->width(), px(1475)) << "panes stay put during the drag";
  QTest::mouseMove(bar, QPoint(400, 10));
  EXPECT_DOUBLE_EQ(sp.barPosition(), 2360);
  EXPECT_EQ(sp.SplitterPos(), 80);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(400, 10));
  EXPECT_EQ(complete.count(), 1);
  EXPECT_EQ(rig.left->width(), px(2360)) << "the panes follow on release";
  EXPECT_EQ(rig.right->x(), px(2410));
  // A drag to a point inside the range.
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  QTest::mouseMove(bar, QPoint(-40, 10));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-40, 10));
  // The expectation counts the move as 600 twips, which is 40 pixels at 15 twips per pixel. 1760
  // of 2950 is 59.7 %, reported as 60.
  EXPECT_DOUBLE_EQ(sp.barPosition(), 2360 - 600);
  EXPECT_EQ(sp.SplitterPos(), 60);
}

TEST(Splitter, PressesThatDoNotDrag) {
  Rig rig(false);
  ctlSplitter &sp = *rig.sp;
  QSignalSpy begin(&sp, &ctlSplitter::SplitBegin);
  QWidget *bar = sp.picSplit();
  // Only the left button starts a drag, so this right-button press and move must leave the bar
  // where it is.
  QTest::mousePress(bar, Qt::RightButton, {}, QPoint(1, 10));
  QTest::mouseMove(bar, QPoint(60, 10));
  QTest::mouseRelease(bar, Qt::RightButton, {}, QPoint(60, 10));
  // Disabling blocks dragging and switches the bar to an arrow cursor, yet QWidget::isEnabled
  // stays true.
  sp.setEnabled(false);
  EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 10));
  QTest::mouseMove(bar, QPoint(60, 10));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_EQ(begin.count(), 0);
  EXPECT_DOUBLE_EQ(sp.barPosition(), 1475);
  EXPECT_TRUE(sp.isEnabled()) << "the widget itself stays enabled";
  sp.setEnabled(true);
  // A vertical bar gets the horizontal-resize cursor; cursor style 2 swaps in a bitmap cursor.
  EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);
  sp.setCursorStyle(mbCursorStyle2);
  EXPECT_EQ(bar->cursor().shape(), Qt::BitmapCursor);
}

TEST(Splitter, LimitAndSizeSetsAreAdjusted) {
  Rig rig(true);
  ctlSplitter &sp = *rig.sp;
  sp.setSplitterPosMax(80);
  // A minimum above the maximum is lowered to it. The refresh that follows then pulls the position
  // up from 50 to the new minimum, 80.
  sp.setSplitterPosMin(90);
  EXPECT_EQ(sp.SplitterPosMin(), 80);
  EXPECT_EQ(sp.SplitterPos(), 80) << "Refresh keeps the position inside the limits";
  sp.setSplitterPosMin(0);
  // The maximum is capped at 100. The bar size is held to 1..length − 1, which is 1..2999 for this
  // 3000-twip control.
  sp.setSplitterPosMax(150);
  EXPECT_EQ(sp.SplitterPosMax(), 100);
  sp.setSplitterSize(0);
  EXPECT_EQ(sp.SplitterSize(), 1);
  sp.setSplitterSize(3000);
  EXPECT_EQ(sp.SplitterSize(), 2999);
}

TEST(Splitter, HidingAndShowingTheLeftPane) {
  struct Case {
    bool keep;
    int32_t size, pos;
  };
  // keep = true restores the 70/30 set just before hiding. keep = false falls back to the 50/50
  // old values the Rig stored.
  for (const Case c : {Case{true, 70, 30}, Case{false, 50, 50}}) {
    Rig rig(false);
    ctlSplitter &sp = *rig.sp;
    sp.setKeepOldLeftOrTopPaneSizeAndPos(c.keep);
    sp.setSplitterSize(70);
    sp.setSplitterPos(30);
    rig.settle();
    // Hiding the left pane hides the bar with it and collapses the bar to size 1 at position 0.
    sp.setLeftOrTopPaneVisible(false);
    rig.settle();
    EXPECT_FALSE(rig.left->isVisible());
    EXPECT_FALSE(sp.picSplit()->isVisible());
    EXPECT_EQ(sp.SplitterSize(), 1);
    EXPECT_EQ(sp.SplitterPos(), 0);
    EXPECT_EQ(rig.right->geometry(), QRect(0, 0, sp.width(), sp.height()))
        << "the right pane takes everything";
    sp.setLeftOrTopPaneVisible(true);
    rig.settle();
    EXPECT_TRUE(rig.left->isVisible());
    EXPECT_EQ(sp.SplitterSize(), c.size) << c.keep;
    EXPECT_EQ(sp.SplitterPos(), c.pos) << c.keep;
  }
}

TEST(Splitter, HidingTheRightPaneMirrorsThePosition) {
  Rig rig(false);
  ctlSplitter &sp = *rig.sp;
  sp.setSplitterPos(30);
  rig.settle();
  sp.setRightOrBottomPaneVisible(false);
  rig.settle();
  // The old position is stored mirrored, 100 − 30 = 70, while the shown position becomes 100.
  // Showing the pane again turns that 70 back into 30.
  EXPECT_EQ(sp.SplitterPosOld(), 70);
  EXPECT_EQ(sp.SplitterPos(), 100);
  EXPECT_FALSE(rig.right->isVisible());
  sp.setRightOrBottomPaneVisible(true);
  rig.settle();
  EXPECT_EQ(sp.SplitterPos(), 30);
}

TEST(Splitter, ShowingANeverHiddenPaneUsesTheOldValues) {
  // Built without a Rig, so neither old value is set before the pane is attached.
  QWidget window;
  ctlSplitter sp(&window);
  sp.resize(px(3000), px(1500));
  auto *left = new QWidget(&sp);
  sp.setLeftOrTopPaneVisible(false);  // no pane control yet: nothing happens, not even the flag
  EXPECT_TRUE(sp.LeftOrTopPaneVisible());
  sp.setLeftOrTopCtl(left);  // applies the flag (true) through its set with old values 0
  QTRY_VERIFY(!sp.isSettling());
  // The old size of 0 is raised to the smallest bar size, 1.
  EXPECT_EQ(sp.SplitterSize(), 1);
  EXPECT_EQ(sp.SplitterPos(), 0);
}

TEST(Splitter, PaneControlMustBeContained) {
  Rig rig(false);
  // A child of the window but not of the splitter, so it is not contained.
  QWidget outside(&rig.window);
  try {
    rig.sp->setRightOrBottomCtl(&outside);
    ADD_FAILURE() << "no error";
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), errNumber(0x800403E8));
    EXPECT_EQ(e.source(), "Splitter Control");
    EXPECT_EQ(e.description(), "The control must be contained in the Splitter");
  }
  EXPECT_EQ(rig.sp->RightOrBottomCtl(), &outside) << "the reference stays stored";
}

TEST(Splitter, HorizontalBarSplitsTopAndBottom) {
  // Horizontal orientation measures the split along the height: the top pane is 1475 twips tall
  // and the bottom pane starts at 1525.
  Rig rig(true, 3000, mbHorizontal);
  ctlSplitter &sp = *rig.sp;
  EXPECT_DOUBLE_EQ(sp.barPosition(), 1475);
  EXPECT_EQ(rig.left->geometry(), QRect(0, 0, sp.width(), px(1475)));
  EXPECT_EQ(rig.right->y(), px(1525));
  EXPECT_EQ(sp.picSplit()->cursor().shape(), Qt::SizeVerCursor);
  QTest::mousePress(sp.picSplit(), Qt::LeftButton, {}, QPoint(10, 1));
  // Dragging far upward clamps at the default minimum, offset 0.
  QTest::mouseMove(sp.picSplit(), QPoint(10, -1000));
  QTest::mouseRelease(sp.picSplit(), Qt::LeftButton, {}, QPoint(10, -1000));
  EXPECT_DOUBLE_EQ(sp.barPosition(), 0);
}

TEST(Splitter, StoredPropertiesReadInOrder) {
  PropertyBag bag;
  {
    Rig rig(false);
    rig.sp->setOrientation(mbHorizontal);
    rig.sp->setSplitterSize(80);
    rig.sp->setSplitterPosMin(10);
    rig.sp->setCursorStyle(mbCursorStyle2);
    rig.sp->setEnabled(false);
    rig.sp->setSplitterPos(40);
    rig.settle();
    rig.sp->WriteProperties(bag);
  }
  // Keys are written in a fixed order, independent of the order of the sets above: SplitterPos
  // comes third although it was set last.
  EXPECT_EQ(bag.names().join(",").toStdString(),
            "Orientation,SplitterSize,SplitterPos,SplitterPosMin,CursorStyle,Enabled");
  QWidget window;
  ctlSplitter sp(&window);
  sp.resize(px(3000), px(3000));
  // The names are collected straight after reading, before the timer fires. So SplitterPos is
  // absent here and only arrives later, while CursorStyle fires three times: after Orientation,
  // for its own key, and after Enabled.
  QSignalSpy spy(&sp, &ctlSplitter::PropertyChanged);
  sp.ReadProperties(bag);
  QStringList names;
  for (const auto &args : spy) names << args[0].toString();
  EXPECT_EQ(names.join(",").toStdString(),
            "Orientation,CursorStyle,SplitterSize,SplitterPosMin,CursorStyle,Enabled,CursorStyle");
  EXPECT_EQ(sp.Orientation(), mbHorizontal);
  EXPECT_EQ(sp.SplitterSize(), 80);
  EXPECT_EQ(sp.SplitterPosMin(), 10);
  EXPECT_FALSE(sp.Enabled());
  QTRY_COMPARE(sp.SplitterPos(), 40);
}
