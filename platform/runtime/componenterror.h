// ComponentError: the failure every service class raises — a 32-bit number, a source text
// ("component.Class") and a description. Thrown as a C++ exception; callers catch it by type.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace ombrix {

// Base of object-defined error numbers (0x80040000).
inline constexpr int32_t kObjectErrorBase = static_cast<int32_t>(0x80040000u);

class ComponentError : public std::exception {
 public:
  ComponentError(int32_t number, QString source, QString description);

  int32_t number() const noexcept { return number_; }
  const QString &source() const noexcept { return source_; }
  const QString &description() const noexcept { return description_; }
  const char *what() const noexcept override { return what_.c_str(); }

 private:
  int32_t number_;
  QString source_;
  QString description_;
  std::string what_;
};

// Number from its unsigned hexadecimal form (0x8004427D → −2147204483).
constexpr int32_t errNumber(uint32_t hex) { return static_cast<int32_t>(hex); }

// Runs a service member's body: its own ComponentErrors pass unchanged, any other standard
// exception (out of memory, a library's error) becomes the component's general failure, raised by
// `raiseFailure` (which throws).
template <typename F, typename R>
auto guardedMember(F &&body, R &&raiseFailure) -> decltype(body()) {
  try {
    return body();
  } catch (const ComponentError &) {
    throw;
  } catch (const std::exception &) {
    raiseFailure();
    throw;  // raiseFailure throws; this only keeps every path ending in a throw or a return
  }
}

}  // namespace ombrix
