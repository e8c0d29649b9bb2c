#include "platform/raster/readerkit.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <cstring>
#include <mutex>

namespace ombrix::raster {

namespace {
// QImage text survives copies and format conversions, so the mark goes wherever the page goes.
const QString kDamageKey = QStringLiteral("ombrix.damage");
}  // namespace

QString pageDamage(const QImage &page) { return page.text(kDamageKey); }

QSize vectorPageSize(QSize natural, const VectorSettings &settings) {
  detail::DecodeHints hints;
  hints.vector = settings;
  return detail::vectorTarget(natural, hints);
}

namespace detail {

void markDamaged(QImage &image, const QString &what) { image.setText(kDamageKey, what); }

QString fileMessage(const Source &s, const char *what) {
  return QStringLiteral("%1: %2").arg(s.name(), QLatin1String(what));
}

void corrupt(const Source &s, const char *what) { fail(Result::Corrupt, fileMessage(s, what)); }

void corrupt(const QString &name, const char *what) {
  fail(Result::Corrupt, QStringLiteral("%1: %2").arg(name, QLatin1String(what)));
}

void updateQtAllocationLimit(const Limits &l) {
  QImageReader::setAllocationLimit(int(std::min<int64_t>(l.maxMemoryBytes / (1024 * 1024) + 1, INT32_MAX)));
}

int bitsToBpp(int bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// Qt's allocation limit is one process-wide value: it is set once here and again by setLimits(),
// never per read, so that readers on several threads do not race on it.
static void applyQtAllocationLimit() {
  static std::once_flag once;
  std::call_once(once, [] { updateQtAllocationLimit(limits()); });
}

QImage qtDecode(const Source &s, const char *format, int page, const DecodeHints &hints, QSize natural,
                bool scaledDecode) {
  QByteArray bytes = s.bytes();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The format is known from the content already: without this, Qt would first load every image
  // plugin (Qt Svg among them) and ask each whether it reads the data.
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  applyQtAllocationLimit();
  if (scaledDecode && hints.maxSize.isValid() && !hints.maxSize.isEmpty() && natural.isValid() &&
      (natural.width() > hints.maxSize.width() || natural.height() > hints.maxSize.height())) {
    reader.setScaledSize(natural.scaled(hints.maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  QImage image;
  for (int i = 1; i < page; ++i) {
    if (!reader.jumpToNextImage()) {
      // Readers without random access: read through the frames before the wanted one.
      if (!reader.read(&image)) fail(Result::PageOutOfRange, fileMessage(s, "page cannot be reached"));
    }
  }
  if (!reader.read(&image))
    fail(Result::Corrupt, QStringLiteral("%1: %2").arg(s.name(), reader.errorString()));
  return image;
}

QSize vectorTarget(QSize natural, const DecodeHints &hints) {
  QSize out = natural;
  const VectorSettings &v = hints.vector;
  if (v.viewportWidth > 0 && v.viewportHeight > 0) {
    out = natural.scaled(QSize(v.viewportWidth, v.viewportHeight), Qt::KeepAspectRatio);
  } else if (v.resolution > 0) {
    out = QSize(int(std::lround(natural.width() * std::min(v.resolution, 9600) / 96.0)),
                int(std::lround(natural.height() * std::min(v.resolution, 9600) / 96.0)));
  }
  if (hints.maxSize.isValid() && !hints.maxSize.isEmpty() && v.viewportWidth <= 0)
    out = out.boundedTo(natural.scaled(hints.maxSize, Qt::KeepAspectRatio));
  return out.expandedTo(QSize(1, 1));
}

QImage makeIndexed(int w, int h, const QString &name, const QVector<QRgb> &palette) {
  QImage image = allocImage(w, h, QImage::Format_Indexed8, name);
  image.setColorTable(palette);
  return image;
}

QVector<QRgb> greyPalette(int levels) {
  QVector<QRgb> p(levels);
  for (int i = 0; i < levels; ++i) {
    const int v = levels > 1 ? i * 255 / (levels - 1) : 0;
    p[i] = qRgb(v, v, v);
  }
  return p;
}

bool unpackBits(const uint8_t *p, const uint8_t *end, uint8_t *out, size_t outLen) {
  size_t i = 0;
  while (i < outLen) {
    if (p >= end) return false;
    const int8_t c = int8_t(*p++);
    if (c >= 0) {
      const size_t len = size_t(c) + 1;
      if (size_t(end - p) < len || outLen - i < len) return false;
      std::memcpy(out + i, p, len);
      p += len;
      i += len;
    } else if (c != -128) {
      const size_t len = size_t(1 - c);
      if (p >= end || outLen - i < len) return false;
      std::memset(out + i, *p++, len);
      i += len;
    }
  }
  return true;
}

}  // namespace detail

}  // namespace ombrix::raster
