/*
 * Twips arithmetic behind the splitter, kept as stateless functions: converting between bar
 * offsets and percentages of the free length, keeping limits and bar thickness in range, bounding
 * a drag and giving each pane's span. Callers pass the lengths and percentages on every call.
 */
#include "splitter/splitterlayout.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/variant.h"

namespace ombrix {

double linkedBarOffset(double length, double barSize, int32_t percent) {
  return (length - barSize) / 100.0 * percent;
}

std::optional<int32_t> percentAtOffset(double offset, double length, double barSize) {
  const double free = length - barSize;
  if (free <= 0) return std::nullopt;
  // Example: offset 1000 in L 2100 with S 100 gives 1000 × 100 ÷ 2000 = 50; 1250 in a free length
  // of 10000 gives 12.5, which rounds to 12.
  return static_cast<int32_t>(roundHalfEven(offset * 100.0 / free));
}

int32_t clampPercent(int32_t percent, int32_t min, int32_t max) {
  if (percent < min) return min;
  if (percent > max) return max;
  return percent;
}

int32_t adjustedMinimum(int32_t value, int32_t currentMax) {
  return std::clamp(std::min(value, currentMax), 0, 100);
}

int32_t adjustedMaximum(int32_t value, int32_t currentMin) {
  return std::clamp(std::max(value, currentMin), 0, 100);
}

int32_t adjustedBarSize(int32_t value, double controlWidth) {
  if (value <= 0) return 1;
  if (controlWidth > 1 && value >= controlWidth) return static_cast<int32_t>(roundHalfEven(controlWidth - 1));
  return value;
}

DragRange dragRange(double length, double barSize, int32_t minPercent, int32_t maxPercent) {
  const double free = length - barSize;
  // Rounding comes before the division and truncation after it: free 1999 at 33 % gives
  // round(65967) ÷ 100 = 659.67, truncated to 659.
  const auto scaled = [&](int32_t percent) { return std::trunc(roundHalfEven(free * percent) / 100.0); };
  return DragRange{scaled(minPercent), scaled(maxPercent)};
}

double dragTarget(double barOffset, double pointer, const DragRange &range) {
  const double target = roundHalfEven(barOffset + pointer);
  if (target < range.lo) return range.lo;
  if (target > range.hi) return range.hi;
  return target;
}

Span leftOrTopSpan(double barOffset) {
  return Span{0, barOffset};
}

Span rightOrBottomSpan(double length, double barSize, double barOffset, bool leftOrTopVisible) {
  const double start = leftOrTopVisible ? barOffset + barSize : 0;
  return Span{start, length - start};
}

}  // namespace ombrix
