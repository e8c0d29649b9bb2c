// ombrix-distgen: makes the build's desktop files from the engine's own tables.
//
//   ombrix-distgen fill IN OUT        IN with @MIME_TYPES@ / @THUMBNAILER_MIME_TYPES@ replaced by the
//                                     MIME types the raster engine reads / that need its thumbnailer
//   ombrix-distgen icon SVG SIZE OUT  the icon rendered as a SIZE × SIZE PNG
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>

#include "platform/raster/mimetypes.h"

namespace {

QString desktopList(const QStringList &types) {
  return types.join(u';') + u';';
}

int fail(const QString &text) {
  QTextStream(stderr) << "ombrix-distgen: " << text << "\n";
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 3 && args[0] == QLatin1String("fill")) {
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) return fail(args[1] + QStringLiteral(": cannot be read"));
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QStringLiteral("@MIME_TYPES@"), desktopList(ombrix::raster::readableMimeTypes()));
    text.replace(QStringLiteral("@THUMBNAILER_MIME_TYPES@"),
                 desktopList(ombrix::raster::thumbnailerMimeTypes()));
    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
      return fail(args[2] + QStringLiteral(": cannot be written"));
    return 0;
  }
  if (args.size() == 4 && args[0] == QLatin1String("icon")) {
    QSvgRenderer svg(args[1]);
    const int size = args[2].toInt();
    if (!svg.isValid() || size < 1) return fail(QStringLiteral("bad icon or size"));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    if (!image.save(args[3], "png")) return fail(args[3] + QStringLiteral(": cannot be written"));
    return 0;
  }
  return fail(QStringLiteral("usage: ombrix-distgen fill IN OUT | icon SVG SIZE OUT"));
}
