// Reading and writing one settings section of the print component with validation.
//
// A stored value that cannot be used (wrong type, out of range, a font that is not installed) is
// replaced by a valid one when it is read, and the key is remembered with that replacement. Saving
// a record whose value is still the replacement leaves the stored value as it was, so a value the
// program could not use is never rewritten unless the user changed it.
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

// Keys whose stored value was replaced when read, with the value used instead.
struct StoredReplacements {
  QMap<QString, Variant> byKey;
};

class SectionReader {
 public:
  SectionReader(clsAppSettings &store, QString section, StoredReplacements &replaced);

  // Booleans: "True"/"False" (any case) or a number (0 false).
  bool readBool(const QString &key, bool fallback);
  // 32-bit integers (stored as a number or as a numeric text); `valid` decides what can be used,
  // `fix` turns an unusable value into a usable one (default: the fallback).
  int32_t readInt(const QString &key, int32_t fallback, const std::function<bool(int64_t)> &valid,
                  const std::function<int32_t(int64_t)> &fix = {});
  double readNumber(const QString &key, double fallback, const std::function<bool(double)> &valid,
                    const std::function<double(double)> &fix = {});
  QString readText(const QString &key, const QString &fallback,
                   const std::function<bool(const QString &)> &valid = {});

 private:
  // The stored value; Null for a value the store cannot read; nullopt when the key is missing.
  std::optional<Variant> stored(const QString &key);
  void replaced(const QString &key, const Variant &used) { replaced_.byKey.insert(key, used); }

  clsAppSettings &store_;
  QString section_;
  StoredReplacements &replaced_;
  QStringList names_;  // value names in the section, to tell an unreadable value from a missing one
};

class SectionWriter {
 public:
  SectionWriter(clsAppSettings &store, QString section, const StoredReplacements &replaced)
      : store_(store), section_(std::move(section)), replaced_(replaced) {}

  // Writes the value unless it is the replacement of an unusable stored value.
  void write(const QString &key, const Variant &value);

 private:
  clsAppSettings &store_;
  QString section_;
  const StoredReplacements &replaced_;
};

}  // namespace ombrix::print
