// Table tests of the picture box's zoom and fit arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "picbox/zoomfit.h"

using namespace ombrix::zoomfit;

namespace {

void expectRect(const Rect &actual, const Rect &expected) {
  EXPECT_NEAR(actual.left, expected.left, 1e-6);
  EXPECT_NEAR(actual.top, expected.top, 1e-6);
  EXPECT_NEAR(actual.width, expected.width, 1e-6);
  EXPECT_NEAR(actual.height, expected.height, 1e-6);
}

}  // namespace

TEST(ZoomFit, RatioLimitsAreInclusiveInSinglePrecision) {
  struct Case {
    double ratio;
    bool inRange;
  };
  for (const Case &c : {Case{25, true}, Case{1000, true}, Case{24.999, false}, Case{1000.5, false},
                        Case{1000.00001, true},  // equal to 1000 as a single
                        Case{20, false}, Case{120, true}}) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(ratioInRange(c.ratio), c.inRange);
  }
}

struct BestFitCase {
  double nw, nh, sw, sh;
  Rect window;
  double ratio;
};

void PrintTo(const BestFitCase &c, std::ostream *os) { *os << c.nw << "x" << c.nh << " in " << c.sw << "x" << c.sh; }

class BestFitTable : public ::testing::TestWithParam<BestFitCase> {};

TEST_P(BestFitTable, FitsProportionallyAndCentres) {
  const BestFitCase &c = GetParam();
  const BestFit fit = bestFit(c.nw, c.nh, c.sw, c.sh);
  expectRect(fit.window, c.window);
  expectRect(fit.dst, {0, 0, c.window.width, c.window.height});
  EXPECT_NEAR(fit.ratio, c.ratio, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, BestFitTable,
    ::testing::Values(BestFitCase{2000, 1000, 1000, 1000, {0, 250, 1000, 500}, 50},   // wider image
                      BestFitCase{1000, 1000, 500, 500, {0, 0, 500, 500}, 50},        // equal proportions
                      BestFitCase{2000, 1000, 1000, 500, {0, 0, 1000, 500}, 50},      // equal, not square
                      BestFitCase{500, 1000, 1000, 1000, {250, 0, 500, 1000}, 100},   // taller image
                      BestFitCase{100, 50, 1000, 1000, {0, 250, 1000, 500}, 1000}));  // small ones are enlarged

TEST(ZoomFit, LayoutStateAndWindowTarget) {
  struct Case {
    double dw, dh;
    LayoutState state;
    Rect window;
  };
  // Control 1000 x 500.
  for (const Case &c : {Case{2000, 1000, LayoutState::BothOverflow, {0, 0, 1000, 500}},
                        Case{2000, 300, LayoutState::WidthOverflows, {0, 100, 1000, 300}},
                        Case{600, 800, LayoutState::HeightOverflows, {200, 0, 600, 500}},
                        Case{600, 300, LayoutState::Fits, {200, 100, 600, 300}},
                        Case{1000, 500, LayoutState::Fits, {0, 0, 1000, 500}}}) {
    SCOPED_TRACE(c.dw);
    EXPECT_EQ(computeLayoutState(c.dw, c.dh, 1000, 500), c.state);
    expectRect(clientWindowTarget(c.state, c.dw, c.dh, 1000, 500), c.window);
  }
}

TEST(ZoomFit, ClampFitAndCentreForSize) {
  // An image longer than its window never shows a gap at either end.
  EXPECT_EQ(clampOffset(50, 2000, 1000), 0);
  EXPECT_EQ(clampOffset(-1500, 2000, 1000), -1000);
  EXPECT_EQ(clampOffset(-300, 2000, 1000), -300);
  EXPECT_EQ(clampOffset(50, 800, 1000), 50);  // shorter image: left alone

  Rect dst{-40, -30, 800, 2000};
  Rect window{100, 0, 1000, 500};
  fitClientToImage(1000, 500, dst, window);
  expectRect(dst, {0, -30, 800, 2000});
  expectRect(window, {100, 0, 800, 500});

  expectRect(centerClientForSize(1000, 500, 400, 300), {300, 100, 400, 300});
  expectRect(centerClientForSize(1000, 500, 4000, 300), {0, 100, 1000, 300});
  expectRect(centerClientForSize(1000, 500, 400, 3000), {300, 0, 400, 500});
}

TEST(ZoomFit, ZoomRatioMinLimit) {
  EXPECT_NEAR(zoomRatioMinLimit(400, 300, 0), 53.3333333, 1e-6);
  EXPECT_NEAR(zoomRatioMinLimit(300, 400, 0), 53.3333333, 1e-6);
  EXPECT_EQ(zoomRatioMinLimit(0, 300, 12), 12);  // zero natural size keeps the value
  EXPECT_EQ(zoomRatioMinLimit(400, 0, 12), 12);
}

struct ZoomStepCase {
  const char *name;
  bool zoomIn;
  double width;  // current destination width of a 1000 x 500 bitmap
  double minLimit;
  bool accepted;
  double ratio;
};

void PrintTo(const ZoomStepCase &c, std::ostream *os) { *os << c.name; }

class ZoomStepTable : public ::testing::TestWithParam<ZoomStepCase> {};

TEST_P(ZoomStepTable, AcceptsWithinLimits) {
  const ZoomStepCase &c = GetParam();
  const Rect dst{0, 0, c.width, c.width / 2};
  const ZoomStep step = zoomStep(c.zoomIn, 0.2, dst, c.width, c.width / 2, 1000, 500, c.minLimit);
  EXPECT_EQ(step.accepted, c.accepted) << c.name;
  EXPECT_NEAR(step.ratio, c.ratio, 1e-6) << c.name;
  EXPECT_NEAR(step.dst.height, step.dst.width / 2, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Figures, ZoomStepTable,
    ::testing::Values(ZoomStepCase{"in from 100", true, 1000, 0, true, 120},
                      ZoomStepCase{"in from 900 passes 1000", true, 9000, 0, false, 1080},
                      ZoomStepCase{"out from 30 passes 25", false, 300, 0, false, 24},
                      ZoomStepCase{"out from 100", false, 1000, 0, true, 80},
                      ZoomStepCase{"out below the minimum", false, 600, 53.3333, false, 48},
                      ZoomStepCase{"in ignores the minimum", true, 300, 53.3333, true, 36}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(ZoomFit, ZoomStepKeepsThePointUnderTheViewCentre) {
  // A 2000-wide image scrolled so that image point 1100 (of 2000) sits under the centre of a
  // 1000-wide view: after a step in or out the same point is there.
  const Rect dst{-600, -600, 2000, 2000};
  for (bool in : {true, false}) {
    const ZoomStep step = zoomStep(in, 0.2, dst, 1000, 1000, 2000, 2000, 0);
    ASSERT_TRUE(step.accepted);
    const double before = (500 - dst.left) / dst.width;
    const double after = (500 - step.dst.left) / step.dst.width;
    EXPECT_NEAR(after, before, 1e-12) << (in ? "in" : "out");
  }
  // With the image centred in the view the centre point stays exactly in place.
  const ZoomStep centred = zoomStep(true, 0.2, {-500, -500, 2000, 2000}, 1000, 1000, 2000, 2000, 0);
  EXPECT_NEAR(centred.dst.left, -700, 1e-9);
  EXPECT_NEAR(centred.dst.top, -700, 1e-9);
  // Zooming out never leaves a gap at the left or top.
  const ZoomStep out = zoomStep(false, 0.5, {0, 0, 1000, 1000}, 1000, 1000, 1000, 1000, 0);
  EXPECT_EQ(out.dst.left, 0);
  EXPECT_EQ(out.dst.top, 0);
}

TEST(ZoomFit, ApplyZoomRatioLimitsAndNoOp) {
  const Rect dst{0, 0, 1000, 500};  // 1000 x 500 bitmap at 100 % in a 1000 x 1000 control
  struct Case {
    double ratio;
    ApplyOutcome outcome;
  };
  for (const Case &c : {Case{20, ApplyOutcome::Refused}, Case{1000.5, ApplyOutcome::Refused},
                        Case{1000, ApplyOutcome::Applied}, Case{100, ApplyOutcome::RatioOnly},
                        Case{50, ApplyOutcome::Refused},  // below the minimum of 60 given here
                        Case{std::nan(""), ApplyOutcome::Refused}}) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(applyZoomRatio(c.ratio, dst, 1000, 500, 1000, 1000, 1000, 500, 60).outcome, c.outcome);
  }
}

TEST(ZoomFit, ApplyZoomRatioPlacesByWhereTheOldImageStood) {
  // Old image inside the control both ways, new one overflows both: centred.
  ApplyResult r = applyZoomRatio(400, {0, 0, 500, 250}, 500, 250, 1000, 1000, 500, 250, 0);
  ASSERT_EQ(r.outcome, ApplyOutcome::Applied);
  expectRect(r.dst, {-500, 0, 2000, 1000});  // 2000 x 1000: too wide only, height fits exactly
  r = applyZoomRatio(500, {0, 0, 500, 250}, 500, 250, 1000, 1000, 500, 250, 0);
  expectRect(r.dst, {-750, -125, 2500, 1250});
  // Still fits: at the origin.
  r = applyZoomRatio(150, {0, 0, 500, 250}, 500, 250, 1000, 1000, 500, 250, 0);
  expectRect(r.dst, {0, 0, 750, 375});
  // Too large both ways: the point under the view's centre stays.
  r = applyZoomRatio(200, {-500, -500, 2000, 2000}, 1000, 1000, 1000, 1000, 2000, 2000, 0);
  expectRect(r.dst, {-1500, -1500, 4000, 4000});
  // Smaller: pulled to the left/top edge when it would leave a gap.
  r = applyZoomRatio(25, {-500, -500, 2000, 2000}, 1000, 1000, 1000, 1000, 2000, 2000, 0);
  expectRect(r.dst, {0, 0, 500, 500});
}

TEST(ZoomFit, ActualSizeIgnoresLimits) {
  // 100 x 100 bitmap shown at 50: back to 100 whatever the minimum.
  ApplyResult r = applyActualSize({0, 0, 50, 50}, 50, 50, 1000, 1000, 100, 100);
  ASSERT_EQ(r.outcome, ApplyOutcome::Applied);
  expectRect(r.dst, {0, 0, 100, 100});
  EXPECT_EQ(applyActualSize({0, 0, 100, 100}, 100, 100, 1000, 1000, 100, 100).outcome, ApplyOutcome::RatioOnly);
  // 20000-wide bitmap at 2 % (below every limit) comes back to 100 % as well.
  r = applyActualSize({0, 0, 400, 400}, 400, 400, 1000, 1000, 20000, 20000);
  expectRect(r.dst, {-9500, -9500, 20000, 20000});
}

TEST(ZoomFit, SnapToDesktop) {
  struct Case {
    const char *name;
    Rect dst;
    double width, height, left, top;
    bool full;
  };
  // Work area 10000 x 8000, margins 200 x 600.
  for (const Case &c : {Case{"fits", {-5, -5, 3000, 2000}, 3000, 2000, 0, 0, false},
                        Case{"too wide", {-20000, 0, 30000, 2000}, 9800, 2000, -20000, 0, false},
                        Case{"too wide, offset clamped", {-25000, 0, 30000, 2000}, 9800, 2000, -20200, 0, false},
                        Case{"too tall", {0, 100, 3000, 9000}, 3000, 7400, 0, 0, false},
                        Case{"both", {-100, -50000, 30000, 60000}, 9800, 7400, -100, -50000, true},
                        Case{"both, offsets clamped", {10, -60000, 30000, 60000}, 9800, 7400, 0, -52600, true}}) {
    SCOPED_TRACE(c.name);
    const Snap s = snapToDesktop(c.dst, 10000, 8000, 200, 600);
    EXPECT_NEAR(s.width, c.width, 1e-9);
    EXPECT_NEAR(s.height, c.height, 1e-9);
    EXPECT_NEAR(s.left, c.left, 1e-9);
    EXPECT_NEAR(s.top, c.top, 1e-9);
    EXPECT_EQ(s.fullToDesktop, c.full);
  }
}

TEST(ZoomFit, RubberBandZoom) {
  const Rect shown{0, 0, 2000, 1000};  // 2000 x 1000 at 100 % in a 1000 x 500 control
  struct Case {
    const char *name;
    Rect raw;  // as the view reports it
    bool accepted;
    double ratio;
    Rect dst;
  };
  for (const Case &c : {
           Case{"by height", {100, 100, 200, 200}, true, 250, {0, -250, 5000, 2500}},
           Case{"dragged up and left", {300, 300, -200, -200}, true, 250, {0, -250, 5000, 2500}},
           Case{"by width", {100, 100, 400, 100}, true, 250, {-250, -125, 5000, 2500}},
           Case{"beyond 1000 %", {100, 100, 20, 20}, false, 2500, {}},
           Case{"below 25 %", {-3000, -3000, 6000, 6000}, false, 8.3333333, {}},
           Case{"zero width", {100, 100, 0, 200}, false, 0, {}},
           Case{"zero size", {100, 100, 0, 0}, false, 0, {}},
       }) {
    SCOPED_TRACE(c.name);
    const Rect band = normaliseBand(c.raw.left, c.raw.top, c.raw.width, c.raw.height);
    const BandZoom z = rubberBandZoom(band, shown, 1000, 500, 2000, 1000);
    EXPECT_EQ(z.accepted, c.accepted);
    EXPECT_NEAR(z.ratio, c.ratio, 1e-6);
    if (c.accepted) expectRect(z.dst, c.dst);
  }
  // The selection's offset in a scrolled image counts from the image's corner.
  const BandZoom scrolled = rubberBandZoom({100, 100, 200, 200}, {-400, -100, 2000, 1000}, 1000, 500, 2000, 1000);
  expectRect(scrolled.dst, {-1000, -500, 5000, 2500});
}
