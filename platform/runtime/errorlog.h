// The log of errors the program deliberately goes on after: the windows' error-ignoring steps and
// the catch-all blocks of clean-up and background work write the operation and the error text to
// the logging category "ombrix.errors" at info level. Hidden by default; shown with
//   QT_LOGGING_RULES="ombrix.errors.info=true" ombrix
#pragma once

#include <QLoggingCategory>

namespace ombrix {

Q_DECLARE_LOGGING_CATEGORY(lcErrors)

// Text of the exception being handled (a ComponentError with its number and source, a standard
// exception, or "unknown exception"). Call only inside a catch block.
QString currentExceptionText();
// Writes "<operation>: <text of the exception being handled>" to ombrix.errors. Call only inside
// a catch block; never throws.
void logIgnoredError(const char *operation) noexcept;

}  // namespace ombrix
