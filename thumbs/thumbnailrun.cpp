/*
 * Runs a list of file jobs on a shared thread pool and hands results back in job order. Workers
 * claim jobs through nextToClaim and fill their slots out of order. next() takes slots strictly in
 * order through nextToDeliver, and a worker may not claim more than lookahead jobs ahead of
 * delivery. Cancelling, by the destructor or the program's shutdown step, stops new claims and
 * drops undelivered results. State is shared by the run and its workers, so workers can finish
 * after the run object is gone.
 */
#include "thumbs/thumbnailrun.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/runtime/handoff.h"
#include "platform/runtime/shutdown.h"

namespace ombrix::thumbs {

struct ThumbnailRun::State {
  std::vector<FileJob> jobs;
  // One slot per job, filled by the worker that claimed it, emptied by next() in order.
  std::vector<std::optional<FileResult>> slots;
  size_t lookahead = 8;
  int workers = 1;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  size_t nextToClaim = 0;    // first job no worker has taken yet
  size_t nextToDeliver = 0;  // first job not handed on yet
  bool cancelled = false;
  int busyWorkers = 0;

  // Idempotent: after the first call, later calls return at once. Results already in slots are
  // dropped.
  void cancel() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (cancelled) return;
      cancelled = true;
      for (auto &slot : slots) slot.reset();
    }
    changed.notify_all();
  }

  void work() {
    for (;;) {
      size_t index;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] {
          // Example: with lookahead 8 and nextToDeliver 3, jobs up to index 10 may be claimed;
          // index 11 waits until next() delivers job 3.
          return cancelled || nextToClaim >= jobs.size() || nextToClaim < nextToDeliver + lookahead;
        });
        if (cancelled || nextToClaim >= jobs.size()) break;
        index = nextToClaim++;
      }
      // The file is processed outside the lock so workers run in parallel.
      FileResult result = processFile(jobs[index]);
      {
        std::lock_guard<std::mutex> lock(mutex);
        // A result finished after cancellation is discarded.
        if (!cancelled) slots[index] = std::move(result);
      }
      changed.notify_all();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Counted down when the worker leaves its loop, for waitForWorkers.
      --busyWorkers;
    }
    changed.notify_all();
  }
};

namespace {

// One pool for all runs; its threads are reused from browse to browse. The program's shutdown step
// (platform/runtime/shutdown.h) cancels every live run and joins the pool before the application
// object and the static data the workers read go away.
struct Pool {
  QThreadPool threads;
  std::mutex mutex;
  // Weak pointers: the pool never keeps a run's state alive.
  std::vector<std::weak_ptr<ThumbnailRun::State>> runs;

  void add(const std::shared_ptr<ThumbnailRun::State> &run) {
    std::lock_guard lock(mutex);
    // Expired entries are pruned at each add so the list does not grow from browse to browse.
    std::erase_if(runs, [](const auto &r) { return r.expired(); });
    runs.push_back(run);
  }
  void cancelAll();
};

Pool &pool() {
  static Pool p;
  // Runs once, under static initialisation, so the shutdown step is registered a single time.
  static const bool registered = [] {
    addShutdownStep("thumbnail runs", [] {
      pool().cancelAll();
      pool().threads.waitForDone();
    });
    return true;
  }();
  Q_UNUSED(registered);
  return p;
}

class Worker : public QRunnable {
 public:
  explicit Worker(std::shared_ptr<ThumbnailRun::State> state) : state_(std::move(state)) {
    setAutoDelete(true);
  }
  void run() override {
    takeOver();
    state_->work();
  }

 private:
  // Keeps the run's state alive until this worker returns, even after the ThumbnailRun is
  // destroyed.
  std::shared_ptr<ThumbnailRun::State> state_;
};

}  // namespace

void Pool::cancelAll() {
  std::vector<std::shared_ptr<ThumbnailRun::State>> live;
  {
    std::lock_guard lock(mutex);
    for (const auto &r : runs)
      if (auto run = r.lock()) live.push_back(std::move(run));
    runs.clear();
  }
  // Cancels outside the pool mutex, with strong references taken so no run's state is destroyed
  // meanwhile.
  for (const auto &run : live) run->cancel();
}

ThumbnailRun::ThumbnailRun(std::vector<FileJob> jobs) : ThumbnailRun(std::move(jobs), Options{}) {}

ThumbnailRun::ThumbnailRun(std::vector<FileJob> jobs, Options options) : state_(std::make_shared<State>()) {
  State &s = *state_;
  s.jobs = std::move(jobs);
  s.slots.resize(s.jobs.size());
  const int cores = std::max(1, QThread::idealThreadCount());
  s.workers = options.workers > 0 ? options.workers : cores;
  // Example: 16 cores and 3 jobs give 3 workers and a lookahead of max(8, 12) = 12; with no jobs
  // the count is still 1.
  s.workers =
      static_cast<int>(std::min<size_t>(static_cast<size_t>(s.workers), std::max<size_t>(1, s.jobs.size())));
  s.lookahead = options.lookahead > 0 ? static_cast<size_t>(options.lookahead)
                                      : static_cast<size_t>(std::max(8, 4 * s.workers));
  s.lookahead = std::max<size_t>(s.lookahead, 1);
  // With no jobs no worker starts: busyWorkers stays 0 and next() reports done at once.
  if (s.jobs.empty()) return;
  Pool &p = pool();
  p.add(state_);
  // Workers of a cancelled run may still finish their file; room for them and for this run's.
  if (p.threads.maxThreadCount() < s.workers + cores) p.threads.setMaxThreadCount(s.workers + cores);
  // Set before any worker starts, so waitForWorkers cannot see 0 before the workers have run.
  s.busyWorkers = s.workers;
  for (int i = 0; i < s.workers; ++i) {
    auto *worker = new Worker(state_);
    handOff();
    p.threads.start(worker);
  }
}

ThumbnailRun::~ThumbnailRun() {
  // Cancelling stops claims; the state lives on until the last worker returns.
  cancel();
}

int ThumbnailRun::size() const {
  return static_cast<int>(state_->jobs.size());
}
int ThumbnailRun::workers() const {
  return state_->workers;
}

std::optional<FileResult> ThumbnailRun::next() {
  bool done = false;
  for (;;) {
    auto r = next(-1, &done);
    // With an infinite wait the loop ends on the first pass, returning a result or done.
    if (r || done) return r;
  }
}

std::optional<FileResult> ThumbnailRun::next(int timeoutMs, bool *done) {
  State &s = *state_;
  std::optional<FileResult> out;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto ready = [&] {
      return s.cancelled || s.nextToDeliver >= s.jobs.size() || s.slots[s.nextToDeliver];
    };
    if (timeoutMs < 0) {
      s.changed.wait(lock, ready);
    } else if (!s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      // A timeout returns nothing with done false: the run is not finished.
      if (done) *done = false;
      return std::nullopt;
    }
    if (s.cancelled || s.nextToDeliver >= s.jobs.size()) {
      // done is true both after cancellation and once every job has been delivered.
      if (done) *done = true;
      return std::nullopt;
    }
    out = std::move(s.slots[s.nextToDeliver]);
    s.slots[s.nextToDeliver].reset();
    ++s.nextToDeliver;
    if (done) *done = false;
  }
  s.changed.notify_all();  // a lookahead place is free again
  return out;
}

void ThumbnailRun::cancel() { state_->cancel(); }

bool ThumbnailRun::isCancelled() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->cancelled;
}

bool ThumbnailRun::waitForWorkers(int timeoutMs) const {
  State &s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  const auto idle = [&] { return s.busyWorkers == 0; };
  if (timeoutMs < 0) {
    s.changed.wait(lock, idle);
    return true;
  }
  return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

}  // namespace ombrix::thumbs
