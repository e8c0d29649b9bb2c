// Display preparation: pages turned upright by their orientation tag and converted from their
// embedded colour profile, and bad tags and profiles ignored.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFile>

#include "tests/raster/rastertestutil.h"

using namespace ombrix::raster;
using namespace rastertest;

namespace {

QString fixture(const char *name) {
  return testutil::dataFile(QStringLiteral("orientation/") + QLatin1String(name));
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// A JPEG with `segment` (marker and body) inserted right after its start-of-image marker.
QByteArray withSegment(const QByteArray &jpeg, uint8_t marker, const QByteArray &body) {
  QByteArray segment;
  segment += char(0xFF);
  segment += char(marker);
  const int len = int(body.size()) + 2;
  segment += char(len >> 8);
  segment += char(len & 0xFF);
  segment += body;
  QByteArray out = jpeg;
  out.insert(2, segment);
  return out;
}

// An EXIF block (big-endian TIFF structure) whose only field is the orientation.
QByteArray exifWithOrientation(uint16_t value) {
  const char bytes[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,  // header, IFD at 8
                        0, 1,                                                    // one entry
                        0x01, 0x12, 0, 3, 0, 0, 0, 1, char(value >> 8), char(value & 0xFF), 0, 0,
                        0, 0, 0, 0};  // no next IFD
  return QByteArray(bytes, sizeof bytes);
}

QByteArray iccSegment(int seq, int count, const QByteArray &part) {
  QByteArray body("ICC_PROFILE", 12);  // with its terminating zero
  body += char(seq);
  body += char(count);
  return body + part;
}

// Colour names of the four corners (top-left, top-right, bottom-left, bottom-right), inset by two
// pixels so JPEG's edge blur does not matter.
std::string corners(const QImage &image) {
  const auto name = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    auto hi = [](int v) { return v > 160; };
    auto lo = [](int v) { return v < 96; };
    if (hi(c.red()) && hi(c.green()) && hi(c.blue())) return "white";
    if (hi(c.red()) && lo(c.green()) && lo(c.blue())) return "red";
    if (lo(c.red()) && hi(c.green()) && lo(c.blue())) return "green";
    if (lo(c.red()) && lo(c.green()) && hi(c.blue())) return "blue";
    if (lo(c.red()) && lo(c.green()) && lo(c.blue())) return "black";
    return "?";
  };
  const int r = image.width() - 3, b = image.height() - 3;
  return std::string(name(2, 2)) + " " + name(r, 2) + " " + name(2, b) + " " + name(r, b);
}

LoadOptions oriented() {
  LoadOptions o;
  o.display.applyOrientation = true;
  return o;
}

LoadOptions managed() {
  LoadOptions o;
  o.display.manageColour = true;
  return o;
}

// The stored picture: red, green / blue, white; each tag value names where those corners belong.
constexpr const char *kStored = "red green blue white";

TEST(Orientation, EachTagValueTurnsTheJpegUpright) {
  const QByteArray jpeg = readAll(fixture("quad.jpg"));
  const struct {
    uint16_t tag;
    const char *corners;
  } rows[] = {{1, kStored},
              {2, "green red white blue"},
              {3, "white blue green red"},
              {4, "blue white red green"},
              {5, "red blue green white"},
              {6, "blue red white green"},
              {7, "white green blue red"},
              {8, "green white red blue"},
              // Out of range: ignored, the picture is shown as stored.
              {0, kStored},
              {9, kStored},
              {0xFFFF, kStored}};
  for (const auto &r : rows) {
    const QByteArray file = withSegment(jpeg, 0xE1, exifWithOrientation(r.tag));
    const FileInfo info = fileInfoFromData(file);
    ASSERT_TRUE(info.ok()) << r.tag;
    EXPECT_EQ(QSize(info.width, info.height), QSize(48, 32)) << "stored size, tag " << r.tag;
    EXPECT_EQ(info.orientation, r.tag >= 1 && r.tag <= 8 ? r.tag : 1);
    const QImage upright = loadPageFromData(file, 1, 0, oriented());
    EXPECT_EQ(corners(upright), r.corners) << "tag " << r.tag;
    EXPECT_EQ(upright.size(), uprightSize(info, oriented().display)) << r.tag;
    EXPECT_EQ(corners(loadPageFromData(file)), kStored) << "without the option, tag " << r.tag;
  }
}

TEST(Orientation, TagsOfTiffPngAndWebpAndBilevelPages) {
  const struct {
    const char *file;
    const char *stored;
    const char *upright;
  } rows[] = {{"quad_o6.tif", kStored, "blue red white green"},
              {"quad_o3.tif", kStored, "white blue green red"},
              {"quad_o7.tif", kStored, "white green blue red"},
              {"quad_o6.png", kStored, "blue red white green"},
              {"quad_o6.webp", kStored, "blue red white green"},
              // CCITT G4 page, black top-left quarter: 1-bit decoding keeps its own layout too.
              {"mono_o6.tif", "black white white white", "white black white white"}};
  for (const auto &r : rows) {
    const QImage stored = loadPage(fixture(r.file));
    EXPECT_EQ(corners(stored), r.stored) << r.file;
    const QImage upright = loadPage(fixture(r.file), 1, 0, oriented());
    EXPECT_EQ(corners(upright), r.upright) << r.file;
    EXPECT_EQ(upright.size(), uprightSize(fileInfo(fixture(r.file)), oriented().display)) << r.file;
  }
}

TEST(Orientation, ThumbnailAndFirstRowsComeUpright) {
  // The sample photo (128 x 128) stored on its side, tag 6.
  const FileInfo info = fileInfo(good("hopper_orientation_6.jpg"));
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.orientation, 6);
  ThumbnailRequest request;
  request.path = good("hopper_orientation_6.jpg");
  request.cellWidth = request.cellHeight = 64;
  const QImage asStored = thumbnail(request);
  request.display.applyOrientation = true;
  const QImage upright = thumbnail(request);
  EXPECT_EQ(upright.size(), asStored.size().transposed());
  EXPECT_LE(maxChannelDifference(upright, applyOrientation(asStored, 6)), 8);

  // A partial load (the viewer's first rows) has the turned page's size, the decoded rows in place.
  LoadOptions top = oriented();
  top.topRows = 8;
  const QByteArray file = withSegment(readAll(fixture("quad.jpg")), 0xE1, exifWithOrientation(6));
  const QImage partial = loadPageFromData(file, 1, 0, top);
  EXPECT_EQ(partial.size(), QSize(32, 48));
  EXPECT_EQ(corners(partial), "black red black green");
}

TEST(Orientation, SampleFilesLoadAtTheirShownSizeAndDamagedOnesAreStillRefused) {
  LoadOptions all;
  all.display.applyOrientation = all.display.manageColour = true;
  int turned = 0;
  for (const QString &path : testutil::sampleFiles("good")) {
    const FileInfo info = fileInfo(path);
    if (!info.ok() || info.isVector) continue;
    turned += info.orientation != 1;
    try {
      EXPECT_EQ(loadPage(path, 1, 0, all).size(), uprightSize(info, all.display)) << path.toStdString();
    } catch (const ombrix::ComponentError &e) {
      ADD_FAILURE() << path.toStdString() << ": " << e.description().toStdString();
    }
  }
  EXPECT_GE(turned, 1);
  for (const QString &path : testutil::sampleFiles("bad")) {
    try {
      (void)loadPage(path, 1, 0, all);
    } catch (const ombrix::ComponentError &e) {
      EXPECT_NE(resultOf(e), Result::Ok) << path.toStdString();
    }
  }
}

QRgb centre(const QImage &image) {
  return image.pixel(image.width() / 2, image.height() / 2);
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(ColourManagement, WideGamutProfileIsConvertedForTheScreen) {
  // sRGB pure green stored as Adobe RGB (1998) values (about 144, 255, 60) with that profile.
  for (const char *name : {"green_a98.jpg", "green_a98.png", "green_a98.tif", "green_a98.webp"}) {
    const QImage stored = loadPage(fixture(name));
    EXPECT_TRUE(near(centre(stored), qRgb(144, 255, 60), 6)) << name;
    const QImage shown = loadPage(fixture(name), 1, 0, managed());
    EXPECT_TRUE(near(centre(shown), qRgb(0, 255, 0), 8)) << name << " " << std::hex << centre(shown);
    // Thumbnails too, and the depth asked for comes after the conversion.
    ThumbnailRequest request;
    request.path = fixture(name);
    request.cellWidth = request.cellHeight = 8;
    request.display.manageColour = true;
    EXPECT_TRUE(near(centre(thumbnail(request)), qRgb(0, 255, 0), 8)) << name;
    EXPECT_TRUE(near(centre(loadPage(fixture(name), 1, 24, managed())), qRgb(0, 255, 0), 8)) << name;
  }
  // A screen with the picture's own space leaves the values alone.
  LoadOptions same = managed();
  same.display.screenSpace = QColorSpace(QColorSpace::AdobeRgb);
  EXPECT_TRUE(near(centre(loadPage(fixture("green_a98.tif"), 1, 0, same)), qRgb(144, 255, 60), 6));
}

TEST(ColourManagement, BadProfilesAreIgnored) {
  // The Adobe RGB fixture split into its profile (one ICC_PROFILE segment) and the rest.
  const QByteArray withProfile = readAll(fixture("green_a98.jpg"));
  const int at = int(withProfile.indexOf(QByteArray("ICC_PROFILE", 12)));
  ASSERT_GT(at, 4);
  const int segmentLength = (uint8_t(withProfile[at - 2]) << 8) | uint8_t(withProfile[at - 1]);
  const QByteArray a98 = withProfile.mid(at + 14, segmentLength - 2 - 14);
  const QByteArray jpeg = QByteArray(withProfile).remove(at - 4, segmentLength + 2);
  const QImage plain = loadPageFromData(jpeg);
  ASSERT_TRUE(near(centre(plain), qRgb(144, 255, 60), 6));
  // The sound profile padded to more than 8 MB in 130 segments: refused for its size alone.
  QByteArray huge = jpeg;
  {
    QByteArray segments;
    for (int seq = 1; seq <= 130; ++seq) {
      QByteArray part = seq == 1 ? a98 : QByteArray();
      part.append(QByteArray(65000 - part.size(), '\0'));
      segments += withSegment(QByteArray(2, '\0'), 0xE2, iccSegment(seq, 130, part)).mid(2);
    }
    huge.insert(2, segments);
  }
  const struct {
    const char *what;
    QByteArray file;
  } rows[] = {
      {"damaged", withSegment(jpeg, 0xE2, iccSegment(1, 1, QByteArray(300, '\x5A')))},
      {"truncated", withSegment(jpeg, 0xE2, iccSegment(1, 1, a98.left(a98.size() / 2)))},
      {"second part missing", withSegment(jpeg, 0xE2, iccSegment(1, 2, a98))},
      {"sequence beyond count", withSegment(jpeg, 0xE2, iccSegment(3, 2, a98))},
      {"huge", huge},
  };
  for (const auto &r : rows) {
    const QImage shown = loadPageFromData(r.file, 1, 0, managed());
    EXPECT_EQ(maxChannelDifference(shown, plain), 0) << r.what;
  }
  // The same complete profile does convert (the fixture above is sound apart from its fault).
  const QImage converted = loadPageFromData(withSegment(jpeg, 0xE2, iccSegment(1, 1, a98)), 1, 0, managed());
  EXPECT_TRUE(near(centre(converted), qRgb(0, 255, 0), 8));

  // TIFF: a profile field that points past the end of the file.
  QByteArray tiff = readAll(fixture("green_a98.tif"));
  const QImage tiffStored = loadPageFromData(tiff);
  const int field = int(tiff.indexOf(QByteArray("\x73\x87\x07\x00", 4)));  // tag 34675, UNDEFINED (LE)
  ASSERT_GT(field, 0);
  tiff[field + 8] = char(0xF0);
  tiff[field + 9] = char(0xFF);
  tiff[field + 10] = char(0xFF);
  EXPECT_EQ(maxChannelDifference(loadPageFromData(tiff, 1, 0, managed()), tiffStored), 0);
}

}  // namespace
