// Errors raised by the outside services: kOutsideErrorBase + an offset, source
// "ombrix.outside.<class>".
#pragma once

#include <QString>

#include "platform/runtime/componenterror.h"

namespace ombrix {

inline constexpr int32_t kOutsideErrorBase = errNumber(0x80045300u);
inline constexpr int32_t kErrOutsideInvalidWindow = kOutsideErrorBase + 1;  // not a window handle
inline constexpr int32_t kErrOutsideFailure = kOutsideErrorBase + 2;        // the operation failed

[[noreturn]] inline void raiseOutside(const char *className, int32_t number, const QString &description) {
  throw ComponentError(number, QStringLiteral("ombrix.outside.") + QString::fromLatin1(className), description);
}

}  // namespace ombrix
