// TIFF files read where libtiff asks (directories, strips, tiles) instead of whole: the same
// information and pages as from memory, only the directories read for the information, and a file
// that changes while it is open gives a clean error.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "platform/raster/picturemeta.h"
#include "platform/raster/rasterdetail.h"
#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;
namespace detail = ombrix::raster::detail;

namespace {

struct PageSpec {
  uint32_t width, height;
  uint16_t spp, bps, photometric, compression;
  uint32_t tile = 0;             // tile side; 0 = strips
  uint32_t rowsPerStrip = 16;
  uint16_t orientation = 0;      // 0 = no tag
  QByteArray icc = {};           // embedded profile, if any
};

// Writes the pages (noise, so that compression keeps them large) with libtiff.
void writeTiff(const QString &path, const std::vector<PageSpec> &pages) {
  TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(tif, nullptr);
  uint32_t seed = 7;
  for (const PageSpec &p : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bps);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
    if (p.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
    if (p.spp == 4 && p.photometric == PHOTOMETRIC_RGB) {
      const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    if (!p.icc.isEmpty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(p.icc.size()), p.icc.constData());
    if (pages.size() > 1) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    const size_t lineBytes = (size_t(p.width) * p.spp * p.bps + 7) / 8;
    std::vector<uint8_t> all(lineBytes * p.height);
    for (uint8_t &b : all) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    if (p.tile) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tile);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tile);
      const size_t pixelBytes = size_t(p.spp) * p.bps / 8;
      std::vector<uint8_t> tile(size_t(TIFFTileSize(tif)), 0);
      for (uint32_t y0 = 0; y0 < p.height; y0 += p.tile)
        for (uint32_t x0 = 0; x0 < p.width; x0 += p.tile) {
          std::fill(tile.begin(), tile.end(), 0);
          for (uint32_t y = y0; y < std::min(y0 + p.tile, p.height); ++y)
            std::memcpy(tile.data() + size_t(y - y0) * p.tile * pixelBytes, all.data() + y * lineBytes + x0 * pixelBytes,
                        std::min(p.tile, p.width - x0) * pixelBytes);
          ASSERT_GE(TIFFWriteTile(tif, tile.data(), x0, y0, 0, 0), 0);
        }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip);
      for (uint32_t y = 0; y < p.height; ++y) ASSERT_EQ(TIFFWriteScanline(tif, all.data() + y * lineBytes, y, 0), 1);
    }
    ASSERT_TRUE(TIFFWriteDirectory(tif));
  }
  TIFFClose(tif);
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// Bytes this process has read through read/pread so far.
int64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

const PageSpec kRgbLzw{1500, 1400, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW};

void expectSameInfo(const FileInfo &got, const FileInfo &want) {
  ASSERT_TRUE(got.ok()) << got.error.toStdString();
  EXPECT_EQ(std::tie(got.width, got.height, got.bitsPerPixel, got.pageCount, got.formatCode, got.xDpi, got.yDpi,
                     got.sizeDisk, got.sizeMemory, got.orientation),
            std::tie(want.width, want.height, want.bitsPerPixel, want.pageCount, want.formatCode, want.xDpi,
                     want.yDpi, want.sizeDisk, want.sizeMemory, want.orientation));
  EXPECT_EQ(got.compression, want.compression);
}

TEST(TiffFromFile, InformationReadsTheDirectoriesNotTheImageData) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.tif"));
  PageSpec second{640, 480, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE};
  second.orientation = 6;
  writeTiff(path, {kRgbLzw, second, kRgbLzw});
  const QByteArray bytes = readAll(path);
  ASSERT_GT(bytes.size(), 12 << 20);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const int64_t before = bytesRead();
    const FileInfo got = fileInfo(path, page);
    const int64_t read = bytesRead() - before;
    expectSameInfo(got, fileInfoFromData(bytes, page));
    EXPECT_EQ(got.pageCount, 3);
    EXPECT_EQ(got.orientation, page == 2 ? 6 : 1);
    EXPECT_LT(read, 256 * 1024) << "of " << bytes.size();
  }
}

// Each decoder of the TIFF reader over a file larger than its first read: the page equals the one
// decoded from memory, and the information too.
TEST(TiffFromFile, PagesEqualTheirDecodeFromMemory) {
  QTemporaryDir dir;
  PageSpec tiled{300, 210, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE};
  tiled.tile = 64;
  PageSpec profiled{400, 300, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE};
  profiled.icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  profiled.orientation = 8;
  const struct {
    const char *name;
    std::vector<PageSpec> pages;
  } files[] = {
      {"rgb strips lzw", {{400, 300, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW}}},
      {"rgba strips", {{300, 200, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS}}},
      {"rgb tiles deflate", {tiled}},
      {"bilevel g4", {{1200, 900, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0, 100}}},
      {"rgb 16 bits", {{200, 150, 3, 16, PHOTOMETRIC_RGB, COMPRESSION_NONE}}},
      {"pages with orientation and profile",
       {{300, 300, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW}, profiled, tiled}},
  };
  LoadOptions display;
  display.display.applyOrientation = true;
  display.display.manageColour = true;
  for (const auto &file : files) {
    SCOPED_TRACE(file.name);
    const QString path = dir.filePath(QString::fromLatin1(file.name) + ".tif");
    writeTiff(path, file.pages);
    const QByteArray bytes = readAll(path);
    ASSERT_GT(size_t(bytes.size()), detail::Source::kHeadBytes);
    const int pages = int(file.pages.size());
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE(page);
      expectSameInfo(fileInfo(path, page), fileInfoFromData(bytes, page));
      const QImage image = loadPage(path, page);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image, loadPageFromData(bytes, page));
      EXPECT_EQ(loadPage(path, page, 0, display), loadPageFromData(bytes, page, 0, display));
    }
    const std::vector<QImage> all = loadPages(path, 1, -1);
    ASSERT_EQ(int(all.size()), pages);
    EXPECT_EQ(all.back(), loadPageFromData(bytes, pages));
  }
}

// What one reading of a source gives: the information, profile and page, or the error's result.
struct Outcome {
  Result infoResult = Result::Ok, decodeResult = Result::Ok;
  FileInfo info;
  detail::PictureMeta meta;
  QImage page;
};

Outcome readThrough(const detail::Source &source) {
  Outcome out;
  out.infoResult = resultOfCall([&] {
    detail::tiffReader.info(source, 1, out.info);
    out.meta = detail::readPictureMeta(source, QStringLiteral("tiff"), 1, true);
  });
  if (out.infoResult == Result::Ok && out.info.pageCount >= 1)
    out.decodeResult =
        resultOfCall([&] { out.page = detail::tiffReader.decode(source, 1, out.info, detail::DecodeHints()); });
  return out;
}

// Every TIFF of the sample files, good, damaged and hostile, read through a file source that holds
// only its first 16 bytes: the same result as from memory, and the file is never read whole.
TEST(TiffFromFile, SampleFilesGiveTheSameResultsAsFromMemory) {
  int files = 0;
  for (const char *folder : {"good", "bad", "orientation"}) {
    const QDir dir(testutil::dataFile(QString::fromLatin1(folder)));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
      const QString path = dir.filePath(name);
      const QByteArray bytes = readAll(path);
      if (!detail::tiffReader.sniff(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())))
        continue;
      SCOPED_TRACE(path.toStdString());
      ++files;
      const detail::Source file = detail::Source::fromFile(path, 16);
      const Outcome got = readThrough(file), want = readThrough(detail::Source::fromData(bytes));
      if (bytes.size() > 16) {
        EXPECT_FALSE(file.loaded());
      }
      ASSERT_EQ(got.infoResult, want.infoResult);
      EXPECT_EQ(std::tie(got.info.width, got.info.height, got.info.bitsPerPixel, got.info.pageCount,
                         got.info.formatCode, got.meta.orientation),
                std::tie(want.info.width, want.info.height, want.info.bitsPerPixel, want.info.pageCount,
                         want.info.formatCode, want.meta.orientation));
      EXPECT_EQ(got.meta.iccProfile, want.meta.iccProfile);
      EXPECT_EQ(got.decodeResult, want.decodeResult);
      EXPECT_EQ(got.page, want.page);
    }
  }
  EXPECT_GT(files, 20);
}

// A file truncated, grown or replaced after it was opened: the open file is read as it was when
// opened, or the read fails with its reason; never a page of zeros or a crash.
TEST(TiffFromFile, AFileChangedWhileOpenIsReadAsOpenedOrRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.tif"));
  const QString other = dir.filePath(QStringLiteral("other.tif"));
  writeTiff(other, {{64, 64, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE}});
  const auto truncateTo = [&](qint64 size) { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0); };
  const struct {
    const char *name;
    std::function<void()> change;
    Result result;  // Ok: the page as it was
  } rows[] = {
      {"truncated", [&] { truncateTo(300 * 1024); }, Result::ReadFailed},
      {"emptied", [&] { truncateTo(0); }, Result::ReadFailed},
      {"grown", [&] {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write(QByteArray(100000, 'x'));
       }, Result::Ok},
      {"replaced", [&] {
         ASSERT_TRUE(QFile::copy(other, path + ".new"));
         ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
       }, Result::Ok},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QFile::remove(path);
    writeTiff(path, {kRgbLzw});
    const QByteArray bytes = readAll(path);
    const QImage want = loadPageFromData(bytes);
    const detail::Source source = detail::Source::fromFile(path);
    FileInfo info;
    detail::tiffReader.info(source, 1, info);
    row.change();
    QImage got;
    const Result result = resultOfCall([&] { got = detail::tiffReader.decode(source, 1, info, {}); });
    EXPECT_EQ(result, row.result);
    if (row.result == Result::Ok) {
      EXPECT_EQ(got, want);
    }
    // A reader that wants the whole file gets it as opened, or the same refusal.
    EXPECT_EQ(resultOfCall([&] { EXPECT_EQ(source.bytes(), bytes); }), row.result);
  }
  // Cut between the information and the load (libtiff writes the directory after the image data):
  // the load finds what is left and calls it damaged.
  QFile::remove(path);
  writeTiff(path, {kRgbLzw});
  ASSERT_TRUE(fileInfo(path).ok());
  truncateTo(500 * 1024);
  EXPECT_EQ(resultOfCall([&] { loadPage(path); }), Result::Corrupt);
  EXPECT_EQ(fileInfo(path).result, int(Result::Corrupt));
}

}  // namespace
