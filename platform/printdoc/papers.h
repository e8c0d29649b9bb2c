// Paper codes of the print document: the DMPAPER numbering (1 Letter, 5 Legal, 8 A3, 9 A4, ...)
// mapped to Qt page sizes, and lengths in twips (1440 to the inch).
#pragma once

#include <QPageSize>
#include <QSize>

namespace ombrix::printdoc {

inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperCustom = 256;
// Paper codes of the numbering run 1 to 68 (48 and 49 are unused); 256 is a custom size.
inline constexpr int kPaperLastCode = 68;

inline constexpr int kTwipsPerInch = 1440;

// Qt page size of a paper code; an invalid QPageSize for 256, unused and unknown codes.
// Transverse codes (54, 55, 61, 62, 67, 68) give their upright paper: the orientation is separate.
QPageSize pageSizeForCode(int code);
// Paper code of a Qt page size: its own code when it has one in 1..68, else 256.
int codeForPageSize(const QPageSize &size);
// Portrait width and height of a page size in twips, rounded from the size's own units (so Letter
// is exactly 12240 x 15840 and A4 11906 x 16838).
QSize pageSizeTwips(const QPageSize &size);
// A custom page size of width x height twips (portrait as given).
QPageSize customPageSize(int widthTwips, int heightTwips);

}  // namespace ombrix::printdoc
