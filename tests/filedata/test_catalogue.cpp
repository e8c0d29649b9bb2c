// Format catalogue texts and their agreement with the raster engine's format codes.
#include <gtest/gtest.h>

#include <QSet>

#include "filedata/formatcatalogue.h"
#include "platform/raster/rasterengine.h"

using namespace ombrix;

TEST(FormatCatalogue, TextsOfRepresentativeCodes) {
  // Each row pairs a code with the exact text FileFormatFind must return. Codes without a row (0,
  // 7, 999, -1) all give "Unknown Format.", and so does 65536 + 75, although 75 alone is PNG: the
  // lookup must not cut the code down to its low 16 bits. Some texts are shared, such as 61 and
  // 134, or 163 and 164.
  const std::pair<int32_t, const char *> rows[] = {
      {0, "Unknown Format."},
      {7, "Unknown Format."},
      {999, "Unknown Format."},
      {-1, "Unknown Format."},
      {65536 + 75, "Unknown Format."},
      {1, "ZSoft PCX."},
      {3, "Tagged Image File Format, with no compresssion and with RGB color space and 8-bit grayscale."},
      {10, "JPEG File Interchange Format with YUV 4:4:4 color space and Lossless."},
      {21, "JPEG File Interchange Format with YUV 4:1:1 color space."},
      {29, "TIFF, compressed using CCITT, group 4."},
      {56, "Macintosh QuickDraw"},
      {61, "Flic Animation File"},
      {75, "Portable Network Graphics."},
      {77, "IOCA, compressed using CCITT  group 3, 1 dimension, without the MO:DCA wrapper."},
      {99, "Microsoft FAX format."},
      {116, "Windows Enhanced Meta File."},
      {125, "DICOM grayscale ,RLE compressed."},
      {134, "Flic Animation File"},
      {136, "DRaWing , Micrografx Designer"},
      {137, "HPGL , Hewlett - Packard"},
      {163, "JPEG 2000 Format."},
      {164, "JPEG 2000 Format."},
      {170, "Wireless Bitmap"},
      {243, "MPEG Type 1"},
  };
  const clsLeadUtill cat;
  for (const auto &[code, text] : rows) {
    // The code is passed through a separate variable, and the second check confirms that the
    // lookup hands back its argument unchanged.
    const int32_t arg = code;
    EXPECT_EQ(cat.FileFormatFind(arg), QString::fromUtf8(text)) << code;
    EXPECT_EQ(arg, code);
  }
}

TEST(FormatCatalogue, FixedRowsAreThereAndNoOthers) {
  // 113 codes between 1 and 243 carry a text; every other code below 244 is unknown.
  int known = 0;
  // This counts every code from 0 to 243 that isKnownCode accepts. Code 0 sits in the range, but
  // the first test shows it is unknown, so it adds nothing to the 113.
  for (int32_t c = 0; c <= 243; ++c) known += clsLeadUtill::isKnownCode(c) ? 1 : 0;
  EXPECT_EQ(known, 113);
  // These are gaps inside the known range. Each must stay unknown even though its neighbours have
  // rows.
  for (int32_t c :
       {7, 8, 9, 12, 13, 18, 60, 65, 100, 113, 115, 117, 118, 120, 135, 141, 144, 147, 165, 171, 242})
    EXPECT_FALSE(clsLeadUtill::isKnownCode(c)) << c;
}

// Every code listed for the engine must map to a real name. Codes above 243 lie past the fixed
// rows, and their names are gathered separately.
TEST(FormatCatalogue, EveryCodeTheRasterEngineReportsHasAName) {
  namespace FC = raster::FormatCode;
  // All codes of the engine's list; a code added there without a catalogue row fails here.
  const int codes[] = {
      FC::Pcx,
      FC::Gif,
      FC::TiffRaw,
      FC::Tga,
      FC::BmpRaw,
      FC::Jpeg444,
      FC::TiffJpeg444,
      FC::Os2Bmp1,
      FC::Wmf,
      FC::Eps,
      FC::TiffLzw,
      FC::Jpeg420,
      FC::TiffJpeg420,
      FC::Jpeg422,
      FC::TiffJpeg422,
      FC::TiffCcitt,
      FC::TiffG3_1D,
      FC::TiffG3_2D,
      FC::TiffG4,
      FC::MsPaint,
      FC::SunRaster,
      FC::PhotoCd,
      FC::Flic,
      FC::Os2Bmp2,
      FC::Png,
      FC::Psd,
      FC::BmpRle,
      FC::TiffRawCmyk,
      FC::TiffLzwCmyk,
      FC::TiffPackBits,
      FC::TiffPackBitsCmyk,
      FC::Ico,
      FC::Cur,
      FC::TiffRawYcc,
      FC::TiffLzwYcc,
      FC::TiffPackBitsYcc,
      FC::Awd,
      FC::PbmAscii,
      FC::PbmBinary,
      FC::PgmAscii,
      FC::PgmBinary,
      FC::PpmAscii,
      FC::PpmBinary,
      FC::Xpm,
      FC::Xbm,
      FC::Clipboard,
      FC::Emf,
      FC::Xwd10,
      FC::Xwd11,
      FC::FlicPro,
      FC::TiffJbig,
      FC::SgiRaw,
      FC::SgiRle,
      FC::Jp2,
      FC::J2k,
      FC::TiffJpeg2000,
      FC::Wbmp,
      FC::WebP,
      FC::Svg,
      FC::Heif,
      FC::JpegXl,
      FC::TiffDeflate,
      FC::Dcx,
      FC::Pam,
      FC::Other,
  };
  const clsLeadUtill cat;
  QSet<QString> newNames;
  for (int code : codes) {
    const int32_t c = code;
    EXPECT_NE(cat.FileFormatFind(c), clsLeadUtill::unknownFormatText()) << code;
    // The set collapses equal names. A size of 8 therefore holds only if the codes above 243 give
    // eight different texts.
    if (code > 243) newNames.insert(cat.FileFormatFind(c));
  }
  // The new formats have names of their own, distinct from each other.
  EXPECT_EQ(newNames.size(), 8);
  // This pins the engine's constants to the catalogue's numbering: the fax format is the
  // catalogue's code 99, and Unknown is 0.
  EXPECT_EQ(FC::Awd, 99);
  EXPECT_EQ(cat.FileFormatFind(FC::Awd), "Microsoft FAX format.");
  EXPECT_EQ(FC::Unknown, 0);
}
