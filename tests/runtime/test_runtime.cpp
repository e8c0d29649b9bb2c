/*
 * Checks the runtime's value helpers: rounding of halves to even, Variant's type names, text forms
 * and conversions, AutomationDate's signed day count and its text forms, number reading with val
 * and isNumeric, space trimming, and the fields of ComponentError.
 */
#include <gtest/gtest.h>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/variant.h"

using namespace ombrix;

TEST(Rounding, HalvesGoToEven) {
  struct Case { double in, out; };
  // Ties go to the even neighbour for either sign (2.5→2, -3.5→-4). 2.4999 is below the tie and
  // rounds to the nearer 2.
  for (const Case c : {Case{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-3.5, -4}, {7.0, 7}})
    EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Variant, TypeNamesAndTextForms) {
  EXPECT_EQ(Variant().typeName(), "Empty");
  EXPECT_EQ(Variant(QStringLiteral("x")).typeName(), "String");
  EXPECT_EQ(Variant(true).typeName(), "Boolean");
  // The C++ width of the argument picks the name: int16_t gives "Integer" and int32_t gives
  // "Long".
  EXPECT_EQ(Variant(int16_t(5)).typeName(), "Integer");
  EXPECT_EQ(Variant(int32_t(5)).typeName(), "Long");
  EXPECT_EQ(Variant(2.5f).typeName(), "Single");
  EXPECT_EQ(Variant(2.5).typeName(), "Double");
  EXPECT_EQ(Variant(AutomationDate{1.0}).typeName(), "Date");
  EXPECT_EQ(Variant(QByteArray("ab")).typeName(), "Byte()");
  // Null is a separate state from Empty. Only Null makes toText throw.
  EXPECT_EQ(Variant::null().typeName(), "Null");
  EXPECT_EQ(Variant(true).toText(), "True");
  EXPECT_EQ(Variant(false).toText(), "False");
  EXPECT_EQ(Variant(2.5).toText(), "2.5");
  EXPECT_EQ(Variant(int32_t(-7)).toText(), "-7");
  EXPECT_THROW(Variant::null().toText(), std::invalid_argument);
}

TEST(Variant, Int32ConversionRoundsAndChecksRange) {
  // Doubles round halves to even, like roundHalfEven. Text is trimmed before parsing, true
  // converts to -1, and Empty gives 0.
  EXPECT_EQ(Variant(2.5).toInt32(), 2);
  EXPECT_EQ(Variant(3.5).toInt32(), 4);
  EXPECT_EQ(Variant(QStringLiteral(" 12 ")).toInt32(), 12);
  EXPECT_EQ(Variant(true).toInt32(), -1);
  EXPECT_EQ(Variant().toInt32(), 0);
  // 3e10 is beyond the int32 range and throws out_of_range. Null and non-numeric text throw
  // invalid_argument instead.
  EXPECT_THROW(Variant(3e10).toInt32(), std::out_of_range);
  EXPECT_THROW(Variant::null().toInt32(), std::invalid_argument);
  EXPECT_THROW(Variant(QStringLiteral("abc")).toInt32(), std::invalid_argument);
}

TEST(Variant, BooleanConversion) {
  // "True" and "true" both read as true. Text that is neither true nor false throws.
  EXPECT_TRUE(Variant(QStringLiteral("True")).toBool());
  EXPECT_TRUE(Variant(QStringLiteral("true")).toBool());
  EXPECT_FALSE(Variant(QStringLiteral("False")).toBool());
  EXPECT_TRUE(Variant(int32_t(-1)).toBool());
  EXPECT_FALSE(Variant(int32_t(0)).toBool());
  EXPECT_THROW(Variant(QStringLiteral("maybe")).toBool(), std::invalid_argument);
}

TEST(AutomationDate, EpochAndTextRoundTrip) {
  // The whole part counts days from the epoch and the fraction is the time of day, so noon adds
  // 0.5.
  EXPECT_EQ(AutomationDate::fromParts(1899, 12, 30).days, 0.0);
  EXPECT_EQ(AutomationDate::fromParts(1900, 1, 1).days, 2.0);
  EXPECT_DOUBLE_EQ(AutomationDate::fromParts(2000, 1, 1, 12).days, 36526.5);
  // The fraction is taken as a magnitude: 06:00 one day before the epoch is -1 - 0.25 = -1.25, not
  // -0.75.
  EXPECT_DOUBLE_EQ(AutomationDate::fromParts(1899, 12, 29, 6).days, -1.25);
  const AutomationDate d = AutomationDate::fromParts(2024, 2, 29, 13, 5, 9);
  EXPECT_EQ(d.toText(), "2024-02-29 13:05:09");
  AutomationDate back;
  ASSERT_TRUE(AutomationDate::fromText(d.toText(), back));
  EXPECT_NEAR(back.days, d.days, 1e-9);
  // toText leaves out a zero time. A bare fraction such as 0.5 prints only the time, "12:00:00".
  EXPECT_EQ(AutomationDate::fromParts(2024, 2, 29).toText(), "2024-02-29");
  EXPECT_EQ(AutomationDate{0.5}.toText(), "12:00:00");
  EXPECT_EQ(d.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)));
}

TEST(NumberReading, ValAndIsNumeric) {
  struct Case { const char *text; double val; bool numeric; };
  // val reads the longest numeric prefix ("12abc" → 12, "1e" → 1) and gives 0 when there is none.
  // isNumeric needs the whole text, spaces aside, to be a number.
  for (const Case c : {Case{"12abc", 12, false}, {"  -3.5", -3.5, true}, {"abc", 0, false}, {"", 0, false},
                       {"2.9", 2.9, true}, {"1e3", 1000, true}, {"1e", 1, false}, {".5", 0.5, true},
                       {"-", 0, false}, {"0", 0, true}, {" 11 ", 11, true}}) {
    EXPECT_DOUBLE_EQ(val(QString::fromUtf8(c.text)), c.val) << c.text;
    EXPECT_EQ(isNumeric(QString::fromUtf8(c.text)), c.numeric) << c.text;
  }
  EXPECT_EQ(trimSpaces(QStringLiteral("  a b  ")), "a b");
  // Only spaces are trimmed, so a leading tab survives.
  EXPECT_EQ(trimSpaces(QStringLiteral("\ta ")), "\ta");
}

TEST(ComponentErrorTest, CarriesNumberSourceDescription) {
  // errNumber gives the signed 32-bit form of the unsigned code: 0x8004427D is 2147762813, and
  // 2147762813 - 2^32 = -2147204483.
  const ComponentError e(errNumber(0x8004427D), "ztRegctl.clsAppSettings", "Invalid AppName value");
  EXPECT_EQ(e.number(), -2147204483);
  EXPECT_EQ(e.source(), "ztRegctl.clsAppSettings");
  EXPECT_EQ(e.description(), "Invalid AppName value");
}
