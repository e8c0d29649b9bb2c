// ThumbnailRun: one browse's per-file work spread over worker threads, handed on in folder order.
//
// Policy and guarantees:
// - Each job is processed by processFile() exactly once, on a worker thread of a shared pool; up to
//   `workers` files are in work at the same time (one file per worker: that is what scales for
//   thumbnails; threading inside one image does not).
// - next() hands the results on strictly in job order (position 1, 2, 3, …), each exactly once,
//   whatever order the workers finish in. A result that is not ready yet is waited for.
// - Workers run at most `lookahead` files ahead of the consumer, so memory stays bounded however
//   slowly the results are taken.
// - cancel() (and destroying the run) makes the work stale: no worker starts another file, a file in
//   work is finished and its result dropped, and next() returns nothing more. Neither cancel() nor the
//   destructor waits for a file in work; waitForWorkers() does.
// - The consumer side (next, cancel) belongs to one thread; the run is not shared between consumers.
// - The program's shutdown step (shutdownWorkers) cancels every live run and waits for their
//   workers, so no worker outlives the application object.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "thumbs/filejob.h"

namespace ombrix::thumbs {

class ThumbnailRun {
 public:
  struct Options {
    int workers = 0;    // 0 = one per processor core
    int lookahead = 0;  // 0 = 4 × workers (at least 8)
  };

  explicit ThumbnailRun(std::vector<FileJob> jobs);
  ThumbnailRun(std::vector<FileJob> jobs, Options options);
  ~ThumbnailRun();
  ThumbnailRun(const ThumbnailRun &) = delete;
  ThumbnailRun &operator=(const ThumbnailRun &) = delete;

  int size() const;
  int workers() const;

  // The next result in job order, waiting as long as needed; nullopt once every result has been
  // handed on or the run is cancelled.
  std::optional<FileResult> next();
  // The same, waiting at most timeoutMs (0 = only look). Returns nullopt with *done false when the
  // result is not ready yet, with *done true when nothing more will come.
  std::optional<FileResult> next(int timeoutMs, bool *done);

  void cancel();
  bool isCancelled() const;
  // Waits until no worker of this run is busy any more; false on timeout (timeoutMs < 0: no limit).
  bool waitForWorkers(int timeoutMs = -1) const;

  struct State;  // shared with the workers; internal

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ombrix::thumbs
