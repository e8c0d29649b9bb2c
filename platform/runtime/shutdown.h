// Shutdown of background work: one step, run when the application quits, that cancels and joins
// every pool and worker of the program before the application object and the program's static
// data go away.
//
// Components that start threads register a step the first time they do (cancel what is queued or
// running, then wait for it); shutdownWorkers() runs the steps in the order they were registered
// and then waits for Qt's global thread pool. It may run more than once (the program's main and a
// test's teardown both call it); each run joins whatever work exists at that moment. Work started
// after a run is joined by the next run. Thread-safe; call it from the thread that owns the
// application object.
#pragma once

#include <functional>

namespace ombrix {

void addShutdownStep(const char *name, std::function<void()> step);
void shutdownWorkers();
// True once shutdownWorkers() has begun (components may refuse new optional work then).
bool shutdownStarted();

}  // namespace ombrix
