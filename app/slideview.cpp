/*
 * Supplies the interval and sequence lists for the slide view settings and decides which item each
 * step shows. Normal and Inverse compute the neighbour directly. Random keeps a queue of Mersenne
 * Twister draws: plan fills it, peek and plannedPicks read it without consuming, and next removes
 * one. An item announced ahead is therefore the one that is later shown.
 */
#include "app/slideview.h"

#include <array>

namespace ombrix {

namespace {

struct Interval {
  const char *text;
  int32_t milliseconds;
};
// The array position is the dialog's list index; for example, index 3 maps to 1000 ms.
constexpr std::array<Interval, 13> kIntervals{{{"0.1 sec", 100},
                                               {"0.2 sec", 200},
                                               {"0.5 sec", 500},
                                               {"1 sec", 1000},
                                               {"2 sec", 2000},
                                               {"3 sec", 3000},
                                               {"4 sec", 4000},
                                               {"5 sec", 5000},
                                               {"10 sec", 10000},
                                               {"15 sec", 15000},
                                               {"20 sec", 20000},
                                               {"25 sec", 25000},
                                               {"30 sec", 30000}}};

// Items are 1-based. With count 5, 5 + 1 = 6 wraps to 1 and 1 − 1 = 0 wraps to 5.
int32_t wrap(int32_t index, int32_t count, int32_t step) {
  const int32_t i = index + step;
  if (i > count) return 1;
  if (i <= 0) return count;
  return i;
}

}  // namespace

QStringList slideIntervalItems() {
  QStringList items;
  for (const Interval &i : kIntervals) items << QString::fromLatin1(i.text);
  return items;
}

int32_t slideIntervalMilliseconds(int16_t intervalIndex) {
  // Indices such as -1 (no selection) or 13 give 0.
  if (intervalIndex < 0 || intervalIndex >= static_cast<int16_t>(kIntervals.size())) return 0;
  return kIntervals[static_cast<size_t>(intervalIndex)].milliseconds;
}

QStringList slideSequenceItems() {
  return {QStringLiteral("Normal"), QStringLiteral("Inverse"), QStringLiteral("Random")};
}

SlideOrder::SlideOrder(uint32_t seed) : engine_(seed) {}

void SlideOrder::reseed(uint32_t seed) {
  engine_.seed(seed);
  planned_.clear();
}

void SlideOrder::plan(int32_t count, size_t n) {
  // Picks drawn for a list of another length do not fit this one.
  if (plannedCount_ != count) {
    planned_.clear();
    plannedCount_ = count;
  }
  while (planned_.size() < n) planned_.push_back(pick(count));
}

QList<int32_t> SlideOrder::plannedPicks(int32_t count, int n) {
  if (count < 1 || n < 1) return {};
  plan(count, size_t(n));
  // plan has ensured at least n entries; any picks beyond n stay queued.
  return QList<int32_t>(planned_.begin(), planned_.begin() + n);
}

int32_t SlideOrder::pick(int32_t count) {
  // Counts of 0 or below also give 1, so the distribution never gets an upper bound below its
  // lower bound.
  if (count <= 1) return 1;
  std::uniform_int_distribution<int32_t> items(1, count);
  return items(engine_);
}

int32_t SlideOrder::peek(int32_t current, int32_t count, int16_t sequence) {
  // With count 5, Normal from 0 therefore shows 2.
  if (current == 0) current = 1;
  switch (sequence) {
    case kSlideNormal:
      return wrap(current, count, +1);
    case kSlideInverse:
      return wrap(current, count, -1);
    case kSlideRandom:
      // This draws only when the queue is empty. The front stays queued, so repeated peeks return
      // the same item until next pops it.
      plan(count, 1);
      return planned_.front();
    default:
      return current;
  }
}

int32_t SlideOrder::next(int32_t current, int32_t count, int16_t sequence) {
  const int32_t item = peek(current, count, sequence);
  // peek has just ensured the queue holds at least one pick.
  if (sequence == kSlideRandom) planned_.pop_front();
  return item;
}

}  // namespace ombrix
