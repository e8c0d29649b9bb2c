// Pure pieces of the page layout engine: the picture rectangle of a page, the inch text of a
// length, reading a margin box, the layout list and its style codes, the rotation angle of a
// render, the resolution list and the paper name table. The preview window calls these; they
// hold no state.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ombrix::print {

// The rectangle (twips) handed to the draw operation for a paper of paperWidth x paperHeight
// with the margins left, top, right, bottom, with the fixed offsets of each orientation
// (portrait: Y + 80, width + 50, height + 440; landscape: Y - 140, width + 600, height + 280).
// Orientation 1 is landscape, anything else portrait.
QRect pagePictureRect(int orientation, int left, int top, int right, int bottom, int paperWidth,
                      int paperHeight);

// A length in twips as inches: "#0.##" (at least one integer digit, at most two decimals, no
// trailing zeros or point) followed by the inch mark: 1440 → 1", 1152 → 0.8", 144 → 0.1".
QString FormatInches(int twips);

// Margins below this are raised to kMarginMinimum (0.1 inch).
inline constexpr int kMarginRaiseBelow = 100;
inline constexpr int kMarginMinimum = 144;

// Twips of a margin or paper box's text: its leading number (the inch mark and anything after
// the number ignored; no number gives 0) times 1440, rounded, negative values 0.
int twipsFromBoxText(const QString &text);
// The margin a box applies: nullopt when the box's twips equal the current margin (nothing
// happens), else the box's twips raised to kMarginMinimum when below kMarginRaiseBelow.
std::optional<int> appliedMargin(const QString &text, int currentTwips);
// The text a spin button step writes into a box: its number + 0.1 (up) or - 0.1 (down), as
// plain decimal text without an inch mark.
QString spinStepText(const QString &text, bool up);

// The layout list: twelve entries; the style code is the list index for the first nine and the
// list index + 1 for the last three (code 9 is never used).
QStringList layoutNames();
int styleCodeForLayoutIndex(int index);
// The list index showing a stored style code: the code below 9, else the code - 1.
int layoutIndexForStyleCode(int code);
inline constexpr int kDefaultLayoutNumber = 10;  // "Best Fit to Paper"

// The angle of a render in hundredths of a degree, clockwise: a pending quarter turn (direction
// +1 → 9000, -1 → 27000) when no arbitrary rotation was accepted; an accepted arbitrary rotation
// (rotateDirection 0 = counter-clockwise → 36000 - angle, 1 = clockwise → angle) when no quarter
// turn is pending; otherwise 0.
int rotationAngleCode(bool rotate90Pending, int rotate90Direction, bool rotateAccepted, int rotateAngle,
                      int rotateDirection);

// The resolution list ("Draft " with its trailing blank, "Low", "Medium", "High") and the print
// quality of each entry (-1 .. -4).
QStringList resolutionNames();
int printQualityForResolutionIndex(int index);
// The entry selected for a stored "Resolution": 1, 2 and 3 as stored, anything else "Medium" (2).
int resolutionIndexForStored(int stored);

// The paper name table: names of the codes 0 to 68 (0, 48 and 49 empty), and "Custom" for 256;
// empty for any other code. "\276" and "\275" in the names are four literal characters.
inline constexpr int kPaperNameCount = 69;
QString paperName(int code);
struct PaperEntry {
  QString name;
  int code;
};
// The paper list of a device: every non-empty name whose code it supports, in code order, then
// "Custom" (256) when it supports that.
QList<PaperEntry> paperListEntries(const std::function<bool(int code)> &supported);

}  // namespace ombrix::print
