// The slide view's arithmetic: interval list, step order and the uniform random pick.
#include <gtest/gtest.h>

#include <vector>

#include "app/slideview.h"

using namespace ombrix;

TEST(SlideOrder, IntervalListGivesTheTimerInterval) {
  EXPECT_EQ(slideIntervalItems().size(), 13);
  EXPECT_EQ(slideIntervalItems().at(3), "1 sec");
  struct Case { int16_t index; int32_t ms; };
  for (const Case c : {Case{0, 100}, {1, 200}, {2, 500}, {3, 1000}, {8, 10000}, {12, 30000}, {-1, 0}, {13, 0}})
    EXPECT_EQ(slideIntervalMilliseconds(c.index), c.ms) << c.index;
}

TEST(SlideOrder, NormalAndInverseWrapAndOtherSequencesKeepTheItem) {
  struct Case { int16_t sequence; int32_t count; int32_t start; std::vector<int32_t> steps; };
  const Case cases[] = {
      {kSlideNormal, 5, 1, {2, 3, 4, 5, 1, 2}},
      {kSlideInverse, 5, 1, {5, 4, 3, 2, 1, 5}},
      {kSlideNormal, 5, 0, {2, 3}},  // no item yet counts as item 1
      {kSlideNormal, 1, 1, {1, 1, 1}},
      {kSlideInverse, 1, 1, {1, 1}},
      {-1, 5, 3, {3, 3}},
      {7, 5, 4, {4}},
  };
  for (const Case &c : cases) {
    SlideOrder order(1);
    int32_t item = c.start;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      item = order.next(item, c.count, c.sequence);
      EXPECT_EQ(item, c.steps[i]) << "sequence " << c.sequence << " count " << c.count << " step " << i;
    }
  }
}

TEST(SlideOrder, RandomPicksEveryItemWithTheSameChance) {
  // With the rounding of r × count the first item would come about 1.5 times as often as an inner
  // one and the last about half as often; every item must get its fair share.
  for (const int32_t count : {2, 5, 7}) {
    SlideOrder order(20261213);
    const int picks = 70000;
    std::vector<int> seen(static_cast<size_t>(count) + 1, 0);
    int32_t item = 1;
    for (int i = 0; i < picks; ++i) {
      item = order.next(item, count, kSlideRandom);
      ASSERT_GE(item, 1);
      ASSERT_LE(item, count);
      ++seen[static_cast<size_t>(item)];
    }
    const double expected = double(picks) / count;
    for (int32_t i = 1; i <= count; ++i)
      EXPECT_NEAR(seen[static_cast<size_t>(i)], expected, 0.03 * expected) << "item " << i << " of " << count;
  }
}

TEST(SlideOrder, RandomPickIsDrawnOneStepAheadAndRepeatsAreAllowed) {
  SlideOrder order(7);
  int repeats = 0;
  int32_t item = 1;
  for (int i = 0; i < 400; ++i) {
    const int32_t planned = order.peek(item, 3, kSlideRandom);
    EXPECT_EQ(order.peek(item, 3, kSlideRandom), planned);  // asking again draws nothing new
    const int32_t next = order.next(item, 3, kSlideRandom);
    EXPECT_EQ(next, planned);
    repeats += next == item ? 1 : 0;
    item = next;
  }
  EXPECT_GT(repeats, 60);  // about a third of the steps show the same file again
  // Picks drawn two steps ahead are the ones the steps then show.
  const QList<int32_t> planned2 = order.plannedPicks(3, 2);
  ASSERT_EQ(planned2.size(), 2);
  EXPECT_EQ(order.next(item, 3, kSlideRandom), planned2[0]);
  EXPECT_EQ(order.next(item, 3, kSlideRandom), planned2[1]);
  // A plan drawn for a longer list is not used once the list is shorter.
  for (int i = 0; i < 50; ++i) {
    order.reset();
    if (order.peek(1, 3, kSlideRandom) != 3) continue;
    EXPECT_LE(order.next(1, 2, kSlideRandom), 2);
  }
}
