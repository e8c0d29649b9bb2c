/*
 * Builds the tables behind the image file dialogs: a fixed list of open-dialog type names from
 * which the patterns are cut, and a list of save formats from which a dialog choice becomes raster
 * engine options. openFilters and openFilterString both walk openFilterNames and pass each name
 * through patternOfName, so the name text is the only place a type's extensions are kept. A save
 * choice goes through saveOptionsForChoice, which checks the depth against the matching entry of
 * saveFormats. The bitmap then goes through prepareForChoice with the options that call returned.
 */
#include "filedialogs/cmdlgformats.h"

#include <QStringList>
#include <algorithm>

namespace ombrix::cmdlg {

using raster::SaveFormat;
using raster::TiffCompression;

// The list is a function-local static, built on the first call and shared by reference afterwards;
// callers get it in this order, with "All Files (*.*)" at index 0.
const QStringList &openFilterNames() {
  static const QStringList names{
      QStringLiteral("All Files (*.*)"),
      QStringLiteral("AFP, IBM Doc Imaging (*.AFP)"),
      QStringLiteral("AVI Movie (*.AVI)"),
      QStringLiteral("Adobe Photoshop (*.PSD)"),
      QStringLiteral("Amiga Interchange File (*.IFF)"),
      QStringLiteral("Autodesk Animator (*.FLI)"),
      QStringLiteral("Autodesk Animator Pro (*.FLC)"),
      QStringLiteral("Autodesk AutoCAD DWF (*.DWF)"),
      QStringLiteral("Autodesk AutoCAD DWG (*.DWG)"),
      QStringLiteral("Autodesk AutoCAD DXF (*.DXF)"),
      QStringLiteral("CALS (*.CAL,*.CALS,*.CG4,*.ODA,*.MIL)"),
      QStringLiteral("Computer Ggraphics Metafile (*.CGM)"),
      QStringLiteral("Corel Presentation Exchange (*.CMX)"),
      QStringLiteral("Dr.Halo (*.CUT)"),
      QStringLiteral("ESRI Shape Format (*.SHP)"),
      QStringLiteral("Encapsulated Post Script (*.EPS)"),
      QStringLiteral("Exif (*.EXF,*.EXIF)"),
      QStringLiteral("FlashFix (*.FPX)"),
      QStringLiteral("Foveon X3F Format (*.X3F)"),
      QStringLiteral("FujiFilm FinePix S2 Pro (*.RAF)"),
      QStringLiteral("GEM Image (*.IMG)"),
      QStringLiteral("Gerber (*.GBR)"),
      QStringLiteral("HP Printer Command Language (*.PCL)"),
      QStringLiteral("HPGL (*.PLT,*.HPGL,*.HGL,*.HPG,*.PGL)"),
      QStringLiteral("IOCA,IBM Doc Imaging (*.ICA,*.IOC,*.IOCA)"),
      QStringLiteral("Intergraph Microstation (*.DGN,*.RDL)"),
      QStringLiteral("Intergraph Raster (*.ITG,*.CIT,*.COT)"),
      QStringLiteral("JASC Paintshop Pro (*.PSP)"),
      QStringLiteral("JPEG (*.JPG,*.JPEG,*.JIF,*.JFF,*.JTF)"),
      QStringLiteral("Kodak PhotoCD (*.PCD)"),
      QStringLiteral("LEAD Image Format (*.CMP)"),
      QStringLiteral("MPEG Movie (*.MPG,*.MPEG)"),
      QStringLiteral("MacPaint (*.MAC)"),
      QStringLiteral("Macintosh Pict, QuickDraw (*.PCT,*.PICT)"),
      QStringLiteral("Microgrfx Designer (*.DRW)"),
      QStringLiteral("Microsoft Enhanced Metafile (*.EMF)"),
      QStringLiteral("Microsoft Fax (*.AWD)"),
      QStringLiteral("Microsoft Paint (*.MSP)"),
      QStringLiteral("Microsoft Windows Animated Cursor (*.ANI)"),
      QStringLiteral("Microsoft Windows Clipboard (*.CLP)"),
      QStringLiteral("Microsoft Windows Cursor (*.CUR)"),
      QStringLiteral("Microsoft Windows DIB (*.DIB)"),
      QStringLiteral("Microsoft Windows ICON (*.ICO)"),
      QStringLiteral("Microsoft Windows Metafile (*.WMF)"),
      QStringLiteral("Microsoft Windows RLE (*.RLE)"),
      QStringLiteral("Microsoft Windows/OS2 bitmap (*.BMP)"),
      QStringLiteral("One-bit Tiled Fax (*.LAS)"),
      QStringLiteral("PTOCA, IBM Doc Imaging (*.PTO,*.PTOC)"),
      QStringLiteral("Portable Bitmap (*.PBM)"),
      QStringLiteral("Portable Greymap (*.PGM)"),
      QStringLiteral("Portable Network Graphics (*.PNG)"),
      QStringLiteral("Portable Pixelmap (*.PPM,*.PNM)"),
      QStringLiteral("Raw Fax (*.FAX)"),
      QStringLiteral("Raw Uncompressed (*.RAW)"),
      QStringLiteral("Scalable Vector Graphics (*.SVG)"),
      QStringLiteral("Scitex Continuouse Tone (*.SCT)"),
      QStringLiteral("SiliconGraphics Image (*.SGI,*.RGB,*.RGBA)"),
      QStringLiteral("Sun Raster (*.RAS)"),
      QStringLiteral("TARGA (*.TGA)"),
      QStringLiteral("Tagged Image File (*.TIF,*.TIFF)"),
      QStringLiteral("Tiled CCITT Group 4 Image (*.TG4)"),
      QStringLiteral("Vector Word Perfect (*.VWPG,*.VWP)"),
      QStringLiteral("Winfax (*.WFX,*.FXM,*.FXD,*.FXR,*.FXS)"),
      QStringLiteral("Wireless Bitmap (*.WBMP)"),
      QStringLiteral("Word Perfect (*.WPG)"),
      QStringLiteral("XBitmap File (*.XBM)"),
      QStringLiteral("XPicmap File (*.XPM)"),
      QStringLiteral("XWindow Dump (*.XWD)"),
      QStringLiteral("Xionics SMP (*.SMP)"),
      QStringLiteral("ZSoft Multi-page PCX (*.DCX)"),
      QStringLiteral("ZSoft PCX (*.PCX)"),
  };
  return names;
}

// Searching backwards for '(' from the last ')' takes the final parenthesised group, so earlier
// parentheses in a name do not matter. A name with no ')', or with ')' as its first character,
// gives an empty string. Example: "CALS (*.CAL,*.CALS,*.CG4,*.ODA,*.MIL)" gives
// "*.CAL;*.CALS;*.CG4;*.ODA;*.MIL".
QString patternOfName(const QString &name) {
  const qsizetype close = name.lastIndexOf(u')');
  const qsizetype open = close > 0 ? name.lastIndexOf(u'(', close) : -1;
  if (open < 0) return QString();
  // close - open - 1 is the length of the text between the brackets, both brackets excluded.
  QString inside = name.mid(open + 1, close - open - 1);
  return inside.replace(u',', u';');
}

// Splitting the semicolon form apart again gives one pattern per extension: "Portable Pixelmap
// (*.PPM,*.PNM)" becomes the list "*.PPM", "*.PNM".
QList<ui::FileFilter> openFilters() {
  QList<ui::FileFilter> out;
  for (const QString &name : openFilterNames())
    out.append(ui::FileFilter{name, patternOfName(name).split(u';')});
  return out;
}

// Each type adds two fields, so the text begins "All Files (*.*)|*.*|AFP, IBM Doc Imaging
// (*.AFP)|*.AFP|" and holds twice as many fields as there are names.
QString openFilterString() {
  QString text;
  for (const QString &name : openFilterNames()) text += name + u'|' + patternOfName(name) + u'|';
  return text;
}

namespace {

// Builds one save entry, reading name and suffix as Latin-1 text. bits lists the depths the dialog
// may offer and defaultBits the preselected one, which in every entry below is a member of bits;
// quality says whether the format takes a quality value.
ui::ImageSaveFormat type(const char *name, QStringList patterns, const char *suffix, int code,
                         QList<int> bits, int defaultBits, bool quality) {
  ui::ImageSaveFormat f;
  f.filter.name = QString::fromLatin1(name);
  f.filter.patterns = std::move(patterns);
  f.suffix = QString::fromLatin1(suffix);
  f.formatCode = code;
  f.bitsPerPixel = std::move(bits);
  f.defaultBits = defaultBits;
  f.quality = quality;
  return f;
}

// Shared by all seven TIFF entries, which differ only in name, format code, depths and quality
// flag.
const QStringList kTiff{QStringLiteral("*.tif"), QStringLiteral("*.tiff")};

}  // namespace

// Static like the open list. saveOptionsForChoice takes the first entry whose code matches, and
// the TIFF variants can be told apart only by their codes, since they share suffix and patterns.
const QList<ui::ImageSaveFormat> &saveFormats() {
  namespace fc = raster::FormatCode;
  static const QList<ui::ImageSaveFormat> formats{
      type("JPEG (*.jpg)", {"*.jpg", "*.jpeg", "*.jif", "*.jff", "*.jtf"}, "jpg", fc::Jpeg420, {24, 8}, 24,
           true),
      type("Portable Network Graphics (*.png)", {"*.png"}, "png", fc::Png, {1, 8, 24, 32}, 24, false),
      type("Microsoft Windows/OS2 bitmap (*.bmp)", {"*.bmp", "*.dib"}, "bmp", fc::BmpRaw, {1, 4, 8, 24}, 24,
           false),
      type("Tagged Image File, uncompressed (*.tif)", kTiff, "tif", fc::TiffRaw, {1, 8, 24, 32}, 24, false),
      type("Tagged Image File, LZW (*.tif)", kTiff, "tif", fc::TiffLzw, {1, 8, 24, 32}, 24, false),
      type("Tagged Image File, PackBits (*.tif)", kTiff, "tif", fc::TiffPackBits, {1, 8, 24, 32}, 24, false),
      type("Tagged Image File, Deflate (*.tif)", kTiff, "tif", fc::TiffDeflate, {1, 8, 24, 32}, 24, false),
      type("Tagged Image File, JPEG (*.tif)", kTiff, "tif", fc::TiffJpeg420, {24, 8}, 24, true),
      type("Tagged Image File, CCITT Group 3 (*.tif)", kTiff, "tif", fc::TiffG3_2D, {1}, 1, false),
      type("Tagged Image File, CCITT Group 4 (*.tif)", kTiff, "tif", fc::TiffG4, {1}, 1, false),
      type("CompuServe GIF (*.gif)", {"*.gif"}, "gif", fc::Gif, {1, 4, 8}, 8, false),
      type("TARGA (*.tga)", {"*.tga"}, "tga", fc::Tga, {8, 24, 32}, 24, false),
      type("Portable Bitmap (*.pbm)", {"*.pbm"}, "pbm", fc::PbmBinary, {1}, 1, false),
      type("Portable Greymap (*.pgm)", {"*.pgm"}, "pgm", fc::PgmBinary, {8}, 8, false),
      type("Portable Pixelmap (*.ppm)", {"*.ppm", "*.pnm"}, "ppm", fc::PpmBinary, {24}, 24, false),
      type("WebP (*.webp)", {"*.webp"}, "webp", fc::WebP, {24, 32}, 24, true),
  };
  return formats;
}

// Example: the GIF entry offers {1, 4, 8}, so a request for GIF at 24 bits returns nullopt before
// the engine is asked. A code that no entry carries also ends in nullopt.
std::optional<raster::SaveOptions> saveOptionsForChoice(int formatCode, int bitsPerPixel, int quality) {
  for (const ui::ImageSaveFormat &f : saveFormats()) {
    if (f.formatCode != formatCode) continue;
    if (!f.bitsPerPixel.contains(bitsPerPixel)) return std::nullopt;
    // The engine supplies the rest of the options for the code; if it has none for that code, the
    // choice is refused.
    std::optional<raster::SaveOptions> options = raster::saveOptionsForFormatCode(formatCode);
    if (!options) return std::nullopt;
    options->bitsPerPixel = bitsPerPixel;
    // Quality is clamped for every format, including those whose entry has quality false: 0
    // becomes 1 and 150 becomes 100.
    options->quality = std::clamp(quality, 1, 100);
    return options;
  }
  return std::nullopt;
}

// Only the format, the TIFF compression and the depth of the options are looked at.
QImage prepareForChoice(const QImage &image, const raster::SaveOptions &options) {
  const bool greyAtEight =
      options.format == SaveFormat::Jpeg || options.format == SaveFormat::Tga ||
      options.format == SaveFormat::Pgm ||
      (options.format == SaveFormat::Tiff && options.tiffCompression == TiffCompression::Jpeg);
  // Example: JPEG at 8 bits gets a Grayscale8 copy, while PNG at 8 bits or JPEG at 24 gets the
  // image as passed. TIFF counts only when its compression is JPEG.
  if (greyAtEight && options.bitsPerPixel == 8) return image.convertToFormat(QImage::Format_Grayscale8);
  return image;
}

}  // namespace ombrix::cmdlg
