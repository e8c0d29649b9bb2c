/*
 * Reads and writes one settings section with type checking. SectionReader lists the section's key
 * names once; each read then fetches a key, converts what the store returns, checks it with the
 * caller's predicate and passes the result through took. A missing key returns the fallback
 * directly, while a key that exists but cannot be used returns the fallback through took.
 * SectionWriter compares each value with what was loaded and skips the unchanged ones.
 */
#include "storedvalues.h"

#include <cmath>
#include <exception>

#include "settings/clsappsettings.h"

namespace ombrix::print {

SectionReader::SectionReader(clsAppSettings &store, QString section, LoadedValues &loaded)
    : store_(store), section_(std::move(section)), loaded_(loaded) {
  // The key list is taken once here so that stored() can tell a missing key from an unreadable
  // one.
  try {
    store_.GetAllKeys(section_, names_);
  } catch (const std::exception &) {
    // No section yet: every key is missing.
  }
}

// Has three outcomes: the value, Null for a key that exists but reads empty, or nullopt for a key
// the section lacks.
std::optional<Variant> SectionReader::stored(const QString &key) {
  Variant v;
  try {
    v = store_.GetSetting(section_, key, Variant());
  } catch (const std::exception &) {
    v = Variant();  // a value the store cannot read is as unusable as one of another type
  }
  if (!v.isEmpty()) return v;
  // A value of a type the store does not read (binary, expanded text) comes back empty too; it
  // exists, so Null stands for it: no reader can use it.
  if (names_.contains(key, Qt::CaseInsensitive)) return Variant::null();
  return std::nullopt;
}

bool SectionReader::readBool(const QString &key, bool fallback) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  // Strings are trimmed and matched as True or False in any case, or read as a number where any
  // non-zero value is true. Other types, Null included, take the fallback.
  if (v->type() == Variant::Type::String) {
    const QString t = trimSpaces(v->toText());
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return took(key, true);
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return took(key, false);
    if (isNumeric(t)) return took(key, val(t) != 0.0);
  } else if (v->isNumeric()) {
    return took(key, v->toDouble() != 0.0);
  }
  return took(key, fallback);
}

int32_t SectionReader::readInt(const QString &key, int32_t fallback, const std::function<bool(int64_t)> &valid,
                               const std::function<int32_t(int64_t)> &fix) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  std::optional<int64_t> number;
  if (v->type() == Variant::Type::Long || v->type() == Variant::Type::Integer) {
    number = v->toInt32();
  } else if (v->type() == Variant::Type::String && isNumeric(v->toText())) {
    const double d = val(v->toText());
    // Text numbers are rounded half away from zero (12.5 gives 13). A magnitude of 9e15 or more,
    // or a non-finite value, leaves no number.
    if (std::isfinite(d) && std::fabs(d) < 9.0e15) number = static_cast<int64_t>(std::llround(d));
  }
  if (number && valid(*number)) return took(key, static_cast<int32_t>(*number));
  // fix is used only when a number was read but failed valid; no number, or no fix, gives the
  // fallback.
  return took(key, (number && fix) ? fix(*number) : fallback);
}

double SectionReader::readNumber(const QString &key, double fallback, const std::function<bool(double)> &valid,
                                 const std::function<double(double)> &fix) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  std::optional<double> number;
  if (v->isNumeric()) {
    number = v->toDouble();
  } else if (v->type() == Variant::Type::String && isNumeric(v->toText())) {
    number = val(v->toText());
  }
  // A non-finite number counts as none, so it reaches the fallback rather than fix.
  if (number && !std::isfinite(*number)) number.reset();
  if (number && valid(*number)) return took(key, *number);
  return took(key, (number && fix) ? fix(*number) : fallback);
}

QString SectionReader::readText(const QString &key, const QString &fallback,
                                const std::function<bool(const QString &)> &valid) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  if (v->type() == Variant::Type::String) {
    const QString t = v->toText();
    // An empty valid predicate accepts any stored text; values that are not text take the
    // fallback.
    if (!valid || valid(t)) return took(key, t);
  }
  return took(key, fallback);
}

namespace {

// Same value whatever C++ type carried it (a 16-bit weight against the 32-bit number read).
bool sameValue(const Variant &a, const Variant &b) {
  if (a.isNumeric() && b.isNumeric()) return a.toDouble() == b.toDouble();
  return a == b;
}

}  // namespace

void SectionWriter::write(const QString &key, const Variant &value) {
  const auto it = loaded_.byKey.constFind(key);
  // A key missing from the loaded values is always written. A loaded key is written only when its
  // value changed, with numbers compared as doubles.
  if (it != loaded_.byKey.cend() && sameValue(*it, value)) return;
  store_.SaveSetting(section_, key, value);
}

}  // namespace ombrix::print
