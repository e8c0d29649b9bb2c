// Damaged and hostile input, limits, and use from several threads at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <atomic>
#include <thread>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

// Every entry point on one input: each either succeeds or throws the engine's error.
void exercise(const QString &path, const QString &label) {
  // When the information read fails, the error text must say why, and a load of the same path must
  // fail too.
  const FileInfo info = fileInfo(path);
  if (!info.ok()) {
    EXPECT_FALSE(info.error.isEmpty()) << label.toStdString();
    EXPECT_NE(resultOfCall([&] { loadPage(path); }), Result::Ok) << label.toStdString();
    return;
  }
  // At most the first three pages are loaded, which keeps large multi-page inputs quick.
  for (int page = 1; page <= std::min(info.pageCount, 3); ++page) {
    try {
      const QImage image = loadPage(path, page);
      EXPECT_FALSE(image.isNull()) << label.toStdString();
    } catch (const ombrix::ComponentError &e) {
      // A thrown ComponentError must carry a failure result and a description. Success is never
      // reported through an exception.
      EXPECT_NE(resultOf(e), Result::Ok) << label.toStdString();
      EXPECT_FALSE(e.description().isEmpty());
    }
  }
  ThumbnailRequest request;
  request.path = path;
  try {
    // The thumbnail is attempted even when page loads threw, because it takes its own path through
    // the decoder.
    EXPECT_FALSE(thumbnail(request).isNull());
  } catch (const ombrix::ComponentError &e) {
    EXPECT_NE(resultOf(e), Result::Ok) << label.toStdString();
  }
}

TEST(DamagedFiles, EveryBadCorpusFileIsRefusedOrReadWithoutCrashing) {
  const QStringList files = testutil::sampleFiles("bad");
  ASSERT_GT(files.size(), 20);
  // The path doubles as the label, so every failure names its file.
  for (const QString &path : files) exercise(path, path);
}

TEST(DamagedFiles, KnownHostileFilesAreRefusedWithAReason) {
  const struct {
    const char *file;
    Result result;
  } rows[] = {
      {"bmp_b_reallybig.bmp", Result::TooLarge},  // 3000000 x 2000000 declared
      {"hopper_bad_checksum.msp", Result::Corrupt},
      {"cross_scan_line_truncated.tga", Result::Corrupt},
      {"libtiff_segfault.tif", Result::Corrupt},
      {"crash-754d9c7ec485ffb76a90eeaab191ef69a2a3a3cd.sgi", Result::Corrupt},
      {"crash-465703f71a0f0094873a3e0e82c9f798161171b8.sgi", Result::Corrupt},
      {"seek_too_large.tif", Result::Corrupt},
  };
  for (const auto &r : rows) {
    // Each hostile file must fail with its own result, not just with any error.
    const Result got = resultOfCall([&] { loadPage(bad(r.file)); });
    EXPECT_EQ(got, r.result) << r.file;
  }
}

TEST(DamagedFiles, TruncatedCopiesOfGoodFilesNeverCrash) {
  const char *files[] = {"hopper.jpg",
                         "hopper.png",
                         "hopper.gif",
                         "hopper.bmp",
                         "hopper_lzw.tif",
                         "hopper_g4.tif",
                         "pil184.pcx",
                         "rgb32rle.tga",
                         "hopper.psd",
                         "hopper.sgi",
                         "hopper.ras",
                         "hopper.msp",
                         "a.fli",
                         "drawing.emf",
                         "drawing.wmf",
                         "hopper.ico",
                         "hopper.xpm",
                         "hopper.pnm",
                         "hopper_8bit_plain.ppm",
                         "hopper.webp",
                         "eps_1.eps",
                         "2422.flc"};
  for (const char *name : files) {
    QFile f(good(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // k runs from 1 to 11, so the cuts are 1/12 through 11/12 of the file and the whole file is
    // never used here.
    for (int k = 1; k < 12; ++k) {
      const QByteArray part = whole.left(whole.size() * k / 12);
      const FileInfo info = fileInfoFromData(part);
      // Cuts whose header cannot even be read are skipped. Only the ones that pass the information
      // read go on to a full decode.
      if (!info.ok()) continue;
      try {
        loadPageFromData(part);
      } catch (const ombrix::ComponentError &e) {
        EXPECT_NE(resultOf(e), Result::Ok) << name;
      }
    }
  }
}

// A PNG whose image data changed anywhere (a flipped byte, or the zlib stream's own checksum) is
// refused: the data chunks' CRCs are checked even though the stream's Adler-32 is not.
TEST(DamagedFiles, ChangedPngImageDataIsRefused) {
  QFile f(good("hopper.png"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  const int idat = int(whole.indexOf("IDAT"));
  ASSERT_GT(idat, 4);
  // A PNG chunk's length is the big-endian 32-bit value in the 4 bytes just before its type.
  const int length = int(qFromBigEndian<quint32>(whole.constData() + idat - 4));
  ASSERT_GT(length, 16);
  // The unchanged bytes loaded from memory must equal the file load. This shows the in-memory path
  // works before the altered copies are tried.
  EXPECT_EQ(loadPageFromData(whole), loadPage(good("hopper.png")));
  // The offsets are the third byte of the IDAT data, its middle byte and its last byte. idat + 4
  // is where the data starts, right after the type.
  for (const int at : {idat + 4 + 2, idat + 4 + length / 2, idat + 4 + length - 1}) {
    QByteArray changed = whole;
    // Flipping one bit leaves the length and type alone, so only the content check can catch it.
    changed[at] = char(changed[at] ^ 0x10);
    EXPECT_EQ(resultOfCall([&] { loadPageFromData(changed); }), Result::Corrupt) << at - idat;
  }
}

// Inputs the fuzzer found, kept as files named after the fault.
TEST(FuzzFindings, RegressionInputsAreRefusedOrRead) {
  const QDir dir(testutil::dataFile("fixtures"));
  const QStringList files = dir.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  // Each file name is its label. The fixture directory must not be empty.
  for (const QString &name : files) exercise(dir.filePath(name), name);
  // A PCX with 4-bit red, green and blue planes is not a layout of the format.
  EXPECT_EQ(fileInfo(dir.filePath("pcx_four_bit_rgb_planes_read_past_line.pcx")).result,
            int(Result::Corrupt));
  // A chunk that claims 1.6 GB in a 382-byte file is refused before the PNG library sees it.
  EXPECT_EQ(
      resultOfCall([&] { loadPage(dir.filePath("png_chunk_length_beyond_file_allocated_gigabytes.png")); }),
      Result::Corrupt);
}

// Inputs the fuzzer found, rebuilt here by hand.
TEST(FuzzFindings, MetafileFrameAtTheIntegerLimitIsRefused) {
  QByteArray emf(108, '\0');
  // Writes v as a little-endian 32-bit value at byte offset at.
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) emf[at + i] = char(v >> (8 * i));
  };
  put(0, 1);  // header record
  put(4, 108);
  // Taken as a signed value, the frame's span from this left edge to the values at 32 and 36 does
  // not fit in 32 bits.
  put(24, 0x80000000u);  // frame left: the smallest 32-bit value
  put(28, 0);
  put(32, 2899);
  put(36, 2899);
  emf.replace(40, 4, " EMF");
  put(48, 108);   // file size
  put(72, 1000);  // reference device in pixels and millimetres
  put(76, 1000);
  put(80, 100);
  put(84, 100);
  const FileInfo info = fileInfoFromData(emf);
  // The overflowing frame must be refused as TooLarge by the information read alone.
  EXPECT_EQ(info.result, int(Result::TooLarge)) << info.error.toStdString();
}

TEST(Delegates, ImageMagickMayNotRunExternalPrograms) {
  // Reading anything through the general fallback starts libvips, and with it the policy.
  fileInfo(bad("bmp_b_badheadersize.bmp"));
  const QByteArray dir = qgetenv("MAGICK_CONFIGURE_PATH");
  // The environment variable must name the directory holding policy.xml, so the check below reads
  // the file that is actually in effect.
  ASSERT_FALSE(dir.isEmpty());
  QFile policy(QString::fromLocal8Bit(dir) + "/policy.xml");
  ASSERT_TRUE(policy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(policy.readAll().contains("<policy domain=\"delegate\" rights=\"none\" pattern=\"*\"/>"));
}

TEST(Limits, PixelAndMemoryCapsGiveAClearError) {
  // Limits are process-wide, so they are saved and put back at the end. Only EXPECT checks come
  // before the restore, so it always runs.
  const Limits saved = limits();
  Limits tight = saved;
  tight.maxPixels = 10'000;
  setLimits(tight);
  // 128 x 128 is 16384 pixels, above the cap of 10000. The error text must name the size.
  const FileInfo info = fileInfo(good("hopper.png"));  // 16384 pixels
  EXPECT_EQ(info.result, int(Result::TooLarge));
  EXPECT_TRUE(info.error.contains("128 x 128")) << info.error.toStdString();
  EXPECT_EQ(resultOfCall([] { loadPage(good("hopper.png")); }), Result::TooLarge);
  // The pixel cap is reset before the memory cap is tightened, so the next refusal can only come
  // from the memory cap.
  tight = saved;
  tight.maxMemoryBytes = 20'000;
  setLimits(tight);
  EXPECT_EQ(resultOfCall([] { loadPage(good("hopper.png")); }), Result::TooLarge);
  setLimits(saved);
  // Once the limits are restored, the same file reads normally again.
  EXPECT_TRUE(fileInfo(good("hopper.png")).ok());
}

TEST(Threads, ProbesLoadsAndThumbnailsOnSeveralThreadsMatchTheSequentialResults) {
  const QStringList files = testutil::sampleFiles("good");
  ASSERT_GT(files.size(), 50);
  // The thumbnails are made one after another first, and they are the results each thread must
  // match.
  std::vector<QImage> expected(size_t(files.size()));
  for (int i = 0; i < files.size(); ++i) {
    ThumbnailRequest request;
    request.path = files[i];
    request.cellWidth = 96;
    request.cellHeight = 96;
    expected[size_t(i)] = thumbnail(request);
  }
  std::atomic<int> next{0}, mismatches{0}, errors{0};
  auto worker = [&] {
    // The atomic counter hands each index to exactly one thread, and each thread stops once the
    // counter passes the last file.
    for (int i = next++; i < files.size(); i = next++) {
      try {
        ThumbnailRequest request;
        request.path = files[i];
        request.cellWidth = 96;
        request.cellHeight = 96;
        if (!fileInfo(files[i]).ok()) ++errors;
        if (thumbnail(request) != expected[size_t(i)]) ++mismatches;
      } catch (const ombrix::ComponentError &) {
        ++errors;
      }
    }
  };
  std::vector<std::thread> threads;
  // Four threads run the information reads and the thumbnails at the same time over the whole
  // corpus.
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker);
  for (auto &t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(errors.load(), 0);
}

}  // namespace
