/*
 * Computes, in twips, the status bar's panel rectangles from its inner size, gaps and fixed
 * widths, and the caption-label and progress-bar rectangles inside one panel. Every rectangle goes
 * through placed, so a negative width or height yields no rectangle instead of a wrong one.
 */
#include "statusbar/statuslayout.h"

namespace ombrix {

namespace {
std::optional<TwipsRect> placed(double left, double top, double width, double height) {
  if (width < 0 || height < 0) return std::nullopt;
  return TwipsRect{left, top, width, height};
}
}  // namespace

StatusPanels statusPanelLayout(const StatusLayoutInput &in) {
  StatusPanels out;
  const double sw = in.scaleWidth, sh = in.scaleHeight, gh = in.gapHeight, gw = in.gapWidth;
  const double pw = in.prgbarWidth, cw = in.captionSubWidth;
  if (in.style == 1) {
    out.known = true;
    // With SW 6000 and the default widths, fr1 is 6000-1430-1200-60 = 3310 wide, fr2 starts at
    // 3340 and fr3 at 4570, which leaves one 30-twip gap on each side of fr2.
    out.fr1 = placed(0, gh, sw - pw - cw - 2 * gw, sh - gh);
    out.fr2 = placed(sw - pw - cw - gw, gh, cw, sh - gh);
    out.fr3 = placed(sw - pw, gh, pw, sh - gh);
  } else if (in.style == 2) {
    out.known = true;
    out.subPanelsShown = false;
    out.fr1 = placed(0, gh, sw, sh - gh);
  }
  return out;
}

std::optional<TwipsRect> captionLabelRect(double panelWidth, double panelHeight, double labelHeight) {
  return placed(50, (panelHeight - labelHeight) / 2, panelWidth - 100, labelHeight);
}

std::optional<TwipsRect> progressBarRect(double panelWidth, double panelHeight) {
  return placed(25, 25, panelWidth - 220, panelHeight - 50);
}

}  // namespace ombrix
