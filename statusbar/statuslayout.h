// Panel layout of the status bar, in twips, as plain functions.
//
// Style 1: three panels below a gap GH, separated by GW: the main panel takes what the sub-caption
// panel (CW) and the progress panel (PW, flush with the right edge) leave. Style 2: the main panel
// alone across the whole width. A panel whose width or height would be negative has no rectangle
// (placing it fails and it stays where it was).
#pragma once

#include <optional>

namespace ombrix {

struct TwipsRect {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool operator==(const TwipsRect &) const = default;
};

struct StatusLayoutInput {
  int style = 1;
  double scaleWidth = 0;          // SW
  double scaleHeight = 0;         // SH
  double gapHeight = 20;          // GH
  double gapWidth = 30;           // GW
  double prgbarWidth = 1430;      // PW
  double captionSubWidth = 1200;  // CW
};

struct StatusPanels {
  bool known = false;          // false: a style with no layout; the panels stay where they are
  bool subPanelsShown = true;  // style 2 hides the sub-caption and progress panels
  std::optional<TwipsRect> fr1, fr2, fr3;
};

StatusPanels statusPanelLayout(const StatusLayoutInput &in);

// Inside a panel of the given size: a caption label of natural height h (50 in from the sides,
// centred vertically) and the progress bar (25 in, 220 narrower, 50 lower than the panel).
std::optional<TwipsRect> captionLabelRect(double panelWidth, double panelHeight, double labelHeight);
std::optional<TwipsRect> progressBarRect(double panelWidth, double panelHeight);

}  // namespace ombrix
