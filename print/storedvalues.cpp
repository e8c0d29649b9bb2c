#include "storedvalues.h"

#include <cmath>
#include <exception>

#include "settings/clsappsettings.h"

namespace ombrix::print {

SectionReader::SectionReader(clsAppSettings &store, QString section, StoredReplacements &replaced)
    : store_(store), section_(std::move(section)), replaced_(replaced) {
  try {
    store_.GetAllKeys(section_, names_);
  } catch (const std::exception &) {
    // No section yet: every key is missing.
  }
}

std::optional<Variant> SectionReader::stored(const QString &key) {
  Variant v;
  try {
    v = store_.GetSetting(section_, key, Variant());
  } catch (const std::exception &) {
    v = Variant();  // a value the store cannot read is as unusable as one of another type
  }
  if (!v.isEmpty()) return v;
  // A value of a type the store does not read (binary, expanded text) comes back empty too; it
  // exists, so Null stands for it: no reader can use it, and it is kept unless changed.
  if (names_.contains(key, Qt::CaseInsensitive)) return Variant::null();
  return std::nullopt;
}

bool SectionReader::readBool(const QString &key, bool fallback) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  if (v->type() == Variant::Type::String) {
    const QString t = trimSpaces(v->toText());
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    if (isNumeric(t)) return val(t) != 0.0;
    replaced(key, Variant(fallback));
    return fallback;
  }
  if (v->isNumeric()) return v->toDouble() != 0.0;
  replaced(key, Variant(fallback));
  return fallback;
}

int32_t SectionReader::readInt(const QString &key, int32_t fallback,
                               const std::function<bool(int64_t)> &valid,
                               const std::function<int32_t(int64_t)> &fix) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  std::optional<int64_t> number;
  if (v->type() == Variant::Type::Long || v->type() == Variant::Type::Integer) {
    number = v->toInt32();
  } else if (v->type() == Variant::Type::String && isNumeric(v->toText())) {
    const double d = val(v->toText());
    if (std::isfinite(d) && std::fabs(d) < 9.0e15) number = static_cast<int64_t>(std::llround(d));
  }
  if (number && valid(*number)) return static_cast<int32_t>(*number);
  const int32_t used = (number && fix) ? fix(*number) : fallback;
  replaced(key, Variant(used));
  return used;
}

double SectionReader::readNumber(const QString &key, double fallback,
                                 const std::function<bool(double)> &valid,
                                 const std::function<double(double)> &fix) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  std::optional<double> number;
  if (v->isNumeric()) {
    number = v->toDouble();
  } else if (v->type() == Variant::Type::String && isNumeric(v->toText())) {
    number = val(v->toText());
  }
  if (number && !std::isfinite(*number)) number.reset();
  if (number && valid(*number)) return *number;
  const double used = (number && fix) ? fix(*number) : fallback;
  replaced(key, Variant(used));
  return used;
}

QString SectionReader::readText(const QString &key, const QString &fallback,
                                const std::function<bool(const QString &)> &valid) {
  const std::optional<Variant> v = stored(key);
  if (!v) return fallback;
  if (v->type() == Variant::Type::String) {
    const QString t = v->toText();
    if (!valid || valid(t)) return t;
  }
  replaced(key, Variant(fallback));
  return fallback;
}

namespace {

// Same value whatever C++ type carried it (a 16-bit weight against the 32-bit number it replaced).
bool sameValue(const Variant &a, const Variant &b) {
  if (a.isNumeric() && b.isNumeric()) return a.toDouble() == b.toDouble();
  return a == b;
}

}  // namespace

void SectionWriter::write(const QString &key, const Variant &value) {
  const auto it = replaced_.byKey.constFind(key);
  if (it != replaced_.byKey.cend() && sameValue(*it, value)) return;
  store_.SaveSetting(section_, key, value);
}

}  // namespace ombrix::print
