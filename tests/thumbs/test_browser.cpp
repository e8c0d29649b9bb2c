// The browser service: its events, its grid and records in step, the idle flag, its settings and the
// grid's notifications raised under the browser's names.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "fixtures.h"
#include "thumbs/clsthumbnailbrowser.h"

using namespace ombrix;
using ombrix::thumbs::frmThumbnailBrowser;

namespace {

// Everything the host sees of a browse, in order.
struct HostLog {
  QStringList events;
  std::shared_ptr<clsFileLists> finished;
  int finishedCount = 0;

  explicit HostLog(clsThumbnailBrowser &b) {
    QObject::connect(&b, &clsThumbnailBrowser::BrowseStarted, [this] { events << "started"; });
    QObject::connect(&b, &clsThumbnailBrowser::Progress,
                     [this](int &p) { events << QString("progress %1").arg(p); });
    QObject::connect(&b, &clsThumbnailBrowser::BrowseFinished, [this](std::shared_ptr<clsFileLists> &r) {
      events << "finished";
      finished = r;
      ++finishedCount;
    });
  }
};

QStringList gridItems(ImageList *grid) {
  QStringList out;
  for (int i = 0; i < grid->count(); ++i)
    out << QString("%1:%2:%3x%4")
               .arg(grid->itemCaption(i))
               .arg(grid->itemUserValue(i))
               .arg(grid->itemImage(i).width())
               .arg(grid->itemImage(i).height());
  return out;
}

// a.bmp 1000 × 500, b.png corrupt, c.txt (not an image name), d.jpg 100 × 80.
void fillMixedFolder(const QTemporaryDir &dir) {
  fixtures::writeImage(dir.filePath("a.bmp"), 1000, 500, "bmp");
  fixtures::writeBytes(dir.filePath("b.png"), fixtures::corruptPng());
  fixtures::writeBytes(dir.filePath("c.txt"), "not an image");
  fixtures::writeImage(dir.filePath("d.jpg"), 100, 80, "jpg");
}

}  // namespace

TEST(ThumbnailBrowser, BrowseRaisesItsEventsAndKeepsGridAndRecordsInStep) {
  QTemporaryDir dir;
  fillMixedFolder(dir);
  clsThumbnailBrowser browser;
  HostLog log(browser);
  ImageList *grid = browser.form()->ldImgList;
  // Thumbnails arrive in the grid while the browse runs, each before the next file's progress.
  QObject::connect(&browser, &clsThumbnailBrowser::Progress,
                   [&](int &) { log.events << QString("grid %1").arg(grid->count()); });

  browser.StartBrowse(dir.path());

  // b.png fails: d.jpg, the file after it, raises no progress of its own.
  EXPECT_EQ(log.events, QStringList({"started", "progress 0", "grid 0", "progress 33", "grid 0",
                                     "progress 67", "grid 1", "progress 0", "grid 2", "finished"}));
  EXPECT_EQ(gridItems(grid), QStringList({"a.bmp:1:160x80", "d.jpg:2:100x80"}));
  ASSERT_TRUE(log.finished);
  ASSERT_EQ(log.finished->Count(), 2);
  EXPECT_EQ(log.finished->Item(1)->FileName, dir.filePath("a.bmp"));
  EXPECT_EQ(log.finished->Item(1)->InfoWidth, 1000);
  EXPECT_EQ(log.finished->Item(2)->FileName, dir.filePath("d.jpg"));
  EXPECT_TRUE(browser.form()->isIdle());

  // A second browse replaces the grid and hands out a new collection; the old one is left alone.
  const auto first = log.finished;
  QTemporaryDir other;
  fixtures::writeImage(other.filePath("z.png"), 20, 10, "png");
  browser.StartBrowse(other.path());
  EXPECT_EQ(gridItems(grid), QStringList({"z.png:1:20x10"}));
  EXPECT_NE(log.finished, first);
  EXPECT_EQ(first->Count(), 2);
  EXPECT_EQ(log.finished->Count(), 1);
}

TEST(ThumbnailBrowser, ItemSizeAndColourDepthShapeTheThumbnails) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.png"), 1000, 500, "png");
  clsThumbnailBrowser browser;
  browser.setImgListItemWidth(100);
  browser.setImgListItemHeight(100);
  browser.setImgListItemColorDepth(1);
  EXPECT_EQ(browser.ImgListItemWidth(), 100.0f);
  EXPECT_EQ(browser.ImgListItemColorDepth(), 1);
  browser.StartBrowse(dir.path());
  ImageList *grid = browser.form()->ldImgList;
  ASSERT_EQ(grid->count(), 1);
  const QImage thumb = grid->itemImage(0).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(thumb.size(), QSize(100, 50));
  // 1 bit per pixel: only black and white are left.
  for (int y = 0; y < thumb.height(); ++y)
    for (int x = 0; x < thumb.width(); ++x) {
      const QRgb p = thumb.pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y << " " << std::hex << p;
    }
}

TEST(ThumbnailBrowser, EmptyFolderNameEmptiesGridAndHandedOutRecordsSilently) {
  QTemporaryDir dir;
  fillMixedFolder(dir);
  clsThumbnailBrowser browser;
  HostLog log(browser);
  browser.StartBrowse(dir.path());
  ASSERT_EQ(log.finished->Count(), 2);
  const auto handedOut = log.finished;
  log.events.clear();

  browser.StartBrowse("");

  EXPECT_TRUE(log.events.isEmpty());
  EXPECT_EQ(browser.form()->ldImgList->count(), 0);
  EXPECT_EQ(handedOut->Count(), 0);  // the very collection the host holds
  EXPECT_EQ(browser.form()->currentRecords(), handedOut);
}

TEST(ThumbnailBrowser, RequestsDuringABrowseAreIgnored) {
  QTemporaryDir dir, other;
  fillMixedFolder(dir);
  fixtures::writeImage(other.filePath("z.png"), 20, 10, "png");
  clsThumbnailBrowser browser;
  HostLog log(browser);
  bool busySeen = false;
  QObject::connect(&browser, &clsThumbnailBrowser::Progress, [&](int &) {
    busySeen = busySeen || !browser.form()->isIdle();
    browser.StartBrowse(other.path());  // another folder
    browser.StartBrowse("");            // and the clearing request
  });
  // Even from the finishing handler: the browse is not over until BrowseFinished has returned.
  QObject::connect(&browser, &clsThumbnailBrowser::BrowseFinished,
                   [&](std::shared_ptr<clsFileLists> &) { browser.StartBrowse(other.path()); });

  browser.StartBrowse(dir.path());

  EXPECT_TRUE(busySeen);
  EXPECT_EQ(log.events.count("started"), 1);
  EXPECT_EQ(log.finishedCount, 1);
  EXPECT_EQ(gridItems(browser.form()->ldImgList), QStringList({"a.bmp:1:160x80", "d.jpg:2:100x80"}));
  EXPECT_EQ(log.finished->Count(), 2);
  // Idle again afterwards: the next request is served.
  browser.StartBrowse(other.path());
  EXPECT_EQ(log.finishedCount, 2);
  EXPECT_EQ(browser.form()->ldImgList->count(), 1);
}

TEST(ThumbnailBrowser, GridNotificationsAreRaisedOnceUnderTheBrowsersNames) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.png"), 40, 30, "png");
  fixtures::writeImage(dir.filePath("b.png"), 40, 30, "png");
  clsThumbnailBrowser browser;
  browser.StartBrowse(dir.path());
  frmThumbnailBrowser *form = browser.form();
  form->resize(600, 400);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  ImageList *grid = form->ldImgList;
  ASSERT_EQ(grid->count(), 2);

  QSignalSpy selected(&browser, &clsThumbnailBrowser::ImgListItemSelected);
  QSignalSpy unselected(&browser, &clsThumbnailBrowser::ImgListItemUnSelected);
  QSignalSpy click(&browser, &clsThumbnailBrowser::ImgListClick);
  QSignalSpy dblClick(&browser, &clsThumbnailBrowser::ImgListDblClick);
  QSignalSpy mouseDown(&browser, &clsThumbnailBrowser::ImgListMouseDown);

  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->itemRect(1).center());
  EXPECT_EQ(click.count(), 1);
  EXPECT_EQ(dblClick.count(), 0);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
  EXPECT_EQ(unselected.count(), 0);
  ASSERT_EQ(mouseDown.count(), 1);
  EXPECT_EQ(mouseDown.at(0).at(0).toInt(), 1);  // left button

  click.clear();
  selected.clear();
  QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->itemRect(0).center());
  EXPECT_EQ(dblClick.count(), 1);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toInt(), 0);
  ASSERT_EQ(unselected.count(), 1);
  EXPECT_EQ(unselected.at(0).at(0).toInt(), 1);  // the item that lost the selection

  // Keys reach the host too, with their by-reference arguments.
  QSignalSpy keyDown(&browser, &clsThumbnailBrowser::ImgListKeyDown);
  browser.ImgListSetFocus();
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(keyDown.count(), 1);
}

TEST(ThumbnailBrowser, EnsureVisibleItemScrollsToEachNewThumbnail) {
  QTemporaryDir dir;
  for (int i = 0; i < 12; ++i)
    fixtures::writeImage(dir.filePath(QString("f%1.png").arg(i, 2, 10, QChar('0'))), 40, 30, "png");
  for (bool ensure : {false, true}) {
    clsThumbnailBrowser browser;
    frmThumbnailBrowser *form = browser.form();
    form->resize(200, 150);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    browser.setImgListItemWidth(40);
    browser.setImgListItemHeight(30);
    browser.setEnsureVisibleItem(ensure);
    EXPECT_EQ(browser.EnsureVisibleItem(), ensure);
    browser.StartBrowse(dir.path());
    ImageList *grid = form->ldImgList;
    ASSERT_EQ(grid->count(), 12);
    ASSERT_GT(grid->maxScrollOffset(), 0);
    if (ensure) {
      EXPECT_TRUE(grid->contentRect().contains(grid->itemRect(11))) << grid->scrollOffset();
    } else {
      EXPECT_EQ(grid->scrollOffset(), 0);
    }
  }
}

TEST(ThumbnailBrowser, WindowLoadUnloadAndHandle) {
  clsThumbnailBrowser browser;
  browser.LoadForm();
  const WindowHandle h = browser.WindowHandle();
  EXPECT_NE(h, 0);
  EXPECT_EQ(browser.WindowHandle(), h);
  EXPECT_TRUE(browser.form()->windowFlags().testFlag(Qt::Tool));  // kept out of the task bar
  browser.setVisible(true);
  EXPECT_TRUE(browser.form()->isVisible());
  browser.setVisible(false);
  EXPECT_FALSE(browser.form()->isVisible());

  // Every object drives the same window.
  {
    clsThumbnailBrowser second;
    EXPECT_EQ(second.form(), browser.form());
  }
  // Destroying an object unloads the window; the next use loads a fresh one whose events still
  // reach the host.
  EXPECT_FALSE(frmThumbnailBrowser::isLoaded());
  browser.setOptionInvertLoadAWD(true);
  browser.UnloadForm();
  browser.LoadForm();
  EXPECT_FALSE(browser.OptionInvertLoadAWD());  // state starts afresh with the window
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.png"), 10, 10, "png");
  HostLog log(browser);
  browser.StartBrowse(dir.path());
  EXPECT_EQ(log.finishedCount, 1);
}

TEST(ThumbnailBrowser, UnloadFromAnEventHandlerEndsTheBrowseSafely) {
  QTemporaryDir dir;
  for (int i = 0; i < 6; ++i) fixtures::writeImage(dir.filePath(QString("f%1.png").arg(i)), 40, 30, "png");
  clsThumbnailBrowser browser;
  HostLog log(browser);
  QObject::connect(&browser, &clsThumbnailBrowser::Progress, [&](int &p) {
    if (p == 50) browser.UnloadForm();
  });
  browser.StartBrowse(dir.path());
  EXPECT_EQ(log.finishedCount, 1);
  EXPECT_EQ(log.events.last(), "finished");
  EXPECT_FALSE(log.events.contains("progress 67"));
  EXPECT_FALSE(frmThumbnailBrowser::isLoaded());
}

TEST(ThumbnailBrowser, PendingEventsAreHandledWhileThumbnailsAreMade) {
  QTemporaryDir dir;
  // Large enough that its thumbnail takes a while: the browse waits for it and meanwhile handles
  // what is pending for the window.
  fixtures::writeImage(dir.filePath("big.png"), 4000, 4000, "png");
  clsThumbnailBrowser browser;
  QStringList order;
  QTimer::singleShot(0, [&] { order << "timer"; });
  QObject::connect(&browser, &clsThumbnailBrowser::BrowseFinished,
                   [&](std::shared_ptr<clsFileLists> &) { order << "finished"; });
  browser.StartBrowse(dir.path());
  EXPECT_EQ(order, QStringList({"timer", "finished"}));
  EXPECT_EQ(browser.form()->ldImgList->count(), 1);
}

TEST(ThumbnailBrowser, ColourDepthOutsideTheTableKeepsTheDepthInForce) {
  QTemporaryDir dir;
  fixtures::writeImage(dir.filePath("a.png"), 40, 30, "png");
  clsThumbnailBrowser browser;
  ImageList *grid = browser.form()->ldImgList;
  auto browseDepth = [&](int16_t depth) {
    browser.setImgListItemColorDepth(depth);
    browser.StartBrowse(dir.path());
    EXPECT_EQ(grid->count(), 1);
    return grid->itemImage(0).depth() == 1 ? 1 : 32;
  };
  EXPECT_EQ(browseDepth(7), 32);  // nothing selected yet: the file's own
  EXPECT_EQ(browseDepth(1), 1);
  EXPECT_EQ(browseDepth(7), 1);  // 1 bit stays in force
  EXPECT_EQ(browseDepth(-1), 1);
  EXPECT_EQ(browseDepth(0), 32);
  EXPECT_EQ(browser.ImgListItemColorDepth(), 0);
}
