// Variant: the tagged value that crosses component interfaces, with the type names the settings
// store decides on ("String", "Date", "Boolean", "Integer", "Long", "Single", "Double", "Byte()",
// "Empty", "Null").
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace ombrix {

// Automation date: days since 1899-12-30; the fraction is the time of day.
struct AutomationDate {
  double days = 0.0;

  static AutomationDate fromDateTime(const QDateTime &local);
  static AutomationDate fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                  int second = 0, int msec = 0);
  // The local date and time it stands for.
  QDateTime toDateTime() const;
  // Standard text form: "yyyy-MM-dd HH:mm:ss"; a date with no time of day shows only the date,
  // a time on day 0 only the time.
  QString toText() const;
  // Reads the standard text form back (date, time, or both); false when the text is not a date.
  static bool fromText(const QString &text, AutomationDate &out);

  bool operator==(const AutomationDate &o) const { return days == o.days; }
};

class Variant {
 public:
  enum class Type { Empty, Null, String, Boolean, Integer, Long, Single, Double, Date, Bytes };

  Variant() = default;
  static Variant null();
  Variant(const QString &s) : v_(s) {}
  Variant(const char *s) : v_(QString::fromUtf8(s)) {}
  Variant(bool b) : v_(b) {}
  Variant(int16_t i) : v_(i) {}
  Variant(int32_t i) : v_(i) {}
  Variant(float f) : v_(f) {}
  Variant(double d) : v_(d) {}
  Variant(AutomationDate d) : v_(d) {}
  Variant(const QByteArray &b) : v_(b) {}

  Type type() const;
  QString typeName() const;
  bool isEmpty() const { return type() == Type::Empty; }
  bool isNull() const { return type() == Type::Null; }
  bool isNumeric() const;  // integer or floating point type

  // Text form as the runtime converts it ("True"/"False" for Booleans). Throws std::invalid_argument for Null.
  QString toText() const;
  // Signed 32-bit integer, rounded to nearest with halves to even. Throws std::out_of_range when it
  // does not fit, std::invalid_argument for Null or text that is not a number.
  int32_t toInt32() const;
  double toDouble() const;  // throws std::invalid_argument when not convertible
  // Boolean conversion: numbers are true unless 0; text "True"/"False" (any case) or a number.
  bool toBool() const;
  QByteArray toBytes() const;  // Byte() only; empty otherwise
  AutomationDate toDate() const;

  bool operator==(const Variant &o) const { return v_ == o.v_; }

 private:
  struct NullTag {
    bool operator==(const NullTag &) const { return true; }
  };
  std::variant<std::monostate, NullTag, QString, bool, int16_t, int32_t, float, double, AutomationDate,
               QByteArray>
      v_;
};

// Rounding to nearest, halves to even (2.5 → 2, 3.5 → 4, −2.5 → −2).
double roundHalfEven(double value);

// Leading number of a text in the manner of Val: leading spaces skipped, an optional sign, digits
// with one decimal point and an optional exponent; 0 when the text does not start with a number.
double val(const QString &text);

// True when the whole text (surrounding spaces aside) is a number.
bool isNumeric(const QString &text);

// Removes leading and trailing spaces (only the space character, like Trim).
QString trimSpaces(const QString &text);

}  // namespace ombrix
