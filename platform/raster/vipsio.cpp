// libvips: the general fallback reader (last in the probe table), shrink-on-load thumbnails of
// huge images, and encoders for formats Qt does not write.
//
// libvips is started once, lazily (its modules cost ~46 ms to load), with one worker thread per
// image (the engine parallelises by file) and no operation cache. Its ImageMagick loader is
// allowed, but ImageMagick may not run external programs: a policy file that denies every
// delegate is put on ImageMagick's configuration path before it starts.
#include <vips/vips.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <mutex>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster::detail {

namespace {

void denyMagickDelegates() {
  if (qEnvironmentVariableIsSet("OMBRIX_ALLOW_MAGICK_DELEGATES") ||
      qEnvironmentVariableIsSet("MAGICK_CONFIGURE_PATH"))
    return;
  // A private folder of this process (created with mkdtemp, removed at exit): nobody else can
  // put a policy of their own there.
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ombrix-magick-XXXXXX"));
  if (!folder.isValid()) return;
  const QString dir = folder.path();
  QFile policy(dir + QStringLiteral("/policy.xml"));
  const QByteArray text =
      "<policymap>\n"
      "  <policy domain=\"delegate\" rights=\"none\" pattern=\"*\"/>\n"
      "  <policy domain=\"coder\" rights=\"none\" "
      "pattern=\"{PS,PS2,PS3,EPS,EPSI,EPSF,PDF,XPS,SVG,MSVG,MVG,TEXT,"
      "LABEL,HTTP,HTTPS,URL,FTP,MSL,SHOW,WIN,X,EPHEMERAL}\"/>\n"
      "</policymap>\n";
  if (!policy.open(QIODevice::WriteOnly | QIODevice::Truncate) || policy.write(text) != text.size()) return;
  policy.close();
  qputenv("MAGICK_CONFIGURE_PATH", dir.toLocal8Bit());
}

[[noreturn]] void vipsFail(Result r, const QString &name, const char *what) {
  QString detail = QString::fromUtf8(vips_error_buffer()).trimmed();
  vips_error_clear();
  if (detail.size() > 300) detail = detail.left(300);
  if (detail.isEmpty()) fail(r, QStringLiteral("%1: %2").arg(name, QLatin1String(what)));
  fail(r, QStringLiteral("%1: %2 (%3)").arg(name, QLatin1String(what), detail.replace('\n', ' ')));
}

// Owns one VipsImage reference.
struct Img {
  VipsImage *p = nullptr;
  Img() = default;
  explicit Img(VipsImage *image) : p(image) {}
  ~Img() {
    if (p) g_object_unref(p);
  }
  Img(const Img &) = delete;
  Img &operator=(const Img &) = delete;
  Img(Img &&o) noexcept : p(o.p) { o.p = nullptr; }
  Img &operator=(Img &&o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
};

const char *loaderFor(const Source &s) {
  vipsEnsureStarted();
  const char *loader = vips_foreign_find_load_buffer(s.data(), s.size());
  if (!loader) vips_error_clear();
  return loader;
}

Img open(const Source &s, int page) {
  const char *loader = loaderFor(s);
  if (!loader) fail(Result::UnknownFormat, QStringLiteral("%1: unknown file format").arg(s.name()));
  VipsImage *out = nullptr;
  // The loaders that know pages take "page"; the others have one page only.
  const QByteArray lower = QByteArray(loader).toLower();
  const bool paged = lower.contains("tiff") || lower.contains("gif") || lower.contains("heif") ||
                     lower.contains("magick") || lower.contains("webp");
  if (paged && page > 1)
    out = vips_image_new_from_buffer(s.data(), s.size(), "", "page", page - 1, "access",
                                     VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
  else
    out = vips_image_new_from_buffer(s.data(), s.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                     VIPS_FAIL_ON_ERROR, nullptr);
  if (!out) vipsFail(Result::Corrupt, s.name(), "the file cannot be read");
  return Img(out);
}

// Bring any libvips image to 8-bit sRGB (or grey) with alpha where it has one, then into a QImage.
QImage toQImage(VipsImage *in, const QString &name) {
  Img cur;
  g_object_ref(in);
  cur.p = in;
  const VipsInterpretation interp = vips_image_guess_interpretation(cur.p);
  const bool grey = interp == VIPS_INTERPRETATION_B_W || interp == VIPS_INTERPRETATION_GREY16;
  VipsImage *t = nullptr;
  if (vips_colourspace(cur.p, &t, grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, nullptr))
    vipsFail(Result::Corrupt, name, "colour conversion failed");
  cur = Img(t);
  if (vips_image_get_format(cur.p) != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(cur.p, &t, nullptr)) vipsFail(Result::Corrupt, name, "sample conversion failed");
    cur = Img(t);
  }
  const int bands = vips_image_get_bands(cur.p);
  const int w = vips_image_get_width(cur.p), h = vips_image_get_height(cur.p);
  checkDimensions(w, h, name);
  if (bands > 4) {
    if (vips_extract_band(cur.p, &t, 0, "n", 3, nullptr))
      vipsFail(Result::Corrupt, name, "band extraction failed");
    cur = Img(t);
  }
  const int nb = std::min(bands, 4);
  QImage::Format format = nb == 1 ? QImage::Format_Grayscale8
                                  : (nb == 2 ? QImage::Format_ARGB32
                                             : (nb == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888));
  QImage image = allocImage(w, h, format, name);
  size_t size = 0;
  void *mem = vips_image_write_to_memory(cur.p, &size);
  if (!mem) vipsFail(Result::Corrupt, name, "the image data cannot be decoded");
  const auto *src = static_cast<const uint8_t *>(mem);
  const size_t stride = size_t(w) * size_t(nb);
  if (size < stride * size_t(h)) {
    g_free(mem);
    fail(Result::Corrupt, QStringLiteral("%1: short image data").arg(name));
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = src + size_t(y) * stride;
    if (nb == 2) {
      auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
      for (int x = 0; x < w; ++x) out[x] = qRgba(row[2 * x], row[2 * x], row[2 * x], row[2 * x + 1]);
    } else {
      std::memcpy(image.scanLine(y), row, stride);
    }
  }
  g_free(mem);
  if (nb == 4) image = image.convertToFormat(QImage::Format_ARGB32);
  return image;
}

int magickCode(const char *magick) {
  if (!magick) return FormatCode::Other;
  const QByteArray m = QByteArray(magick).toUpper();
  if (m == "PCX") return FormatCode::Pcx;
  if (m == "DCX") return FormatCode::Dcx;
  if (m == "TGA") return FormatCode::Tga;
  if (m == "SGI") return FormatCode::SgiRaw;
  if (m == "SUN") return FormatCode::SunRaster;
  if (m == "XWD") return FormatCode::Xwd11;
  if (m == "PSD") return FormatCode::Psd;
  if (m == "BMP" || m == "BMP3") return FormatCode::BmpRaw;
  if (m == "ICO") return FormatCode::Ico;
  if (m == "CUR") return FormatCode::Cur;
  if (m == "XPM") return FormatCode::Xpm;
  if (m == "XBM") return FormatCode::Xbm;
  if (m == "WBMP") return FormatCode::Wbmp;
  if (m == "PICT") return 56;
  if (m == "CALS") return 50;
  if (m == "MAC") return 51;
  if (m == "WPG") return 54;
  if (m == "PAM" || m == "PFM") return FormatCode::Pam;
  return FormatCode::Other;
}

}  // namespace

void vipsEnsureStarted() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    denyMagickDelegates();
    ok = vips_init("ombrix") == 0;
    if (ok) {
      vips_concurrency_set(1);
      vips_cache_set_max(0);
      vips_cache_set_max_mem(0);
      vips_leak_set(FALSE);
    }
  });
  if (!ok) fail(Result::Unsupported, QStringLiteral("the image library could not be started"));
}

namespace {

bool vipsSniff(const uint8_t *d, size_t n) {
  if (!limits().generalFallback) return false;
  try {
    vipsEnsureStarted();
  } catch (const ComponentError &) {
    return false;
  }
  const char *loader = vips_foreign_find_load_buffer(d, n);
  if (!loader) vips_error_clear();
  return loader != nullptr;
}

}  // namespace

void vipsInfo(const Source &s, int page, FileInfo &info) {
  const char *loader = loaderFor(s);
  if (!loader) fail(Result::UnknownFormat, QStringLiteral("%1: unknown file format").arg(s.name()));
  Img image = open(s, 1);
  const int pages = vips_image_get_n_pages(image.p);
  info.pageCount = std::max(1, std::min(pages, limits().maxPages));
  if (page > 1 && page <= info.pageCount) image = open(s, page);
  info.width = vips_image_get_width(image.p);
  info.height = vips_image_get_page_height(image.p);
  const int bands = vips_image_get_bands(image.p);
  const VipsInterpretation interp = vips_image_get_interpretation(image.p);
  if (interp == VIPS_INTERPRETATION_CMYK)
    info.bitsPerPixel = bands >= 5 ? 32 : 24;
  else
    info.bitsPerPixel = bands == 1 ? 8 : (bands == 3 ? 24 : 32);
  const double xres = vips_image_get_xres(image.p), yres = vips_image_get_yres(image.p);
  // Resolution is in pixels per millimetre; 1.0 is libvips' "unknown" default.
  if (xres > 0 && yres > 0 && !(xres == 1.0 && yres == 1.0)) {
    info.xDpi = std::round(xres * 25.4 * 100) / 100;
    info.yDpi = std::round(yres * 25.4 * 100) / 100;
  }
  // Loaders are named by class ("VipsForeignLoadHeifBuffer").
  const QByteArray name = QByteArray(loader).toLower().replace("vipsforeignload", "").replace("buffer", "");
  if (name.startsWith("heif")) {
    info.formatCode = FormatCode::Heif;
    info.compression = QStringLiteral("HEVC/AV1");
  } else if (name.startsWith("jp2k")) {
    if (info.formatCode == 0) info.formatCode = FormatCode::Jp2;
  } else if (name.startsWith("magick")) {
    const char *magick = nullptr;
    if (vips_image_get_typeof(image.p, "magick-format"))
      vips_image_get_string(image.p, "magick-format", &magick);
    if (info.formatCode == 0) info.formatCode = magickCode(magick);
    info.formatName = QStringLiteral("magick:%1").arg(QString::fromLatin1(magick ? magick : "?").toLower());
  } else if (name.startsWith("jxl")) {
    info.formatCode = FormatCode::JpegXl;
    info.compression = QStringLiteral("JPEG XL");
  } else if (name.startsWith("ppm")) {
    info.formatCode = FormatCode::Pam;
  } else if (info.formatCode == 0) {
    info.formatCode = FormatCode::Other;
  }
  if (info.formatName == QLatin1String("vips")) info.formatName = QString::fromLatin1(name);
}

QImage vipsDecode(const Source &s, int page, const FileInfo &, const DecodeHints &) {
  Img image = open(s, page);
  const int pageHeight = vips_image_get_page_height(image.p);
  if (pageHeight < vips_image_get_height(image.p)) {
    VipsImage *t = nullptr;
    if (vips_crop(image.p, &t, 0, 0, vips_image_get_width(image.p), pageHeight, nullptr))
      vipsFail(Result::Corrupt, s.name(), "page cannot be cut out");
    image = Img(t);
  }
  return toQImage(image.p, s.name());
}

constinit const Reader vipsReader{"vips", vipsSniff, vipsInfo, nullptr};

QImage vipsThumbnail(const Source &s, int page, int width, int height) {
  vipsEnsureStarted();
  VipsImage *out = nullptr;
  const QByteArray option = page > 1 ? QByteArray("page=") + QByteArray::number(page - 1) : QByteArray();
  // Never rotate by an orientation field: ImageMagick sets one for bottom-up files that are
  // already upright after loading.
  const int rc =
      vips_thumbnail_buffer(const_cast<uint8_t *>(s.data()), s.size(), &out, std::max(width, 1), "height",
                            std::max(height, 1), "no_rotate", TRUE, "size", VIPS_SIZE_DOWN, "option_string",
                            option.constData(), "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
  if (rc || !out) vipsFail(Result::Corrupt, s.name(), "thumbnail cannot be made");
  Img image(out);
  return toQImage(image.p, s.name());
}

QByteArray vipsEncode(const QImage &source, const char *suffix, int quality, int bitsPerPixel) {
  vipsEnsureStarted();
  const bool alpha = source.hasAlphaChannel();
  const QImage rgb = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int bands = alpha ? 4 : 3;
  // Tightly packed rows for libvips.
  std::vector<uint8_t> packed(size_t(rgb.width()) * rgb.height() * bands);
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(packed.data() + size_t(y) * rgb.width() * bands, rgb.constScanLine(y),
                size_t(rgb.width()) * bands);
  Img image(vips_image_new_from_memory(packed.data(), packed.size(), rgb.width(), rgb.height(), bands,
                                       VIPS_FORMAT_UCHAR));
  if (!image.p) vipsFail(Result::WriteFailed, QStringLiteral("(bitmap)"), "image cannot be prepared");
  QByteArray options = QByteArray(suffix);
  if (options == ".gif") {
    const int bits = bitsPerPixel <= 0 || bitsPerPixel > 8 ? 8 : bitsPerPixel;
    options += "[bitdepth=" + QByteArray::number(bits) + "]";
  } else if (options == ".webp") {
    options += "[Q=" + QByteArray::number(std::clamp(quality, 1, 100)) + "]";
  }
  void *buf = nullptr;
  size_t len = 0;
  if (vips_image_write_to_buffer(image.p, options.constData(), &buf, &len, nullptr) || !buf)
    vipsFail(Result::WriteFailed, QStringLiteral("(bitmap)"), "encoding failed");
  QByteArray bytes(static_cast<const char *>(buf), qsizetype(len));
  g_free(buf);
  return bytes;
}

}  // namespace ombrix::raster::detail
