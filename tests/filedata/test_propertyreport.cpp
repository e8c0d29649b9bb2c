// The image property report's text.
#include <gtest/gtest.h>

#include "filedata/propertyreport.h"

using namespace ombrix;

TEST(PropertyReport, FifteenLabelledLinesInOrder) {
  clsFileList r;
  r.FileName = "/photos/lake.jpg";
  r.InfoFileFormat = "JPEG File Interchange Format with YUV 4:1:1 color space.";
  r.InfoBits = 24;
  r.InfoTotalPages = 1;
  r.InfoPage = 1;
  r.InfoCompression = "JPEG";
  r.InfoSizeDisk = 123456;
  r.InfoSizeMem = 3000000000LL;
  r.InfoWidth = 640;
  r.InfoHeight = 480;
  r.InfoXRes = 0;
  // Numbers of zero or more print after "= " with a leading space (" 24", " 0"). A negative number
  // puts its sign where that space would be, giving "= -3".
  r.InfoYRes = -3;
  r.CreateDate = AutomationDate::fromParts(2024, 3, 5, 14, 7, 9);
  // A date with no time of day prints the date alone. Dates that have a time add hh:mm:ss.
  r.ModifyDate = AutomationDate::fromParts(2024, 3, 6);
  r.LastAccessDate = AutomationDate::fromParts(2025, 12, 31, 23, 59, 59);

  const QStringList expected = {
      "File Path & Name = /photos/lake.jpg",
      "File Format = JPEG File Interchange Format with YUV 4:1:1 color space.",
      "Color Depth (bit) =  24",
      "Image Total Pages =  1",
      "Image Current Page =  1",
      "Compression Type = JPEG",
      "File Size - Disk (byte) =  123456",
      "File Size - Memory (byte) =  3000000000",
      "Image Size- Width (pixel) =  640",
      "Image Size- Height (pixel) =  480",
      "Image Resolution - X (dpi) =  0",
      "Image Resolution - Y (dpi) = -3",
      "Create Date = 2024-03-05 14:07:09",
      "Modify Date = 2024-03-06",
      "Last Access Date = 2025-12-31 23:59:59",
  };
  EXPECT_EQ(propertyReportLines(r), expected);
  // The text is the lines joined with CRLF, with one more CRLF after the last line.
  EXPECT_EQ(BuildPropertyReport(r), expected.join("\r\n") + "\r\n");
}

TEST(PropertyReport, EmptyTextFieldsEndRightAfterTheLabel) {
  const QString text = BuildPropertyReport(clsFileList{});
  const QStringList lines = text.split("\r\n");
  // Because the text ends with a break, splitting yields the fifteen lines plus an empty sixteenth
  // part.
  ASSERT_EQ(lines.size(), 16);  // fifteen lines, each ending in a break
  EXPECT_EQ(lines[0], "File Path & Name = ");
  EXPECT_EQ(lines[1], "File Format = ");
  EXPECT_EQ(lines[5], "Compression Type = ");
  EXPECT_EQ(lines[15], "");
}
