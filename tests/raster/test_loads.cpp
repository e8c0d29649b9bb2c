// Page loads at each bits per pixel, pages of multi-page files, orientation, and thumbnails.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <tuple>
#include <thread>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

TEST(LoadPage, EachBitsPerPixelGivesItsBitmapFormat) {
  const struct {
    int bits;
    QImage::Format format;
  } rows[] = {{1, QImage::Format_Mono},    {4, QImage::Format_Indexed8}, {8, QImage::Format_Indexed8},
              {16, QImage::Format_RGB555}, {24, QImage::Format_RGB888},  {32, QImage::Format_ARGB32}};
  // The file's own decode, with no depth asked for, is the reference that the fixed-depth loads
  // below are measured against.
  const QImage own = loadPage(good("hopper.png"));
  ASSERT_EQ(own.size(), QSize(128, 128));
  // Each row asks for one depth and checks three things: the size is kept, the QImage format
  // matches the row, and bitsPerPixelOf reports the requested depth back.
  for (const auto &r : rows) {
    const QImage image = loadPage(good("hopper.png"), 1, r.bits);
    EXPECT_EQ(image.size(), QSize(128, 128)) << r.bits;
    EXPECT_EQ(image.format(), r.format) << r.bits;
    EXPECT_EQ(bitsPerPixelOf(image), r.bits) << r.bits;
  }
  // Four bits go into an Indexed8 image, so the palette is what holds the depth: it may have at
  // most 16 entries.
  EXPECT_LE(loadPage(good("hopper.png"), 1, 4).colorCount(), 16);
  // Colour depths that keep the colours: close to the file's own pixels.
  EXPECT_EQ(maxChannelDifference(loadPage(good("hopper.png"), 1, 24), own), 0);
  EXPECT_EQ(maxChannelDifference(loadPage(good("hopper.png"), 1, 32), own), 0);
  // RGB555 keeps five bits per channel, so each channel can lose its three dropped low bits; the
  // test allows a difference of up to 8.
  EXPECT_LE(maxChannelDifference(loadPage(good("hopper.png"), 1, 16), own), 8);
  // Seven bits is not one of the depths in the table, so the call is refused as an invalid
  // argument rather than rounded to a nearby depth.
  EXPECT_EQ(resultOfCall([] { loadPage(good("hopper.png"), 1, 7); }), Result::InvalidArgument);
}

// A JPEG asked for at 24 bits is decoded straight into them (never held at 32 bits as well): the
// same pixels as the file's own decode converted, for colour, grey, CMYK and DCT-scaled decodes.
TEST(LoadPage, JpegAt24BitsHasThePixelsOfItsOwnDecode) {
  // These names cover a colour, a grey, a CMYK and an Exif-rotated JPEG, so every colour space the
  // 24-bit path handles is compared.
  for (const char *name : {"flower.jpg", "hopper_gray.jpg", "pil_sample_cmyk.jpg", "hopper_orientation_6.jpg"}) {
    SCOPED_TRACE(name);
    // An empty QSize sets no size limit. The 40 x 40 limit makes the decode scale, so both full
    // and reduced decodes are checked.
    for (const QSize maxSize : {QSize(), QSize(40, 40)}) {
      LoadOptions options;
      options.maxSize = maxSize;
      options.display.applyOrientation = true;
      const QImage direct = loadPage(good(name), 1, 24, options);
      EXPECT_EQ(direct.format(), QImage::Format_RGB888);
      // Depth 0 asks for the decode's own format. Converting that afterwards must give exactly the
      // same pixels as asking for 24 bits directly.
      EXPECT_EQ(direct, loadPage(good(name), 1, 0, options).convertToFormat(QImage::Format_RGB888));
    }
  }
}

TEST(LoadPage, OneBitFileStaysOneBitAndGreyGetsAGreyPalette) {
  // A CCITT G4 TIFF holds one bit per pixel, so loading it with no depth given must keep it as
  // Format_Mono.
  const QImage fax = loadPage(good("hopper_g4.tif"));
  EXPECT_EQ(fax.format(), QImage::Format_Mono);
  const QImage grey = loadPage(good("hopper_gray.jpg"), 1, 8);
  ASSERT_EQ(grey.format(), QImage::Format_Indexed8);
  EXPECT_TRUE(grey.allGray());
  // An 8-bit load of a grey source gets a full 256-entry grey palette rather than one with only
  // the levels that are used.
  EXPECT_EQ(grey.colorCount(), 256);
}

TEST(LoadPage, PagesOfMultiPageFiles) {
  const struct {
    const char *file;
    int page;
  } rows[] = {{"g4-multi.tiff", 2}, {"multipage.tiff", 3}, {"chi.gif", 5}, {"pillow.ico", 3}, {"a.fli", 10}};
  for (const auto &r : rows) {
    // The information for the same page gives the size the loaded page must have.
    const FileInfo info = fileInfo(good(r.file), r.page);
    ASSERT_TRUE(info.ok()) << r.file << info.error.toStdString();
    const QImage image = loadPage(good(r.file), r.page);
    EXPECT_EQ(image.size(), QSize(info.width, info.height)) << r.file;
    // One past the last page must be refused as PageOutOfRange, not clamped to the last page.
    EXPECT_EQ(resultOfCall([&] { loadPage(good(r.file), info.pageCount + 1); }), Result::PageOutOfRange)
        << r.file;
  }
  // Frames of an animation differ.
  EXPECT_GT(maxChannelDifference(loadPage(good("a.fli"), 1), loadPage(good("a.fli"), 300)), 0);
}

TEST(LoadPages, SeveralPagesInOneCallMatchSinglePageLoads) {
  // The arguments are the first page and a count, and -1 means up to the last page. The same file
  // holds 3 pages.
  const std::vector<QImage> all = loadPages(good("g4-multi.tiff"), 1, -1);
  ASSERT_EQ(all.size(), 3u);
  for (int page = 1; page <= 3; ++page)
    EXPECT_EQ(all[size_t(page - 1)], loadPage(good("g4-multi.tiff"), page)) << page;
  // From page 2, three pages: frames[1] is therefore page 3. A depth given here applies to every
  // page returned.
  const std::vector<QImage> frames = loadPages(good("chi.gif"), 2, 3, 24);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1], loadPage(good("chi.gif"), 3, 24));
  EXPECT_EQ(frames[0].format(), QImage::Format_RGB888);
  // Two pages from page 2 onward are there, but a count of 5 reaches past page 3, so the whole
  // call fails rather than returning the pages that exist.
  EXPECT_EQ(resultOfCall([] { loadPages(good("g4-multi.tiff"), 2, 5); }), Result::PageOutOfRange);
  // A count of zero gives an empty vector, not an error.
  EXPECT_TRUE(loadPages(good("hopper.png"), 1, 0).empty());
}

TEST(LoadPage, BottomUpFilesComeOutUpright) {
  // The same picture stored bottom-up and top-down.
  EXPECT_EQ(maxChannelDifference(loadPage(good("tga_common_200x32_rgb_bl_raw.tga")),
                                 loadPage(good("tga_common_200x32_rgba_tl_rle.tga"))),
            0);
  EXPECT_EQ(maxChannelDifference(loadPage(good("bmp_g_pal8.bmp")), loadPage(good("bmp_g_pal8topdown.bmp"))),
            0);
  // SGI stores rows bottom-up; the PNG of the same picture is the reference (the copies come from
  // different encoders, so they are compared by their mean difference, upright against turned).
  const QImage reference = loadPage(good("hopper.png"));
  // These copies are lossy against the PNG, so an exact match is impossible. Instead the upright
  // load must be more than three times closer to the reference than its flipped copy is.
  for (const char *name : {"hopper.sgi", "hopper.rgb", "hopper.ras", "hopper.psd"}) {
    const QImage image = loadPage(good(name), 1, 24);
    EXPECT_LT(meanDifference(image, reference) * 3, meanDifference(flip(image), reference)) << name;
  }
}

TEST(LoadPage, EveryGoodCorpusFileLoadsAtItsInformationSize) {
  const QStringList files = testutil::sampleFiles("good");
  // The corpus must hold more than 50 files, so an empty or wrongly located corpus fails here
  // instead of passing with nothing tested.
  ASSERT_GT(files.size(), 50);
  for (const QString &path : files) {
    const QString name = QFileInfo(path).fileName();
    const FileInfo info = fileInfo(path);
    ASSERT_TRUE(info.ok()) << name.toStdString() << ": " << info.error.toStdString();
    EXPECT_GT(info.formatCode, 0) << name.toStdString();
    // Errors are caught per file so that one failing file is reported with its name and the loop
    // goes on through the rest of the corpus.
    try {
      const QImage image = loadPage(path);
      EXPECT_EQ(image.size(), QSize(info.width, info.height)) << name.toStdString();
    } catch (const ombrix::ComponentError &e) {
      ADD_FAILURE() << name.toStdString() << ": " << e.description().toStdString();
    }
  }
}

TEST(LoadPage, ACancelledLoadEndsWithItsOwnResult) {
  // The flag is already set before the call, so each loader must check it and end with Cancelled
  // instead of returning a page.
  std::atomic<bool> cancel{true};
  LoadOptions options;
  options.cancel = &cancel;
  for (const char *name : {"hopper.jpg", "hopper.png", "hopper_g4.tif"})
    EXPECT_EQ(resultOfCall([&] { loadPage(good(name), 1, 0, options); }), Result::Cancelled) << name;
  // The same options are reused with the flag cleared. A load through them must then equal a load
  // with no options at all.
  cancel = false;
  EXPECT_EQ(loadPage(good("hopper.jpg"), 1, 0, options), loadPage(good("hopper.jpg")));
}

// The information of a large JPEG or PNG is read from the start of the file when that holds the
// whole header, else from the whole file; either way it is what the whole file's bytes give.
TEST(FileInfo, LargeJpegAndPngGiveTheWholeFilesInformation) {
  QTemporaryDir dir;
  QImage image(1200, 900, QImage::Format_RGB32);  // noise: both files well over the start read
  quint32 seed = 1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(5906);   // 150 dpi
  // Each call writes the image in the given format to the same path and returns the file's bytes.
  // Later calls overwrite earlier ones.
  const auto saved = [&](SaveFormat format) {
    const QString path = dir.filePath(QStringLiteral("saved"));
    SaveOptions options;
    options.format = format;
    ombrix::raster::save(image, path, options);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  };
  // Writes the lowest bytes of v in big-endian order, most significant byte first, which is the
  // order PNG and JPEG lengths use.
  const auto be = [](quint32 v, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
    return out;
  };
  // Builds a complete PNG chunk: a 4-byte length, then the type and body, then a CRC-32 over the
  // type and body. The CRC uses the reflected polynomial and is inverted at the end, as PNG
  // requires.
  const auto pngChunk = [&](const char *type, const QByteArray &body) {
    const QByteArray typed = QByteArray(type) + body;
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : typed) {
      crc ^= uint8_t(c);
      // The expression 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so
      // the polynomial is XORed in only for odd values.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return be(quint32(body.size()), 4) + typed + be(~crc, 4);
  };
  // An Exif block with the orientation "turned 90 degrees".
  const QByteArray exif = QByteArray("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
  const QByteArray png = saved(SaveFormat::Png), jpeg = saved(SaveFormat::Jpeg);
  // The eXIf chunk is spliced into the saved PNG at byte 33, ahead of the rest of the file.
  const QByteArray pngExif = png.left(33) + pngChunk("eXIf", exif) + png.mid(33);
  // The Exif block becomes a marker segment right after the file's first two bytes. Its two-byte
  // length counts itself, the 6-byte Exif prefix and the block: exif.size() + 8.
  const QByteArray jpegExif = jpeg.left(2) + "\xFF\xE1" + be(quint32(exif.size() + 8), 2) + QByteArray("Exif\0\0", 6) + exif + jpeg.mid(2);
  // 300 KiB of filler goes into a tEXt chunk placed before eXIf, so the orientation sits far from
  // the start of the file.
  QByteArray text(300 * 1024, 'x');
  QByteArray jpegLongHeader = jpegExif.left(2);
  // Six filler segments of 60000 bytes each come before the Exif segment. Each length is 60002
  // because it counts its own two bytes. Together they push the Exif data about 360 KB into the
  // file.
  for (int i = 0; i < 6; ++i) jpegLongHeader += "\xFF\xEB" + be(60002, 2) + QByteArray(60000, 'y');
  jpegLongHeader += jpegExif.mid(2);
  const struct {
    const char *name;
    QByteArray bytes;
  } files[] = {
      {"header first.png", pngExif},
      {"long header.png", png.left(33) + pngChunk("tEXt", "Comment\0" + text) + pngExif.mid(33)},
      {"header first.jpg", jpegExif},
      {"long header.jpg", jpegLongHeader},
  };
  for (const auto &file : files) {
    SCOPED_TRACE(file.name);
    // Every case must be larger than 256 KiB, so shrinking the image or the filler fails here
    // rather than quietly changing what is tested.
    ASSERT_GT(file.bytes.size(), 256 * 1024);
    const QString path = dir.filePath(QString::fromLatin1(file.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file.bytes);
    f.close();
    // The information read from the file path must equal what the same bytes give when read from
    // memory, field by field.
    const FileInfo got = fileInfo(path), want = fileInfoFromData(file.bytes);
    ASSERT_TRUE(got.ok()) << got.error.toStdString();
    EXPECT_EQ(got.orientation, 6);
    EXPECT_EQ(got.sizeDisk, file.bytes.size());
    EXPECT_EQ(std::tie(got.width, got.height, got.bitsPerPixel, got.pageCount, got.formatCode, got.xDpi, got.yDpi,
                       got.sizeDisk, got.sizeMemory, got.orientation),
              std::tie(want.width, want.height, want.bitsPerPixel, want.pageCount, want.formatCode, want.xDpi,
                       want.yDpi, want.sizeDisk, want.sizeMemory, want.orientation));
    EXPECT_EQ(got.compression, want.compression);
    EXPECT_EQ(got.formatName, want.formatName);
  }
  // A header cut off inside the file's start is still the whole file's damage.
  const QString cut = dir.filePath(QStringLiteral("cut.png"));
  QFile f(cut);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(png.left(20));
  f.close();
  // Twenty bytes cut the PNG header short. The file read must fail with the same result as the
  // in-memory read of those bytes.
  EXPECT_EQ(fileInfo(cut).result, fileInfoFromData(png.left(20)).result);
  EXPECT_FALSE(fileInfo(cut).ok());
}

// A progressive JPEG decoded for a viewer comes in two passes into one buffer: a coarse whole page
// from its first scans, then the final page, equal to a plain decode. The test holds the decode
// between the passes with the pixel lock (the final pass rewrites shown rows only while it holds
// it) and cancels it there.
TEST(LoadPage, AProgressiveJpegGivesACoarseWholePageBeforeItsFinalPass) {
  QTemporaryDir dir;
  QImage image(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, ((x / 3) ^ (y / 5)) & 255));
  const QString path = dir.filePath(QStringLiteral("progressive.jpg"));
  SaveOptions save;
  save.format = SaveFormat::Jpeg;
  save.progressive = true;
  save.quality = 90;
  ombrix::raster::save(image, path, save);
  // A plain load with no progress or cancel attached is the reference for the final pass.
  const QImage plain = loadPage(path);

  RowProgress rows;
  std::atomic<bool> cancel{false};
  LoadOptions options;
  options.rows = &rows;
  options.cancel = &cancel;
  // The pixel lock is taken before the decode thread starts. The final pass then blocks as soon as
  // it needs the lock, which leaves the coarse page stable to read.
  std::unique_lock hold(rows.pixelLock());
  Result result = Result::Ok;
  std::thread decode([&] {
    result = resultOfCall([&] { loadPage(path, 1, 0, options); });
    // finish() runs even when the load threw, so the wait below never waits on a thread that has
    // already ended.
    rows.finish();
  });
  // The wait ends on the first pass or on the decode finishing, whichever comes first. The
  // assertion after it tells the two apart instead of timing out.
  QTRY_VERIFY_WITH_TIMEOUT(rows.pass() >= 1 || rows.finished(), 20000);
  ASSERT_EQ(rows.pass(), 1);
  EXPECT_EQ(rows.rows(), 480);
  // copy() takes a deep copy, because the shared buffer is rewritten once the lock is released.
  const QImage coarse = rows.page().copy();
  EXPECT_GT(maxChannelDifference(coarse, plain), 0);  // coarse ...
  EXPECT_LT(meanDifference(coarse, plain), 10);       // ... but the whole picture
  cancel = true;  // inside the final pass: it stops after its first rows
  // Releasing the lock lets the final pass continue. It sees the cancel flag and stops with
  // Cancelled.
  hold.unlock();
  decode.join();
  EXPECT_EQ(result, Result::Cancelled);

  // A fresh RowProgress is used, because the first one was already finished.
  RowProgress again;
  options.rows = &again;
  cancel = false;
  // With nothing holding the lock, the decode runs both passes to the end and must equal the plain
  // load.
  EXPECT_EQ(loadPage(path, 1, 0, options), plain);
  EXPECT_EQ(again.pass(), 1);
}

TEST(LoadPage, VectorFilesFollowTheVectorSettings) {
  LoadOptions options;
  options.vector.viewportWidth = 400;
  options.vector.viewportHeight = 200;
  const QImage fitted = loadPage(good("drawing.emf"), 1, 0, options);
  EXPECT_EQ(fitted.size(), QSize(200, 200));  // square drawing fitted into the viewport
  // Resetting the vector settings clears the viewport, so only the resolution decides the size of
  // the next load.
  options.vector = {};
  options.vector.resolution = 192;
  EXPECT_EQ(loadPage(good("drawing.wmf"), 1, 0, options).size(), QSize(220, 220));
  // The drawing is there: not all white.
  const QImage natural = loadPage(good("drawing.emf"));
  bool ink = false;
  // The loops stop at the first pixel that is not white.
  for (int y = 0; y < natural.height() && !ink; ++y)
    for (int x = 0; x < natural.width() && !ink; ++x) ink = natural.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_TRUE(ink);
}

struct SizeCase {
  // The fields are the source width and height, the cell width and height, and the expected
  // thumbnail width and height.
  int w, h, cw, ch, tw, th;
};

class ThumbnailSizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ThumbnailSizeRule, FitsLargerImagesAndKeepsSmallerOnes) {
  const SizeCase c = GetParam();
  // The scale is the smaller of cell/source for width and height, and it is applied only when the
  // source is larger than the cell. For example, 160 x 121 in a 160 x 120 cell scales by 120/121,
  // which gives 158.68, rounded to 159 x 120.
  EXPECT_EQ(thumbnailSize(c.w, c.h, c.cw, c.ch), QSize(c.tw, c.th));
}

// 3000 x 2000 scales by 160/3000, so 2000 becomes 106.67 and rounds to 107. Halves round to even,
// as the 2.5 and 1.5 rows show.
INSTANTIATE_TEST_SUITE_P(Table, ThumbnailSizeRule,
                         ::testing::Values(SizeCase{1000, 500, 160, 120, 160, 80},  // wider than the cell
                                           SizeCase{100, 80, 160, 120, 100, 80},    // smaller: unchanged
                                           SizeCase{500, 1000, 160, 120, 60, 120},  // taller than the cell
                                           SizeCase{320, 240, 160, 120, 160, 120},  // same ratio: width rule
                                           SizeCase{161, 120, 160, 120, 160, 119},  // one pixel too wide
                                           SizeCase{320, 5, 160, 120, 160, 2},      // 2.5 rounds to even
                                           SizeCase{320, 3, 160, 120, 160, 2},      // 1.5 rounds to even
                                           SizeCase{3000, 2000, 160, 120, 160, 107},
                                           SizeCase{160, 121, 160, 120, 159, 120}),
                         [](const ::testing::TestParamInfo<SizeCase> &info) {
                           const SizeCase &c = info.param;
                           // Each case gets a readable name such as 1000x500_in_160x120.
                           return std::to_string(c.w) + "x" + std::to_string(c.h) + "_in_" +
                                  std::to_string(c.cw) + "x" + std::to_string(c.ch);
                         });

TEST(Thumbnail, LargeJpegIsDecodedScaledToTheCell) {
  QTemporaryDir dir;
  QImage big(3000, 2000, QImage::Format_RGB32);
  big.fill(QColor(200, 30, 30));
  const QString path = dir.filePath("big.jpg");
  ASSERT_TRUE(big.save(path, "JPEG", 90));
  ThumbnailRequest request;
  request.path = path;
  FileInfo info;
  // Passing a FileInfo pointer also returns the source's information, which describes the full
  // image rather than the thumbnail.
  const QImage thumb = thumbnail(request, &info);
  EXPECT_EQ(thumb.size(), QSize(160, 107));
  EXPECT_EQ(info.width, 3000);
  // A plain save as JPEG by Qt is expected to come back as 4:2:0 subsampled.
  EXPECT_EQ(info.formatCode, FormatCode::Jpeg420);
  const QColor c = thumb.pixelColor(80, 50);
  EXPECT_NEAR(c.red(), 200, 6);
  EXPECT_NEAR(c.green(), 30, 6);
}

TEST(Thumbnail, ColourDepthsAndInversion) {
  const struct {
    int depth;
    QImage::Format format;
  } rows[] = {{1, QImage::Format_Mono},
              {2, QImage::Format_Indexed8},
              {3, QImage::Format_RGB555},
              {4, QImage::Format_RGB888}};
  ThumbnailRequest request;
  request.path = good("flower.jpg");
  for (const auto &r : rows) {
    request.colourDepth = r.depth;
    const QImage thumb = thumbnail(request);
    EXPECT_EQ(thumb.size(), QSize(160, 120)) << r.depth;
    EXPECT_EQ(thumb.format(), r.format) << r.depth;
  }
  // Depth codes run from 1 to 4, and any other code maps to -1.
  EXPECT_EQ(colourDepthBits(5), -1);
  request.colourDepth = 4;
  const QImage plain = thumbnail(request);
  request.invert = true;
  const QImage inverted = thumbnail(request);
  // An inverted thumbnail must be exactly the plain thumbnail with its colours inverted.
  EXPECT_EQ(maxChannelDifference(invert(plain), inverted), 0);
  EXPECT_GT(maxChannelDifference(plain, inverted), 100);
}

TEST(Thumbnail, FaxPageAndSmallImage) {
  ThumbnailRequest request;
  request.path = good("pport_g4.tif");  // 2548 x 3296, one bit
  // A 2548 x 3296 page in the default 160 x 120 cell is limited by height: 3296 scales to 120, and
  // 2548 x 120 / 3296 gives 92.76, which rounds to 93.
  EXPECT_EQ(thumbnail(request).size(), QSize(93, 120));
  request.path = good("hopper.png");
  request.cellWidth = 200;
  request.cellHeight = 200;
  // At 128 x 128 the image is smaller than the 200 x 200 cell, so it keeps its size.
  EXPECT_EQ(thumbnail(request).size(), QSize(128, 128));
  request.cellWidth = 0;
  // A cell width of zero is refused rather than giving an empty thumbnail.
  EXPECT_EQ(resultOfCall([&] { thumbnail(request); }), Result::InvalidArgument);
}

TEST(Thumbnail, ColourReductionAveragesWholeAreas) {
  QImage halves(400, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      halves.setPixel(x, y, x < 200 ? qRgb(200, 0, 0) : (((x + y) & 1) ? qRgb(0, 0, 255) : qRgb(0, 0, 0)));
  QTemporaryDir dir;
  ASSERT_TRUE(halves.save(dir.filePath("halves.png")));
  ThumbnailRequest request;
  request.path = dir.filePath("halves.png");
  request.cellWidth = 40;
  request.cellHeight = 40;
  const QImage thumb = thumbnail(request);
  // A 400 x 200 image in a 40 x 40 cell scales by 0.1, so each thumbnail pixel averages a 10 x 10
  // block.
  ASSERT_EQ(thumb.size(), QSize(40, 20));
  EXPECT_EQ(thumb.pixel(5, 10), qRgb(200, 0, 0));
  // Column 35 covers source x from 350 to 359, where the pixels alternate blue and black.
  // Averaging gives a blue of 127.5.
  const QColor right = thumb.pixelColor(35, 10);  // half blue, half black: mid blue
  EXPECT_EQ(right.red(), 0);
  EXPECT_NEAR(right.blue(), 128, 2);
}

TEST(Thumbnail, OneBitPageIsAreaAveragedToGrey) {
  // 203 x 100: black left third, a 50 % pattern in the middle third, white right third.
  QImage page(203, 100, QImage::Format_Mono);
  // Index 0 is white and index 1 is black, so setPixel(…, 1) paints black.
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) page.setPixel(x, y, x < 68 ? 1 : (x < 136 ? (x + y) & 1 : 0));
  QTemporaryDir dir;
  SaveOptions options;
  options.format = SaveFormat::Tiff;
  options.tiffCompression = TiffCompression::CcittG4;
  save(page, dir.filePath("fax.tif"), options);
  ThumbnailRequest request;
  request.path = dir.filePath("fax.tif");
  request.cellWidth = 21;
  request.cellHeight = 21;
  const QImage thumb = thumbnail(request);
  // 203 x 100 in a 21 x 21 cell scales by 21/203, so 100 becomes 10.34 and rounds to 10. Each
  // thumbnail pixel covers about 9.7 source columns.
  ASSERT_EQ(thumb.size(), QSize(21, 10));
  EXPECT_EQ(qGray(thumb.pixel(2, 5)), 0);
  // Column 10 covers about source x from 97 to 106, inside the middle third, where half the pixels
  // are black. The average grey is near 128.
  EXPECT_NEAR(qGray(thumb.pixel(10, 5)), 128, 3);
  EXPECT_EQ(qGray(thumb.pixel(19, 5)), 255);
}

TEST(Thumbnail, VectorFileIsRasterisedAtTheViewportAndFitted) {
  ThumbnailRequest request;
  request.path = good("drawing.emf");
  request.cellWidth = 64;
  request.cellHeight = 48;
  request.vector.viewportWidth = 128;
  request.vector.viewportHeight = 96;
  const QImage thumb = thumbnail(request);
  // The square drawing is first fitted to the 128 x 96 viewport as 96 x 96, then scaled into the
  // 64 x 48 cell as 48 x 48.
  EXPECT_EQ(thumb.size(), QSize(48, 48));
}

}  // namespace
