/*
 * Converts between paper codes and Qt page sizes, and measures page sizes in twips.
 * pageSizeForCode passes the code to Qt as a Windows paper id, with Folio added and 48 and 49
 * refused. codeForPageSize falls back to comparing dimensions in twips against every code, so both
 * sides go through the same rounding in pageSizeTwips.
 */
#include "platform/printdoc/papers.h"

#include <cmath>

namespace ombrix::printdoc {

QPageSize pageSizeForCode(int code) {
  if (code < 1 || code > kPaperLastCode) return {};
  switch (code) {
    case 14:  // Folio 8 1/2 x 13 in, which Qt's own table does not number
      return QPageSize(QSizeF(8.5, 13), QPageSize::Inch, QStringLiteral("Folio"), QPageSize::ExactMatch);
    case 48:
    case 49:
      return {};
    default:
      break;
  }
  // QPageSize::id(int) reads the code as a Windows paper id; Custom means Qt has no size for it.
  const QPageSize::PageSizeId id = QPageSize::id(code);
  if (id == QPageSize::Custom) return {};
  return QPageSize(id);
}

int codeForPageSize(const QPageSize &size) {
  if (!size.isValid()) return kPaperCustom;
  const int windowsId = size.windowsId();
  // The isValid check keeps codes this mapping refuses, such as 48 and 49, from being returned.
  if (windowsId >= 1 && windowsId <= kPaperLastCode && pageSizeForCode(windowsId).isValid()) return windowsId;
  // Sizes Qt numbers differently but whose dimensions match a code's paper (a printer's own
  // "Folio", say) take that code.
  const QSize twips = pageSizeTwips(size);
  // The scan tries codes in rising order, so when two codes share dimensions the lower one wins.
  for (int code = 1; code <= kPaperLastCode; ++code) {
    const QPageSize candidate = pageSizeForCode(code);
    if (candidate.isValid() && pageSizeTwips(candidate) == twips) return code;
  }
  return kPaperCustom;
}

QSize pageSizeTwips(const QPageSize &size) {
  if (!size.isValid()) return {};
  const QSizeF s = size.definitionSize();
  double perUnit = 20.0;  // points
  switch (size.definitionUnits()) {
    case QPageSize::Millimeter:
      // For example, A4 is 210 mm, and 210 × 1440 / 25.4 = 11905.5, which lround makes 11906.
      perUnit = kTwipsPerInch / 25.4;
      break;
    case QPageSize::Point:
      perUnit = 20.0;
      break;
    case QPageSize::Inch:
      perUnit = kTwipsPerInch;
      break;
    case QPageSize::Pica:
      perUnit = 240.0;
      break;
    case QPageSize::Didot:
      perUnit = 20.0 * 1.07;
      break;
    case QPageSize::Cicero:
      perUnit = 20.0 * 12.84;
      break;
  }
  return {int(std::lround(s.width() * perUnit)), int(std::lround(s.height() * perUnit))};
}

QPageSize customPageSize(int widthTwips, int heightTwips) {
  // Twips divided by 20 give points: 12240 × 15840 twips becomes 612 × 792 pt.
  return QPageSize(QSizeF(widthTwips / 20.0, heightTwips / 20.0), QPageSize::Point, QStringLiteral("Custom"),
                   QPageSize::ExactMatch);
}

}  // namespace ombrix::printdoc
