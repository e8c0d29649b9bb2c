// The table of format readers, in order of precedence. Formats are recognised by their content
// only, never by the file's ending:
// - long, unambiguous signatures first: JPEG, PNG, GIF, TIFF, BMP, RIFF/WebP, PSD, JPEG 2000, EPS,
//   the metafiles;
// - then short or weak signatures: DCX, PhotoCD, ICO/CUR, the headerless DIB, PCX, SGI, Sun raster,
//   MS Paint, FLIC, XWD, HEIF, SVG, XPM, XBM, PNM;
// - then formats recognised only by a plausible header that fits the file: TGA, WBMP;
// - libvips (with its ImageMagick loader) last, for everything else.
// Each reader lives in its own file (format_<name>.cpp, format_tiff.cpp, format_metafile.cpp,
// vipsio.cpp) with its sniffer and its format facts.
#include "platform/raster/rasterdetail.h"

namespace ombrix::raster::detail {

namespace {

// Constant-initialised: no constructor runs for it and no destructor at exit, so a worker that is
// still probing a file while the process ends never reads a destroyed table.
constinit const Reader *const kReaders[] = {
    &jpegReader, &pngReader,  &gifReader,  &tiffReader, &bmpReader,   &webpReader,   &psdReader,
    &jpeg2000Reader, &epsReader, &wmfReader, &emfReader, &dcxReader,  &pcdReader,    &icoReader,
    &dibReader,  &pcxReader,  &sgiReader,  &sunrasReader, &mspReader, &flicReader,   &xwdReader,
    &heifReader, &svgReader,  &xpmReader,  &xbmReader,  &pnmReader,   &tgaReader,    &wbmpReader,
    &vipsReader,
};

}  // namespace

const Reader *const *ReaderTable::begin() const { return std::begin(kReaders); }
const Reader *const *ReaderTable::end() const { return std::end(kReaders); }

ReaderTable readers() { return {}; }

const Reader *findReader(const uint8_t *data, size_t size) {
  for (const Reader *r : readers())
    if (r->sniff(data, size)) return r;
  return nullptr;
}

}  // namespace ombrix::raster::detail
