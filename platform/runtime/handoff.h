// Handing work to another thread through Qt (a thread pool's queue) is synchronised inside Qt.
// When Qt is not built with ThreadSanitizer, that order is invisible to it: handOff() after the
// work is set up and before it is handed over, and takeOver() as the first thing where it runs,
// state the order for it. Both do nothing in other builds.
#pragma once

#include <QRunnable>
#include <QThreadPool>
#include <functional>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace ombrix {

namespace handoff_detail {
inline char token;
}

inline void handOff() {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(&handoff_detail::token);
#endif
}

inline void takeOver() {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(&handoff_detail::token);
#endif
}

// Runs `task` on `pool`, with the hand-over stated as above.
inline void startTask(QThreadPool &pool, std::function<void()> task) {
  class Task final : public QRunnable {
   public:
    explicit Task(std::function<void()> f) : f_(std::move(f)) { setAutoDelete(true); }
    void run() override {
      takeOver();
      f_();
    }

   private:
    std::function<void()> f_;
  };
  QRunnable *runnable = new Task(std::move(task));
  handOff();
  pool.start(runnable);
}

}  // namespace ombrix
