// Splitter arithmetic in twips, as plain functions. L is the control's length along the bar's axis
// (its width for a vertical bar), S the bar's thickness; percentages are of the free length L − S.
// Rounding is to the nearest integer with halves to even.
#pragma once

#include <cstdint>
#include <optional>

namespace ombrix {

// Bar offset for a percentage when the bar keeps its percentage: (L − S) ÷ 100 × pos.
double linkedBarOffset(double length, double barSize, int32_t percent);
// Percentage of the free length at a bar offset; none when there is no free length.
std::optional<int32_t> percentAtOffset(double offset, double length, double barSize);
// A percentage kept inside [min, max] (min first: a value below it gives min, else above max gives max).
int32_t clampPercent(int32_t percent, int32_t min, int32_t max);

// The new limits when one of them is set: a minimum above the maximum becomes the maximum (a
// maximum below the minimum becomes the minimum), then 0…100.
int32_t adjustedMinimum(int32_t value, int32_t currentMax);
int32_t adjustedMaximum(int32_t value, int32_t currentMin);
// Bar thickness: 0 or less becomes 1; not smaller than the control's width becomes width − 1
// (rounded). A control with no width yet (≤ 1) sets no upper bound.
int32_t adjustedBarSize(int32_t value, double controlWidth);

// Dragging: the range the bar may reach, round((L − S) × min) and round((L − S) × max), each
// divided by 100 truncating; and where the bar goes for the pointer at `pointer` inside the bar.
struct DragRange {
  double lo = 0;
  double hi = 0;
};
DragRange dragRange(double length, double barSize, int32_t minPercent, int32_t maxPercent);
double dragTarget(double barOffset, double pointer, const DragRange &range);

// Pane spans along the axis: the left-or-top pane from 0 to the bar; the right-or-bottom pane
// from behind the bar (or from 0 when the left-or-top pane is hidden) to the end.
struct Span {
  double start = 0;
  double length = 0;
  bool operator==(const Span &) const = default;
};
Span leftOrTopSpan(double barOffset);
Span rightOrBottomSpan(double length, double barSize, double barOffset, bool leftOrTopVisible);

}  // namespace ombrix
