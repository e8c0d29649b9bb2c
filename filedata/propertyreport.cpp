/*
 * Turns one clsFileList record into the fixed labelled lines of the property report and joins them
 * into one text. Numbers go through signedNumberText so every numeric value starts with a sign
 * column.
 */
#include "filedata/propertyreport.h"

namespace ombrix {

QString signedNumberText(int64_t value) {
  // QString::number already writes "-" for negatives, so only non-negative values get the extra
  // leading space: 1024 becomes " 1024", while -7 stays "-7".
  return value < 0 ? QString::number(value) : QStringLiteral(" ") + QString::number(value);
}

QStringList propertyReportLines(const clsFileList &r) {
  // The 32-bit fields widen to int64_t through this parameter, so one formatter serves them and
  // the 64-bit sizes alike.
  const auto num = [](int64_t v) { return signedNumberText(v); };
  return {
      QStringLiteral("File Path & Name = ") + r.FileName,
      QStringLiteral("File Format = ") + r.InfoFileFormat,
      QStringLiteral("Color Depth (bit) = ") + num(r.InfoBits),
      QStringLiteral("Image Total Pages = ") + num(r.InfoTotalPages),
      QStringLiteral("Image Current Page = ") + num(r.InfoPage),
      QStringLiteral("Compression Type = ") + r.InfoCompression,
      QStringLiteral("File Size - Disk (byte) = ") + num(r.InfoSizeDisk),
      QStringLiteral("File Size - Memory (byte) = ") + num(r.InfoSizeMem),
      QStringLiteral("Image Size- Width (pixel) = ") + num(r.InfoWidth),
      QStringLiteral("Image Size- Height (pixel) = ") + num(r.InfoHeight),
      QStringLiteral("Image Resolution - X (dpi) = ") + num(r.InfoXRes),
      QStringLiteral("Image Resolution - Y (dpi) = ") + num(r.InfoYRes),
      QStringLiteral("Create Date = ") + r.CreateDate.toText(),
      QStringLiteral("Modify Date = ") + r.ModifyDate.toText(),
      QStringLiteral("Last Access Date = ") + r.LastAccessDate.toText(),
  };
}

QString BuildPropertyReport(const clsFileList &record) {
  QString text;
  for (const QString &line : propertyReportLines(record)) text += line + QStringLiteral("\r\n");
  return text;
}

}  // namespace ombrix
