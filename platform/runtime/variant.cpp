#include "variant.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ombrix {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}  // namespace

AutomationDate AutomationDate::fromDateTime(const QDateTime &local) {
  // The value is taken in local time first, so a UTC or offset QDateTime gives the day count of
  // its local wall clock.
  const QDateTime l = local.toLocalTime();
  const double dayPart = static_cast<double>(kEpoch.daysTo(l.date()));
  // E.g. 18:00 is 64800000 ms, which is 0.75 of a day.
  const double timePart = l.time().msecsSinceStartOfDay() / kMsPerDay;
  // Dates before the epoch keep the time as a positive fraction away from zero.
  return AutomationDate{dayPart < 0 ? dayPart - timePart : dayPart + timePart};
}

AutomationDate AutomationDate::fromParts(int year, int month, int day, int hour, int minute, int second,
                                         int msec) {
  const double dayPart = static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
  // Same sign rule as fromDateTime, but the parts are used as given, with no time-zone step; e.g.
  // 1900-01-01 06:00 gives 2 + 0.25 = 2.25.
  const double timePart = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsPerDay;
  return AutomationDate{dayPart < 0 ? dayPart - timePart : dayPart + timePart};
}

QDateTime AutomationDate::toDateTime() const {
  // trunc keeps the day count on the epoch's side, and fabs turns a negative value's fraction back
  // into a time of day: -1.5 gives day -1 (1899-12-29) and 0.5, which is 12:00.
  const double whole = std::trunc(days);
  const double frac = std::fabs(days - whole);
  const QDate date = kEpoch.addDays(static_cast<qint64>(whole));
  qint64 ms = std::llround(frac * kMsPerDay);
  // Rounding a fraction just below 1 can reach a whole day (86400000 ms), which QTime cannot hold,
  // so the time is held at 23:59:59.999.
  if (ms >= static_cast<qint64>(kMsPerDay)) ms = static_cast<qint64>(kMsPerDay) - 1;
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString AutomationDate::toText() const {
  const QDateTime dt = toDateTime();
  // None of the three forms shows milliseconds. Day 0 with no time prints as the date
  // "1899-12-30", because only a nonzero time on day 0 takes the bare-time branch.
  const bool hasTime = dt.time().msecsSinceStartOfDay() != 0;
  const bool hasDate = std::trunc(days) != 0.0;
  if (!hasDate && hasTime) return dt.time().toString(QStringLiteral("HH:mm:ss"));
  if (!hasTime) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
  return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool AutomationDate::fromText(const QString &text, AutomationDate &out) {
  // The three forms are tried from longest to shortest, the same forms toText writes. A date-only
  // text gives a whole day count and a time-only text a fraction on day 0.
  const QString t = text.trimmed();
  QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (dt.isValid()) {
    out = fromDateTime(dt);
    return true;
  }
  const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  if (d.isValid()) {
    out = AutomationDate{static_cast<double>(kEpoch.daysTo(d))};
    return true;
  }
  const QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
  if (tm.isValid()) {
    out = AutomationDate{tm.msecsSinceStartOfDay() / kMsPerDay};
    return true;
  }
  return false;
}

// Null is its own alternative (NullTag), apart from the default std::monostate, which stands for
// Empty.
Variant Variant::null() {
  Variant v;
  v.v_ = NullTag{};
  return v;
}

// Indices follow the order of v_'s alternatives; any index past Date is the QByteArray
// alternative.
Variant::Type Variant::type() const {
  switch (v_.index()) {
    case 0: return Type::Empty;
    case 1: return Type::Null;
    case 2: return Type::String;
    case 3: return Type::Boolean;
    case 4: return Type::Integer;
    case 5: return Type::Long;
    case 6: return Type::Single;
    case 7: return Type::Double;
    case 8: return Type::Date;
    default: return Type::Bytes;
  }
}

QString Variant::typeName() const {
  switch (type()) {
    case Type::Empty: return QStringLiteral("Empty");
    case Type::Null: return QStringLiteral("Null");
    case Type::String: return QStringLiteral("String");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Integer: return QStringLiteral("Integer");
    case Type::Long: return QStringLiteral("Long");
    case Type::Single: return QStringLiteral("Single");
    case Type::Double: return QStringLiteral("Double");
    case Type::Date: return QStringLiteral("Date");
    case Type::Bytes: return QStringLiteral("Byte()");
  }
  return {};
}

bool Variant::isNumeric() const {
  const Type t = type();
  return t == Type::Integer || t == Type::Long || t == Type::Single || t == Type::Double;
}

// Whole values below 1e15 in magnitude go through qint64, so 42.0 gives "42" and -0.0 gives "0".
// Any other value gets up to 15 significant digits.
static QString numberText(double d) {
  if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
  return QString::number(d, 'g', 15);
}

QString Variant::toText() const {
  switch (type()) {
    case Type::Empty: return {};
    // Null has no text form and throws, whereas Empty gives an empty string.
    case Type::Null: throw std::invalid_argument("Invalid use of Null");
    case Type::String: return std::get<QString>(v_);
    case Type::Boolean: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer: return QString::number(std::get<int16_t>(v_));
    case Type::Long: return QString::number(std::get<int32_t>(v_));
    // Single is widened to double and shown with 7 significant digits, so float noise beyond that
    // does not appear.
    case Type::Single: return QString::number(static_cast<double>(std::get<float>(v_)), 'g', 7);
    case Type::Double: return numberText(std::get<double>(v_));
    case Type::Date: return std::get<AutomationDate>(v_).toText();
    case Type::Bytes: return QString::fromUtf8(std::get<QByteArray>(v_));
  }
  return {};
}

double Variant::toDouble() const {
  switch (type()) {
    case Type::Empty: return 0.0;
    case Type::Null: throw std::invalid_argument("Invalid use of Null");
    case Type::String: {
      const QString &s = std::get<QString>(v_);
      // The Boolean words are checked before numbers, after trimming and in any case, and True
      // maps to -1. Other text must be a number in full, so "12abc" throws although val alone
      // would give 12.
      if (s.trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return -1.0;
      if (s.trimmed().compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return 0.0;
      if (!ombrix::isNumeric(s)) throw std::invalid_argument("Type mismatch");
      return val(s);
    }
    case Type::Boolean: return std::get<bool>(v_) ? -1.0 : 0.0;
    case Type::Integer: return std::get<int16_t>(v_);
    case Type::Long: return std::get<int32_t>(v_);
    case Type::Single: return std::get<float>(v_);
    case Type::Double: return std::get<double>(v_);
    case Type::Date: return std::get<AutomationDate>(v_).days;
    case Type::Bytes: throw std::invalid_argument("Type mismatch");
  }
  return 0.0;
}

int32_t Variant::toInt32() const {
  // Rounding comes before the range check: 2147483647.5 rounds to the even 2147483648 and throws,
  // and NaN or infinity throw as well.
  const double d = roundHalfEven(toDouble());
  if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
      d > static_cast<double>(std::numeric_limits<int32_t>::max()))
    throw std::out_of_range("Overflow");
  return static_cast<int32_t>(d);
}

bool Variant::toBool() const {
  if (type() == Type::Boolean) return std::get<bool>(v_);
  return toDouble() != 0.0;
}

QByteArray Variant::toBytes() const {
  if (type() == Type::Bytes) return std::get<QByteArray>(v_);
  return {};
}

AutomationDate Variant::toDate() const {
  if (type() == Type::Date) return std::get<AutomationDate>(v_);
  if (type() == Type::String) {
    AutomationDate d;
    if (AutomationDate::fromText(std::get<QString>(v_), d)) return d;
  }
  return AutomationDate{toDouble()};
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  return std::nearbyint(value);  // default rounding mode is to nearest, ties to even
}

namespace {
// Length of the number at the start of s from pos (sign, digits, point, exponent); 0 when none.
int scanNumber(const QString &s, int pos) {
  // Only ASCII digits count, since QChar::isDigit also accepts other scripts' digits. Digits on
  // both sides of the point count together, so ".5" and "5." are numbers but "." and "+" are not.
  const int start = pos;
  const int n = s.size();
  if (pos < n && (s[pos] == u'+' || s[pos] == u'-')) ++pos;
  int digits = 0;
  while (pos < n && s[pos].isDigit() && s[pos].unicode() < 128) ++pos, ++digits;
  if (pos < n && s[pos] == u'.') {
    ++pos;
    while (pos < n && s[pos].isDigit() && s[pos].unicode() < 128) ++pos, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent is taken only when at least one digit follows it: "1e+5" scans as 4 characters,
  // while "1e" and "1e+" scan as 1.
  if (pos < n && (s[pos] == u'e' || s[pos] == u'E')) {
    int p = pos + 1;
    if (p < n && (s[p] == u'+' || s[p] == u'-')) ++p;
    int ed = 0;
    while (p < n && s[p].isDigit() && s[p].unicode() < 128) ++p, ++ed;
    if (ed > 0) pos = p;
  }
  // E.g. "-3.5e2x" scanned from 0 gives 6, leaving out the x.
  return pos - start;
}
}  // namespace

double val(const QString &text) {
  int pos = 0;
  while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t')) ++pos;
  const int len = scanNumber(text, pos);
  if (len == 0) return 0.0;
  bool ok = false;
  const double d = text.mid(pos, len).toDouble(&ok);
  return ok ? d : 0.0;
}

bool isNumeric(const QString &text) {
  // trimmed removes any whitespace, not only spaces, and the scan must then cover the whole text:
  // "1e" fails because only its first character scans.
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  return scanNumber(t, 0) == t.size();
}

QString trimSpaces(const QString &text) {
  // Only U+0020 is removed, so tabs and line breaks at the ends stay.
  int b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return text.mid(b, e - b);
}

}  // namespace ombrix
