// Format recognition: catalogue codes, header fields and error results of fileInfo.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <cstdio>
#include <string>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

// Expected reading of one corpus file: the catalogue code, stored width and height, bits per pixel
// and page count that fileInfo must report for it.
struct CodeCase {
  const char *file;
  int code;
  int width;
  int height;
  int bits;
  int pages;
};

// Empty fixture; each case takes its CodeCase through GetParam, and the cases come from the Corpus
// list below.
class FormatCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FormatCodes, CorpusFileGivesItsCatalogueCode) {
  const CodeCase c = GetParam();
  const FileInfo info = fileInfo(good(c.file));
  // Fatal, so a file that fails to read stops here with its error text, instead of also failing
  // every field check below.
  ASSERT_EQ(info.result, 0) << c.file << ": " << info.error.toStdString();
  EXPECT_EQ(info.formatCode, c.code) << c.file;
  EXPECT_EQ(info.width, c.width) << c.file;
  EXPECT_EQ(info.height, c.height) << c.file;
  EXPECT_EQ(info.bitsPerPixel, c.bits) << c.file;
  EXPECT_EQ(info.pageCount, c.pages) << c.file;
  EXPECT_EQ(info.page, 1);
  // sizeDisk must equal the byte length of the file itself, as QFileInfo reports it.
  EXPECT_EQ(info.sizeDisk, QFileInfo(good(c.file)).size());
  // sizeMemory is checked against memorySize on the expected width, height and bits, so a wrong
  // header field shows up here as well as in the checks above.
  EXPECT_EQ(info.sizeMemory, memorySize(c.width, c.height, c.bits));
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, FormatCodes,
    ::testing::Values(CodeCase{"hopper.jpg", FormatCode::Jpeg420, 128, 128, 24, 1},
                      CodeCase{"rgb.jpg", FormatCode::Jpeg444, 100, 100, 24, 1},
                      CodeCase{"hopper_gray.jpg", FormatCode::Jpeg444, 128, 128, 8, 1},
                      CodeCase{"pil_sample_cmyk.jpg", FormatCode::Jpeg444, 100, 100, 24, 1},
                      CodeCase{"hopper_g4.tif", FormatCode::TiffG4, 128, 128, 1, 1},
                      CodeCase{"g4-multi.tiff", FormatCode::TiffG4, 3307, 4677, 1, 3},
                      CodeCase{"hopper_lzw.tif", FormatCode::TiffLzw, 128, 128, 24, 1},
                      CodeCase{"hopper_jpg.tif", FormatCode::TiffJpeg444, 128, 128, 24, 1},
                      CodeCase{"tiff_strip_ycbcr_jpeg_2x2_sampling.tif", FormatCode::TiffJpeg420, 480, 360,
                               24, 1},
                      CodeCase{"copyleft.tiff", FormatCode::TiffPackBits, 220, 220, 24, 1},
                      CodeCase{"hopper.tif", FormatCode::TiffRaw, 128, 128, 24, 1},
                      CodeCase{"tiff_adobe_deflate.tif", FormatCode::TiffDeflate, 278, 374, 24, 1},
                      CodeCase{"hopper.bmp", FormatCode::BmpRaw, 128, 128, 24, 1},
                      CodeCase{"bmp_g_pal8rle.bmp", FormatCode::BmpRle, 127, 64, 8, 1},
                      CodeCase{"bmp_g_pal4rle.bmp", FormatCode::BmpRle, 127, 64, 4, 1},
                      CodeCase{"bmp_g_pal8os2.bmp", FormatCode::Os2Bmp1, 127, 64, 8, 1},
                      CodeCase{"clipboard.dib", FormatCode::Clipboard, 296, 176, 32, 1},
                      CodeCase{"pil184.pcx", FormatCode::Pcx, 447, 144, 1, 1},
                      CodeCase{"odd_stride.pcx", FormatCode::Pcx, 371, 150, 8, 1},
                      CodeCase{"rgb32rle.tga", FormatCode::Tga, 199, 199, 32, 1},
                      CodeCase{"hopper.psd", FormatCode::Psd, 128, 128, 24, 1},
                      CodeCase{"rgba.psd", FormatCode::Psd, 100, 100, 32, 1},
                      CodeCase{"hopper.pnm", FormatCode::PpmBinary, 128, 128, 24, 1},
                      CodeCase{"hopper_8bit_plain.ppm", FormatCode::PpmAscii, 128, 128, 24, 1},
                      CodeCase{"hopper_8bit.pgm", FormatCode::PgmBinary, 128, 128, 8, 1},
                      CodeCase{"hopper.xpm", FormatCode::Xpm, 128, 128, 8, 1},
                      CodeCase{"hopper.xbm", FormatCode::Xbm, 128, 128, 1, 1},
                      CodeCase{"hopper.ico", FormatCode::Ico, 16, 16, 8, 1},
                      CodeCase{"pillow.ico", FormatCode::Ico, 256, 256, 32, 5},
                      CodeCase{"mask_L.cur", FormatCode::Cur, 1, 4, 8, 1},
                      CodeCase{"drawing.wmf", FormatCode::Wmf, 110, 110, 24, 1},
                      CodeCase{"drawing.emf", FormatCode::Emf, 110, 110, 24, 1},
                      CodeCase{"hopper.gif", FormatCode::Gif, 128, 128, 8, 1},
                      CodeCase{"chi.gif", FormatCode::Gif, 320, 240, 8, 31},
                      CodeCase{"hopper.png", FormatCode::Png, 128, 128, 24, 1},
                      CodeCase{"hopper.webp", FormatCode::WebP, 128, 128, 24, 1},
                      CodeCase{"hopper.sgi", FormatCode::SgiRle, 128, 128, 24, 1},
                      CodeCase{"hopper.rgb", FormatCode::SgiRaw, 128, 128, 24, 1},
                      CodeCase{"hopper.ras", FormatCode::SunRaster, 128, 128, 24, 1},
                      CodeCase{"hopper.msp", FormatCode::MsPaint, 128, 128, 1, 1},
                      CodeCase{"a.fli", FormatCode::Flic, 320, 200, 8, 384},
                      CodeCase{"2422.flc", FormatCode::FlicPro, 320, 200, 8, 27},
                      CodeCase{"hopper.pcd", FormatCode::PhotoCd, 768, 512, 24, 1},
                      CodeCase{"test-card-lossless.jp2", FormatCode::Jp2, 640, 480, 24, 1},
                      CodeCase{"16bit.cropped.j2k", FormatCode::J2k, 64, 64, 16, 1},
                      CodeCase{"eps_1.eps", 63, 72, 48, 1, 1},
                      CodeCase{"avif_hopper.avif", FormatCode::Heif, 128, 128, 24, 1}),
    [](const ::testing::TestParamInfo<CodeCase> &info) {
      // gtest allows only letters, digits and underscores in parameter names, so every other
      // character becomes '_'. For example, "16bit.cropped.j2k" becomes "16bit_cropped_j2k". File
      // names in the list must stay distinct after this change.
      std::string name = info.param.file;
      for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(FileInfoFields, ResolutionAndCompressionText) {
  struct Row {
    const char *file;
    double dpi;
    const char *compression;
  };
  // The Exif fixture gives 200 dots per centimetre, and 200 × 2.54 = 508 dpi.
  const Row rows[] = {
      {"exif-200dpcm.jpg", 508, "JPEG"},  // Exif resolution in dots per centimetre
      {"rgb.jpg", 300, "JPEG"},           // JFIF density
      {"hopper_g4.tif", 96, "CCITT Group 4"},
      {"hopper_lzw.tif", 96, "LZW"},
      {"hopper.png", 96, "Deflate"},  // pHYs in dots per metre
      {"hopper.psd", 96, "RLE"},
      {"odd_stride.pcx", 300, "RLE"},
  };
  for (const Row &r : rows) {
    const FileInfo info = fileInfo(good(r.file));
    ASSERT_TRUE(info.ok()) << r.file;
    // The 0.015 tolerance lets a rounded metric density pass: 3779 / 39.37 is about 95.99, which
    // is within 0.015 of 96.
    EXPECT_NEAR(info.xDpi, r.dpi, 0.015) << r.file;  // 3779 dots per metre are 95.99 dpi
    EXPECT_NEAR(info.yDpi, r.dpi, 0.015) << r.file;
    EXPECT_EQ(info.compression, QString::fromLatin1(r.compression)) << r.file;
  }
}

TEST(FileInfoFields, PageOfAMultiPageFileIsReadForThatPage) {
  // Pages are counted from 1. The third page of this three-page file is read as that page, and
  // pageCount still gives the whole file.
  const FileInfo info = fileInfo(good("g4-multi.tiff"), 3);
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_EQ(info.page, 3);
  EXPECT_EQ(info.pageCount, 3);
  // One past the last page gives PageOutOfRange, and the message names the page that was asked
  // for.
  const FileInfo beyond = fileInfo(good("g4-multi.tiff"), 4);
  EXPECT_EQ(beyond.result, int(Result::PageOutOfRange));
  EXPECT_TRUE(beyond.error.contains("page 4")) << beyond.error.toStdString();
  // Page 0 is out of range even for a single-page file.
  EXPECT_EQ(fileInfo(good("hopper.png"), 0).result, int(Result::PageOutOfRange));
}

TEST(FileInfoErrors, MissingEmptyAndUnknownFilesGiveTheirResultCodes) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("no-such-file.png");
  FileInfo info = fileInfo(missing);
  EXPECT_EQ(info.result, int(Result::FileNotFound));
  EXPECT_TRUE(info.error.contains(missing));

  QFile empty(dir.filePath("empty.bmp"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  // An empty file counts as Corrupt, not as UnknownFormat.
  EXPECT_EQ(fileInfo(empty.fileName()).result, int(Result::Corrupt));

  QFile text(dir.filePath("notes.jpg"));  // the ending does not make it a JPEG
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("These are plain words and no picture at all.\n");
  text.close();
  info = fileInfo(text.fileName());
  // The text fails detection despite its ".jpg" ending: the result is UnknownFormat and the format
  // code is 0.
  EXPECT_EQ(info.result, int(Result::UnknownFormat));
  EXPECT_EQ(info.formatCode, 0);

  // fileInfo on a directory gives the same result as on a path that does not exist.
  EXPECT_EQ(fileInfo(dir.path()).result, int(Result::FileNotFound));  // a folder is not a file
}

TEST(FileInfoDetection, ContentDecidesNotTheFileEnding) {
  QTemporaryDir dir;
  const QString renamed = dir.filePath("really-a-png.tga");
  ASSERT_TRUE(QFile::copy(good("hopper.png"), renamed));
  // The file keeps the PNG content under a ".tga" name, so only a content-based check can give
  // FormatCode::Png.
  const FileInfo info = fileInfo(renamed);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.formatCode, FormatCode::Png);
}

// Small fixtures for formats and variants the corpus lacks.
TEST(FileInfoFixtures, NetpbmVariants) {
  struct Row {
    QByteArray data;
    int code;
    int bits;
  };
  // The P1 and P4 rows hold the same 3 × 2 picture. 0xa0 is 1010 0000, so row one is 1 0 1 once
  // the bits padding the byte are dropped, and 0x40 is 0100 0000, so row two is 0 1 0.
  const Row rows[] = {
      {"P1\n# comment\n3 2\n1 0 1\n0 1 0\n", FormatCode::PbmAscii, 1},
      {QByteArray("P4\n3 2\n") + QByteArray("\xa0\x40", 2), FormatCode::PbmBinary, 1},
      {"P2\n2 2\n255\n0 64\n128 255\n", FormatCode::PgmAscii, 8},
  };
  for (const Row &r : rows) {
    const FileInfo info = fileInfoFromData(r.data);
    ASSERT_TRUE(info.ok()) << r.data.constData() << info.error.toStdString();
    EXPECT_EQ(info.formatCode, r.code);
    EXPECT_EQ(info.bitsPerPixel, r.bits);
  }
  // Plain PBM: 1 is black.
  const QImage pbm = loadPageFromData(rows[0].data, 1, 24);
  EXPECT_EQ(pbm.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(pbm.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(pbm.pixel(1, 1), qRgb(0, 0, 0));
  const QImage pbmBinary = loadPageFromData(rows[1].data, 1, 24);
  // The plain and binary encodings of the same bits must decode identically.
  EXPECT_EQ(maxChannelDifference(pbm, pbmBinary), 0);
}

// Writes a 4 × 2 CMYK TIFF in which every pixel is cyan 255 with magenta, yellow and black at 0.
// ASSERT_NE in a void helper returns only from this helper when the open fails.
void writeCmykTiff(const QString &path, uint16_t compression) {
  TIFF *tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // A row is 16 bytes: 4 pixels of 4 interleaved 8-bit samples, with cyan as the first sample of
  // each pixel.
  uint8_t row[16];
  for (uint32_t y = 0; y < 2; ++y) {
    for (int i = 0; i < 16; ++i) row[i] = uint8_t(i % 4 == 0 ? 255 : 0);  // full cyan
    TIFFWriteScanline(tif, row, y, 0);
  }
  // TIFFClose flushes the data and writes the directory, so the file is complete only after this
  // call; fileInfo must come after it.
  TIFFClose(tif);
}

TEST(FileInfoFixtures, CmykTiffByCompression) {
  QTemporaryDir dir;
  const struct {
    uint16_t compression;
    int code;
  } rows[] = {{COMPRESSION_NONE, FormatCode::TiffRawCmyk},
              {COMPRESSION_LZW, FormatCode::TiffLzwCmyk},
              {COMPRESSION_PACKBITS, FormatCode::TiffPackBitsCmyk}};
  for (const auto &r : rows) {
    // The file name carries the compression value, so each row writes its own file.
    const QString path = dir.filePath(QStringLiteral("cmyk%1.tif").arg(r.compression));
    writeCmykTiff(path, r.compression);
    const FileInfo info = fileInfo(path);
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.formatCode, r.code);
    const QImage image = loadPage(path);
    // Masking with 0xFFFFFF drops alpha, so only red, green and blue are compared. Full cyan ink
    // with no black converts to (0, 255, 255).
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(0, 255, 255) & 0xFFFFFF);  // cyan ink → no red
  }
}

// A JPEG with 2 × 1 luminance sampling (4:2:2), written with libjpeg.
QByteArray jpeg422(int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // jpeg_std_error installs libjpeg's default error handler, which does not throw.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer and sets buffer and size once compression finishes.
  // The buffer is copied into a QByteArray and then released with free.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // jpeg_set_defaults picks its settings from in_color_space, so the colour space has to be set
  // before this call.
  jpeg_set_defaults(&c);
  // Overriding the luminance sampling after the defaults gives 2 × 1 against the chroma
  // components' 1 × 1, so chroma is halved only horizontally. That is 4:2:2, which should select
  // Jpeg422.
  c.comp_info[0].h_samp_factor = 2;
  c.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  // Every row is the same mid-grey, value 128 in all three channels.
  std::vector<unsigned char> row(size_t(w) * 3, 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
  free(buffer);
  return out;
}

TEST(FileInfoFixtures, JpegSubsamplingPicksTheCode) {
  const FileInfo info = fileInfoFromData(jpeg422(32, 16));
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_EQ(info.formatCode, FormatCode::Jpeg422);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 16);
}

TEST(FileInfoFixtures, WbmpAndDcx) {
  // WBMP: type 0, 10 x 2, one bit per pixel.
  QByteArray wbmp("\x00\x00\x0a\x02", 4);
  // Rows are padded to whole bytes, two bytes per 10-pixel row. 0xff 0xc0 sets all ten bits of row
  // one and row two is all zero. In WBMP a set bit is white, the opposite of PBM.
  wbmp.append(QByteArray("\xff\xc0\x00\x00", 4));
  FileInfo info = fileInfoFromData(wbmp);
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_EQ(info.formatCode, FormatCode::Wbmp);
  EXPECT_EQ(info.width, 10);
  const QImage w = loadPageFromData(wbmp, 1, 24);
  EXPECT_EQ(w.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(w.pixel(0, 1), qRgb(0, 0, 0));

  // DCX: the same PCX twice.
  QFile pcx(good("pil184.pcx"));
  ASSERT_TRUE(pcx.open(QIODevice::ReadOnly));
  const QByteArray page = pcx.readAll();
  QByteArray dcx;
  auto le32 = [&](uint32_t v) {
    dcx.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24));
  };
  // The header is four little-endian words: the first word, offsets 16 and 16 + page size for the
  // two pages, and a 0 that ends the offset table. The pages start at byte 16, straight after
  // those four words.
  le32(987654321);
  le32(16);
  le32(16 + uint32_t(page.size()));
  le32(0);
  dcx.append(page).append(page);
  // fileInfo on page 2 reports that page's header, the same 447-pixel width as the standalone PCX.
  info = fileInfoFromData(dcx, 2);
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_EQ(info.formatCode, FormatCode::Dcx);
  EXPECT_EQ(info.pageCount, 2);
  EXPECT_EQ(info.width, 447);
  // Page 2 must decode exactly like the PCX file on its own.
  EXPECT_EQ(maxChannelDifference(loadPageFromData(dcx, 2), loadPage(good("pil184.pcx"))), 0);
}

// An X11 window dump: header of 25 big-endian words, the window name, the colour map, the pixels.
QByteArray xwd(int bitsPerPixel, const std::vector<uint32_t> &pixels, int w, int h,
               const std::vector<QRgb> &colours) {
  QByteArray out;
  auto be32 = [&](uint32_t v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
  };
  // For a 2-pixel row this gives 8 bytes at 32 bits per pixel and 2 bytes at 8 bits.
  const uint32_t bytesPerLine = uint32_t(w * bitsPerPixel / 8);
  const uint32_t header[25] = {104,
                               7,
                               2,
                               uint32_t(bitsPerPixel == 8 ? 8 : 24),
                               uint32_t(w),
                               uint32_t(h),
                               0,
                               1,
                               32,
                               1,
                               32,
                               uint32_t(bitsPerPixel),
                               bytesPerLine,
                               uint32_t(bitsPerPixel == 8 ? 3 : 4),
                               0xFF0000,
                               0xFF00,
                               0xFF,
                               8,
                               uint32_t(colours.size()),
                               uint32_t(colours.size()),
                               uint32_t(w),
                               uint32_t(h),
                               0,
                               0,
                               0};
  for (uint32_t v : header) be32(v);
  // The window name "win" is written with its terminating zero, which makes 4 bytes.
  out.append("win", 4);
  // Each colour map entry is 12 bytes: a big-endian index, then red, green and blue as 16-bit
  // values with the 8-bit value in both bytes, then 2 more bytes.
  for (size_t i = 0; i < colours.size(); ++i) {
    be32(uint32_t(i));
    for (int c : {qRed(colours[i]), qGreen(colours[i]), qBlue(colours[i])})
      out.append(char(c)).append(char(c));
    out.append(char(7)).append(char(0));
  }
  // At 8 bits a pixel is one byte, a colour map index; otherwise it is one big-endian word that
  // the header's masks split into red, green and blue.
  for (uint32_t p : pixels) {
    if (bitsPerPixel == 8)
      out.append(char(p));
    else
      be32(p);
  }
  return out;
}

TEST(FileInfoFixtures, XWindowDumps) {
  // With the red mask 0xFF0000, the first pixel is pure red and the fourth, at (1,1), is white.
  const QByteArray trueColour = xwd(32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 2, 2, {});
  FileInfo info = fileInfoFromData(trueColour);
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_EQ(info.formatCode, FormatCode::Xwd11);
  EXPECT_EQ(info.bitsPerPixel, 32);
  QImage image = loadPageFromData(trueColour);
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));

  // The pixels are colour map indices: (0,0) holds index 1, which is (200, 100, 50), and (1,0)
  // holds index 0, which is (10, 20, 30).
  const QByteArray mapped = xwd(8, {1, 0, 0, 1}, 2, 2, {qRgb(10, 20, 30), qRgb(200, 100, 50)});
  info = fileInfoFromData(mapped);
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_EQ(info.bitsPerPixel, 8);
  image = loadPageFromData(mapped);
  EXPECT_EQ(image.pixel(0, 0), qRgb(200, 100, 50));
  EXPECT_EQ(image.pixel(1, 0), qRgb(10, 20, 30));
  // Cut short: refused.
  EXPECT_EQ(resultOfCall([&] { loadPageFromData(mapped.left(mapped.size() - 1)); }), Result::Corrupt);
}

TEST(ErrorReporting, ThrownErrorsCarryNumberSourceAndReason) {
  try {
    loadPage(QStringLiteral("/nonexistent/folder/x.png"));
    FAIL() << "no error";
  } catch (const ombrix::ComponentError &e) {
    // The thrown number is kRasterErrorBase plus the Result value, and resultOf maps it back to
    // FileNotFound.
    EXPECT_EQ(e.number(), kRasterErrorBase + int(Result::FileNotFound));
    EXPECT_EQ(e.source(), QLatin1String(kRasterErrorSource));
    EXPECT_TRUE(e.description().contains("/nonexistent/folder/x.png"));
    EXPECT_EQ(resultOf(e), Result::FileNotFound);
  }
  // resultOf gives Ok for this error, which is built from a different number with source "x" and
  // text "y".
  EXPECT_EQ(resultOf(ombrix::ComponentError(ombrix::errNumber(0x8004427D), "x", "y")), Result::Ok);
}

}  // namespace
