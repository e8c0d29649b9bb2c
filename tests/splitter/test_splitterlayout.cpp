/*
 * Checks the plain twips arithmetic behind the splitter: bar offset from a percentage, percentage
 * from an offset, limit and bar-size adjustment, drag clamping and pane spans. The functions take
 * both the control length and the bar size, so the usable travel is length − bar.
 */
#include <gtest/gtest.h>

#include "splitter/splitterlayout.h"

using namespace ombrix;

TEST(SplitterLayout, OffsetsAndPercentages) {
  // Offset = (length − bar) × percent / 100, for example 2950 × 50 % = 1475.
  EXPECT_DOUBLE_EQ(linkedBarOffset(3000, 50, 50), 1475);
  EXPECT_DOUBLE_EQ(linkedBarOffset(3000, 50, 0), 0);
  EXPECT_DOUBLE_EQ(linkedBarOffset(3000, 50, 100), 2950);
  struct Case {
    double offset, length, bar;
    std::optional<int32_t> percent;
  };
  // Rounding is half to even. There is no value when length ≤ bar, because no travel remains.
  const Case cases[] = {
      {1475, 3000, 50, 50},
      {1475, 4500, 50, 33},
      {25, 250, 50, 12} /* 12.5 → 12 */,
      {27, 250, 50, 14} /* 13.5 → 14 */,
      {0, 3000, 50, 0},
      {100, 50, 50, std::nullopt},
      {100, 0, 50, std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(percentAtOffset(c.offset, c.length, c.bar), c.percent) << c.offset << "/" << c.length;
  EXPECT_EQ(clampPercent(10, 20, 80), 20);
  EXPECT_EQ(clampPercent(90, 20, 80), 80);
  EXPECT_EQ(clampPercent(50, 20, 80), 50);
}

TEST(SplitterLayout, LimitsAndBarSize) {
  // adjustedMinimum(min, max) clamps to 0..max; adjustedMaximum(max, min) clamps to min..100.
  EXPECT_EQ(adjustedMinimum(90, 80), 80);
  EXPECT_EQ(adjustedMinimum(-5, 100), 0);
  EXPECT_EQ(adjustedMinimum(20, 80), 20);
  EXPECT_EQ(adjustedMaximum(150, 0), 100);
  EXPECT_EQ(adjustedMaximum(10, 20), 20);
  EXPECT_EQ(adjustedMaximum(80, 20), 80);
  // The bar is kept at least 1 and below the length; a length of 3000.4 still gives 2999.
  EXPECT_EQ(adjustedBarSize(0, 3000), 1);
  EXPECT_EQ(adjustedBarSize(-7, 3000), 1);
  EXPECT_EQ(adjustedBarSize(3000, 3000), 2999);
  EXPECT_EQ(adjustedBarSize(5000, 3000.4), 2999);
  EXPECT_EQ(adjustedBarSize(2999, 3000), 2999);
  EXPECT_EQ(adjustedBarSize(50, 0), 50) << "a control with no width yet bounds nothing";
}

TEST(SplitterLayout, DragRangeAndTarget) {
  const DragRange r = dragRange(3000, 50, 20, 80);
  EXPECT_DOUBLE_EQ(r.lo, 590);
  EXPECT_DOUBLE_EQ(r.hi, 2360);
  const DragRange t = dragRange(3001, 50, 33, 67);  // 2951 × 33 = 97383 → 973; × 67 = 197717 → 1977
  EXPECT_DOUBLE_EQ(t.lo, 973);
  EXPECT_DOUBLE_EQ(t.hi, 1977);
  EXPECT_DOUBLE_EQ(dragTarget(1475, -5000, r), 590);
  EXPECT_DOUBLE_EQ(dragTarget(1475, 5000, r), 2360);
  // dragTarget adds the move to the start offset, rounds half to even and clamps into the range.
  EXPECT_DOUBLE_EQ(dragTarget(1475, 10.4, r), 1485);
  EXPECT_DOUBLE_EQ(dragTarget(1475, 10.5, r), 1486);  // 1485.5 → even
}

TEST(SplitterLayout, PaneSpans) {
  EXPECT_EQ(leftOrTopSpan(1475), (Span{0, 1475}));
  // The right span starts after the bar, 1475 + 50 = 1525, and fills the rest, 3000 − 1525 = 1475.
  // With the left pane hidden it covers the whole length from 0.
  EXPECT_EQ(rightOrBottomSpan(3000, 50, 1475, true), (Span{1525, 1475}));
  EXPECT_EQ(rightOrBottomSpan(3000, 1, 0, false), (Span{0, 3000}));
}
