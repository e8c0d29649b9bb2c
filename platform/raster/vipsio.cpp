// libvips: the general fallback reader (last in the probe table), shrink-on-load thumbnails of
// huge images, and encoders for formats Qt does not write.
//
// libvips is not linked into the program: its calls live in the module libombrix-vips.so
// (platform/raster/vips/), loaded and started once, the first time a file needs it, so that the
// sixty-odd libraries libvips depends on cost nothing at start-up. The module is looked for in the
// installation's library folder (lib/<arch>/ombrix beside bin/), then in the build's module folder.
// Its ImageMagick loader is allowed, but ImageMagick may not run external programs: a policy file
// that denies every delegate is put on ImageMagick's configuration path before libvips starts.
#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <mutex>

#include "platform/raster/rasterdetail.h"
#include "platform/raster/vips/vipsapi.h"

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

// The module's file name and where it is looked for, in order.
constexpr const char *kModuleName = "libombrix-vips.so";

QStringList moduleFolders() {
  QStringList folders;
  // The program's own folder, from the kernel (tests and tools have no application object).
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!exe.isEmpty()) folders << QDir::cleanPath(QFileInfo(exe).path() + QStringLiteral("/" OMBRIX_MODULES_FROM_BIN));
#ifdef OMBRIX_BUILD_DIR
  // Programs and tests of the build tree use the module the build made; an installed program
  // never looks there.
  const QString build = QDir(QStringLiteral(OMBRIX_BUILD_DIR)).canonicalPath();
  if (!build.isEmpty() && exe.startsWith(build + QLatin1Char('/'))) folders << build + QStringLiteral("/lib");
#endif
  return folders;
}

const OmbrixVipsApi *loadModule(QString &error) {
  QStringList tried;
  for (const QString &folder : moduleFolders()) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(kModuleName);
    if (!QFileInfo::exists(path)) {
      tried << path;
      continue;
    }
    // Never unloaded: libvips keeps threads and types registered for the life of the process.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      error = QStringLiteral("%1 cannot be loaded (%2)").arg(path, QString::fromLocal8Bit(dlerror()));
      return nullptr;
    }
    auto entry = reinterpret_cast<OmbrixVipsEntry>(dlsym(handle, OMBRIX_VIPS_ENTRY));
    const OmbrixVipsApi *api = entry ? entry() : nullptr;
    if (!api || api->abi != OMBRIX_VIPS_ABI) {
      error = QStringLiteral("%1 is not a module of this version of the program").arg(path);
      return nullptr;
    }
    return api;
  }
  error = QStringLiteral("%1 is missing (looked for %2)").arg(QLatin1String(kModuleName), tried.join(QStringLiteral(", ")));
  return nullptr;
}

[[noreturn]] void moduleFail(const OmbrixVipsApi &api, int status, Result r, const QString &name) {
  if (status == OMBRIX_VIPS_UNKNOWN_FORMAT)
    fail(Result::UnknownFormat, QStringLiteral("%1: unknown file format").arg(name));
  const QString what = QString::fromUtf8(api.lastWhat());
  QString detail = QString::fromUtf8(api.lastDetail()).trimmed();
  if (detail.size() > 300) detail = detail.left(300);
  if (detail.isEmpty()) fail(r, QStringLiteral("%1: %2").arg(name, what));
  fail(r, QStringLiteral("%1: %2 (%3)").arg(name, what, detail.replace('\n', ' ')));
}

// The started module, or a throw when it cannot be had.
const OmbrixVipsApi &vips() {
  static std::once_flag once;
  static const OmbrixVipsApi *api = nullptr;
  static QString error;
  std::call_once(once, [] {
    const OmbrixVipsApi *loaded = loadModule(error);
    if (!loaded) return;
    denyMagickDelegates();
    if (loaded->start() != OMBRIX_VIPS_OK) {
      error = QStringLiteral("libvips could not be started (%1)").arg(QString::fromUtf8(loaded->lastDetail()).trimmed());
      return;
    }
    api = loaded;
  });
  if (!api) fail(Result::Unsupported, QStringLiteral("the image library could not be started: %1").arg(error));
  return *api;
}

// Reads a prepared picture into a QImage (ARGB32 where it has alpha, as the engine's readers give).
QImage readPicture(const OmbrixVipsApi &api, OmbrixVipsPicture *picture, int w, int h, int bands,
                   const QString &name) {
  struct Closer {
    const OmbrixVipsApi &api;
    OmbrixVipsPicture *p;
    ~Closer() { api.close(p); }
  } closer{api, picture};
  checkDimensions(w, h, name);
  const QImage::Format format =
      bands == 1 ? QImage::Format_Grayscale8 : (bands == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  QImage image = allocImage(w, h, format, name);
  if (int rc = api.read(picture, image.bits(), size_t(image.bytesPerLine())))
    moduleFail(api, rc, Result::Corrupt, name);
  if (bands == 4) image = image.convertToFormat(QImage::Format_ARGB32);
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

void vipsEnsureStarted() { vips(); }

namespace {

bool vipsSniff(const uint8_t *d, size_t n) {
  if (!limits().generalFallback) return false;
  const OmbrixVipsApi *api = nullptr;
  try {
    api = &vips();
  } catch (const ComponentError &) {
    return false;
  }
  return api->findLoader(d, n) != nullptr;
}

}  // namespace

void vipsInfo(const Source &s, int page, FileInfo &info) {
  const OmbrixVipsApi &api = vips();
  OmbrixVipsHeader h{};
  if (int rc = api.header(s.data(), s.size(), page, &h)) moduleFail(api, rc, Result::Corrupt, s.name());
  info.pageCount = std::max(1, std::min(h.pages, limits().maxPages));
  info.width = h.width;
  info.height = h.pageHeight;
  if (h.cmyk)
    info.bitsPerPixel = h.bands >= 5 ? 32 : 24;
  else
    info.bitsPerPixel = h.bands == 1 ? 8 : (h.bands == 3 ? 24 : 32);
  // Resolution is in pixels per millimetre; 1.0 is libvips' "unknown" default.
  if (h.xres > 0 && h.yres > 0 && !(h.xres == 1.0 && h.yres == 1.0)) {
    info.xDpi = std::round(h.xres * 25.4 * 100) / 100;
    info.yDpi = std::round(h.yres * 25.4 * 100) / 100;
  }
  // Loaders are named by class ("VipsForeignLoadHeifBuffer").
  const QByteArray name = QByteArray(h.loader).toLower().replace("vipsforeignload", "").replace("buffer", "");
  if (name.startsWith("heif")) {
    info.formatCode = FormatCode::Heif;
    info.compression = QStringLiteral("HEVC/AV1");
  } else if (name.startsWith("jp2k")) {
    if (info.formatCode == 0) info.formatCode = FormatCode::Jp2;
  } else if (name.startsWith("magick")) {
    const char *magick = h.magick[0] ? h.magick : nullptr;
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
  const OmbrixVipsApi &api = vips();
  OmbrixVipsPicture *picture = nullptr;
  int w = 0, h = 0, bands = 0;
  if (int rc = api.openPage(s.data(), s.size(), page, &picture, &w, &h, &bands))
    moduleFail(api, rc, Result::Corrupt, s.name());
  return readPicture(api, picture, w, h, bands, s.name());
}

constinit const Reader vipsReader{"vips", vipsSniff, vipsInfo, nullptr};

QImage vipsThumbnail(const Source &s, int page, int width, int height) {
  const OmbrixVipsApi &api = vips();
  OmbrixVipsPicture *picture = nullptr;
  int w = 0, h = 0, bands = 0;
  if (int rc = api.openThumbnail(s.data(), s.size(), page, width, height, &picture, &w, &h, &bands))
    moduleFail(api, rc, Result::Corrupt, s.name());
  return readPicture(api, picture, w, h, bands, s.name());
}

QByteArray vipsEncode(const QImage &source, const char *suffix, int quality, int bitsPerPixel) {
  const OmbrixVipsApi &api = vips();
  const bool alpha = source.hasAlphaChannel();
  const QImage rgb = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int bands = alpha ? 4 : 3;
  // Tightly packed rows for libvips.
  std::vector<uint8_t> packed(size_t(rgb.width()) * rgb.height() * bands);
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(packed.data() + size_t(y) * rgb.width() * bands, rgb.constScanLine(y),
                size_t(rgb.width()) * bands);
  QByteArray options = QByteArray(suffix);
  if (options == ".gif") {
    const int bits = bitsPerPixel <= 0 || bitsPerPixel > 8 ? 8 : bitsPerPixel;
    options += "[bitdepth=" + QByteArray::number(bits) + "]";
  } else if (options == ".webp") {
    options += "[Q=" + QByteArray::number(std::clamp(quality, 1, 100)) + "]";
  }
  void *buf = nullptr;
  size_t len = 0;
  if (int rc = api.encode(packed.data(), rgb.width(), rgb.height(), bands, options.constData(), &buf, &len))
    moduleFail(api, rc, Result::WriteFailed, QStringLiteral("(bitmap)"));
  QByteArray bytes(static_cast<const char *>(buf), qsizetype(len));
  api.freeBytes(buf);
  return bytes;
}

}  // namespace ombrix::raster::detail
