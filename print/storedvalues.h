// Reading and writing one settings section of the print component with validation.
//
// A stored value that cannot be used (wrong type, out of range, a font that is not installed) is
// replaced by the default or the nearest valid value when it is read. Every key found in the store
// is remembered with the value the record got from it; saving writes a key only when the record's
// value differs from that, or when the key was not stored. So a value the program could not use, or
// one whose stored form it would change (a numeric text, a fractional size), is never rewritten
// unless the user changed it, and a key missing from the store gets its default.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/runtime/variant.h"

namespace ombrix {
class clsAppSettings;
}

namespace ombrix::print {

// Application name of the print component's settings (company as the program's).
inline const QString kPrintSettingsCompany = QStringLiteral("Zentrel");
inline const QString kPrintSettingsApp = QStringLiteral("Comp_ztPrint_10");

// Keys found in the store, with the value the record took from each.
struct LoadedValues {
  QMap<QString, Variant> byKey;
};

class SectionReader {
 public:
  SectionReader(clsAppSettings &store, QString section, LoadedValues &loaded);

  // Booleans: "True"/"False" (any case) or a number (0 false).
  bool readBool(const QString &key, bool fallback);
  // 32-bit integers (stored as a number or as a numeric text); `valid` decides what can be used,
  // `fix` turns an unusable number into a usable one (default: the fallback).
  int32_t readInt(const QString &key, int32_t fallback, const std::function<bool(int64_t)> &valid,
                  const std::function<int32_t(int64_t)> &fix = {});
  double readNumber(const QString &key, double fallback, const std::function<bool(double)> &valid,
                    const std::function<double(double)> &fix = {});
  QString readText(const QString &key, const QString &fallback,
                   const std::function<bool(const QString &)> &valid = {});

 private:
  // The stored value; Null for a value the store cannot read; nullopt when the key is missing.
  std::optional<Variant> stored(const QString &key);
  template <typename T>
  T took(const QString &key, T value) {
    loaded_.byKey.insert(key, Variant(value));
    return value;
  }

  clsAppSettings &store_;
  QString section_;
  LoadedValues &loaded_;
  QStringList names_;  // value names in the section, to tell an unreadable value from a missing one
};

class SectionWriter {
 public:
  SectionWriter(clsAppSettings &store, QString section, const LoadedValues &loaded)
      : store_(store), section_(std::move(section)), loaded_(loaded) {}

  // Writes the value unless the key was stored and the record still holds what was read from it.
  void write(const QString &key, const Variant &value);

 private:
  clsAppSettings &store_;
  QString section_;
  const LoadedValues &loaded_;
};

}  // namespace ombrix::print
