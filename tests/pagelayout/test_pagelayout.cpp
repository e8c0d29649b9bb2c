// The page layout engine's plain functions, by tables.
#include <gtest/gtest.h>

#include "print/pagelayout.h"

using namespace ombrix::print;

// Margins and paper size are in twips, 1440 per inch, so 1152 is the 0.8 inch of the comments; the
// expected rectangles are what pagePictureRect must return.
TEST(PageLayout, PictureRectangleInBothOrientations) {
  struct Case {
    int orientation, l, t, r, b, pw, ph;
    QRect expected;
  };
  // Orientation 1 is landscape; 7 gives the same rectangle as 0.
  const Case cases[] = {
      {0, 1152, 1152, 1152, 1152, 12240, 15840, QRect(1152, 1232, 9986, 13976)},   // Letter portrait, 0.8"
      {1, 1152, 1152, 1152, 1152, 15840, 12240, QRect(1152, 1012, 14136, 10216)},  // Letter landscape
      {0, 144, 144, 144, 144, 11906, 16838, QRect(144, 224, 11668, 16990)},        // A4, 0.1"
      {1, 1440, 720, 360, 2880, 16838, 11906, QRect(1440, 580, 15638, 8586)},      // uneven margins
      {7, 1152, 1152, 1152, 1152, 12240, 15840, QRect(1152, 1232, 9986, 13976)},   // other values: portrait
  };
  for (const Case &c : cases)
    EXPECT_EQ(pagePictureRect(c.orientation, c.l, c.t, c.r, c.b, c.pw, c.ph), c.expected) << c.orientation;
}

TEST(PageLayout, FormatInches) {
  // Twips become inches rounded to two decimals with trailing zeros dropped: 1000 is 0.694, shown
  // as 0.69; 11906 is 8.268, shown as 8.27; 7 rounds to 0.
  const std::pair<int, const char *> cases[] = {
      {1440, "1\""},    {1152, "0.8\""}, {144, "0.1\""},    {2160, "1.5\""}, {0, "0\""},
      {1000, "0.69\""}, {15840, "11\""}, {11906, "8.27\""}, {7, "0\""},      {14400, "10\""},
  };
  for (const auto &[twips, text] : cases) EXPECT_EQ(FormatInches(twips), QString::fromUtf8(text)) << twips;
}

TEST(PageLayout, MarginBoxesReadTheLeadingNumberWithAMinimum) {
  struct Case {
    const char *text;
    int current;
    std::optional<int> applied;
  };
  // Box text is read as inches and rounded to twips: 0.07 is 100.8, so 101, kept; 0.069 is 99.36,
  // so 99, raised to 144. nullopt means the margin stays as it is.
  const Case cases[] = {
      {"0.05", 1152, 144},          // below 100 twips: 0.1 inch
      {"abc", 1152, 144},           // no number counts as 0
      {"1\"", 1440, std::nullopt},  // equal to the margin in force: nothing happens
      {"1\"", 1152, 1440},         {" 0.8\" ", 1440, 1152}, {"-2", 1152, 144},  // negative counts as 0
      {"0.07", 144, 101},                                                       // 101 twips is not below 100
      {"0.069", 1152, 144},                                                     // 99 twips is
      {"2.5in", 0, 3600},
  };
  for (const Case &c : cases)
    EXPECT_EQ(appliedMargin(QString::fromUtf8(c.text), c.current), c.applied) << c.text;
  // twipsFromBoxText does the reading alone, without the minimum; a negative value gives 0.
  EXPECT_EQ(twipsFromBoxText(QStringLiteral("0.07")), 101);
  EXPECT_EQ(twipsFromBoxText(QStringLiteral("-1")), 0);
  EXPECT_EQ(twipsFromBoxText(QStringLiteral("1e20")), 2147483647);  // never overflows

  // spinStepText moves the leading number by 0.1 inch and drops the inch mark; "x" reads as 0, so
  // a step down gives -0.1.
  const std::tuple<const char *, bool, const char *> spins[] = {
      {"0.8\"", true, "0.9"}, {"0.8\"", false, "0.7"}, {"1\"", true, "1.1"},
      {"0.1", false, "0"},    {"x", false, "-0.1"},
  };
  for (const auto &[text, up, expected] : spins)
    EXPECT_EQ(spinStepText(QString::fromUtf8(text), up), QString::fromUtf8(expected)) << text << up;
}

TEST(PageLayout, LayoutListAndStyleCodes) {
  // Index and style code part after index 8 because code 9 has no entry, so index 9 is code 10.
  const QStringList names = layoutNames();
  ASSERT_EQ(names.size(), 12);
  EXPECT_EQ(names[9], QStringLiteral("Best Fit to Paper"));
  EXPECT_EQ(names[11], QStringLiteral("Tile"));
  const int codes[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};
  // Both directions are checked, so the mappings are inverses over these twelve codes.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(styleCodeForLayoutIndex(i), codes[i]) << i;
    EXPECT_EQ(layoutIndexForStyleCode(codes[i]), i) << codes[i];
  }
  // The default layout number opens on Best Fit to Paper.
  EXPECT_EQ(layoutIndexForStyleCode(kDefaultLayoutNumber), 9);
}

TEST(PageLayout, RotationAngleOfARender) {
  struct Case {
    // Angles are in hundredths of a degree.
    bool pending90;
    int direction90;
    bool accepted;
    int angle;
    int direction;
    int code;
  };
  // A pending quarter turn gives 9000 clockwise, 27000 counter-clockwise; an accepted angle a
  // gives a clockwise or 36000 - a counter-clockwise, so 4500 becomes 31500. Both pending at once,
  // or neither, gives 0.
  const Case cases[] = {
      {true, 1, false, 0, 0, 9000},    {true, -1, false, 0, 0, 27000},    // Rotate CW / CCW
      {false, 0, true, 4500, 1, 4500}, {false, 0, true, 4500, 0, 31500},  // arbitrary CW / CCW
      {false, 0, true, 0, 0, 36000},  // a counter-clockwise 0 gives 36000, which rotates nothing
      {true, 1, true, 4500, 1, 0},    // both at once: neither
      {false, 1, false, 4500, 1, 0},  // nothing pending
  };
  for (const Case &c : cases)
    EXPECT_EQ(rotationAngleCode(c.pending90, c.direction90, c.accepted, c.angle, c.direction), c.code);
}

TEST(PageLayout, ResolutionList) {
  EXPECT_EQ(resolutionNames(), (QStringList{"Draft ", "Low", "Medium", "High"}));
  // Index i maps to print quality -1 - i: Draft is -1, High is -4.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(printQualityForResolutionIndex(i), -1 - i);
  // A stored 0 (or anything outside 1..3) opens with "Medium".
  const std::pair<int, int> stored[] = {{0, 2}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {-1, 2}};
  // Stored 1 to 3 keep their index.
  for (const auto &[value, index] : stored) EXPECT_EQ(resolutionIndexForStored(value), index) << value;
}

TEST(PageLayout, PaperNameTableAndTheDevicesList) {
  // Codes without a name give an empty string.
  EXPECT_TRUE(paperName(0).isEmpty());
  EXPECT_TRUE(paperName(48).isEmpty());
  EXPECT_TRUE(paperName(49).isEmpty());
  EXPECT_TRUE(paperName(69).isEmpty());
  EXPECT_EQ(paperName(1), QStringLiteral("Letter 8 1/2 x 11 in"));
  EXPECT_EQ(paperName(9), QStringLiteral("A4 210 x 297 mm"));
  EXPECT_EQ(paperName(29), QStringLiteral("Envelope C3  324 x 458 mm"));
  EXPECT_EQ(paperName(68), QStringLiteral("A3 Extra Transverse 322 x 445 mm"));
  EXPECT_EQ(paperName(256), QStringLiteral("Custom"));
  // The octal-looking sequences are four characters each, shown as they are.
  EXPECT_EQ(paperName(22), QStringLiteral("Envelope #12 4 \\276 x 11"));
  EXPECT_EQ(paperName(56), QStringLiteral("Letter Extra Transverse 9\\275 x 12 in"));
  EXPECT_EQ(paperName(22).size(), 24);
  int named = 0;
  // Counts the codes below kPaperNameCount that have a name.
  for (int code = 0; code < kPaperNameCount; ++code) named += !paperName(code).isEmpty();
  EXPECT_EQ(named, 66);

  // A device with Letter, A4, Legal, the unused 48 and custom sizes.
  const QList<PaperEntry> list = paperListEntries(
      [](int code) { return code == 9 || code == 1 || code == 5 || code == 48 || code == 256; });
  // 48 is supported but has no name, so it is dropped; the rest come back in ascending code order.
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[0].code, 1);
  EXPECT_EQ(list[1].code, 5);
  EXPECT_EQ(list[2].code, 9);
  EXPECT_EQ(list[3].code, 256);
  EXPECT_EQ(list[3].name, QStringLiteral("Custom"));
  EXPECT_TRUE(paperListEntries([](int code) { return code == 2; }).size() == 1);
  // A device with no supported code gives an empty list.
  EXPECT_TRUE(paperListEntries([](int) { return false; }).isEmpty());
}
