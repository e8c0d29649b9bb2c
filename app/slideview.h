// The arithmetic of the slide view: the interval list, the order of the steps and the uniform
// random pick. Plain functions and one small class, so the windows only call them.
#pragma once

#include <QList>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <random>

namespace ombrix {

// The interval list of the slide view settings dialog: item texts, and the timer interval in
// milliseconds of a list index (0 for no selection or an index outside the list: the timer does
// not fire, so a show made of it shows only its first step).
QStringList slideIntervalItems();
int32_t slideIntervalMilliseconds(int16_t intervalIndex);

// The sequence list: 0 "Normal", 1 "Inverse", 2 "Random".
enum SlideSequence : int16_t { kSlideNormal = 0, kSlideInverse = 1, kSlideRandom = 2 };
QStringList slideSequenceItems();

// The order of a slide view. Normal and Inverse step from the item shown, wrapping at the ends;
// Random picks every item with the same chance (repeats allowed); any other sequence keeps the
// item. Random picks are drawn ahead of their steps (`plannedPicks`), so that the files they name
// can be decoded before their ticks.
class SlideOrder {
 public:
  explicit SlideOrder(uint32_t seed = std::random_device{}());
  void reseed(uint32_t seed);

  // Item (1..count) of the step after `current` (0 counts as 1). Takes the planned random pick
  // when there is one and draws the following one.
  int32_t next(int32_t current, int32_t count, int16_t sequence);
  // The item the step after `current` will show, without moving on (a random pick is drawn here
  // once and kept for next()).
  int32_t peek(int32_t current, int32_t count, int16_t sequence);
  // The next `n` random picks, drawn now and kept for the steps that follow.
  QList<int32_t> plannedPicks(int32_t count, int n);
  // A uniform pick among 1..count (count ≥ 1).
  int32_t pick(int32_t count);
  // Forgets the planned random picks (a new show, or the list changed).
  void reset() { planned_.clear(); }

 private:
  void plan(int32_t count, size_t n);

  std::mt19937 engine_;
  std::deque<int32_t> planned_;
  int32_t plannedCount_ = 0;
};

}  // namespace ombrix
