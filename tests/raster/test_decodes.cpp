// Pictures decoded right: truncated JPEG data, metafiles at the viewer's rasterising settings, and
// every good sample against a reference thumbnail made by other decoders.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <map>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

// A JPEG of w × h: the top half white, the bottom half black.
QByteArray twoBandJpeg(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = h / 2; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "jpg", 95);
  return bytes;
}

// Offset just past the first scan header (the start of the entropy-coded data).
qsizetype scanDataStart(const QByteArray &jpeg) {
  const qsizetype sos = jpeg.indexOf("\xFF\xDA");
  if (sos < 0) return -1;
  const int len = (uint8_t(jpeg[sos + 2]) << 8) | uint8_t(jpeg[sos + 3]);
  return sos + 2 + len;
}

TEST(TruncatedJpeg, RowsReadAreShownAndThePageIsMarkedDamaged) {
  const QByteArray whole = twoBandJpeg(64, 256);
  const qsizetype data = scanDataStart(whole);
  ASSERT_GT(data, 0);
  // A whole file carries no mark.
  EXPECT_TRUE(pageDamage(loadPageFromData(whole)).isEmpty());

  // Cut in the middle of the white half: the top rows are white, and the page says why it is
  // incomplete; every depth conversion keeps the mark.
  const QByteArray cut = whole.left(data + (whole.size() - data) / 5);
  const QImage page = loadPageFromData(cut);
  ASSERT_EQ(page.size(), QSize(64, 256));
  EXPECT_GT(qGray(page.pixel(10, 2)), 240);
  EXPECT_FALSE(pageDamage(page).isEmpty());
  EXPECT_TRUE(pageDamage(page).contains(QLatin1String("rows"))) << pageDamage(page).toStdString();
  for (const int bits : {1, 8, 24, 32}) EXPECT_FALSE(pageDamage(loadPageFromData(cut, 1, bits)).isEmpty()) << bits;

  // The damaged sample file of the corpus: 100 × 100, decoded as far as it goes.
  const QImage sample = loadPage(bad("truncated_jpeg.jpg"));
  EXPECT_EQ(sample.size(), QSize(100, 100));
  EXPECT_FALSE(pageDamage(sample).isEmpty());
}

TEST(TruncatedJpeg, NothingDecodableIsRefused) {
  const QByteArray whole = twoBandJpeg(64, 64);
  const qsizetype data = scanDataStart(whole);
  ASSERT_GT(data, 0);
  // The headers alone, or a few bytes of the first row.
  for (const qsizetype keep : {data, data + 4}) {
    EXPECT_EQ(resultOfCall([&] { loadPageFromData(whole.left(keep)); }), Result::Corrupt) << keep;
  }
}

// Mean difference per colour channel (0..255) of two images of the same size.
double meanChannelDifference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col)
      sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
             std::abs(qBlue(p[col]) - qBlue(q[col]));
  }
  return sum / (3.0 * x.width() * x.height());
}

// Our first page on white at the reference's size.
QImage ourThumbnail(const QString &path, QSize size) {
  const QImage page = loadPage(path);
  QImage flat(page.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter(&flat).drawImage(0, 0, page);
  return flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Every good sample against a thumbnail libvips or ImageMagick made of it (tests/data/reference,
// made once by make.sh there). Where they differ we decided from the format's own definition;
// the files below are those where the other decoders are wrong or where the file itself is at
// fault, and they must keep differing (a change that makes one match is a change of verdict).
TEST(ReferenceDecodes, GoodSamplesMatchOtherDecodersExceptWhereTheyAreWrong) {
  const std::map<QString, const char *> verdicts = {
      {"pil184.pcx",
       "1-bit PCX: the header's palette gives index 0 black and index 1 white, and 87 % of the bits "
       "are 1: black writing on white. ImageMagick inverts 1-bit PCX data."},
      {"la.tga",
       "grey + 8-bit alpha TGA (descriptor: 8 alpha bits): the blob has grey 255 with alpha 0, so it "
       "is transparent over an opaque dark-to-light ramp; the reference shows the alpha turned over."},
      {"rgb32rle.tga",
       "32-bit TGA whose descriptor declares 0 alpha bits and whose extension area says 'no alpha "
       "data': the fourth byte is not alpha, the picture is opaque. libvips takes it as alpha."},
      {"hopper.pcd",
       "PhotoCD base image: PhotoYCC turned into RGB by Kodak's published equations (luma x 1.3584, "
       "chroma offsets 156 and 137); ImageMagick uses a table of its own (other greens and pinks)."},
      {"drawing.wmf",
       "the metafile sets its window to 0..1369 (the placeable frame) but draws the circle at "
       "263..1587, so the frame cuts it; ImageMagick's WMF reader frames the drawn extent instead."},
      {"01r_00.pcx",
       "damaged PCX: 12 bytes per line for 88 8-bit pixels and a header of random bytes; only the "
       "stored 12 columns are data, the rest is shown as index 0 (black). No decode is right."},
      {"pil_sample_cmyk.jpg",
       "CMYK JPEG: without a colour profile the ink values are turned into RGB by the plain "
       "complement formula; libvips converts through the embedded CMYK profile (lighter greys)."},
      {"tiff_strip_cmyk_jpeg.tif", "CMYK TIFF: as pil_sample_cmyk.jpg."},
  };
  // 1_trns.png is a 1-bit grey PNG whose tRNS grey level is 255, outside 0..1: no sample has that
  // level, so nothing is transparent (libpng keeps only the low bit and clears every white
  // pixel). The references are on white, where both readings look alike; the alpha is checked here.
  const QImage trns = loadPage(good("1_trns.png"));
  for (int y = 0; y < trns.height(); ++y)
    for (int x = 0; x < trns.width(); ++x)
      ASSERT_EQ(qAlpha(trns.pixel(x, y)), 255) << x << "," << y;
  // The one file whose reference is compared elsewhere: its EXIF turn is the orientation step's.
  const QStringList skipped = {QStringLiteral("hopper_orientation_6.jpg")};
  constexpr double kTolerance = 12;  // mean difference per channel, of 255

  const QDir refs(testutil::dataFile("reference"));
  const QStringList files = refs.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  ASSERT_GT(files.size(), 80);
  int differing = 0;
  for (const QString &refName : files) {
    const QString name = refName.chopped(4);
    if (skipped.contains(name)) continue;
    const QImage ref(refs.filePath(refName));
    ASSERT_FALSE(ref.isNull()) << refName.toStdString();
    // Compared at a third of the reference's size: the resampling filters of the two sides differ
    // most on fine detail (checkerboards, dithering), which is not what is being judged here.
    // A picture smaller than its reference was enlarged by the other tool: compared smaller still.
    const QString path = good(name.toUtf8().constData());
    const FileInfo info = fileInfo(path);
    const QSize natural(info.width, info.height);
    const QSize coarse = (ref.size().boundedTo(natural) / 3).expandedTo(QSize(1, 1));
    const double diff = meanChannelDifference(
        ourThumbnail(path, coarse),
        ref.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const auto verdict = verdicts.find(name);
    if (verdict == verdicts.end()) {
      EXPECT_LE(diff, kTolerance) << name.toStdString();
    } else {
      ++differing;
      EXPECT_GT(diff, kTolerance) << name.toStdString() << " now matches the reference; verdict was: "
                                  << verdict->second;
    }
  }
  EXPECT_EQ(differing, int(verdicts.size()));
}
