// Format catalogue of ztFData: format code → description text, and the association helper.
//
// The catalogue's rows (codes 1 … 243) are fixed texts, kept letter for letter, spacing and full
// stops included: the texts are shown to users, stored in file records and compared by the viewer
// ("Microsoft FAX format."). Codes from 244 up name formats added later (WebP, SVG, …); their
// numbers are the raster engine's (ombrix::raster::FormatCode), so the engine and the catalogue
// cannot drift apart.
#pragma once

#include <QString>
#include <cstdint>

namespace ombrix {

class clsLeadUtill {
 public:
  // The text of the catalogue row with that code, or "Unknown Format." for any other code.
  // Never fails.
  QString FileFormatFind(const int32_t &intFileFormatFindNum) const;

  // The text every code not in the catalogue gets.
  static QString unknownFormatText();
  // True when the code has a row of its own.
  static bool isKnownCode(int32_t code);
};

class clsFileAssoc {
 public:
  // Performs no action: touches no registry data and no file associations.
  void GetOBFileAssocData() {}
};

}  // namespace ombrix
