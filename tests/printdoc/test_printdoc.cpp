// The print document: page setup and its limits, recording and replay, the twelve placements on
// rendered PDF pages, header and footer, 1-bit pictures kept 1-bit, the page source's bounded
// cache, and PDF output that never leaves a broken file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <csignal>

#include "pdftools.h"
#include "platform/printdoc/placement.h"
#include "platform/printdoc/printdoc.h"
#include "platform/raster/rasterengine.h"
#include "testutil.h"

using namespace ombrix;
using namespace ombrix::printdoc;

namespace {

// A bilevel picture of w x h pixels at `dpi`, in the fax convention (index 0 white, 1 black),
// black on its left half.
QImage halfBlackPicture(int w, int h, int dpi) {
  QImage image(w, h, QImage::Format_Mono);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  image.fill(0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) image.setPixel(x, y, 1);
  const int dpm = int(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  return image;
}

// A document on "Print to File (PDF)", Letter portrait, without header and footer.
void pdfSetup(PrintDocument &doc) {
  doc.setDevice(pdfDeviceName());
  doc.setPaperSize(kPaperLetter);
  doc.setOrientation(0);
}

template <typename F>
int32_t errorOf(F &&f) {
  try {
    f();
  } catch (const ComponentError &e) {
    EXPECT_FALSE(e.description().isEmpty());
    return e.number();
  }
  return 0;
}

QString g4Sample() {
  return testutil::sourceDir() + QStringLiteral("/tests/data/print/g4-multi.tiff");
}

}  // namespace

TEST(PrintDocSetup, PdfDeviceIsAlwaysListedLastAndPaperSizesAreInTwips) {
  PrintDocument doc;
  ASSERT_FALSE(doc.devices().isEmpty());
  EXPECT_EQ(doc.devices().last(), QStringLiteral("Print to File (PDF)"));
  EXPECT_EQ(doc.deviceName(doc.deviceCount() - 1), pdfDeviceName());
  EXPECT_TRUE(doc.deviceName(doc.deviceCount()).isEmpty());
  pdfSetup(doc);

  struct Case {
    int code;
    int orientation;
    int width;
    int height;
  };
  for (const Case c : {Case{1, 0, 12240, 15840}, Case{1, 1, 15840, 12240}, Case{9, 0, 11906, 16838},
                       Case{5, 0, 12240, 20160}, Case{14, 0, 12240, 18720}, Case{55, 0, 11906, 16838}}) {
    doc.setPaperSize(c.code);
    doc.setOrientation(c.orientation);
    EXPECT_EQ(doc.paperWidth(), c.width) << c.code;
    EXPECT_EQ(doc.paperHeight(), c.height) << c.code;
  }
  // Unused and unknown codes are not offered; 256 is, with its own size.
  for (int code : {0, 48, 49, 69, 255}) EXPECT_FALSE(doc.paperSupported(code)) << code;
  EXPECT_EQ(errorOf([&] { doc.setPaperSize(48); }), kErrPaperNotSupported);
  doc.setOrientation(0);
  doc.setPaperSize(kPaperCustom);
  doc.setCustomPaperWidth(7200);
  doc.setCustomPaperHeight(4320);
  EXPECT_EQ(doc.paperWidth(), 7200);
  EXPECT_EQ(doc.paperHeight(), 4320);
  EXPECT_EQ(codeForPageSize(QPageSize(QPageSize::A4)), 9);
  EXPECT_EQ(codeForPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter)), kPaperCustom);
}

TEST(PrintDocSetup, AbsurdPaperMarginsAndCodesAreRefusedAndChangeNothing) {
  PrintDocument doc;
  pdfSetup(doc);
  doc.setPaperSize(kPaperCustom);
  doc.setCustomPaperWidth(10000);
  doc.setCustomPaperHeight(12000);
  // 0, negative, 10 m.
  for (int twips : {0, -1440, 566929}) {
    EXPECT_EQ(errorOf([&] { doc.setCustomPaperWidth(twips); }), kErrPaperRange) << twips;
    EXPECT_EQ(errorOf([&] { doc.setCustomPaperHeight(twips); }), kErrPaperRange) << twips;
  }
  EXPECT_EQ(doc.customPaperWidth(), 10000);
  EXPECT_EQ(doc.customPaperHeight(), 12000);

  doc.setMarginLeft(1000);
  doc.setMarginRight(1000);
  // Negative, 10 m, and a left margin that meets the right one.
  for (int twips : {-1, 566929, 9000}) EXPECT_EQ(errorOf([&] { doc.setMarginLeft(twips); }), kErrMarginRange);
  EXPECT_EQ(errorOf([&] { doc.setMarginTop(12000); }), kErrMarginRange);
  EXPECT_EQ(doc.marginLeft(), 1000);
  doc.setMarginLeft(8999);  // one twip of room left is allowed
  EXPECT_EQ(doc.marginLeft(), 8999);

  EXPECT_EQ(errorOf([&] { doc.setOrientation(2); }), kErrBadArgument);
  EXPECT_EQ(errorOf([&] { doc.setPrintQuality(0); }), kErrBadArgument);
  EXPECT_EQ(errorOf([&] { doc.setPrintQuality(-5); }), kErrBadArgument);
  EXPECT_EQ(errorOf([&] { doc.setDevice(QStringLiteral("No such printer")); }), kErrUnknownDevice);
  EXPECT_EQ(doc.device(), pdfDeviceName());

  // Print quality on a device without a list of resolutions gives the asked resolutions.
  const std::pair<int, int> qualities[] = {
      {kQualityDraft, 150}, {kQualityLow, 300}, {kQualityMedium, 600}, {kQualityHigh, 1200}, {360, 360}};
  for (const auto &[quality, dpi] : qualities) {
    doc.setPrintQuality(quality);
    EXPECT_EQ(doc.resolution(), dpi);
  }
}

TEST(PrintDocDocument, RecordingFollowsTheDocumentStates) {
  PrintDocument doc;
  pdfSetup(doc);
  const QImage picture = halfBlackPicture(8, 8, 96);
  EXPECT_EQ(errorOf([&] { doc.drawPicture(picture, QRectF(0, 0, 100, 100), 0); }), kErrDocumentState);
  EXPECT_EQ(errorOf([&] { doc.newPage(); }), kErrDocumentState);
  EXPECT_EQ(errorOf([&] { doc.printPages(); }), kErrDocumentState);
  int changes = 0;
  QObject::connect(&doc, &PrintDocument::DocumentChanged, [&] { ++changes; });
  doc.startDoc();
  EXPECT_EQ(doc.pageCount(), 1);
  for (int style : {-1, 9, 13})
    EXPECT_EQ(errorOf([&] { doc.drawPicture(picture, QRectF(0, 0, 9, 9), style); }), kErrBadArgument);
  doc.drawPicture(picture, QRectF(0, 0, 100, 100), kBestFit);
  doc.newPage();
  doc.newPage();
  EXPECT_EQ(doc.pageCount(), 3);
  EXPECT_EQ(errorOf([&] { doc.writePdf(QDir::temp().filePath(QStringLiteral("never.pdf"))); }),
            kErrDocumentState);
  doc.endDoc();
  EXPECT_FALSE(doc.isBuilding());
  EXPECT_EQ(doc.pageCount(), 3);
  EXPECT_EQ(changes, 5);  // start, draw, two pages, end
  // A setup change after the document was built does not change the built document.
  doc.setOrientation(1);
  EXPECT_EQ(doc.pageLayout().orientation(), QPageLayout::Portrait);
  doc.abortDoc();
  EXPECT_EQ(doc.pageCount(), 0);
  EXPECT_EQ(doc.pageLayout().orientation(), QPageLayout::Landscape);
}

// One page per style code, a 2 x 1 inch picture (black left half) in the area 1 in, 1 in,
// 5 in x 7 in of a Letter page; the rendered page's dark pixels must sit where the style puts the
// picture's black half.
TEST(PrintDocPlacement, EveryStyleCodeLandsWhereItShouldOnTheRenderedPage) {
  QTemporaryDir dir;
  PrintDocument doc;
  pdfSetup(doc);
  const QImage picture = halfBlackPicture(200, 100, 100);  // 2 x 1 inch
  const QRectF area(1440, 1440, 5 * 1440, 7 * 1440);
  const int styles[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};
  doc.startDoc();
  for (size_t i = 0; i < std::size(styles); ++i) {
    if (i > 0) doc.newPage();
    doc.drawPicture(picture, area, styles[i]);
  }
  doc.endDoc();
  const QString pdf = dir.filePath(QStringLiteral("layouts.pdf"));
  doc.writePdf(pdf);
  ASSERT_EQ(pdftools::pageCount(pdf), 12);
  EXPECT_EQ(pdftools::pageSizePoints(pdf), QSizeF(612, 792));
  for (int bits : pdftools::imageBits(pdf)) EXPECT_EQ(bits, 1);

  // Expected black box in inches (x, y, w, h) for each style.
  const QRectF expected[] = {
      {1, 1, 1, 1},        {2.5, 1, 1, 1}, {4, 1, 1, 1},  // top: left, centre, right
      {1, 7, 1, 1},        {2.5, 7, 1, 1}, {4, 7, 1, 1},  // bottom
      {1, 4, 1, 1},        {2.5, 4, 1, 1}, {4, 4, 1, 1},  // middle
      {1, 3.25, 2.5, 2.5},                                // best fit: 5 x 2.5, centred
      {1, 1, 2.5, 7},                                     // stretch: 5 x 7
      {1, 1, 5, 7},                                       // tile: black halves up to the right edge
  };
  constexpr int dpi = 30;
  for (size_t i = 0; i < std::size(styles); ++i) {
    const QImage page = pdftools::renderPage(pdf, int(i) + 1, dpi);
    ASSERT_FALSE(page.isNull());
    const QRect box = pdftools::darkBox(page);
    const QRectF e = expected[i];
    const QRect want(int(std::lround(e.x() * dpi)), int(std::lround(e.y() * dpi)),
                     int(std::lround(e.width() * dpi)), int(std::lround(e.height() * dpi)));
    EXPECT_NEAR(box.left(), want.left(), 1) << "style " << styles[i];
    EXPECT_NEAR(box.top(), want.top(), 1) << "style " << styles[i];
    EXPECT_NEAR(box.right(), want.right(), 1) << "style " << styles[i];
    EXPECT_NEAR(box.bottom(), want.bottom(), 1) << "style " << styles[i];
    if (styles[i] == kTile) {
      // Columns of tiles: black, white, black, white, black; rows repeat the same.
      for (int column = 0; column < 5; ++column) {
        const QRect cell(int((1 + column + 0.25) * dpi), int(1.25 * dpi), int(0.5 * dpi), int(6.5 * dpi));
        EXPECT_EQ(pdftools::darkShare(page, cell) > 0.95, column % 2 == 0) << "tile column " << column;
      }
    } else if (styles[i] == kStretch || styles[i] == kBestFit) {
      EXPECT_GT(pdftools::darkShare(page, box.adjusted(2, 2, -2, -2)), 0.98);
    }
  }
}

TEST(PrintDocPlacement, TinyTilesAndHugePagesStillRenderInBoundedWork) {
  // A 1 x 1 pixel picture tiled over a 200 x 200 inch page would be 368 million tiles.
  const Placement many = placePicture(kTile, QRectF(0, 0, kMaxPaperTwips, kMaxPaperTwips), QSizeF(15, 15));
  EXPECT_TRUE(many.pattern);
  EXPECT_TRUE(many.rects.empty());
  const Placement few = placePicture(kTile, QRectF(0, 0, 100, 100), QSizeF(30, 40));
  EXPECT_FALSE(few.pattern);
  EXPECT_EQ(few.rects.size(), 4u * 3u);
  EXPECT_TRUE(placePicture(kBestFit, QRectF(0, 0, 0, 100), QSizeF(30, 40)).rects.empty());
  EXPECT_TRUE(placePicture(kBestFit, QRectF(0, 0, 100, 100), QSizeF(0, 40)).rects.empty());

  QTemporaryDir dir;
  PrintDocument doc;
  pdfSetup(doc);
  doc.setPaperSize(kPaperCustom);
  doc.setCustomPaperWidth(kMaxPaperTwips);
  doc.setCustomPaperHeight(kMaxPaperTwips);
  QImage dot(1, 1, QImage::Format_Mono);
  dot.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  dot.fill(0);
  doc.startDoc();
  doc.drawPicture(dot, QRectF(0, 0, kMaxPaperTwips, kMaxPaperTwips), kTile);
  doc.endDoc();
  const QString pdf = dir.filePath(QStringLiteral("tiles.pdf"));
  doc.writePdf(pdf);
  EXPECT_LT(QFileInfo(pdf).size(), 100000);
  // The tiles (1/96 inch) cover the page: at its corner and a hundred inches in.
  for (const QPoint at : {QPoint(0, 0), QPoint(30000, 30000)}) {
    const QImage part = pdftools::renderRegion(pdf, 1, 300, QRect(at, QSize(60, 60)));
    ASSERT_EQ(part.size(), QSize(60, 60));
    EXPECT_GT(pdftools::darkShare(part, part.rect()), 0.99);
  }
}

TEST(PrintDocHeaderFooter, SectionsPageNumbersAndPerLineFontAndColour) {
  const std::array<QString, 3> three = headerSections(QStringLiteral("L %d|C|R (%d/5)"), 4);
  EXPECT_EQ(three[0], QStringLiteral("L 4"));
  EXPECT_EQ(three[1], QStringLiteral("C"));
  EXPECT_EQ(three[2], QStringLiteral("R (4/5)"));
  EXPECT_EQ(headerSections(QStringLiteral("alone"), 1)[0], QStringLiteral("alone"));
  EXPECT_EQ(headerSections(QStringLiteral("|\n\nmid|"), 1)[1], QStringLiteral("\n\nmid"));
  EXPECT_EQ(headerSections(QStringLiteral("a|b|c|d"), 1)[2], QStringLiteral("c|d"));

  QTemporaryDir dir;
  PrintDocument doc;
  pdfSetup(doc);
  doc.setMarginLeft(1440);
  doc.setMarginRight(1440);
  doc.setMarginBottom(1440);
  doc.setHeader(QStringLiteral("HLEFT|HCENTRE %d|HRIGHT"));
  doc.setFooter(QStringLiteral("|\n\nFOOT %d of 2|"));
  QList<int> headers, footers;
  QObject::connect(&doc, &PrintDocument::BeforeHeader, [&](int page) {
    headers.append(page);
    doc.setTextColor(QColor(255, 0, 0));
    doc.setFont(QFont(QStringLiteral("DejaVu Sans"), 20, QFont::Bold));
  });
  QObject::connect(&doc, &PrintDocument::BeforeFooter, [&](int page) {
    footers.append(page);
    doc.setTextColor(QColor(0, 0, 255));
    doc.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
  });
  doc.startDoc();
  doc.newPage();
  doc.endDoc();
  // A header text changed after the document was started does not reach it.
  doc.setHeader(QStringLiteral("LATER"));
  const QString pdf = dir.filePath(QStringLiteral("hf.pdf"));
  doc.writePdf(pdf);
  EXPECT_EQ(headers, (QList<int>{1, 2}));
  EXPECT_EQ(footers, (QList<int>{1, 2}));
  const QString text =
      pdftools::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("HCENTRE 2"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("FOOT 2 of 2")));
  EXPECT_FALSE(text.contains(QStringLiteral("LATER")));

  // Colours and places: red header in the top inch in the left, centre and right thirds between
  // the margins; blue footer below the bottom margin, two lines down, centred.
  const QString ppm = dir.filePath(QStringLiteral("p2"));
  pdftools::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                                             QStringLiteral("2"), QStringLiteral("-singlefile"), pdf, ppm});
  const QImage page(ppm + QStringLiteral(".ppm"));
  ASSERT_EQ(page.size(), QSize(340, 440));
  auto count = [&](const QRect &r, auto pred) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += pred(page.pixelColor(x, y));
    return n;
  };
  auto red = [](const QColor &c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
  auto blue = [](const QColor &c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
  EXPECT_GT(count(QRect(40, 0, 80, 40), red), 20);    // left third
  EXPECT_GT(count(QRect(120, 0, 100, 40), red), 20);  // centre
  EXPECT_GT(count(QRect(220, 0, 80, 40), red), 20);   // right third
  EXPECT_EQ(count(QRect(0, 0, 38, 440), red), 0);     // nothing in the left margin
  EXPECT_EQ(count(QRect(0, 40, 340, 400), red), 0);   // header only at the top
  EXPECT_GT(count(QRect(100, 400, 140, 40), blue), 20);
  EXPECT_EQ(count(QRect(0, 0, 340, 410), blue), 0);  // two empty lines before the footer text
}

TEST(PrintDocSource, PagesComeFromTheSourceWithABoundedCache) {
  // Images that count how many of their buffers are alive.
  static int alive = 0;
  static int peak = 0;
  int calls = 0;
  PrintDocument doc;
  pdfSetup(doc);
  doc.setPageSource([&](int key) {
    ++calls;
    const int w = 1728, h = 2200, bpl = (w + 31) / 32 * 4;
    auto *data = new uchar[size_t(bpl) * h];
    std::memset(data, key % 2 ? 0xFF : 0x00, size_t(bpl) * h);
    ++alive;
    peak = std::max(peak, alive);
    QImage image(
        data, w, h, bpl, QImage::Format_Mono,
        [](void *p) {
          delete[] static_cast<uchar *>(p);
          --alive;
        },
        data);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return image;
  });
  doc.setPageCacheSize(3);
  doc.startDoc();
  for (int key = 0; key < 50; ++key) {
    if (key > 0) doc.newPage();
    doc.drawPicture(key, QRectF(0, 0, 12240, 15840), kStretch);
  }
  doc.endDoc();
  EXPECT_EQ(calls, 0);  // nothing is fetched while the document is built

  // Preview-sized renders keep a reduced copy of each page; the pages themselves are dropped.
  QImage target(170, 220, QImage::Format_RGB32);
  auto render = [&](QImage &on, double dpi, int page) {
    QPainter painter(&on);
    painter.setTransform(PrintDocument::twipsTransform(dpi, dpi));
    doc.renderPage(painter, page);
  };
  for (int page = 1; page <= 50; ++page) render(target, 20, page);
  EXPECT_EQ(calls, 50);
  EXPECT_LE(peak, 4);  // the cache and the one being drawn, whatever the page count
  EXPECT_LE(alive, 3);
  render(target, 20, 1);
  EXPECT_EQ(calls, 50);  // page 1 is shown from its reduced copy
  // Key 0 has every bit 0, black in the table given.
  EXPECT_EQ(QColor(target.pixel(85, 110)), QColor(Qt::black));

  // At full size the page itself is needed: fetched again, then taken from the cache.
  QImage full(1734, 2244, QImage::Format_RGB32);
  render(full, 204, 1);
  EXPECT_EQ(calls, 51);
  render(full, 204, 1);
  EXPECT_EQ(calls, 51);
  EXPECT_LE(peak, 4);
  // Changed pages: everything is fetched again.
  doc.invalidatePages();
  render(target, 20, 2);
  EXPECT_EQ(calls, 52);
}

TEST(PrintDocPdf, G4FaxPagesStayOneBitAndLookRight) {
  QTemporaryDir dir;
  PrintDocument doc;
  pdfSetup(doc);
  doc.setPaperSize(kPaperA4);
  const QString file = g4Sample();
  doc.setPageSource([&](int key) { return raster::loadPage(file, key, 1); });
  doc.startDoc();
  for (int page = 1; page <= 3; ++page) {
    if (page > 1) doc.newPage();
    doc.drawPicture(page, QRectF(0, 0, doc.paperWidth(), doc.paperHeight()), kStretch);
  }
  doc.endDoc();
  const QString pdf = dir.filePath(QStringLiteral("fax.pdf"));
  doc.writePdf(pdf);
  EXPECT_EQ(pdftools::pageCount(pdf), 3);
  const QSizeF size = pdftools::pageSizePoints(pdf);
  EXPECT_NEAR(size.width(), 595, 1);
  EXPECT_NEAR(size.height(), 842, 1);
  EXPECT_EQ(pdftools::imageBits(pdf), (QList<int>{1, 1, 1}));
  // Each page drawn at the paper's size matches the TIFF page reduced to the same size.
  for (int page = 1; page <= 3; ++page) {
    const QImage rendered = pdftools::renderPage(pdf, page, 20);
    const QImage reference = raster::loadPage(file, page, 1)
                                 .convertToFormat(QImage::Format_Grayscale8)
                                 .scaled(rendered.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect a = pdftools::darkBox(rendered, 200);
    const QRect b = pdftools::darkBox(reference, 200);
    ASSERT_FALSE(b.isEmpty()) << page;
    EXPECT_NEAR(a.left(), b.left(), 2) << page;
    EXPECT_NEAR(a.top(), b.top(), 2) << page;
    EXPECT_NEAR(a.right(), b.right(), 2) << page;
    EXPECT_NEAR(a.bottom(), b.bottom(), 2) << page;
  }
}

TEST(PrintDocPdf, FailedWritesLeaveNoFileAndKeepTheOldOne) {
  QTemporaryDir dir;
  PrintDocument doc;
  pdfSetup(doc);
  doc.startDoc();
  doc.drawPicture(halfBlackPicture(64, 64, 72), QRectF(1440, 1440, 2880, 2880), kStretch);
  doc.endDoc();

  const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
  EXPECT_EQ(errorOf([&] { doc.writePdf(missing); }), kErrPdfWrite);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
  EXPECT_EQ(errorOf([&] { doc.writePdf(dir.path()); }), kErrPdfWrite);  // a folder
  EXPECT_EQ(errorOf([&] { doc.writePdf(QString()); }), kErrPdfWrite);
  // The PDF device without a file named.
  EXPECT_EQ(errorOf([&] { doc.printPages(); }), kErrPdfWrite);

  // A full disk, made by a file size limit: the old file stays as it was, no temporary is left.
  const QString target = dir.filePath(QStringLiteral("keep.pdf"));
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
  }
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t error = errorOf([&] { doc.writePdf(target); });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(error, kErrPdfWrite);
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the old file"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.pdf")});

  // Cancelled on the second page: no file, and the old one stays.
  doc.startDoc();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) doc.newPage();
    doc.drawPicture(halfBlackPicture(64, 64, 72), QRectF(1440, 1440, 2880, 2880), kStretch);
  }
  doc.endDoc();
  QList<int> progress;
  const auto connection =
      QObject::connect(&doc, &PrintDocument::PrintProgress, [&](int page, int first, int last) {
        progress.append(page);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 3);
        if (page == 2) doc.cancelPrint();
      });
  EXPECT_EQ(errorOf([&] { doc.writePdf(target); }), kErrCancelled);
  EXPECT_EQ(progress, (QList<int>{1, 2}));
  QObject::disconnect(connection);
  // A document dropped while it is written: refused, no file either.
  const auto dropping = QObject::connect(&doc, &PrintDocument::PrintProgress, [&](int page, int, int) {
    if (page == 2) {
      doc.startDoc();
      doc.endDoc();
    }
  });
  EXPECT_EQ(errorOf([&] { doc.writePdf(dir.filePath(QStringLiteral("dropped.pdf"))); }), kErrDocumentState);
  QObject::disconnect(dropping);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("dropped.pdf"))));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.pdf")});

  // And the same write with room succeeds through the device.
  doc.startDoc();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) doc.newPage();
    doc.drawPicture(halfBlackPicture(64, 64, 72), QRectF(1440, 1440, 2880, 2880), kStretch);
  }
  doc.endDoc();
  doc.setOutputFileName(target);
  doc.printPages(2, 3);
  EXPECT_EQ(pdftools::pageCount(target), 2);
}
