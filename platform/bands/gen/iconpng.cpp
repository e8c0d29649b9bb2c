// ombrix-iconpng: renders the bands' SVG icons to PNG files once, at build time, so that the
// program shows its tools without parsing SVG (or loading Qt Svg) at start-up.
//
//   ombrix-iconpng OUTDIR QRC SIZES SVG...
//
// writes OUTDIR/NAME-SIZE.png for every SVG and size (SIZES: comma-separated pixel sizes) and QRC,
// a resource file listing them under the prefix /ombrix/bands/png.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

int fail(const QString &text) {
  QTextStream(stderr) << "ombrix-iconpng: " << text << "\n";
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 4) return fail(QStringLiteral("usage: ombrix-iconpng OUTDIR QRC SIZES SVG..."));
  const QDir out(args[0]);
  if (!out.mkpath(QStringLiteral("."))) return fail(args[0] + QStringLiteral(": cannot be made"));
  QList<int> sizes;
  for (const QString &s : args[2].split(u',')) {
    bool ok = false;
    const int size = s.toInt(&ok);
    if (!ok || size < 1 || size > 1024) return fail(QStringLiteral("bad size: ") + s);
    sizes << size;
  }
  QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/ombrix/bands/png\">\n");
  for (const QString &svgPath : args.mid(3)) {
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) return fail(svgPath + QStringLiteral(": not a valid SVG"));
    const QString name = QFileInfo(svgPath).completeBaseName();
    for (const int size : sizes) {
      // Rendered as Qt's SVG icon engine renders an icon of this size: the picture scaled to the
      // square and centred, antialiased, on a transparent ground.
      QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      QSizeF drawn = svg.defaultSize();
      drawn.scale(size, size, Qt::KeepAspectRatio);
      svg.render(&painter, QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn));
      painter.end();
      const QString file = QStringLiteral("%1-%2.png").arg(name).arg(size);
      if (!image.save(out.filePath(file), "png")) return fail(out.filePath(file) + QStringLiteral(": cannot be written"));
      qrc += QStringLiteral("    <file>%1</file>\n").arg(file);
    }
  }
  qrc += QStringLiteral("  </qresource>\n</RCC>\n");
  QSaveFile file(args[1]);
  if (!file.open(QIODevice::WriteOnly) || file.write(qrc.toUtf8()) < 0 || !file.commit())
    return fail(args[1] + QStringLiteral(": cannot be written"));
  return 0;
}
