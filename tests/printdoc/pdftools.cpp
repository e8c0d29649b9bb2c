/*
 * Runs poppler's command-line tools as child processes and reads back their text output: the page
 * count, a page's size in points and the bit depth of each image in a PDF. It also renders a page,
 * or part of one, to an 8-bit greyscale image. Every tool goes through run. On a timeout or error,
 * run records a non-fatal test failure and returns an empty string, so the parsers return -1, an
 * empty size or an empty list instead of aborting the test. darkBox and darkShare then measure the
 * rendered pixels that fall below a threshold.
 */
#include "pdftools.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pdftools {

// After kill, the second wait reaps the child, so it does not outlive the call. Standard error is
// read only to explain a failure.
QString run(const QString &program, const QStringList &arguments, int timeoutMs) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int pageCount(const QString &pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(run(QStringLiteral("pdfinfo"), {pdf}));
  // Yields -1 when no line starts with "Pages:", including when run returned empty.
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF pageSizePoints(const QString &pdf, int page) {
  const QString out = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                                      QStringLiteral("-l"), QString::number(page), pdf});
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
  // From a "size: 612 x 792 pts" line, this yields QSizeF(612, 792).
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QImage renderPage(const QString &pdf, int page, int dpi) {
  return renderRegion(pdf, page, dpi, QRect());
}

// An empty region renders the whole page. -gray and -singlefile make pdftoppm write exactly base +
// ".pgm". If pdftoppm fails, that file is missing and the returned image is null. The temporary
// folder is removed only after the image has been loaded.
QImage renderRegion(const QString &pdf, int page, int dpi, const QRect &region) {
  QTemporaryDir dir;
  const QString base = dir.path() + QStringLiteral("/p");
  QStringList args{QStringLiteral("-gray"), QStringLiteral("-r"),         QString::number(dpi),
                   QStringLiteral("-f"),    QString::number(page),        QStringLiteral("-l"),
                   QString::number(page),   QStringLiteral("-singlefile")};
  if (!region.isEmpty()) {
    args << QStringLiteral("-x") << QString::number(region.x()) << QStringLiteral("-y")
         << QString::number(region.y()) << QStringLiteral("-W") << QString::number(region.width())
         << QStringLiteral("-H") << QString::number(region.height());
  }
  run(QStringLiteral("pdftoppm"), args << pdf << base);
  QImage image(base + QStringLiteral(".pgm"));
  return image.convertToFormat(QImage::Format_Grayscale8);
}

QList<int> imageBits(const QString &pdf) {
  QList<int> bits;
  const QStringList lines =
      run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
  // page num type width height color comp bpc enc ...; two header lines.
  for (int i = 2; i < lines.size(); ++i) {
    // Field 7 is the bpc column. Lines with eight or fewer fields, such as the trailing empty one,
    // are skipped.
    const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() > 7) bits.append(f[7].toInt());
  }
  return bits;
}

QRect darkBox(const QImage &grey, int threshold) {
  // The box starts inverted, so the first dark pixel sets it, and right stays -1 when none is
  // found. Reading one byte per pixel expects Grayscale8 input. For example, dark pixels at (3,5)
  // and (7,2) give corners (3,2) and (7,5), a 5 x 4 box.
  int left = grey.width(), top = grey.height(), right = -1, bottom = -1;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar *row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) {
      if (row[x] < threshold) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

double darkShare(const QImage &grey, const QRect &rect, int threshold) {
  // Clipping to the image keeps scanline reads in bounds. The count and the area are 64-bit, so 25
  // dark pixels in a 10 x 10 rectangle give 0.25.
  const QRect r = rect.intersected(grey.rect());
  if (r.isEmpty()) return 0;
  int64_t dark = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uchar *row = grey.constScanLine(y);
    for (int x = r.left(); x <= r.right(); ++x) dark += row[x] < threshold;
  }
  return double(dark) / (int64_t(r.width()) * r.height());
}

}  // namespace pdftools
