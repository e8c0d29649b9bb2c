// ombrix-cli print: a silent run from the shell into a PDF file, its exit status and what it
// leaves behind when a file, a page, a printer, a paper or a target is refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "pdftools.h"
#include "testutil.h"

namespace {

using CliRun = testutil::ProcessRun;

// The test main runs tests on the offscreen platform unless one is set; the child inherits it.
CliRun cli(const QStringList &args) {
  return testutil::runProcess(QStringLiteral(OMBRIX_CLI_PATH), QStringList{QStringLiteral("print")} + args,
                              120000);
}

QString g4Sample() {
  return testutil::sourceDir() + QStringLiteral("/tests/data/print/g4-multi.tiff");
}

}  // namespace

TEST(CliPrint, WritesEveryPageOrOnePageWithProgressOnStderr) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
  const CliRun all = cli({g4Sample(), QStringLiteral("--all"), QStringLiteral("--pdf"), pdf,
                          QStringLiteral("--paper"), QStringLiteral("9")});
  EXPECT_EQ(all.code, 0) << all.err.toStdString();
  EXPECT_EQ(pdftools::pageCount(pdf), 3);
  EXPECT_NEAR(pdftools::pageSizePoints(pdf).width(), 595, 1.5);
  EXPECT_TRUE(all.err.contains(QStringLiteral("Loading image page... 100%")));
  EXPECT_TRUE(all.err.contains(QStringLiteral("Rendering... 100%")));
  EXPECT_FALSE(all.err.contains(QStringLiteral("propagateSizeHints")));

  const QString one = dir.filePath(QStringLiteral("one.pdf"));
  const CliRun page = cli({g4Sample(), QStringLiteral("--page"), QStringLiteral("2"), QStringLiteral("--pdf"),
                           one, QStringLiteral("--landscape"), QStringLiteral("--layout"),
                           QStringLiteral("11"), QStringLiteral("--margins"), QStringLiteral("1,1,1,1")});
  EXPECT_EQ(page.code, 0) << page.err.toStdString();
  ASSERT_EQ(pdftools::pageCount(one), 1);
  const QSizeF size = pdftools::pageSizePoints(one);
  EXPECT_GT(size.width(), size.height());
  // Stretched between 1-inch margins: ink reaches from about the left margin to the right one.
  const QImage grey = pdftools::renderPage(one, 1, 20);
  const QRect ink = pdftools::darkBox(grey, 200);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 18);
  EXPECT_LE(ink.right(), grey.width() - 18 + 12);  // the landscape rectangle is 600 twips wider
}

TEST(CliPrint, RefusedRunsLeaveNoFile) {
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("junk.tif"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("no picture");
  f.close();
  const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
  struct Case {
    const char *what;
    QStringList args;
    int code;
  };
  const Case cases[] = {
      {"unreadable file", {junk, QStringLiteral("--pdf"), pdf}, 1},
      {"missing file", {dir.filePath(QStringLiteral("none.tif")), QStringLiteral("--pdf"), pdf}, 1},
      {"page beyond the file",
       {g4Sample(), QStringLiteral("--page"), QStringLiteral("9"), QStringLiteral("--pdf"), pdf},
       1},
      {"unknown printer", {g4Sample(), QStringLiteral("--printer"), QStringLiteral("NoSuchQueue")}, 2},
      {"paper code 0",
       {g4Sample(), QStringLiteral("--paper"), QStringLiteral("0"), QStringLiteral("--pdf"), pdf},
       2},
      {"layout 9",
       {g4Sample(), QStringLiteral("--layout"), QStringLiteral("9"), QStringLiteral("--pdf"), pdf},
       2},
      {"margins wider than the paper",
       {g4Sample(), QStringLiteral("--margins"), QStringLiteral("1,5,1,5"), QStringLiteral("--pdf"), pdf},
       2},
      {"unwritable target",
       {g4Sample(), QStringLiteral("--pdf"), dir.filePath(QStringLiteral("no/such/dir/out.pdf"))},
       1},
  };
  for (const Case &c : cases) {
    const CliRun run = cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err.toStdString();
    EXPECT_FALSE(run.err.isEmpty()) << c.what;
    EXPECT_FALSE(QFile::exists(pdf)) << c.what;
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
}
