#include "printrequest.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/variant.h"

namespace ombrix::print {

namespace {

// Percentages travel as 16-bit integers; a total of 0 pages (or fewer) reports 0 rather than
// dividing by zero.
int16_t clampPercent(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

}  // namespace

SilentProgress loadingPageProgress(int percent) {
  return {kStatusLoading, clampPercent(percent)};
}

SilentProgress loadingPagesProgress(int32_t pagesLoaded, int32_t totalPages) {
  if (totalPages <= 0) return {kStatusLoading, 0};
  return {kStatusLoading, clampPercent(roundHalfEven(static_cast<double>(pagesLoaded) / totalPages * 100.0))};
}

SilentProgress renderingStartProgress() {
  return {kStatusRendering, 0};
}

SilentProgress renderedPageProgress(int32_t pageIndex, int32_t totalPages) {
  if (totalPages <= 0) return {kStatusRendering, 0};
  // Integer arithmetic: 3 / 5 × 100 must give exactly 60, not 59.999….
  const int64_t percent = static_cast<int64_t>(pageIndex) * 100 / totalPages;
  return {kStatusRendering, clampPercent(static_cast<double>(percent))};
}

SilentProgress renderingEndProgress() {
  return {QString(), 0};
}

}  // namespace ombrix::print
