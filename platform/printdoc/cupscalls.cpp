/*
 * Loads libcups at run time on the first request and binds the six calls the printing code uses
 * into one static table. Every later call gets the same outcome, the table or the same reason for
 * failure, without trying again.
 */
#include "platform/printdoc/cupscalls.h"

#include <dlfcn.h>

#include <mutex>

namespace ombrix::printdoc {

const CupsCalls *cupsCalls(QString &error) {
  static std::once_flag once;
  static CupsCalls calls{};
  static bool ok = false;
  static QString why;
  // call_once runs the load exactly once, even when several threads ask at the same time. A failed
  // load also completes the call, so its reason is kept for every later caller.
  std::call_once(once, [] {
    // The library's run-time name (its soname), as the package installs it.
    void *lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      why = QStringLiteral("the printing library libcups.so.2 cannot be loaded (%1)").arg(QString::fromLocal8Bit(dlerror()));
      return;
    }
    bool all = true;
    auto bind = [&](auto &slot, const char *name) {
      void *sym = dlsym(lib, name);
      if (!sym) all = false;
      // Each slot takes its symbol cast to the slot's own function pointer type; a missing symbol
      // leaves that slot null and clears all.
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(sym);
    };
    bind(calls.getNamedDest, "cupsGetNamedDest");
    bind(calls.freeDests, "cupsFreeDests");
    bind(calls.addOption, "cupsAddOption");
    bind(calls.printFile, "cupsPrintFile");
    bind(calls.freeOptions, "cupsFreeOptions");
    bind(calls.lastErrorString, "cupsLastErrorString");
    if (!all) {
      why = QStringLiteral("the printing library libcups.so.2 lacks the calls printing needs");
      return;
    }
    ok = true;
  });
  // On success `error` is left as the caller passed it.
  if (!ok) error = why;
  return ok ? &calls : nullptr;
}

}  // namespace ombrix::printdoc
