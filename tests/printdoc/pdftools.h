// Reading PDF files back in the printing tests, through poppler's command-line tools.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace pdftools {

// Runs a program and returns its standard output; fails the calling test (EXPECT) on a non-zero
// exit and returns empty then.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 60000);
// Page count and the first page's size in points (pdfinfo).
int pageCount(const QString &pdf);
QSizeF pageSizePoints(const QString &pdf, int page = 1);
// Page `page` rendered at `dpi` as a greyscale image (pdftoppm).
QImage renderPage(const QString &pdf, int page, int dpi);
// Only the pixels of `region` (at `dpi`) of page `page`.
QImage renderRegion(const QString &pdf, int page, int dpi, const QRect &region);
// Bits per component of every image in the file (pdfimages -list).
QList<int> imageBits(const QString &pdf);
// The bounding box of pixels darker than `threshold`, empty when there are none.
QRect darkBox(const QImage &grey, int threshold = 128);
// Fraction of dark pixels inside a rectangle.
double darkShare(const QImage &grey, const QRect &rect, int threshold = 128);

}  // namespace pdftools
