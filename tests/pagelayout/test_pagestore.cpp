// The page store of the layout engine: load plans, page commands and how they accumulate, and
// loads of real files (the 3-page G4 sample).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/raster/rasterengine.h"
#include "print/layoutengine.h"
#include "testutil.h"

using namespace ombrix;
using namespace ombrix::print;

namespace {

// A three-page 1-bit G4 TIFF in the source tree.
QString g4Sample() {
  return testutil::sourceDir() + QStringLiteral("/tests/data/print/g4-multi.tiff");
}

// Compares pixels after converting both to RGB32, so a 1-bit page and a 32-bit page with the same
// pixels compare equal.
bool sameImage(const QImage &a, const QImage &b) {
  return a.size() == b.size() &&
         a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(PageStore, LoadBlocksOfAHundredForTheBlockLoadedFormat) {
  struct Case {
    int total;
    bool blocked;
    QList<int> blocks;
  };
  const Case cases[] = {{250, true, {100, 100, 50}}, {1, true, {1}},      {100, true, {100}},
                        {101, true, {100, 1}},       {250, false, {250}}, {0, true, {}}};
  // With blocking, totals are cut into blocks of at most 100 (250 gives 100, 100, 50); without it,
  // one block of the whole total; 0 pages gives no blocks.
  for (const Case &c : cases) EXPECT_EQ(loadBlockPlan(c.total, c.blocked), c.blocks) << c.total;
}

TEST(PageStore, RenderCommandsInOrderRotationMirrorInvert) {
  using K = PageCommand;
  // With nothing switched on, the command list is empty.
  EXPECT_TRUE(renderCommands(0, false, 1, false, 0xFFFFFF).empty());
  EXPECT_TRUE(renderCommands(36000, false, 1, false, 0xFFFFFF).empty());  // a full turn turns nothing
  // Commands come out in the order rotate, mirror, invert; a third argument of 0 gave Flip here
  // and 1 gave Mirror below.
  const auto all = renderCommands(4550, true, 0, true, 0x0000FF);
  ASSERT_EQ(all.size(), 3u);
  // The rotate carries both the angle and the background colour.
  EXPECT_EQ(all[0], (K{K::Rotate, 4550, 0x0000FF}));
  EXPECT_EQ(all[1].kind, K::Flip);  // "Mirror Vertical": the top-bottom mirror image
  EXPECT_EQ(all[2].kind, K::Invert);
  EXPECT_EQ(renderCommands(0, true, 1, false, 0)[0].kind, K::Mirror);
}

TEST(PageStore, CommandsFoldWithoutChangingThePicture) {
  using K = PageCommand;
  std::vector<K> list;
  // Consecutive quarter-turn rotations fold into one command by adding their angles.
  appendPageCommand(list, {K::Rotate, 9000});
  appendPageCommand(list, {K::Rotate, 9000});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].hundredths, 18000);
  // 18000 + 18000 reaches 36000, so the folded command disappears.
  appendPageCommand(list, {K::Rotate, 18000});
  EXPECT_TRUE(list.empty());  // a full turn
  // Two inversions cancel each other.
  appendPageCommand(list, {K::Invert});
  appendPageCommand(list, {K::Invert});
  EXPECT_TRUE(list.empty());
  appendPageCommand(list, {K::Rotate, 4500});
  appendPageCommand(list, {K::Rotate, 9000});  // an arbitrary angle never folds (its canvas grew)
  EXPECT_EQ(list.size(), 2u);

  // Folding gives the same picture as applying each command.
  const QImage page = raster::loadPage(g4Sample(), 2);
  // A mixed sequence on page 2 checks that folding gives the same picture as applying each step in
  // turn.
  const std::vector<K> steps = {{K::Rotate, 9000}, {K::Mirror}, {K::Rotate, 27000}, {K::Invert}, {K::Mirror}};
  std::vector<K> folded;
  for (const K &c : steps) appendPageCommand(folded, c);
  QImage stepwise = page;
  for (const K &c : steps) stepwise = applyPageCommands(stepwise, {c});
  EXPECT_TRUE(sameImage(applyPageCommands(page, folded), stepwise));
}

TEST(PageStore, QuarterTurnsMirrorsAndInversionKeepOneBitPagesOneBit) {
  using K = PageCommand;
  const QImage page = raster::loadPage(g4Sample(), 1);
  // The sample's pages load as 1-bit images.
  ASSERT_EQ(page.format(), QImage::Format_Mono);
  for (const K &c : {K{K::Rotate, 9000}, K{K::Rotate, 18000}, K{K::Rotate, 27000}, K{K::Mirror}, K{K::Flip},
                     K{K::Invert}}) {
    const QImage out = applyPageCommands(page, {c});
    EXPECT_EQ(out.format(), QImage::Format_Mono) << c.kind << " " << c.hundredths;
  }
  const QImage quarter = applyPageCommands(page, {{K::Rotate, 9000}});
  EXPECT_EQ(quarter.size(), page.size().transposed());
  // Clockwise: the page's bottom-left pixel is the turned page's top-left pixel.
  EXPECT_EQ(quarter.pixel(0, 0), page.pixel(0, page.height() - 1));
  // The result also matches raster::rotate for the same angle.
  EXPECT_TRUE(sameImage(quarter, raster::rotate(page, 9000)));
  // An arbitrary angle fills the corners with the background colour.
  const QImage turned = applyPageCommands(page, {{K::Rotate, 4500, 0x0000FF}});
  // The canvas grows to hold the turned page.
  EXPECT_GT(turned.width(), page.width());
  EXPECT_EQ(QColor(turned.pixel(0, 0)), QColor(Qt::red));
}

TEST(PageStore, LoadsTheRequestedPagesAndCommandsAccumulateUntilReset) {
  PageStore store;
  QList<int> loaded;
  // Mode 2 from page 1 loads pages 1 to 3; the handler receives each page number as it loads.
  ASSERT_TRUE(store.load({g4Sample(), 2, 1, 3, false}, [&](int n) { loaded.append(n); }))
      << store.error().toStdString();
  EXPECT_EQ(loaded, (QList<int>{1, 2, 3}));
  EXPECT_EQ(store.pageCount(), 3);
  EXPECT_EQ(store.bitsPerPixel(), 1);
  // Three pages fit in one block.
  EXPECT_EQ(store.lastBlocks(), QList<int>{3});

  // untouchedPage keeps the page as loaded; workingPage carries the applied commands.
  const QImage original = store.untouchedPage(1);
  store.applyToAll({{PageCommand::Rotate, 9000}});
  store.applyToAll({{PageCommand::Rotate, 9000}});
  // Two "Rotate CW": every page turned by a half turn.
  for (int i = 0; i < 3; ++i) {
    // Commands are stored per page and folded, so two 9000 rotations leave one 18000 command.
    ASSERT_EQ(store.commandsOf(i).size(), 1u);
    EXPECT_EQ(store.commandsOf(i)[0].hundredths, 18000);
  }
  EXPECT_TRUE(sameImage(store.workingPage(1), raster::rotate(original, 18000)));
  // Reset rebuilds each working page from its untouched page.
  store.resetWorkingCopies();
  EXPECT_TRUE(sameImage(store.workingPage(1), original));

  // One page: only that page of the file, inverted on load; the reset keeps the inversion.
  ASSERT_TRUE(store.load({g4Sample(), 1, 3, 3, true}));
  EXPECT_EQ(store.pageCount(), 1);
  // filePage maps the store's index 0 back to the file's page 3.
  EXPECT_EQ(store.filePage(0), 3);
  const QImage inverted = raster::invert(raster::loadPage(g4Sample(), 3));
  EXPECT_TRUE(sameImage(store.untouchedPage(0), inverted));
  store.applyToAll({{PageCommand::Mirror}});
  store.resetWorkingCopies();
  EXPECT_TRUE(sameImage(store.workingPage(0), inverted));
}

TEST(PageStore, BadRequestsLoadNothing) {
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("junk.tif"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("II*\0garbage that is no TIFF directory", 38);
  f.close();
  struct Case {
    const char *what;
    PageLoadRequest request;
  };
  const Case cases[] = {
      {"missing file", {dir.filePath(QStringLiteral("none.tif")), 2, 1, 1, false}},
      {"damaged file", {junk, 2, 1, 1, false}},
      {"page beyond the file", {g4Sample(), 1, 4, 3, false}},
      {"more pages than the file has", {g4Sample(), 2, 1, 5, false}},
      {"page 0", {g4Sample(), 1, 0, 3, false}},
      {"no load mode", {g4Sample(), 7, 1, 3, false}},
  };
  // A new store per case, so an earlier successful load cannot hide a failure.
  for (const Case &c : cases) {
    PageStore store;
    EXPECT_FALSE(store.load(c.request)) << c.what;
    EXPECT_FALSE(store.hasImage()) << c.what;
    EXPECT_FALSE(store.error().isEmpty()) << c.what;
  }
  // A load cancelled from its progress handler keeps nothing.
  PageStore store;
  // Cancelling from inside the handler on page 2 makes load return false.
  EXPECT_FALSE(store.load({g4Sample(), 2, 1, 3, false}, [&](int n) {
    if (n == 2) store.cancelLoad();
  }));
  EXPECT_FALSE(store.hasImage());
}
