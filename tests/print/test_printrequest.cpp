// The print request record and the silent run's progress notifications.
#include <gtest/gtest.h>

#include "print/printrequest.h"
#include "print/printstate.h"

using namespace ombrix::print;

namespace {

// The notifications of a silent all-pages run over a file of `pages` pages.
QList<SilentProgress> allPagesRun(int pages) {
  // One loading notification per page, then a rendering start, one notification per rendered page
  // and an empty end notification, so n pages give 2n + 2 entries; for 4 pages that is the
  // ten-entry list below.
  QList<SilentProgress> out;
  for (int i = 1; i <= pages; ++i) out << loadingPagesProgress(i, pages);
  out << renderingStartProgress();
  for (int i = 1; i <= pages; ++i) out << renderedPageProgress(i, pages);
  out << renderingEndProgress();
  return out;
}

}  // namespace

TEST(SilentProgress, AllPagesRuns) {
  const QString L = "Loading image page...", R = "Rendering...";
  EXPECT_EQ(allPagesRun(4),
            (QList<SilentProgress>{
                {L, 25}, {L, 50}, {L, 75}, {L, 100}, {R, 0}, {R, 25}, {R, 50}, {R, 75}, {R, 100}, {"", 0}}));
  // Loading rounds (halves to even), rendering drops the fraction.
  EXPECT_EQ(allPagesRun(3),
            (QList<SilentProgress>{{L, 33}, {L, 67}, {L, 100}, {R, 0}, {R, 33}, {R, 66}, {R, 100}, {"", 0}}));
  // The two ties pin the rounding: 12.5 goes down to the even 12 and 37.5 goes up to the even 38.
  EXPECT_EQ(loadingPagesProgress(1, 8).percent, 12);  // 12.5
  EXPECT_EQ(loadingPagesProgress(3, 8).percent, 38);  // 37.5
  // 3 of 5 divides exactly to 60, and 7 of 7 reaches exactly 100.
  EXPECT_EQ(renderedPageProgress(3, 5).percent, 60);
  EXPECT_EQ(renderedPageProgress(7, 7).percent, 100);
  // No pages: nothing is divided by zero.
  EXPECT_EQ(loadingPagesProgress(1, 0), (SilentProgress{L, 0}));
  EXPECT_EQ(renderedPageProgress(1, 0), (SilentProgress{R, 0}));
  // loadingPageProgress takes a percentage as given and pairs it with the loading text.
  EXPECT_EQ(loadingPageProgress(42), (SilentProgress{L, 42}));
}

// Every field is first set away from its default, so any field that beginServiceObject reset would
// show up below; only InvertLoad is expected to go back to false.
TEST(PrintRequestRecord, OnlyInvertLoadIsResetByANewServiceObject) {
  PrintRequest r;
  r.PicFileName = "/a.tif";
  r.PicTotalPageNumber = 5;
  r.PicCurrentPageNumber = 3;
  r.TitleCaption = "Ombrix : Print Preview";
  r.InvertLoad = true;
  r.SilentRun = true;
  r.SilentPrintMode = kSilentAllPages;
  r.LoadMode = kLoadAllPages;
  r.PicImage = QImage(2, 2, QImage::Format_RGB32);
  r.beginServiceObject();
  EXPECT_FALSE(r.InvertLoad);
  EXPECT_EQ(r.PicFileName, "/a.tif");
  EXPECT_EQ(r.PicTotalPageNumber, 5);
  EXPECT_EQ(r.PicCurrentPageNumber, 3);
  EXPECT_EQ(r.TitleCaption, "Ombrix : Print Preview");
  EXPECT_TRUE(r.SilentRun);
  // The test expects kSilentAllPages to be 3 and kLoadAllPages to be 2.
  EXPECT_EQ(r.SilentPrintMode, 3);
  EXPECT_EQ(r.LoadMode, 2);
  EXPECT_EQ(r.PicImage.size(), QSize(2, 2));
}
