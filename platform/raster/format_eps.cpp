// EPS: the binary header's TIFF or WMF preview when there is one (shown in place of the
// PostScript, which is never interpreted), else the bounding box for the natural size.
#include <cmath>
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

// Accepts either the 4-byte binary header, with at least 30 bytes so its offset table can be read,
// or a text file that starts with the PostScript comment.
bool epsSniff(const uint8_t *d, size_t n) {
  return (n >= 30 && std::memcmp(d, "\xc5\xd0\xd3\xc6", 4) == 0) ||
         (n >= 11 && std::memcmp(d, "%!PS-Adobe-", 11) == 0);
}

void epsInfo(const Source &s, int, FileInfo &info) {
  ByteReader r(s.data(), s.size());
  const uint8_t *ps = s.data();
  size_t psLen = s.size();
  info.formatCode = FormatCode::Eps;
  info.compression = QStringLiteral("None");
  if (r.startsWith(0, "\xc5\xd0\xd3\xc6", 4)) {
    // The binary header holds offset and length pairs for the PostScript section, the WMF preview
    // and the TIFF preview.
    const uint32_t psOff = r.le32(4), psSize = r.le32(8), wmfOff = r.le32(12), wmfLen = r.le32(16);
    const uint32_t tiffOff = r.le32(20), tiffLen = r.le32(24);
    // When the PostScript section lies outside the file, the whole file is searched for the
    // bounding box instead.
    if (r.has(psOff, psSize)) {
      ps = s.data() + psOff;
      psLen = psSize;
    }
    // A TIFF preview is used in preference to a WMF one. Its size, depth and resolution become
    // those of the page.
    if (tiffLen && r.has(tiffOff, tiffLen)) {
      FileInfo preview;
      tiffDecodeBuffer(s.data() + tiffOff, tiffLen, s.name(), 0, &preview);
      info.width = preview.width;
      info.height = preview.height;
      info.bitsPerPixel = preview.bitsPerPixel;
      info.xDpi = preview.xDpi;
      info.yDpi = preview.yDpi;
      info.formatCode = 63;  // EPS with an embedded TIFF preview
      return;
    }
    if (wmfLen && r.has(wmfOff, wmfLen)) {
      // The WMF bytes are copied into a Source of their own so that wmfInfo reads them as a
      // standalone file. The format code is then set again, after wmfInfo has filled `info`.
      const Source wmf = Source::fromData(
          QByteArray(reinterpret_cast<const char *>(s.data() + wmfOff), qsizetype(wmfLen)), s.name());
      wmfInfo(wmf, 1, info);
      info.formatCode = 64;  // EPS with an embedded WMF preview
      return;
    }
  }
  // Without a preview: the bounding box in points gives the natural size at 72 dpi.
  const QByteArray text(reinterpret_cast<const char *>(ps), qsizetype(std::min<size_t>(psLen, 64 * 1024)));
  const qsizetype at = text.indexOf("%%BoundingBox:");
  if (at < 0) corrupt(s, "EPS without a bounding box");
  const qsizetype eol = text.indexOf('\n', at);
  // Takes the text after the 14-character tag, up to the end of the line. For example,
  // "%%BoundingBox: 0 0 612 792" gives 612 by 792 points, which is 8.5 by 11 inches at 72 dpi.
  const QList<QByteArray> v = text.mid(at + 14, eol < 0 ? -1 : eol - at - 14).simplified().split(' ');
  if (v.size() < 4) corrupt(s, "EPS bounding box incomplete");
  const double x0 = v[0].toDouble(), y0 = v[1].toDouble(), x1 = v[2].toDouble(), y1 = v[3].toDouble();
  const double w = x1 - x0, h = y1 - y0;
  // The test is written negated so that NaN, sizes of zero or less, and sizes of 1e7 or more are
  // all refused.
  if (!(w > 0 && h > 0 && w < 1e7 && h < 1e7)) corrupt(s, "EPS bounding box invalid");
  info.width = int(std::lround(w));
  info.height = int(std::lround(h));
  info.bitsPerPixel = 24;
  info.isVector = true;
  info.xDpi = info.yDpi = 72;
}

QImage epsDecode(const Source &s, int, const FileInfo &info, const DecodeHints &hints) {
  ByteReader r(s.data(), s.size());
  // FileInfo keeps only the format code, so the preview's offset and length are read from the
  // header again. epsInfo checked that range before it chose this code.
  if (info.formatCode == 63) return tiffDecodeBuffer(s.data() + r.le32(20), r.le32(24), s.name(), 0, nullptr);
  if (info.formatCode == 64) {
    const Source wmf = Source::fromData(
        QByteArray(reinterpret_cast<const char *>(s.data() + r.le32(12)), qsizetype(r.le32(16))), s.name());
    FileInfo wi;
    wmfInfo(wmf, 1, wi);
    return metafileDecode(wmf, 1, wi, hints);
  }
  // A file for which epsInfo found no preview raises Unsupported here instead of producing an
  // image.
  fail(Result::Unsupported,
       QStringLiteral("%1: PostScript without a preview image is not rendered (no interpreter is used)")
           .arg(s.name()));
}

}  // namespace

constinit const Reader epsReader{"eps", epsSniff, epsInfo, epsDecode};

}  // namespace ombrix::raster::detail
