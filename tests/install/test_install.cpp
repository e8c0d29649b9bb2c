// The installed program, from a prefix: files in place, desktop files that the desktop's validators
// accept, the thumbnailer entry's command making thumbnails, the help found, the manual pages shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/raster/mimetypes.h"
#include "testutil.h"

namespace {

// The install prefix and the build folder come from build-time macros.
const QString kPrefix = QStringLiteral(OMBRIX_TEST_PREFIX);
const QString kId = QStringLiteral("org.ombrix.Ombrix");

struct Outcome {
  // code is -1 when the process crashed or did not finish in time.
  int code;
  QString out, err;
};

Outcome run(const QString &program, const QStringList &args,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  // Waits up to 60 seconds. On a timeout, the program's name goes into err so the failure message
  // says which one hung.
  if (!p.waitForFinished(60000)) return {-1, {}, program + " did not finish"};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString installed(const QString &relative) {
  return kPrefix + u'/' + relative;
}

QString data(const QString &name) {
  return testutil::sourceDir() + "/tests/data/install/" + name;
}

// The value of a key in a desktop-style file's first group.
QString entryValue(const QString &file, const QString &key) {
  // Returns the text after the first line in the file that starts with key followed by '='. It
  // returns an empty string if the file cannot be opened or has no such line. The '=' stops
  // "MimeType" from matching a longer key.
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key.toUtf8() + '=')) return QString::fromUtf8(line.mid(key.size() + 1));
  return QString();
}

}  // namespace

TEST(Install, EverythingIsInThePrefix) {
  for (const QString &file :
       QStringList{"bin/ombrix", "bin/ombrix-cli", "share/ombrix/Ombrix.hlp",
                   "share/applications/" + kId + ".desktop", "share/metainfo/" + kId + ".metainfo.xml",
                   "share/mime/packages/" + kId + ".xml", QString("share/thumbnailers/ombrix.thumbnailer"),
                   "share/icons/hicolor/scalable/apps/" + kId + ".svg", QString("share/man/man1/ombrix.1.gz"),
                   QString("share/man/man1/ombrix-cli.1.gz"), QString("share/doc/ombrix/copyright")})
    EXPECT_TRUE(QFileInfo(installed(file)).isFile()) << file.toStdString();
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    // Each size loads as a PNG of exactly that many pixels a side; a missing file gives a null
    // image and fails the check.
    const QImage icon(installed(QString("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId)));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
  }
  EXPECT_TRUE(QFileInfo(installed("bin/ombrix")).isExecutable());
  // Nothing leads back into the build folder: the programs run with it deleted.
  for (const char *program : {"bin/ombrix", "bin/ombrix-cli"}) {
    // readelf -d prints the dynamic section: the needed libraries and any run path. A build-folder
    // path or libvips/libcups there would mean the program depends on them at start-up.
    const Outcome dynamic = run("readelf", {"-d", installed(program)});
    ASSERT_EQ(dynamic.code, 0) << dynamic.err.toStdString();
    EXPECT_FALSE(dynamic.out.contains(QStringLiteral(OMBRIX_BUILD_DIR))) << program;
    // libvips and libcups (and the sixty libraries they bring) are loaded on first use, not at
    // start-up.
    EXPECT_FALSE(dynamic.out.contains(QStringLiteral("libvips"))) << program;
    EXPECT_FALSE(dynamic.out.contains(QStringLiteral("libcups"))) << program;
  }
  // The libvips module must still be installed on its own.
  EXPECT_TRUE(QFileInfo(installed(QStringLiteral(OMBRIX_TEST_MODULE_DIR "/libombrix-vips.so"))).isFile());
}

TEST(Install, DesktopEntryAndMetainfoPassTheirValidators) {
  const QString desktop = installed("share/applications/" + kId + ".desktop");
  const Outcome entry = run("desktop-file-validate", {desktop});
  EXPECT_EQ(entry.code, 0) << entry.out.toStdString() << entry.err.toStdString();
  // Empty output means the desktop file raised not even a warning.
  EXPECT_EQ(entry.out + entry.err, "");
  const Outcome meta =
      run("appstreamcli", {"validate", "--no-net", installed("share/metainfo/" + kId + ".metainfo.xml")});
  EXPECT_EQ(meta.code, 0) << meta.out.toStdString() << meta.err.toStdString();

  // The MIME types are the engine's, every one a type the desktop knows or the package defines.
  const QStringList types = entryValue(desktop, "MimeType").split(u';', Qt::SkipEmptyParts);
  // Same list and same order as the engine reports.
  EXPECT_EQ(types, ombrix::raster::readableMimeTypes());
  EXPECT_TRUE(types.contains("image/vnd.zbrush.pcx") && types.contains("image/tiff") &&
              types.contains("image/jpeg"));
  QFile shared("/usr/share/mime/packages/freedesktop.org.xml");
  QFile own(installed("share/mime/packages/" + kId + ".xml"));
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  // If the shared MIME database is absent, only the package's own definitions are searched.
  const QByteArray known =
      own.readAll() + (shared.open(QIODevice::ReadOnly) ? shared.readAll() : QByteArray());
  // A plain text search for type="…" in either file stands in for parsing the XML.
  for (const QString &type : types)
    EXPECT_TRUE(known.contains("type=\"" + type.toUtf8() + "\"")) << type.toStdString();
}

TEST(Install, EveryReaderNamesItsMimeTypes) {
  for (const ombrix::raster::ReaderMimeTypes &row : ombrix::raster::readerMimeTypes())
    EXPECT_FALSE(row.mimeTypes.isEmpty()) << row.reader.toStdString();
  const QStringList thumbnailed = ombrix::raster::thumbnailerMimeTypes();
  for (const char *type :
       {"image/vnd.zbrush.pcx", "image/x-dcx", "image/x-tga", "image/tiff", "image/vnd.adobe.photoshop",
        "image/x-sgi", "image/x-sun-raster", "image/wmf", "image/emf"})
    EXPECT_TRUE(thumbnailed.contains(type)) << type;
  // JPEG and PNG are readable but kept out of the thumbnailer list.
  EXPECT_FALSE(thumbnailed.contains("image/jpeg"));
  EXPECT_FALSE(thumbnailed.contains("image/png"));
}

TEST(Install, TheThumbnailerCommandMakesThumbnails) {
  const QString entry = installed("share/thumbnailers/ombrix.thumbnailer");
  // The first word must be a bare program name, so the desktop looks it up on PATH.
  const QStringList exec = entryValue(entry, "Exec").split(u' ', Qt::SkipEmptyParts);
  ASSERT_FALSE(exec.isEmpty());
  EXPECT_EQ(exec.first(), "ombrix-cli");
  EXPECT_TRUE(entryValue(entry, "MimeType").split(u';').contains("image/vnd.zbrush.pcx"));
  // The desktop runs the command by name through its PATH, with its own environment.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The installed bin folder comes first, so ombrix-cli resolves to the installed copy.
  env.insert("PATH", installed("bin") + ":/usr/bin:/bin");
  // Removed so the command runs without the test's platform setting.
  env.remove("QT_QPA_PLATFORM");
  QTemporaryDir out;
  for (const auto &[input, size] :
       {std::pair{"pcx_447x144.pcx", 128}, std::pair{"fax_g4_three_pages.tif", 256},
        std::pair{"../good/test-card-lossless.jp2", 96}}) {  // the last through the libvips module
    // The output is named after the input's file name, such as test-card-lossless.jp2.png in the
    // temporary folder.
    const QString png = out.filePath(QString("%1.png").arg(QFileInfo(input).fileName()));
    QStringList args;
    for (const QString &a : exec.mid(1)) {
      QString v = a;
      // Fills in the placeholders the entry uses: %s for the size, %i for the input and %o for the
      // output.
      v.replace("%s", QString::number(size)).replace("%i", data(input)).replace("%o", png);
      args << v;
    }
    const Outcome r = run(installed("bin/ombrix-cli"), args, env);
    EXPECT_EQ(r.code, 0) << input << ": " << r.err.toStdString();
    const QImage image(png, "png");
    // The longest side must equal the requested size: a 447 × 144 PCX asked for at 128 comes out
    // 128 wide.
    EXPECT_EQ(std::max(image.width(), image.height()), size) << input;
  }
}

TEST(Install, TheInstalledProgramFindsItsHelp) {
  const Outcome help = run(installed("bin/ombrix"), {"--help"});
  EXPECT_EQ(help.code, 0);
  // The help output ends with the path of the help file it found under the prefix.
  EXPECT_TRUE(help.out.endsWith("help file: " + installed("share/ombrix/Ombrix.hlp") + "\n"))
      << help.out.toStdString();
  // The install folder setting still wins.
  QTemporaryDir elsewhere;
  // Stores an install folder through ombrix-cli's reg command. From then on the program looks for
  // its help there instead of under the prefix.
  ASSERT_EQ(run(installed("bin/ombrix-cli"),
                {"reg", "set", "HKLM\\Software\\Zentrel\\Ombrix 1\\InstallDir", "App", elsewhere.path()})
                .code,
            0);
  const Outcome moved = run(installed("bin/ombrix"), {"--help"});
  // The folder is empty, so the program reports the help path there and adds "(not found)".
  EXPECT_TRUE(moved.out.endsWith("help file: " + elsewhere.path() + "/Ombrix.hlp (not found)\n"))
      << moved.out.toStdString();
}

TEST(Install, TheManualPagesRender) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MANWIDTH", "80");
  for (const char *page : {"ombrix", "ombrix-cli"}) {
    // -l renders the installed file rather than a page found by name, -P cat avoids a pager, and
    // MANWIDTH fixes the width at 80.
    const Outcome man =
        run("man", {"-P", "cat", "-l", installed(QString("share/man/man1/%1.1.gz").arg(page))}, env);
    EXPECT_EQ(man.code, 0) << man.err.toStdString();
    // The NAME section renders as "page - description".
    EXPECT_TRUE(man.out.contains(QString("%1 - ").arg(page))) << man.out.left(300).toStdString();
    EXPECT_TRUE(man.out.contains("SYNOPSIS"));
  }
}
