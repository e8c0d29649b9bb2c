/*
 * Composes the header and footer lines from a settings record and the print request, and moves
 * those records in and out of the settings store. captionText joins the parts that a caption type
 * names. buildHeaderFooterText adds the page placeholder, the leading line feeds and the
 * "left|centre|right" bars for the print document. headerFooterSample gives the dialog's plain
 * preview. Loading checks each key through SectionReader and records what was stored in `loaded`,
 * and SectionWriter uses that record when saving.
 */
#include "headerfooter.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>

#include "fileobj/clsfile.h"
#include "platform/ui/dialogs.h"
#include "platform/win/colors.h"
#include "print/printrequest.h"
#include "settings/clsappsettings.h"

namespace ombrix::print {

// The `loaded` bookkeeping is left out, so two records read from different stores can still
// compare equal.
bool HeaderFooterSettings::sameSettings(const HeaderFooterSettings &o) const {
  return FontBold == o.FontBold && FontItalic == o.FontItalic && FontName == o.FontName &&
         FontSize == o.FontSize && FontStrikethrough == o.FontStrikethrough &&
         FontUnderline == o.FontUnderline && FontCharset == o.FontCharset && FontWeight == o.FontWeight &&
         FontColor == o.FontColor && CaptionType == o.CaptionType && CustomText == o.CustomText &&
         AlignType == o.AlignType && TopPosition == o.TopPosition;
}

// All eight font fields go through ui::FontChoice so that weight and charset reach the QFont as
// well.
QFont HeaderFooterSettings::font() const {
  ui::FontChoice c;
  c.name = FontName;
  c.size = FontSize;
  c.bold = FontBold;
  c.italic = FontItalic;
  c.underline = FontUnderline;
  c.strikethrough = FontStrikethrough;
  c.weight = FontWeight;
  c.charset = FontCharset;
  return c.toQFont();
}

HeaderFooterSettings defaultHeaderSettings() {
  return {};
}

// The footer differs from the header default only in caption type 1, the file name.
HeaderFooterSettings defaultFooterSettings() {
  HeaderFooterSettings s;
  s.CaptionType = 1;
  return s;
}

// The list index must match the case numbers in captionText's switch, and there are
// kCaptionTypeCount entries.
QStringList captionTypeEntries() {
  return {QStringLiteral("0  None"),
          QStringLiteral("1  [FileName]"),
          QStringLiteral("2  [FileName] + [Page/TotalPage]"),
          QStringLiteral("3  [FileName] + [Page/TotalPage] + [CustomText]"),
          QStringLiteral("4  [FileName] + [CustomText]"),
          QStringLiteral("5  [FullPath] + [FileName]"),
          QStringLiteral("6  [FullPath] + [FileName] + [Page/TotalPage]"),
          QStringLiteral("7  [FullPath] + [FileName] + [Page/TotalPage] + [CustomText]"),
          QStringLiteral("8  [FullPath] + [FileName] + [CustomText]"),
          QStringLiteral("9  [CustomText]"),
          QStringLiteral("10 [CustomText] + [Page/TotalPage]"),
          QStringLiteral("11 [CustomText] + [FileName]"),
          QStringLiteral("12 [CustomText] + [FileName] + [Page/TotalPage]"),
          QStringLiteral("13 [CustomText] + [FullPath] + [FileName] + [Page/TotalPage]"),
          QStringLiteral("14 [Page/TotalPage] + [CustomText]")};
}

QStringList alignTypeEntries() {
  return {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")};
}

QString captionText(int32_t captionType, const QString &fileName, const QString &folder,
                    const QString &custom, const QString &page, int32_t totalPages) {
  // For example, page "3" with 12 pages gives "(3/12)". An empty page gives "(/12)".
  const QString group = u'(' + page + u'/' + QString::number(totalPages) + u')';
  const QString full = folder + fileName;
  const QChar b = u' ';
  // For example, type 3 with "a.tif", "(2/5)" and "My image" gives "a.tif (2/5) My image".
  switch (captionType) {
    case 0:
      return {};
    case 1:
      return fileName;
    case 2:
      return fileName + b + group;
    case 3:
      return fileName + b + group + b + custom;
    case 4:
      return fileName + b + custom;
    case 5:
      return full;
    case 6:
      return full + b + group;
    case 7:
      return full + b + group + b + custom;
    case 8:
      return full + b + custom;
    case 9:
      return custom;
    case 10:
      return custom + b + group;
    case 11:
      return custom + b + fileName;
    case 12:
      return custom + b + fileName + b + group;
    case 13:
      return custom + b + folder + b + fileName + b + group;
    case 14:
      return group + b + custom;
    default:
      return {};
  }
}

void splitPicFileName(const QString &path, QString &fileName, QString &folder) {
  clsFile().GetFileNameAndPathFromFullPath(fileName, folder, path);
}

QString buildHeaderFooterText(const HeaderFooterSettings &settings, const PrintRequest &request) {
  QString page;
  // In the all-pages mode the page is the literal "%d", which the print document replaces on each
  // printed page. Any other mode leaves it empty.
  if (request.LoadMode == kLoadCurrentPage) {
    page = QString::number(request.PicCurrentPageNumber);
  } else if (request.LoadMode == kLoadAllPages) {
    page = QStringLiteral("%d");
  }
  QString fileName, folder;
  splitPicFileName(request.PicFileName, fileName, folder);
  const QString text = captionText(settings.CaptionType, fileName, folder, settings.CustomText, page,
                                   request.PicTotalPageNumber);
  // The clamp keeps the line feed count between 0 and kMaxTopPosition, whatever the record holds.
  const QString lines(std::clamp(settings.TopPosition, 0, kMaxTopPosition), u'\n');
  // With TopPosition 2 and the text "a.tif", Left gives "\n\na.tif||", Right gives "||\n\na.tif"
  // and Center gives "|\n\na.tif|". The text then sits in the left, right or centre section.
  switch (settings.AlignType) {
    case kAlignLeft:
      return lines + text + QStringLiteral("||");
    case kAlignRight:
      return QStringLiteral("||") + lines + text;
    case kAlignCenter:
      return u'|' + lines + text + u'|';
    default:
      return text;
  }
}

// The current page number is used even in the all-pages mode, so the preview shows a real number
// where printing would use "%d".
QString headerFooterSample(const HeaderFooterSettings &settings, const PrintRequest &request) {
  QString fileName, folder;
  splitPicFileName(request.PicFileName, fileName, folder);
  return captionText(settings.CaptionType, fileName, folder, settings.CustomText,
                     QString::number(request.PicCurrentPageNumber), request.PicTotalPageNumber);
}

namespace {

bool installedFamily(const QString &name) {
  // A blank name counts as not installed, so the reader falls back to the default family.
  if (name.trimmed().isEmpty()) return false;
  // Without a GUI application there is no font database to ask; the name is taken as it is.
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return true;
  return QFontDatabase::families().contains(name, Qt::CaseInsensitive);
}

// Plain RGB values from 0 to 0xFFFFFF pass. A value with kSystemColorFlag in its upper 24 bits
// passes only if OleTranslateColor can resolve it.
bool usableColor(int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  if (value >= 0 && value <= 0xFFFFFF) return true;
  ColorRef rgb = 0;
  return (v & 0xFFFFFF00u) == kSystemColorFlag && OleTranslateColor(v, rgb);
}

}  // namespace

HeaderFooterSettings loadHeaderFooterSettings(clsAppSettings &store, const QString &section,
                                              const HeaderFooterSettings &defaults) {
  HeaderFooterSettings s = defaults;
  // The bookkeeping copied from `defaults` is reset so that the reader records only what this
  // section holds.
  s.loaded = {};
  SectionReader r(store, section, s.loaded);
  s.FontBold = r.readBool(QStringLiteral("FontBold"), defaults.FontBold);
  s.FontItalic = r.readBool(QStringLiteral("FontItalic"), defaults.FontItalic);
  s.FontName = r.readText(QStringLiteral("FontName"), defaults.FontName, installedFamily);
  // The second function replaces a value that fails the test. For example, 600 becomes
  // kMaxFontSize and 0.5 becomes the default size.
  s.FontSize = r.readNumber(
      QStringLiteral("FontSize"), defaults.FontSize, [](double v) { return v >= 1 && v <= kMaxFontSize; },
      [&](double v) { return v > kMaxFontSize ? kMaxFontSize : defaults.FontSize; });
  s.FontStrikethrough = r.readBool(QStringLiteral("FontStrikethrough"), defaults.FontStrikethrough);
  s.FontUnderline = r.readBool(QStringLiteral("FontUnderline"), defaults.FontUnderline);
  s.FontCharset = static_cast<int16_t>(r.readInt(QStringLiteral("FontCharset"), defaults.FontCharset,
                                                 [](int64_t v) { return v >= 0 && v <= 255; }));
  // For example, 1500 becomes 1000, while 0 or a negative weight becomes the default weight.
  s.FontWeight = static_cast<int16_t>(r.readInt(
      QStringLiteral("FontWeight"), defaults.FontWeight, [](int64_t v) { return v >= 1 && v <= 1000; },
      [&](int64_t v) { return v > 1000 ? 1000 : defaults.FontWeight; }));
  // The colour is read and written as a signed 32-bit value, so colours with the high bit set
  // survive the round trip through the store.
  s.FontColor = static_cast<uint32_t>(
      r.readInt(QStringLiteral("FontColor"), static_cast<int32_t>(defaults.FontColor), usableColor));
  // Valid caption types are 0 to 14. Anything else falls back to the default type.
  s.CaptionType = r.readInt(QStringLiteral("CaptionType"), defaults.CaptionType,
                            [](int64_t v) { return v >= 0 && v < kCaptionTypeCount; });
  s.CustomText = r.readText(QStringLiteral("CustomText"), defaults.CustomText);
  s.AlignType = r.readInt(QStringLiteral("AlignType"), defaults.AlignType,
                          [](int64_t v) { return v >= kAlignLeft && v <= kAlignCenter; });
  // Out-of-range values are clamped, not defaulted: -3 becomes 0 and 5000 becomes kMaxTopPosition.
  s.TopPosition = r.readInt(
      QStringLiteral("TopPosition"), defaults.TopPosition,
      [](int64_t v) { return v >= 0 && v <= kMaxTopPosition; },
      [](int64_t v) { return v < 0 ? 0 : kMaxTopPosition; });
  return s;
}

void saveHeaderFooterSettings(clsAppSettings &store, const QString &section, const HeaderFooterSettings &s) {
  // The writer receives the load record so that it can skip keys that were stored and are
  // unchanged.
  SectionWriter w(store, section, s.loaded);
  w.write(QStringLiteral("FontBold"), Variant(s.FontBold));
  w.write(QStringLiteral("FontItalic"), Variant(s.FontItalic));
  w.write(QStringLiteral("FontName"), Variant(s.FontName));
  w.write(QStringLiteral("FontSize"), Variant(s.FontSize));
  w.write(QStringLiteral("FontStrikethrough"), Variant(s.FontStrikethrough));
  w.write(QStringLiteral("FontUnderline"), Variant(s.FontUnderline));
  w.write(QStringLiteral("FontCharset"), Variant(s.FontCharset));
  w.write(QStringLiteral("FontWeight"), Variant(s.FontWeight));
  w.write(QStringLiteral("FontColor"), Variant(static_cast<int32_t>(s.FontColor)));
  w.write(QStringLiteral("CaptionType"), Variant(s.CaptionType));
  w.write(QStringLiteral("CustomText"), Variant(s.CustomText));
  w.write(QStringLiteral("AlignType"), Variant(s.AlignType));
  w.write(QStringLiteral("TopPosition"), Variant(s.TopPosition));
}

}  // namespace ombrix::print
