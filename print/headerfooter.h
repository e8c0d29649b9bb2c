// Header and footer lines of printed pages: the two settings records, the fifteen caption types,
// the composition of the texts handed to the print document (sections "left|centre|right", "%d"
// for each printed page's number) and of the dialog's samples, and their persistence in sections
// "PvHeader" and "PvFooter". Plain functions: nothing here needs a window.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "print/storedvalues.h"

namespace ombrix {
class clsAppSettings;
}

namespace ombrix::print {

struct PrintRequest;

inline const QString kHeaderSection = QStringLiteral("PvHeader");
inline const QString kFooterSection = QStringLiteral("PvFooter");

// Alignment types; any other value gives the text without sections.
inline constexpr int32_t kAlignLeft = 0;
inline constexpr int32_t kAlignRight = 1;
inline constexpr int32_t kAlignCenter = 2;

inline constexpr int32_t kCaptionTypeCount = 15;
// Line feeds before the text are capped: a stored or typed count beyond this would only build a
// huge text (millions of line feeds) that no page can show.
inline constexpr int32_t kMaxTopPosition = 999;
inline constexpr double kMaxFontSize = 512;  // the largest size the font dialog offers

struct HeaderFooterSettings {
  bool FontBold = false;
  bool FontItalic = false;
  QString FontName = QStringLiteral("Arial");
  double FontSize = 10;  // points
  bool FontStrikethrough = false;
  bool FontUnderline = false;
  int16_t FontCharset = 0;
  int16_t FontWeight = 400;
  uint32_t FontColor = 0;  // 0x00BBGGRR
  int32_t CaptionType = 0;
  QString CustomText = QStringLiteral("My image");
  int32_t AlignType = kAlignCenter;
  int32_t TopPosition = 2;  // line feeds before the text

  // What the store held when the record was loaded (see storedvalues.h).
  LoadedValues loaded;

  // Compares the settings, not the load bookkeeping.
  bool sameSettings(const HeaderFooterSettings &o) const;
  // The font the line is written in (all eight font fields).
  QFont font() const;
};

HeaderFooterSettings defaultHeaderSettings();  // caption type 0 (none)
HeaderFooterSettings defaultFooterSettings();  // caption type 1 (file name)

// The entries of the caption-type lists ("0  None" … "14 [Page/TotalPage] + [CustomText]") and of
// the alignment lists ("Left", "Right", "Center"); the list index is the value.
QStringList captionTypeEntries();
QStringList alignTypeEntries();

// The text of a caption type: FileName, FullPath (the folder, ending in "/"), Custom and the page
// group "(page/total)" joined as the type says; any other type gives an empty text.
QString captionText(int32_t captionType, const QString &fileName, const QString &folder,
                    const QString &custom, const QString &page, int32_t totalPages);

// Splits a picture path into its file name (after the last "/") and folder (up to and including it).
void splitPicFileName(const QString &path, QString &fileName, QString &folder);

// The header or footer text of the whole document: the page is PicCurrentPageNumber in LoadMode 1,
// "%d" in LoadMode 2 (the print document puts each printed page's number there) and empty in any
// other mode; TopPosition line feeds go before the text; AlignType places it in the left, right or
// centre section.
QString buildHeaderFooterText(const HeaderFooterSettings &settings, const PrintRequest &request);

// The dialog's sample: the caption text with the page PicCurrentPageNumber in every load mode;
// neither line feeds nor sections.
QString headerFooterSample(const HeaderFooterSettings &settings, const PrintRequest &request);

// Reads a record from its section; missing keys take `defaults`, unusable values the default or
// the nearest valid value.
HeaderFooterSettings loadHeaderFooterSettings(clsAppSettings &store, const QString &section,
                                              const HeaderFooterSettings &defaults);
// Writes the keys in table order, each one unless it was stored and is unchanged since loading.
void saveHeaderFooterSettings(clsAppSettings &store, const QString &section,
                              const HeaderFooterSettings &settings);

}  // namespace ombrix::print
