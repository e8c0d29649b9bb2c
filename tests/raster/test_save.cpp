// Saving, converting, the atomic replacement of the target, and the clipboard.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  // A file that cannot be opened gives an empty array, so comparisons against the expected content
  // fail instead of throwing.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct SaveCase {
  SaveFormat format;
  const char *name;
  int code;
  // -1 skips the pixel comparison and checks only the format code and the size.
  int tolerance;  // largest channel difference after the round trip
};

class SaveRoundTrip : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveRoundTrip, WrittenFileReadsBackWithItsCode) {
  const SaveCase c = GetParam();
  QTemporaryDir dir;
  // The extension follows the format name, so the written file carries a matching suffix.
  const QString path = dir.filePath(QStringLiteral("out.%1").arg(QLatin1String(c.name)));
  const QImage photo = loadPage(good("hopper.png"));
  SaveOptions options;
  options.format = c.format;
  options.quality = 90;
  save(photo, path, options);
  const FileInfo info = fileInfo(path);
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_EQ(info.formatCode, c.code);
  EXPECT_EQ(QSize(info.width, info.height), photo.size());
  // The grey and one-bit formats use -1, because a colour photo cannot come back from them with
  // its colours.
  if (c.tolerance >= 0) {
    EXPECT_LE(maxChannelDifference(loadPage(path), photo), c.tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveRoundTrip,
                         ::testing::Values(SaveCase{SaveFormat::Png, "png", FormatCode::Png, 0},
                                           SaveCase{SaveFormat::Bmp, "bmp", FormatCode::BmpRaw, 0},
                                           SaveCase{SaveFormat::Tga, "tga", FormatCode::Tga, 0},
                                           SaveCase{SaveFormat::Ppm, "ppm", FormatCode::PpmBinary, 0},
                                           SaveCase{SaveFormat::Pgm, "pgm", FormatCode::PgmBinary, -1},
                                           SaveCase{SaveFormat::Pbm, "pbm", FormatCode::PbmBinary, -1},
                                           SaveCase{SaveFormat::Tiff, "tif", FormatCode::TiffLzw, 0},
                                           SaveCase{SaveFormat::Jpeg, "jpg", FormatCode::Jpeg420, 80},
                                           SaveCase{SaveFormat::Gif, "gif", FormatCode::Gif, 120},
                                           SaveCase{SaveFormat::WebP, "webp", FormatCode::WebP, 120}),
                         [](const ::testing::TestParamInfo<SaveCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(SaveTiff, EachCompressionIsWrittenAndReported) {
  const struct {
    TiffCompression compression;
    int code;
    bool exact;
  } rows[] = {{TiffCompression::None, FormatCode::TiffRaw, true},
              {TiffCompression::Lzw, FormatCode::TiffLzw, true},
              {TiffCompression::PackBits, FormatCode::TiffPackBits, true},
              {TiffCompression::Deflate, FormatCode::TiffDeflate, true},
              {TiffCompression::Jpeg, FormatCode::TiffJpeg420, false},
              {TiffCompression::CcittG3, FormatCode::TiffG3_2D, false},
              {TiffCompression::CcittG4, FormatCode::TiffG4, false}};
  QTemporaryDir dir;
  const QImage photo = loadPage(good("hopper.png"));
  for (const auto &r : rows) {
    // The file is named after the compression's number, so each row writes its own file.
    const QString path = dir.filePath(QStringLiteral("c%1.tif").arg(int(r.compression)));
    SaveOptions options;
    options.format = SaveFormat::Tiff;
    options.tiffCompression = r.compression;
    save(photo, path, options);
    const FileInfo info = fileInfo(path);
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.formatCode, r.code) << int(r.compression);
    const QImage back = loadPage(path);
    EXPECT_EQ(back.size(), photo.size());
    // For the lossy or one-bit compressions only the size is checked.
    if (r.exact) {
      EXPECT_EQ(maxChannelDifference(back, photo), 0) << int(r.compression);
    }
  }
  // Fax compressions store the one-bit picture exactly.
  const QImage mono = convertToDepth(photo, 1);
  SaveOptions g4;
  g4.format = SaveFormat::Tiff;
  g4.tiffCompression = TiffCompression::CcittG4;
  save(mono, dir.filePath("g4.tif"), g4);
  EXPECT_EQ(maxChannelDifference(loadPage(dir.filePath("g4.tif")), mono), 0);
  EXPECT_EQ(fileInfo(dir.filePath("g4.tif")).bitsPerPixel, 1);
}

TEST(SaveOptionsTest, QualityAndBitsPerPixel) {
  QTemporaryDir dir;
  const QImage photo = loadPage(good("flower.jpg"));
  SaveOptions options;
  options.format = SaveFormat::Jpeg;
  options.quality = 10;
  save(photo, dir.filePath("low.jpg"), options);
  options.quality = 95;
  save(photo, dir.filePath("high.jpg"), options);
  // At quality 10 the file must be less than half the size of the file at quality 95.
  EXPECT_LT(QFileInfo(dir.filePath("low.jpg")).size(), QFileInfo(dir.filePath("high.jpg")).size() / 2);

  options.format = SaveFormat::Png;
  for (int bits : {1, 8, 24}) {
    // For PNG the depth requested is the depth the saved file reports back.
    options.bitsPerPixel = bits;
    const QString path = dir.filePath(QStringLiteral("d%1.png").arg(bits));
    save(photo, path, options);
    EXPECT_EQ(fileInfo(path).bitsPerPixel, bits);
  }
  // Quality 0 is refused even for PNG, which is lossless.
  options.quality = 0;
  EXPECT_EQ(resultOfCall([&] { save(photo, dir.filePath("bad.png"), options); }), Result::InvalidArgument);
}

TEST(SaveOptionsTest, CatalogueCodesMapToSaveFormats) {
  // The optional is dereferenced without a check, because a JPEG code must always map to a save
  // format.
  EXPECT_EQ(saveOptionsForFormatCode(FormatCode::Jpeg420)->format, SaveFormat::Jpeg);
  const auto g4 = saveOptionsForFormatCode(FormatCode::TiffG4);
  ASSERT_TRUE(g4.has_value());
  EXPECT_EQ(g4->tiffCompression, TiffCompression::CcittG4);
  EXPECT_EQ(g4->bitsPerPixel, 1);
  EXPECT_EQ(saveOptionsForFormatCode(FormatCode::Png)->format, SaveFormat::Png);
  // Formats that cannot be written, and unknown codes, map to no options.
  EXPECT_FALSE(saveOptionsForFormatCode(FormatCode::Psd).has_value());
  EXPECT_FALSE(saveOptionsForFormatCode(999).has_value());
}

TEST(SaveAtomic, FailedSavesLeaveTheOldFileIntact) {
  QTemporaryDir dir;
  const QString target = dir.filePath("keep.png");
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old content");
  }
  SaveOptions options;
  // A null image is refused before the target is touched.
  EXPECT_EQ(resultOfCall([&] { save(QImage(), target, options); }), Result::InvalidArgument);
  EXPECT_EQ(readAll(target), QByteArray("old content"));

  // The disk refuses the data half-way: writes beyond 4 KiB fail with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit changes, and the hard limit is kept, so an unprivileged process can raise
  // it again.
  rlimit limit{4096, old.rlim_max};  // soft limit only, so that it can be lifted again
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  options.format = SaveFormat::Bmp;
  const QImage photo = loadPage(good("hopper.png"));  // 48 KiB as BMP
  const Result r = resultOfCall([&] { save(photo, target, options); });
  // The limit is restored before any check that could end the test, so a failure cannot leave
  // later tests unable to write.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(r, Result::WriteFailed);
  EXPECT_EQ(readAll(target), QByteArray("old content"));
  // The directory must hold only the original file, with no temporary file from the failed save.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.png"});  // no temporary left behind

  // A target inside a folder that does not exist fails as WriteFailed. The format is still BMP
  // here.
  EXPECT_EQ(resultOfCall([&] { save(photo, dir.filePath("missing/folder/x.png"), options); }),
            Result::WriteFailed);

  // A successful save replaces the content.
  options.format = SaveFormat::Png;
  save(photo, target, options);
  EXPECT_TRUE(fileInfo(target).ok());
}

TEST(SaveAtomic, FullDiskIsNamedAndTheOldFileStays) {
  QTemporaryDir dir;
  const QString target = dir.filePath("keep.bmp");
  const QImage photo = loadPage(good("hopper.png"));  // 48 KiB as BMP, on a 32 KiB disk
  // The lambda runs on a private small disk mounted over the directory. Its return code says which
  // step failed: 1 to write the old file, 2 a wrong message, 3 old content lost, 4 no error
  // thrown.
  const int code = testutil::runWithPrivateMount(
      dir.path(), testutil::PrivateMount::SmallDisk,
      [&] {
        QFile old(target);
        if (!old.open(QIODevice::WriteOnly) || old.write("old content") != 11) return 1;
        old.close();
        SaveOptions options;
        options.format = SaveFormat::Bmp;
        try {
          save(photo, target, options);
        } catch (const ombrix::ComponentError &e) {
          const QString message = e.description();
          // The message must name both the target path and the cause.
          if (!message.contains(target + ": disk full")) {
            fprintf(stderr, "message: %s\n", qPrintable(message));
            return 2;
          }
          return readAll(target) == "old content" ? 0 : 3;
        }
        return 4;
      },
      32);
  // Without private mount support the lambda cannot run, so the test is skipped rather than
  // failed.
  if (code == testutil::kNoPrivateMount) GTEST_SKIP() << "no private mounts on this system";
  EXPECT_EQ(code, 0);
}

TEST(ConvertFile, PageOfASourceIsSavedInTheTargetFormat) {
  QTemporaryDir dir;
  SaveOptions options;
  options.format = SaveFormat::Png;
  convertFile(good("g4-multi.tiff"), 2, dir.filePath("page2.png"), options);
  const FileInfo page2 = fileInfo(good("g4-multi.tiff"), 2);
  const FileInfo out = fileInfo(dir.filePath("page2.png"));
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(QSize(out.width, out.height), QSize(page2.width, page2.height));
  // A page taken from a one-bit fax TIFF stays one bit when saved as PNG.
  EXPECT_EQ(out.bitsPerPixel, 1);
  EXPECT_EQ(resultOfCall([&] { convertFile(good("g4-multi.tiff"), 9, dir.filePath("x.png"), options); }),
            Result::PageOutOfRange);
  // A conversion refused for its page number creates no target file.
  EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

TEST(Clipboard, BitmapRoundTrip) {
  const QImage photo = loadPage(good("hopper.png"));
  copyToClipboard(photo);
  const QImage back = imageFromClipboard();
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(maxChannelDifference(back, photo), 0);
  // Copying a null image is refused with the Clipboard result.
  EXPECT_EQ(resultOfCall([] { copyToClipboard(QImage()); }), Result::Clipboard);
}

}  // namespace
