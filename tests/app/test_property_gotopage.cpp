/*
 * Checks the go-to-page prompt and the evaluation of typed answers for a ten-page file against a
 * table of cases. It then checks that the property dialog shows a CRLF-separated report for one
 * file record. Asked again for another record, it returns the same dialog with the old report
 * replaced.
 */
#include <gtest/gtest.h>

#include "app/frmproperty.h"
#include "app/gotopage.h"

using namespace ombrix;

TEST(GoToPage, AnswersFromTheTable) {
  EXPECT_EQ(goToPagePrompt(10), "Enter page number. ( 1 - 10 )");
  using K = PageAnswer::Kind;
  struct Case { const char *answer; K kind; int page; const char *message; };
  // Each row gives the typed text and the expected kind, page and message. As the rows show, a
  // fraction is cut to its whole part ("2.9" gives page 2, "0.5" gives 0 and so falls below the
  // range), surrounding spaces are ignored, and blank text gives Nothing with an empty message.
  const Case cases[] = {
      {"11", K::Message, 0, "Input page value must be equal or smaller than 10."},
      {"0", K::Message, 0, "Input page value must be equal or larger than 1."},
      {"-3", K::Message, 0, "Input page value must be equal or larger than 1."},
      {"abc", K::Message, 0, "Input page value must be numeric."},
      {"2.9", K::Page, 2, ""},
      {" 10 ", K::Page, 10, ""},
      {"0.5", K::Message, 0, "Input page value must be equal or larger than 1."},
      {"1e30", K::Message, 0, "Input page value must be equal or smaller than 10."},
      {"", K::Nothing, 0, ""},
      {"   ", K::Nothing, 0, ""},
  };
  for (const Case &c : cases) {
    const PageAnswer a = evaluatePageAnswer(QString::fromUtf8(c.answer), 10);
    EXPECT_EQ(a.kind, c.kind) << c.answer;
    EXPECT_EQ(a.page, c.page) << c.answer;
    EXPECT_EQ(a.message, QString::fromUtf8(c.message)) << c.answer;
  }
}

TEST(PropertyDialog, ShowsTheReportAndReplacesItForAnotherRecord) {
  clsFileList a;
  a.FileName = "/pics/lake.jpg";
  a.InfoFileFormat = "JPEG";
  a.InfoBits = 24;
  a.InfoWidth = 640;
  clsFileList b = a;
  b.FileName = "/pics/other.png";
  frmProperty &dlg = ShowPropertyDialog(nullptr, a);
  EXPECT_EQ(dlg.windowTitle(), "Image Property");
  QString text = dlg.ReportText();
  EXPECT_TRUE(text.startsWith("File Path & Name = /pics/lake.jpg\r\nFile Format = JPEG\r\nColor Depth (bit) =  24\r\n"))
      << text.toStdString();
  // Fifteen line breaks with one at the very end mean fifteen report lines, each ending in CRLF.
  EXPECT_EQ(text.count("\r\n"), 15);
  EXPECT_TRUE(text.endsWith("\r\n"));
  frmProperty &again = ShowPropertyDialog(nullptr, b);
  // The second call hands back the dialog made by the first, so the test deletes it once, by
  // address, at the end.
  EXPECT_EQ(&again, &dlg);  // one dialog
  text = again.ReportText();
  EXPECT_TRUE(text.startsWith("File Path & Name = /pics/other.png\r\n"));
  EXPECT_FALSE(text.contains("lake.jpg"));
  delete &dlg;
}
