// The print service calls of the windows' print tools.
#include <gtest/gtest.h>

#include "app/windowprint.h"

using namespace ombrix;

TEST(WindowPrint, EachPrintToolMakesItsServiceCall) {
  const QString file = QStringLiteral("/pics/a.tif");
  struct Case {
    const char *tool;
    int shown;
    PrintCall call;
  };
  // Each expected call gives, in order: a preview flag (true only for preview tools), the mode,
  // the file, the page count, the start page and the invert flag. Printing the first or current
  // page uses mode 2, all pages mode 3 from page 1, and the dialog mode 1. Previews use mode 1 for
  // one page and mode 2 for all.
  const Case cases[] = {
      // "Print First Page" on a 5-page file: page 1, count 5, mode 2.
      {"toolPrintFirstPage", 1, {false, 2, file, 5, 1, false}},
      // "Print Current Page" on page 3 of 5: page 3, count 5, mode 2.
      {"toolPrintCurrentPage", 3, {false, 2, file, 5, 3, false}},
      {"toolPrintAllPages", 3, {false, 3, file, 5, 1, false}},
      {"toolPrintDialog", 3, {false, 1, file, 5, 1, false}},
      {"toolPrintPreviewFirstPage", 1, {true, 1, file, 5, 1, false}},
      {"toolPrintPreviewCurrentPage", 4, {true, 1, file, 5, 4, false}},
      {"toolPrintPreviewAllPages", 4, {true, 2, file, 5, 1, false}},
  };
  for (const Case &c : cases) {
    const auto call = printCallForTool(QString::fromLatin1(c.tool), file, 5, c.shown, false, QStringLiteral("TIFF"));
    ASSERT_TRUE(call) << c.tool;
    EXPECT_EQ(*call, c.call) << c.tool;
  }
  // The submenu opener and a tool outside printing give no call.
  EXPECT_FALSE(printCallForTool(QStringLiteral("toolPrint"), file, 5, 1, false, QString()));
  EXPECT_FALSE(printCallForTool(QStringLiteral("toolSaveAs"), file, 5, 1, false, QString()));
}

TEST(WindowPrint, FaxFilesAreInvertedOnlyWithTheOptionOn) {
  const QString fax = QStringLiteral("Microsoft FAX format.");
  const QString file = QStringLiteral("/pics/f.awd");
  // The invert flag needs both the option passed as true and the fax format text; the last two
  // lines show that either one alone leaves it off.
  EXPECT_TRUE(printCallForTool(QStringLiteral("toolPrintAllPages"), file, 2, 1, true, fax)->invertLoad);
  EXPECT_TRUE(printCallForTool(QStringLiteral("toolPrintPreviewAllPages"), file, 2, 1, true, fax)->invertLoad);
  EXPECT_FALSE(printCallForTool(QStringLiteral("toolPrintAllPages"), file, 2, 1, false, fax)->invertLoad);
  EXPECT_FALSE(printCallForTool(QStringLiteral("toolPrintAllPages"), file, 2, 1, true, QStringLiteral("TIFF"))->invertLoad);
}
