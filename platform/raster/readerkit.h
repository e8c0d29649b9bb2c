// Helpers the format readers share: error messages, Qt's image readers as a decoder, the size a
// vector page is rasterised at, palettes and PackBits. Internal to the raster engine.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>
#include <cstdint>

#include "platform/raster/rasterdetail.h"

namespace ombrix::raster::detail {

// Marks a page decoded only in part; pageDamage() gives `what` back.
void markDamaged(QImage &image, const QString &what);

// "<file>: <what>".
QString fileMessage(const Source &s, const char *what);
// Throws Result::Corrupt with "<file>: <what>".
[[noreturn]] void corrupt(const Source &s, const char *what);
[[noreturn]] void corrupt(const QString &name, const char *what);

// The engine's bits per pixel (1, 4, 8, 16, 24, 32) for a file's bits per pixel.
int bitsToBpp(int bits);

// Page `page` (1-based) through Qt's reader for `format`; with `scaledDecode` the reader decodes
// no larger than the hints' maxSize needs (formats that scale while decoding). Throws.
QImage qtDecode(const Source &s, const char *format, int page, const DecodeHints &hints, QSize natural,
                bool scaledDecode);

// Size to rasterise a vector page of natural size `natural` at, following the vector settings and
// the hints' maxSize (which never enlarges the page).
QSize vectorTarget(QSize natural, const DecodeHints &hints);

// An 8-bit palette image of w × h with `palette` (allocation checked against the limits).
QImage makeIndexed(int w, int h, const QString &name, const QVector<QRgb> &palette);
// `levels` evenly spaced greys from black to white.
QVector<QRgb> greyPalette(int levels);
// PackBits into exactly `outLen` bytes from [p, end); false when the data run short.
bool unpackBits(const uint8_t *p, const uint8_t *end, uint8_t *out, size_t outLen);

}  // namespace ombrix::raster::detail
