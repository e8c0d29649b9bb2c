/*
 * Checks the status-bar geometry helpers. statusPanelLayout takes a style, a bar width and height,
 * and optionally further gap and width numbers. It returns up to three panel rectangles plus two
 * flags: one says whether the style is known, the other whether the sub-panels are shown.
 * captionLabelRect and progressBarRect place a label or a bar inside a panel, giving no rectangle
 * when it does not fit.
 */
#include <gtest/gtest.h>

#include "statusbar/statuslayout.h"

using namespace ombrix;

namespace {
// Turns an empty optional into "none" and a rectangle into "left,top,width,height", so EXPECT_EQ
// can compare placed and unplaced results and print both sides readably.
std::string show(const std::optional<TwipsRect> &r) {
  if (!r) return "none";
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->width) + "," +
         std::to_string(r->height);
}
}  // namespace

TEST(StatusLayout, PanelsByStyleAndWidth) {
  using R = std::optional<TwipsRect>;
  struct Case {
    const char *name;
    StatusLayoutInput in;
    bool known, shown;
    R fr1, fr2, fr3;
  };
  // Default trace for 8100 × 285: fr3 is 1430 wide at 8100 - 1430 = 6670, fr2 is 1200 wide at 6670
  // - 30 - 1200 = 5440, and fr1 fills 5440 - 30 = 5410. All three sit 20 down and are 285 - 20 =
  // 265 high. At 2000 wide fr1 would be -690 and is dropped, while fr2 keeps its negative left. In
  // the fourth case, 40 is the top and 60 the gap: 6000 - 1000 = 5000, then 5000 - 60 - 900 =
  // 4040.
  const Case cases[] = {
      {"8100 wide, defaults",
       {1, 8100, 285},
       true,
       true,
       TwipsRect{0, 20, 5410, 265},
       TwipsRect{5440, 20, 1200, 265},
       TwipsRect{6670, 20, 1430, 265}},
      {"narrower than the fixed panels: the main panel cannot be placed",
       {1, 2000, 285},
       true,
       true,
       std::nullopt,
       TwipsRect{-660, 20, 1200, 265},
       TwipsRect{570, 20, 1430, 265}},
      {"exactly the fixed panels: the main panel is 0 wide",
       {1, 2690, 285},
       true,
       true,
       TwipsRect{0, 20, 0, 265},
       TwipsRect{30, 20, 1200, 265},
       TwipsRect{1260, 20, 1430, 265}},
      {"other gaps and widths",
       {1, 6000, 300, 40, 60, 1000, 900},
       true,
       true,
       TwipsRect{0, 40, 3980, 260},
       TwipsRect{4040, 40, 900, 260},
       TwipsRect{5000, 40, 1000, 260}},
      {"lower than the gap: nothing can be placed",
       {1, 8100, 10},
       true,
       true,
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"style 2: the main panel alone",
       {2, 8100, 285},
       true,
       false,
       TwipsRect{0, 20, 8100, 265},
       std::nullopt,
       std::nullopt},
      {"unknown style: panels stay", {3, 8100, 285}, false, true, std::nullopt, std::nullopt, std::nullopt},
  };
  // The case name is streamed into every expectation, so a failure names the case it came from.
  for (const Case &c : cases) {
    const StatusPanels p = statusPanelLayout(c.in);
    EXPECT_EQ(p.known, c.known) << c.name;
    EXPECT_EQ(p.subPanelsShown, c.shown) << c.name;
    EXPECT_EQ(show(p.fr1), show(c.fr1)) << c.name;
    EXPECT_EQ(show(p.fr2), show(c.fr2)) << c.name;
    EXPECT_EQ(show(p.fr3), show(c.fr3)) << c.name;
  }
}

TEST(StatusLayout, LabelAndProgressBarInsideTheirPanels) {
  // Label trace: in a 5410 × 265 panel with label height 195, left is 50 and width is 5410 - 100 =
  // 5310. Top is (265 - 195) / 2 = 35, and it goes to -47.5 when the panel is shorter than the
  // label. Only a panel too narrow for the 100 of margins, such as 80, gives none.
  EXPECT_EQ(show(captionLabelRect(5410, 265, 195)), show(TwipsRect{50, 35, 5310, 195}));
  EXPECT_EQ(show(captionLabelRect(1200, 100, 195)), show(TwipsRect{50, -47.5, 1100, 195}));
  EXPECT_EQ(show(captionLabelRect(80, 265, 195)), "none");
  // The bar is inset 25 on the left and top, and is 220 narrower and 50 lower than its panel. Too
  // narrow (200) or too low (40) a panel gives none.
  EXPECT_EQ(show(progressBarRect(1430, 265)), show(TwipsRect{25, 25, 1210, 215}));
  EXPECT_EQ(show(progressBarRect(200, 265)), "none");
  EXPECT_EQ(show(progressBarRect(1430, 40)), "none");
}
