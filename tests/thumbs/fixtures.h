// Small image folders made by the tests.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace fixtures {

// Writes a w × h image of one colour with a diagonal line, in the format Qt's writer names.
inline void writeImage(const QString &path, int w, int h, const char *format,
                       QColor colour = QColor(40, 120, 200)) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  for (int i = 0; i < std::min(w, h); ++i) img.setPixel(i, i, qRgb(255, 255, 255));
  img.save(path, format);
}

inline void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

// A PNG signature followed by garbage: recognised as PNG, unreadable as one.
inline QByteArray corruptPng() {
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\x5a');
}

}  // namespace fixtures
