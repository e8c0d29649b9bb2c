/*
 * Writes the errors the program goes on after to the "ombrix.errors" category, turning whichever
 * exception is being handled into text.
 */
#include "platform/runtime/errorlog.h"

#include <exception>

#include "platform/runtime/componenterror.h"

namespace ombrix {

Q_LOGGING_CATEGORY(lcErrors, "ombrix.errors", QtWarningMsg)

QString currentExceptionText() {
  try {
    // Rethrows the exception being handled so the catch clauses below can tell its type; with none
    // active, std::terminate is called.
    throw;
  } catch (const ComponentError &e) {
    return QStringLiteral("error %1 (%2): %3").arg(e.number()).arg(e.source(), e.description());
  } catch (const std::exception &e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}

void logIgnoredError(const char *operation) noexcept {
  // The try holds up noexcept, since an exception escaping here would terminate the program.
  try {
    qCInfo(lcErrors).noquote() << operation << ":" << currentExceptionText();
  } catch (...) {
    // Logging itself failed (out of memory): nothing more can be reported.
  }
}

}  // namespace ombrix
