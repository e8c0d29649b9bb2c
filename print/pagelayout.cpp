/*
 * Turns the preview window's inputs into layout values without keeping any state: page rectangles
 * in twips, inch text for lengths, margin box parsing with the minimum-margin rule, the layout and
 * resolution list mappings, a render's rotation code and the paper list. Box text is read through
 * val and roundHalfEven from the runtime variant helpers, so every box reading follows that number
 * parsing. paperListEntries builds on paperName. The two style-code mappings undo each other for
 * every list index.
 */
#include "print/pagelayout.h"

#include <QLocale>
#include <cmath>

#include "platform/runtime/variant.h"

namespace ombrix::print {

QRect pagePictureRect(int orientation, int left, int top, int right, int bottom, int paperWidth,
                      int paperHeight) {
  // Landscape moves the rectangle up 140 and widens it by 600. Portrait example: margins of 1440
  // on 12240 x 15840 paper give QRect(1440, 1520, 9410, 13400).
  if (orientation == 1)
    return QRect(left, top - 140, paperWidth - left - right + 600, paperHeight - top - bottom + 280);
  return QRect(left, top + 80, paperWidth - left - right + 50, paperHeight - top - bottom + 440);
}

QString FormatInches(int twips) {
  // Two decimals rounded half away from zero, as the format pattern does, then the optional
  // digits dropped where they are zeros.
  const double inches = twips / 1440.0;
  // Rounding the magnitude keeps the rounding symmetric, so -1152 gives the same digits as 1152;
  // the sign is put back at the end.
  const double hundredths = std::round(std::abs(inches) * 100.0);
  QString text = QString::number(hundredths / 100.0, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  // A negative length that rounds to 0 hundredths, such as -7 twips, prints as 0 without a minus
  // sign.
  if (inches < 0 && hundredths > 0) text.prepend(QLatin1Char('-'));
  return text + QLatin1Char('"');
}

int twipsFromBoxText(const QString &text) {
  // A box reading 0.8 gives 0.8 × 1440 = 1152 twips.
  const double twips = roundHalfEven(val(text) * 1440.0);
  // The negated test turns a NaN result into 0, as well as zero and negative values; results past
  // the int range are held at 2147483647.
  if (!(twips > 0)) return 0;
  return twips > 2147483647.0 ? 2147483647 : int(twips);
}

std::optional<int> appliedMargin(const QString &text, int currentTwips) {
  const int v = twipsFromBoxText(text);
  // The box is compared with the current margin before the minimum is applied. With a current
  // margin of 1440, the text 1 returns nullopt, while 0.05 gives 72 twips and so returns 144.
  if (v == currentTwips) return std::nullopt;
  return v < kMarginRaiseBelow ? kMarginMinimum : v;
}

QString spinStepText(const QString &text, bool up) {
  const double v = val(text) + (up ? 0.1 : -0.1);
  // Seven significant digits, as a single-precision number prints: 0.8 + 0.1 reads "0.9".
  QString out = QString::number(v, 'g', 7);
  // A negative-zero result would print as -0; it is shown as 0.
  if (out == QLatin1String("-0")) out = QStringLiteral("0");
  return out;
}

QStringList layoutNames() {
  return {QStringLiteral("Align to Left Top"),      QStringLiteral("Align to Center Top"),
          QStringLiteral("Align to Right Top"),     QStringLiteral("Align to Left Bottom"),
          QStringLiteral("Align to Center Bottom"), QStringLiteral("Align to Right Bottom"),
          QStringLiteral("Align to Left Middle"),   QStringLiteral("Align to Center Middle"),
          QStringLiteral("Align to Right Middle"),  QStringLiteral("Best Fit to Paper"),
          QStringLiteral("Stretch to Paper"),       QStringLiteral("Tile")};
}

int styleCodeForLayoutIndex(int index) {
  // Index 9 (Best Fit to Paper) maps to code 10 and index 11 (Tile) to 12, so code 9 is skipped.
  return index < 9 ? index : index + 1;
}

int layoutIndexForStyleCode(int code) {
  // Code 10 gives index 9; a code of 9 lands on index 8.
  return code < 9 ? code : code - 1;
}

int rotationAngleCode(bool rotate90Pending, int rotate90Direction, bool rotateAccepted, int rotateAngle,
                      int rotateDirection) {
  // Only one kind of rotation may be active. When both are set, or neither is, the result falls
  // through to 0 at the end. A quarter-turn direction other than ±1 also gives 0.
  if (rotate90Pending && !rotateAccepted) {
    if (rotate90Direction == 1) return 9000;
    if (rotate90Direction == -1) return 27000;
    return 0;
  }
  if (rotateAccepted && !rotate90Pending) {
    // A counter-clockwise angle becomes the complementary clockwise turn: 4550 counter-clockwise
    // gives 31450. A direction other than 0 or 1 falls through to 0.
    if (rotateDirection == 0) return 36000 - rotateAngle;
    if (rotateDirection == 1) return rotateAngle;
  }
  return 0;
}

QStringList resolutionNames() {
  return {QStringLiteral("Draft "), QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};
}

int printQualityForResolutionIndex(int index) {
  // Index 0 (Draft) gives -1 and 3 (High) gives -4; an index outside 0..3 takes -3, the quality of
  // Medium.
  return index >= 0 && index <= 3 ? -1 - index : -3;
}

int resolutionIndexForStored(int stored) {
  // A stored 0, the Draft index, is not kept and reopens as Medium (2).
  return stored >= 1 && stored <= 3 ? stored : 2;
}

QString paperName(int code) {
  static const char *const kNames[kPaperNameCount] = {
      "",
      "Letter 8 1/2 x 11 in",
      "Letter Small 8 1/2 x 11 in",
      "Tabloid 11 x 17 in",
      "Ledger 17 x 11 in",
      "Legal 8 1/2 x 14 in",
      "Statement 5 1/2 x 8 1/2 in",
      "Executive 7 1/4 x 10 1/2 in",
      "A3 297 x 420 mm",
      "A4 210 x 297 mm",
      "A4 Small 210 x 297 mm",
      "A5 148 x 210 mm",
      "B4 (JIS) 250 x 354",
      "B5 (JIS) 182 x 257 mm",
      "Folio 8 1/2 x 13 in",
      "Quarto 215 x 275 mm",
      "10x14 in",
      "11x17 in",
      "Note 8 1/2 x 11 in",
      "Envelope #9 3 7/8 x 8 7/8",
      "Envelope #10 4 1/8 x 9 1/2",
      "Envelope #11 4 1/2 x 10 3/8",
      "Envelope #12 4 \\276 x 11",
      "Envelope #14 5 x 11 1/2",
      "C size sheet",
      "D size sheet",
      "E size sheet",
      "Envelope DL 110 x 220mm",
      "Envelope C5 162 x 229 mm",
      "Envelope C3  324 x 458 mm",
      "Envelope C4  229 x 324 mm",
      "Envelope C6  114 x 162 mm",
      "Envelope C65 114 x 229 mm",
      "Envelope B4  250 x 353 mm",
      "Envelope B5  176 x 250 mm",
      "Envelope B6  176 x 125 mm",
      "Envelope 110 x 230 mm",
      "Envelope Monarch 3.875 x 7.5 in",
      "6 3/4 Envelope 3 5/8 x 6 1/2 in",
      "US Std Fanfold 14 7/8 x 11 in",
      "German Std Fanfold 8 1/2 x 12 in",
      "German Legal Fanfold 8 1/2 x 13 in",
      "B4 (ISO) 250 x 353 mm",
      "Japanese Postcard 100 x 148 mm",
      "9 x 11 in",
      "10 x 11 in",
      "15 x 11 in",
      "Envelope Invite 220 x 220 mm",
      "",
      "",
      "Letter Extra 9 \\275 x 12 in",
      "Legal Extra 9 \\275 x 15 in",
      "Tabloid Extra 11.69 x 18 in",
      "A4 Extra 9.27 x 12.69 in",
      "Letter Transverse 8 \\275 x 11 in",
      "A4 Transverse 210 x 297 mm",
      "Letter Extra Transverse 9\\275 x 12 in",
      "SuperA/SuperA/A4 227 x 356 mm",
      "SuperB/SuperB/A3 305 x 487 mm",
      "Letter Plus 8.5 x 12.69 in",
      "A4 Plus 210 x 330 mm",
      "A5 Transverse 148 x 210 mm",
      "B5 (JIS) Transverse 182 x 257 mm",
      "A3 Extra 322 x 445 mm",
      "A5 Extra 174 x 235 mm",
      "B5 (ISO) Extra 201 x 276 mm",
      "A2 420 x 594 mm",
      "A3 Transverse 297 x 420 mm",
      "A3 Extra Transverse 322 x 445 mm",
  };
  // Custom lies outside the table, so it is checked before the bounds test.
  if (code == 256) return QStringLiteral("Custom");
  if (code < 0 || code >= kPaperNameCount) return {};
  return QString::fromLatin1(kNames[code]);
}

QList<PaperEntry> paperListEntries(const std::function<bool(int code)> &supported) {
  QList<PaperEntry> out;
  for (int code = 0; code < kPaperNameCount; ++code) {
    const QString name = paperName(code);
    // Codes 0, 48 and 49 have empty names and are skipped whatever the device supports.
    if (!name.isEmpty() && supported(code)) out.append({name, code});
  }
  // Custom is asked about on its own because 256 lies beyond the table loop.
  if (supported(256)) out.append({paperName(256), 256});
  return out;
}

}  // namespace ombrix::print
