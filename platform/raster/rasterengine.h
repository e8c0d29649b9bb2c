// Raster engine: file information, page loads, thumbnails, transforms, saving and the clipboard.
//
// Every function here is reentrant: probes, loads and thumbnails may run on several threads at once
// (one file per worker is the intended use). Formats are recognised by their content, never by the
// file's ending. Every read is bounded by the limits below; a damaged or hostile file ends with a
// clear error, never with a crash, a hang or an unbounded allocation.
//
// Errors: `fileInfo` reports a result code (0 = success) with a description, as callers read it like
// a status. Everything else throws ombrix::ComponentError with number kRasterErrorBase + a Result
// value, source "ombrix.raster" and a description naming the file and the reason.
#pragma once

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <optional>
#include <mutex>
#include <vector>

#include "platform/runtime/componenterror.h"

namespace ombrix::raster {

// ---------------------------------------------------------------------------------------------
// Result codes and errors

enum class Result : int {
  Ok = 0,
  FileNotFound = 1,     // no such file, or not a regular file
  ReadFailed = 2,       // the file exists but cannot be opened or read
  UnknownFormat = 3,    // no reader recognises the content
  Corrupt = 4,          // recognised, but the header or data are damaged or truncated
  TooLarge = 5,         // beyond the pixel, dimension or memory limits
  PageOutOfRange = 6,   // the file has fewer pages than asked for
  Unsupported = 7,      // recognised, but this variant cannot be decoded or written here
  WriteFailed = 8,      // saving failed (the previous file is left as it was)
  InvalidArgument = 9,  // a parameter out of its range
  Clipboard = 10,       // the clipboard holds no image or cannot be written
  Cancelled = 11,       // the caller's cancel flag was set while the page was being decoded
};

// Error numbers of the raster engine: kRasterErrorBase + Result.
inline constexpr int32_t kRasterErrorBase = errNumber(0x80045000u);
inline constexpr const char *kRasterErrorSource = "ombrix.raster";

// Result code carried by a ComponentError thrown here (Result::Ok when it is not one of ours).
Result resultOf(const ComponentError &error);
// Short English text of a result code ("file not found", ...).
QString resultText(Result result);

// ---------------------------------------------------------------------------------------------
// Format codes (the catalogue's numbering). Formats the catalogue never had use codes above 243.

namespace FormatCode {
inline constexpr int Unknown = 0;
inline constexpr int Pcx = 1;
inline constexpr int Gif = 2;
inline constexpr int TiffRaw = 3;  // TIFF uncompressed, RGB / grey / palette / bilevel
inline constexpr int Tga = 4;
inline constexpr int BmpRaw = 6;
inline constexpr int Jpeg444 = 10;  // JPEG 4:4:4 or greyscale (and lossless)
inline constexpr int TiffJpeg444 = 11;
inline constexpr int Os2Bmp1 = 14;
inline constexpr int Wmf = 15;
inline constexpr int Eps = 16;
inline constexpr int TiffLzw = 17;
inline constexpr int Jpeg420 = 21;  // JPEG 4:2:0 (and 4:1:1)
inline constexpr int TiffJpeg420 = 22;
inline constexpr int Jpeg422 = 23;
inline constexpr int TiffJpeg422 = 24;
inline constexpr int TiffCcitt = 25;  // CCITT modified Huffman (RLE)
inline constexpr int TiffG3_1D = 27;
inline constexpr int TiffG3_2D = 28;
inline constexpr int TiffG4 = 29;
inline constexpr int MsPaint = 53;
inline constexpr int SunRaster = 55;
inline constexpr int PhotoCd = 57;
inline constexpr int Flic = 61;  // FLI
inline constexpr int Os2Bmp2 = 74;
inline constexpr int Png = 75;
inline constexpr int Psd = 76;
inline constexpr int BmpRle = 84;
inline constexpr int TiffRawCmyk = 85;
inline constexpr int TiffLzwCmyk = 86;
inline constexpr int TiffPackBits = 87;
inline constexpr int TiffPackBitsCmyk = 88;
inline constexpr int Ico = 91;
inline constexpr int Cur = 92;
inline constexpr int TiffRawYcc = 93;
inline constexpr int TiffLzwYcc = 94;
inline constexpr int TiffPackBitsYcc = 95;
inline constexpr int Awd = 99;  // "Microsoft FAX format."
inline constexpr int PbmAscii = 102;
inline constexpr int PbmBinary = 103;
inline constexpr int PgmAscii = 104;
inline constexpr int PgmBinary = 105;
inline constexpr int PpmAscii = 106;
inline constexpr int PpmBinary = 107;
inline constexpr int Xpm = 109;
inline constexpr int Xbm = 110;
inline constexpr int Clipboard = 114;  // device-independent bitmap without file header (.dib/.clp)
inline constexpr int Emf = 116;
inline constexpr int Xwd10 = 132;
inline constexpr int Xwd11 = 133;
inline constexpr int FlicPro = 134;  // FLC
inline constexpr int TiffJbig = 139;
inline constexpr int SgiRaw = 142;
inline constexpr int SgiRle = 143;
inline constexpr int Jp2 = 163;  // JPEG 2000 file format (JP2)
inline constexpr int J2k = 164;  // JPEG 2000 code stream
inline constexpr int TiffJpeg2000 = 166;
inline constexpr int Wbmp = 170;
// New codes for formats the catalogue never had.
inline constexpr int WebP = 244;
inline constexpr int Svg = 245;
inline constexpr int Heif = 246;  // HEIF / AVIF
inline constexpr int JpegXl = 247;
inline constexpr int TiffDeflate = 248;  // TIFF with Deflate / ZIP compression
inline constexpr int Dcx = 249;          // multi-page PCX
inline constexpr int Pam = 250;          // PNM with float or arbitrary tuples (PFM/PAM)
inline constexpr int Other = 251;        // read through the general fallback, no code of its own
}  // namespace FormatCode

// ---------------------------------------------------------------------------------------------
// Limits

struct Limits {
  int64_t maxPixels = 268'435'456;         // width × height of one page (256 MP)
  int maxDimension = 65'535;               // either side
  int64_t maxMemoryBytes = 1'073'741'824;  // decoded bitmap of one page at its bits per pixel
  int maxPages = 100'000;                  // pages counted in one file
  bool generalFallback = true;             // libvips (and its ImageMagick loader) for formats no reader
                                           // of the table knows
};
Limits limits();
void setLimits(const Limits &limits);

// ---------------------------------------------------------------------------------------------
// File information

struct FileInfo {
  int result = static_cast<int>(Result::FileNotFound);  // 0 = success, else a Result value
  QString error;                                        // description when result != 0
  int width = 0;                                        // of the page read
  int height = 0;
  int bitsPerPixel = 0;  // 1, 4, 8, 16, 24, 32 (48/64 are reported as 24/32)
  int pageCount = 0;
  int formatCode = 0;   // FormatCode
  QString compression;  // e.g. "JPEG", "LZW", "CCITT Group 4", "RLE", "None"
  double xDpi = 0;      // 0 when the file gives no resolution
  double yDpi = 0;
  int64_t sizeDisk = 0;    // bytes of the file
  int64_t sizeMemory = 0;  // decoded bitmap at bitsPerPixel, rows padded to 4 bytes
  int page = 1;            // the page the information was read for (1-based)
  bool isVector = false;   // WMF, EMF, SVG, EPS: width/height are the natural size in pixels
  QString formatName;      // short technical name of the reader ("jpeg", "tiff", "pcx", ...)
  // The orientation tag of the page (EXIF in JPEG/PNG/WebP, the TIFF field): 1 = stored upright,
  // 2..8 as the tag defines them. 1 when there is none or its value is outside 1..8. Width and
  // height above stay the stored ones.
  int orientation = 1;

  bool ok() const { return result == 0; }
};

// Headers only; no pixel decoding for the common formats. `page` is 1-based; a page beyond the
// file's count gives Result::PageOutOfRange.
FileInfo fileInfo(const QString &path, int page = 1);
// Same, for a file already in memory (used by the fuzzer and by clipboard data).
FileInfo fileInfoFromData(const QByteArray &data, int page = 1);

// Bytes of one row of a bitmap at `bitsPerPixel`, padded to 4 bytes; and of the whole bitmap.
int64_t rowBytes(int width, int bitsPerPixel);
int64_t memorySize(int width, int height, int bitsPerPixel);

// ---------------------------------------------------------------------------------------------
// Display preparation (pictures shown, thumbnailed or printed; never pictures loaded for saving)

struct DisplayOptions {
  // Turn the page upright by its orientation tag (FileInfo::orientation).
  bool applyOrientation = false;
  // Convert pages with an embedded ICC profile (or a colour space their format declares) into
  // `screenSpace`; pages without one are taken as sRGB and left as they are. A profile that is
  // damaged, too large or not an RGB profile is ignored.
  bool manageColour = false;
  QColorSpace screenSpace;  // invalid = sRGB

  bool operator==(const DisplayOptions &) const = default;
};

// Size of the page as shown: width and height swapped for orientations 5..8 when they are applied.
QSize uprightSize(const FileInfo &info, const DisplayOptions &display);
// `image` (stored layout) turned upright for an orientation value 1..8; other values return it as it is.
QImage applyOrientation(const QImage &image, int orientation);

// ---------------------------------------------------------------------------------------------
// Page loads

// How vector files (WMF, EMF, SVG, EPS) are rasterised. View mode 0 fits the drawing into the
// viewport keeping its aspect ratio; a viewport of 0 × 0 uses the natural size at `resolution` dpi
// (0 = 96 dpi).
struct VectorSettings {
  int viewMode = 0;
  int viewportWidth = 0;
  int viewportHeight = 0;
  int resolution = 0;
};

// The size loadPage() rasterises a vector page of natural size `natural` at with these settings
// (no size hint). A viewer sizes its window for this bitmap, not for the natural size.
QSize vectorPageSize(QSize natural, const VectorSettings &settings);

// The rows of one page as its decode writes them, shared between the decoding thread and a
// viewer that shows them meanwhile. Readers that decode from the top down (JPEG, PNG, TIFF strips)
// allocate the page once (its memory is not touched ahead of the decode), publish it here before
// the first row and count the rows finished; the load's result is that same buffer (unless the
// display options or a depth conversion make a new picture from it). Rows below rows() are being
// written: a reader of the page looks at the first rows() rows only, and never writes to it.
// A reader that decodes in passes (a progressive JPEG shows its early scans as a coarse whole page)
// fills every row in its first pass, then rewrites them from the top in each later pass; it writes
// rows that are already shown only while it holds pixelLock(), which a painter of the page holds
// too.
class RowProgress {
 public:
  // ---- decoding thread ----
  void publish(const QImage &page);
  void setRows(int rows);  // rows finished so far in the current pass, from the top
  // The page is whole at the quality of the passes so far; the next pass rewrites it from the top.
  void nextPass();
  // The page's damage (see pageDamage), reported here rather than marked on the shared page, which
  // would copy it; the load's caller marks it once the page is its own (markDamage).
  void setDamage(const QString &what);
  // ---- any thread ----
  QImage page() const;     // null until published
  // Rows that may be read: those written by any pass so far (a later pass rewrites them in place).
  int rows() const { return rows_.load(std::memory_order_acquire); }
  int pass() const { return pass_.load(std::memory_order_acquire); }  // 0 = the first
  int passRows() const { return passRows_.load(std::memory_order_acquire); }  // done in the current pass
  std::mutex &pixelLock() const { return pixels_; }
  // The rows a coarse first pass covers, as the viewer asks for them while the load runs (it may
  // learn its screen after the load started); 0 = as LoadOptions::firstPassRows said.
  void setFirstPassRows(int rows) { firstPassRows_.store(rows, std::memory_order_relaxed); }
  int firstPassRows() const { return firstPassRows_.load(std::memory_order_relaxed); }
  // Marks the end of the load (its caller does, after it took the result or the error).
  void finish();
  bool finished() const;
  // Waits until `rows` rows are finished or the load has ended.
  void waitFor(int rows) const;
  // After the load: drops the shared reference to the page and marks `page` (the load's result)
  // with the damage reported, if any.
  void markDamage(QImage &page);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  QImage page_;
  QString damage_;
  std::atomic<int> rows_{0};
  std::atomic<int> pass_{0};
  std::atomic<int> passRows_{0};
  std::atomic<int> firstPassRows_{0};
  mutable std::mutex pixels_;
  bool finished_ = false;
};

// Page decodes started in this process (each load of a page is one; tests check that opening a
// picture decodes it once).
int64_t decodesStarted();

struct LoadOptions {
  VectorSettings vector;
  // A hint for formats that decode at a reduced scale (JPEG in steps of 1/2, 1/4, 1/8; WebP; SVG):
  // the result is the smallest such scale that still covers this size, so it may be up to twice
  // as large. 8-bit PNGs that are not interlaced are reduced by powers of two the same way, row by
  // row. Other formats decode at full size. Empty = full size.
  QSize maxSize;
  // Formats that decode from the top down (baseline JPEG) stop after this many rows when it is
  // positive; the image still has the page's full size and the rows below are black. A viewer shows
  // these first and replaces them with the whole page when that has been decoded. 0 = all rows.
  int topRows = 0;
  // Where a reader writes its page in several passes for a row sink (a progressive JPEG: a coarse
  // page from the first scans, then the final one), the coarse pass covers this many rows from the
  // top, the rows a viewer shows first; the final pass then costs no more than a plain decode's
  // output. 0 = the coarse pass covers the whole page.
  int firstPassRows = 0;
  // Set by another thread when the page is no longer wanted (the user stepped on): the decode stops
  // early and the load throws Result::Cancelled. JPEG checks it between rows; other formats before
  // decoding starts and once it has ended. Null = never cancelled.
  const std::atomic<bool> *cancel = nullptr;
  // Where readers that decode from the top down report their rows (see RowProgress). Null = none.
  RowProgress *rows = nullptr;
  // Orientation and colour management for display. Off by default: a load gives the stored pixels.
  // With the orientation applied, partial loads (topRows) are turned the same way as whole ones.
  DisplayOptions display;
};

// One page (1-based) decoded at `bitsPerPixel`: 0 = the file's own, else 1, 4, 8, 16, 24 or 32.
// Result formats: 1 → Format_Mono (dithered unless already bilevel), 4/8 → Format_Indexed8 (a palette
// of at most 16 / 256 colours), 16 → Format_RGB555, 24 → Format_RGB888, 32 → Format_ARGB32.
// Images come out upright (bottom-up BMP/TGA/SGI turned). Throws ComponentError.
QImage loadPage(const QString &path, int page = 1, int bitsPerPixel = 0, const LoadOptions &options = {});
QImage loadPageFromData(const QByteArray &data, int page = 1, int bitsPerPixel = 0,
                        const LoadOptions &options = {});

// A page decoded from a damaged file as far as its data go (a truncated JPEG gives the rows it
// holds) carries a description of the damage; empty for a whole page. Conversions keep it.
QString pageDamage(const QImage &page);

// Pages firstPage .. firstPage + count - 1 (count -1: through the last page), each as loadPage()
// gives it; the file is opened and parsed once, so loading every page of a long fax stays linear.
// The bitmaps together may not exceed the memory limit. Throws ComponentError (PageOutOfRange
// when a page is beyond the file).
std::vector<QImage> loadPages(const QString &path, int firstPage, int count, int bitsPerPixel = 0,
                              const LoadOptions &options = {});

// Convert a bitmap to a bits per pixel as above (0 returns it unchanged).
QImage convertToDepth(const QImage &image, int bitsPerPixel);
// Bits per pixel of a QImage as the engine reports it (1, 8, 16, 24, 32).
int bitsPerPixelOf(const QImage &image);

// ---------------------------------------------------------------------------------------------
// Thumbnails

// Thumbnail colour depth of the browser: 0 = the file's own, 1 = 1 bit, 2 = 8 bits, 3 = 16 bits,
// 4 = 24 bits. Returns the bits per pixel to load with (0 for the file's own), or -1 when out of range.
int colourDepthBits(int colourDepth);

// Size of a thumbnail of a W × H image in an IW × IH cell: images larger than the cell in either
// direction are fitted (single-precision ratio test, halves rounded to even); smaller ones keep their size.
QSize thumbnailSize(int width, int height, int cellWidth, int cellHeight);

struct ThumbnailRequest {
  QString path;
  int page = 1;
  int cellWidth = 160;
  int cellHeight = 120;
  int colourDepth = 0;    // 0..4 as colourDepthBits
  bool invert = false;    // invert the result (fax files with the invert option)
  VectorSettings vector;  // how vector files are rasterised (the browser uses 2 × the cell)
  DisplayOptions display;  // the thumbnail is fitted by its upright size when the orientation applies
};

// Decode page `page` at reduced scale where the format allows and fit it into the cell by
// thumbnailSize(). When `info` is given it receives the file information read on the way.
// Throws ComponentError.
QImage thumbnail(const ThumbnailRequest &request, FileInfo *info = nullptr);

// ---------------------------------------------------------------------------------------------
// Transforms (pure: the input is not changed)

QImage invert(const QImage &image);  // colours inverted; alpha kept
QImage mirror(const QImage &image);  // left-right mirror image
QImage flip(const QImage &image);    // top-bottom mirror image
// Rotate clockwise by `hundredths` of a degree (any value; taken modulo 36000). The canvas grows to
// hold the whole turned image; uncovered corners get `fill` (0x00BBGGRR colour reference).
// Quarter turns are exact.
QImage rotate(const QImage &image, int hundredths, uint32_t fillColorRef = 0xFFFFFF);

enum class ResampleMode { Nearest = 0, Bilinear = 1, Smooth = 2 };
// Resample to exactly width × height (each ≥ 1). Smooth averages when reducing. Keeps the depth class
// (1-bit and palette images come back as 24-bit unless Nearest is used).
QImage resample(const QImage &image, int width, int height, ResampleMode mode = ResampleMode::Smooth);

// 0x00BBGGRR colour reference ↔ QColor.
QColor colorFromRef(uint32_t colorRef);

// ---------------------------------------------------------------------------------------------
// Saving

enum class SaveFormat { Jpeg, Png, Tiff, Bmp, Gif, Tga, Pbm, Pgm, Ppm, WebP };
enum class TiffCompression { None, Lzw, PackBits, Jpeg, Deflate, CcittG3, CcittG4 };

struct SaveOptions {
  SaveFormat format = SaveFormat::Png;
  int bitsPerPixel = 0;  // 0 = keep the bitmap's own; else 1, 4, 8, 16, 24, 32
  int quality = 85;      // JPEG / WebP quality 1..100
  TiffCompression tiffCompression = TiffCompression::Lzw;  // CCITT needs 1 bit per pixel
  bool progressive = false;                                // JPEG
};

// Save format for a catalogue format code (JPEG 10/21/23, PNG 75, TIFF codes with their compression,
// BMP 6, GIF 2, TGA 4, PBM/PGM/PPM 102-107, WebP 244); nullopt when none is writable here.
std::optional<SaveOptions> saveOptionsForFormatCode(int formatCode);

// Write `image` to `path`. The data go to a temporary file in the same folder that replaces the
// target only when it is complete, so a failed save leaves an existing file untouched.
// Throws ComponentError (Result::WriteFailed, InvalidArgument, Unsupported).
void save(const QImage &image, const QString &path, const SaveOptions &options);
// Load page `page` of `source` at its own depth and save it to `target` (same guarantees as save()).
void convertFile(const QString &source, int page, const QString &target, const SaveOptions &options);

// ---------------------------------------------------------------------------------------------
// Clipboard (call from the thread that owns the QGuiApplication)

// Put a bitmap on the system clipboard. Throws ComponentError(Result::Clipboard) when there is no
// application object or the image is empty.
void copyToClipboard(const QImage &image);
// The clipboard's image, or a null QImage when it holds none.
QImage imageFromClipboard();

}  // namespace ombrix::raster
