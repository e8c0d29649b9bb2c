/*
 * Maps a numeric image-format code to its fixed catalogue text. The rows in kRows are copied once,
 * on first use, into a 256-slot array indexed by code, so each lookup is a bounds check and one
 * array read instead of a search. isKnownCode and FileFormatFind both go through that array. A
 * code with no slot gets the text of unknownFormatText, whether no row names it or it falls
 * outside 1 … 255. The array never changes after it is built, and the functions hold no other
 * state.
 */
#include "filedata/formatcatalogue.h"

#include <array>

#include "platform/raster/rasterengine.h"

namespace ombrix {

namespace {

// One catalogue row: a format code and its text as a UTF-16 literal with static storage, so the
// array below can keep the pointer without copying the text.
struct Row {
  int32_t code;
  const char16_t *text;
};

namespace FC = raster::FormatCode;

// Where a code has two texts in the catalogue, the first entry wins; the table holds only the
// winning texts (56 "Macintosh QuickDraw", 116 without a leading space).
constexpr Row kRows[] = {
    {1, u"ZSoft PCX."},
    {2, u"CompuServe GIF."},
    {3, u"Tagged Image File Format, with no compresssion and with RGB color space and 8-bit grayscale."},
    {4, u"TARGA."},
    {5, u"LEAD Proprietary Compression Format."},
    {6, u"Windows BMP, with no compression."},
    {10, u"JPEG File Interchange Format with YUV 4:4:4 color space and Lossless."},
    {11, u"Tagged Image File with JPEG compression and YUV 4:4:4 color space and Lossless."},
    {14, u"OS/2 BMP version 1.x."},
    {15, u"Windows Meta File."},
    {16, u"Encapsulated PostScript."},
    {17, u"Tagged Image File with LZW Compression and RGB color space."},
    {21, u"JPEG File Interchange Format with YUV 4:1:1 color space."},
    {22, u"Tagged Image File with JPEG compression and YUV 4:1:1 color space."},
    {23, u"JPEG File Interchange Format with YUV 4:2:2 color space."},
    {24, u"Tagged Image File with JPEG compression and YUV 4:2:2 color space."},
    {25, u"TIFF, compressed using CCITT."},
    {26, u"LEAD Proprietary 1-bit Compression Format."},
    {27, u"TIFF, compressed using CCITT, group 3, 1 dimension."},
    {28, u"TIFF, compressed using CCITT, group 3, 2 dimensions."},
    {29, u"TIFF, compressed using CCITT, group 4."},
    {50, u"CALS Raster file."},
    {51, u"MacPaint."},
    {52, u"GEM Image."},
    {53, u"Microsoft Paint."},
    {54, u"Word Perfect."},
    {55, u"Sun Raster."},
    {56, u"Macintosh QuickDraw"},
    {57, u"Kodak PhotoCD."},
    {58, u"DXF, AutoCad."},
    {59, u"Windows AVI (video) file."},
    {61, u"Flic Animation File"},
    {62, u"Computer Graphics Metafile"},
    {63, u"Encapsulated PostScript with an embedded TIFF file."},
    {64, u"Encapsulated PostScript with an embedded WMF file."},
    {66, u"Raw FAX, compressed using CCITT group 3, 1 dimension."},
    {67, u"Raw FAX, compressed using CCITT group 3, 2 dimensions."},
    {68, u"Raw FAX, compressed using CCITT group 4."},
    {69, u"Winfax, compressed using CCITT group 3, 1 dimension."},
    {70, u"Winfax, compressed using CCITT group 4."},
    {71, u"IOCA, compressed using CCITT group 3, 1 dimension, with the MO:DCA wrapper."},
    {72, u"IOCA, compressed using CCITT group 3, 2 dimensions, with the MO:DCA wrapper."},
    {73, u"IOCA, compressed using CCITT group 4, with the MO:DCA wrapper."},
    {74, u"OS/2 BMP version 2.x."},
    {75, u"Portable Network Graphics."},
    {76, u"Adobe Photoshop 3.0."},
    {77, u"IOCA, compressed using CCITT  group 3, 1 dimension, without the MO:DCA wrapper."},
    {78, u"IOCA, compressed using CCITT  group 3, 2 dimensions, without the MO:DCA wrapper."},
    {79, u"IOCA, compressed using CCITT group 4, without the MO:DCA wrapper."},
    {80, u"FlashPix, with no compression."},
    {81, u"FlashPix, compressed with the single color method."},
    {82, u"FlashPix, compressed with JPEG, using the default Q factor."},
    {83, u"FlashPix, compressed with JPEG, using a specified Q factor."},
    {84, u"Windows BMP, with RLE compression."},
    {85, u"Tagged Image File, with no compresssion and with CMYK color space."},
    {86, u"Tagged Image File with LZW Compression and CMYK color space."},
    {87, u"Tagged Image File with PackBits Compression and RGB color space."},
    {88, u"Tagged Image File with PackBits Compression and CMYK color space."},
    {89, u"DICOM grayscale."},
    {90, u"DICOM color (RGB)."},
    {91, u"Windows icon file. Including multi-page."},
    {92, u"Windows cursor file. Including multi-page."},
    {93, u"Tagged Image File, with no compresssion and with YCbCr color space."},
    {94, u"Tagged Image File with LZW Compression and YCbCr color space."},
    {95, u"Tagged Image File with PackBits Compression and YCbCr color space."},
    {96, u"Exif file containing a TIFF image, with no compresssion and with RGB color space."},
    {97, u"Exif file containing a TIFF image, with no compresssion and with YCbCr color space."},
    {98, u"Exif file containing a JPEG compressed image and YUV 4:2:2 color space."},
    {99, u"Microsoft FAX format."},
    {101, u"Exif file containing a JPEG compressed image and YUV 4:1:1 color space."},
    {102, u"Portable Bitmap - ASCII File."},
    {103, u"Portable Bitmap - Binary File."},
    {104, u"Portable Greymap - ASCII File."},
    {105, u"Portable Greymap - Binary File."},
    {106, u"Portable Pixelmap - ASCII File."},
    {107, u"Portable Pixelmap - Binary File."},
    {108, u"Dr. Halo."},
    {109, u"XPicmap File."},
    {110, u"XBitmap File."},
    {111, u"Interchange File."},
    {112, u"Interchange File - multiple images per file."},
    {114, u"Microsoft Windows Clipboard"},
    {116, u"Windows Enhanced Meta File."},
    {119, u"Windows Animated Cursor"},
    {121, u"1-bit tiled fax images."},
    {122, u"ITG, Intergraph RLE compressed file"},
    {123, u"Intergraph MicroStation and Interactive Graphics Design."},
    {124, u"DWG, AutoCAD."},
    {125, u"DICOM grayscale ,RLE compressed."},
    {126, u"DICOM color ,RLE compressed."},
    {127, u"DICOM gray ,JPEG compressed."},
    {128, u"DICOM color ,JPEG compressed."},
    {129, u"CALS CCITT G4 Tiled."},
    {130, u"CALS CCITT G4 compressed."},
    {131, u"CALS Fax Group 4 compressed."},
    {132, u"X Window Dump ,version 10"},
    {133, u"X Window Dump ,version 11"},
    {134, u"Flic Animation File"},
    {136, u"DRaWing , Micrografx Designer"},
    {137, u"HPGL , Hewlett - Packard"},
    {138, u"Tagged Image File with CMP Compression."},
    {139, u"Tagged Image File with JBIG Compression."},
    {140, u"Tagged Image File with a vector image saved as a DXF."},
    {142, u"Silicon Graphics Image - Uncompressed."},
    {143, u"Silicon Graphics Image - RLE Compressed."},
    {145, u"DWF, AutoCAD."},
    {146, u"Raster PDF uncompressed."},
    {153, u"Raw uncompressed data."},
    {163, u"JPEG 2000 Format."},
    {164, u"JPEG 2000 Format."},
    {166, u"Tagged Image File with JPEG 2000 Compression."},
    {170, u"Wireless Bitmap"},
    {243, u"MPEG Type 1"},
    // Formats added to the catalogue later; numbers from the raster engine.
    {FC::WebP, u"WebP Image Format."},
    {FC::Svg, u"Scalable Vector Graphics."},
    {FC::Heif, u"High Efficiency Image File Format (HEIF, AVIF)."},
    {FC::JpegXl, u"JPEG XL Format."},
    {FC::TiffDeflate, u"Tagged Image File with Deflate Compression."},
    {FC::Dcx, u"ZSoft Multi-page PCX."},
    {FC::Pam, u"Portable Arbitrary Map."},
    {FC::Other, u"Image read by the general-purpose reader."},
};

// Slots 0 … 255; a code must lie strictly between 0 and this bound to be stored, and lookups check
// the same bounds.
constexpr int kTableSize = 256;

// Direct lookup by code; built once, read-only afterwards (safe from any thread).
const std::array<const char16_t *, kTableSize> &table() {
  // Built by an immediately invoked lambda in a function-local static, so the array is filled
  // exactly once, on the first call to table(); the language makes that first initialisation
  // happen once even if several threads call it together.
  static const std::array<const char16_t *, kTableSize> t = [] {
    // Value-initialised, so every slot starts as nullptr, which is how a code with no row is
    // recognised later.
    std::array<const char16_t *, kTableSize> a{};
    for (const Row &r : kRows) {
      // A row is skipped when its code is 0, negative or 256 and above, or when an earlier row
      // already filled that slot. Rows are visited in table order, so the first text for a code is
      // kept. A named FC code that coincides with a numbered row therefore keeps the numbered
      // row's text.
      if (r.code > 0 && r.code < kTableSize && a[static_cast<size_t>(r.code)] == nullptr)
        a[static_cast<size_t>(r.code)] = r.text;
    }
    return a;
  }();
  return t;
}

}  // namespace

// Returned by FileFormatFind for every code without a filled slot.
QString clsLeadUtill::unknownFormatText() {
  return QStringLiteral("Unknown Format.");
}

// Checks the bounds before indexing, so a code of 0, a negative code or one of 256 or more is
// false without touching the array; inside the bounds a code is known only if a row filled its
// slot.
bool clsLeadUtill::isKnownCode(int32_t code) {
  return code > 0 && code < kTableSize && table()[static_cast<size_t>(code)] != nullptr;
}

// Example: 2 finds the slot holding "CompuServe GIF." and returns that text; 0 and 300 both fail
// isKnownCode and return "Unknown Format.".
QString clsLeadUtill::FileFormatFind(const int32_t &intFileFormatFindNum) const {
  if (!isKnownCode(intFileFormatFindNum)) return unknownFormatText();
  // Indexing cannot go out of range here because isKnownCode has just confirmed the bounds and a
  // non-null slot; fromUtf16 reads the literal up to its terminating null.
  return QString::fromUtf16(table()[static_cast<size_t>(intFileFormatFindNum)]);
}

}  // namespace ombrix
