#include "platform/runtime/shutdown.h"

#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/runtime/errorlog.h"

namespace ombrix {

namespace {

struct Step {
  const char *name;
  std::function<void()> run;
};

// Never destroyed: steps may be registered from worker threads up to the very end of the process,
// and the list must outlive every static object whose destructor could still reach it.
struct Steps {
  std::mutex mutex;
  std::vector<Step> list;
};
Steps &steps() {
  static Steps *s = new Steps;
  return *s;
}

constinit std::atomic<bool> gStarted{false};

}  // namespace

void addShutdownStep(const char *name, std::function<void()> step) {
  Steps &s = steps();
  std::lock_guard lock(s.mutex);
  s.list.push_back({name, std::move(step)});
}

void shutdownWorkers() {
  gStarted = true;
  std::vector<Step> copy;
  {
    Steps &s = steps();
    std::lock_guard lock(s.mutex);
    copy = s.list;
  }
  for (const Step &step : copy) {
    try {
      step.run();
    } catch (...) {
      logIgnoredError(step.name);
    }
  }
  QThreadPool::globalInstance()->waitForDone();
}

bool shutdownStarted() { return gStarted; }

}  // namespace ombrix
