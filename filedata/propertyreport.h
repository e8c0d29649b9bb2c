// Text of the image property report: the fifteen labelled lines that the property dialog shows for
// one file record. Plain functions so that the dialog and the command-line tool print the same text.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "filedata/filerecords.h"

namespace ombrix {

// A number as the report writes it: decimal with one leading character for the sign
// (" 24", " 0", "-3").
QString signedNumberText(int64_t value);

// The fifteen lines in order, each label followed by its value, without line breaks.
QStringList propertyReportLines(const clsFileList &record);

// The report as the dialog's text box holds it: every line, the last included, ends with "\r\n".
QString BuildPropertyReport(const clsFileList &record);

}  // namespace ombrix
