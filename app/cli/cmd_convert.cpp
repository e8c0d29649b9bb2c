// ombrix-cli convert IN OUT [--page N|--all] [--type EXT] [--bits B] [--quality Q]: the program's
// save/convert path from the shell. The type comes from --type or OUT's ending and is one of the save
// dialog's types; B and Q are that type's depths and quality. Every page is decoded and written to a
// temporary file beside its target first; the targets are replaced only when all pages are written,
// so a failed convert leaves every existing file as it was. With --all, a file of several pages
// gives OUT-1.EXT, OUT-2.EXT, …; multi-page inputs report one line per page on stderr.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <optional>
#include <vector>

#include "clifiles.h"
#include "command.h"
#include "filedialogs/cmdlgformats.h"
#include "platform/raster/rasterengine.h"
#include "platform/runtime/filenames.h"

namespace {

using namespace ombrix;
using namespace ombrix::cli;

const char *kUsage =
    "usage: ombrix-cli convert IN OUT [--page N|--all] [--type EXT] [--bits B] [--quality Q]\n";

// The save dialog's first type with this ending that offers `bits` (any depth when bits is 0).
const ui::ImageSaveFormat *formatFor(const QString &ending, int bits) {
  const QString pattern = QStringLiteral("*.") + ending.toLower();
  for (const ui::ImageSaveFormat &f : cmdlg::saveFormats()) {
    if (f.filter.patterns.contains(pattern, Qt::CaseInsensitive) &&
        (bits == 0 || f.bitsPerPixel.contains(bits)))
      return &f;
  }
  return nullptr;
}

// OUT for page `page` of a multi-page --all: the page number before the ending.
QString pageTarget(const QString &out, int page) {
  const QFileInfo fi(out);
  const QString suffix = fi.suffix();
  const QString base = suffix.isEmpty() ? fi.fileName() : fi.completeBaseName();
  const QString folder = out.left(out.size() - fi.fileName().size());  // as given, "" or ending in "/"
  return folder + base + u'-' + QString::number(page) + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

struct Pending {
  QString temp, target;
};

int runConvert(const QStringList &args, QTextStream &out, QTextStream &err) {
  QStringList files;
  QString type;
  int page = 1, bits = 0, quality = 85;
  bool all = false, pageGiven = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    const bool hasValue = i + 1 < args.size();
    bool ok = true;
    if (a == QLatin1String("--page")) {
      page = hasValue ? args[++i].toInt(&ok) : 0;
      ok = ok && page >= 1;
      pageGiven = true;
    } else if (a == QLatin1String("--all")) {
      all = true;
    } else if (a == QLatin1String("--type")) {
      ok = hasValue;
      if (ok) type = args[++i].toLower();
      if (type.startsWith(u'.')) type.remove(0, 1);
    } else if (a == QLatin1String("--bits")) {
      bits = hasValue ? args[++i].toInt(&ok) : 0;
      ok = ok && bits >= 1;
    } else if (a == QLatin1String("--quality")) {
      quality = hasValue ? args[++i].toInt(&ok) : 0;
      ok = ok && quality >= 1 && quality <= 100;
    } else if (a.startsWith(QLatin1String("--"))) {
      ok = false;
    } else {
      files << a;
    }
    if (!ok) {
      err << "ombrix-cli convert: bad or incomplete argument '" << a << "'\n" << kUsage;
      return kExitUsage;
    }
  }
  if (files.size() != 2 || (all && pageGiven)) {
    err << (all && pageGiven ? "ombrix-cli convert: --page and --all exclude each other\n" : "") << kUsage;
    return kExitUsage;
  }
  const QString in = files[0], target = files[1];
  if (type.isEmpty()) type = QFileInfo(target).suffix().toLower();
  if (type.isEmpty() || !formatFor(type, 0)) {
    err << "ombrix-cli convert: no type to write (name one with --type, e.g. png, jpg, tif, bmp, gif, tga, "
           "pbm, "
           "pgm, ppm, webp)\n";
    return kExitUsage;
  }
  if (bits != 0 && !formatFor(type, bits)) {
    err << "ombrix-cli convert: type " << type << " is not written at " << bits << " bits per pixel\n";
    return kExitUsage;
  }
  if (const int rc = checkInputFile(QStringLiteral("convert"), in, err)) return rc;
  if (const int rc = checkOutputPath(QStringLiteral("convert"), target, err)) return rc;

  const raster::FileInfo info = raster::fileInfo(in, 1);
  if (!info.ok()) {
    err << "ombrix-cli convert: " << in << ": " << withoutPath(info.error, in) << "\n";
    return info.result == int(raster::Result::FileNotFound) ? kExitNotFound : kExitFailed;
  }
  if (page > info.pageCount) {
    err << "ombrix-cli convert: " << in << ": has " << info.pageCount << " page(s), not " << page << "\n";
    return kExitFailed;
  }
  const int first = all ? 1 : page;
  const int last = all ? info.pageCount : page;
  const bool multiPage = info.pageCount > 1;

  std::vector<Pending> pending;
  auto dropPending = [&] {
    for (const Pending &p : pending) ::unlink(encodeFileName(p.temp).constData());
  };
  for (int p = first; p <= last; ++p) {
    const QString finalPath = all && multiPage ? pageTarget(target, p) : target;
    if (finalPath != target) {
      if (const int rc = checkOutputPath(QStringLiteral("convert"), finalPath, err)) {
        dropPending();
        return rc;
      }
    }
    const QFileInfo fi(finalPath);
    // Hidden, beside the target (so the rename stays on one file system), and unique to this run.
    Pending item{fi.dir().filePath(QStringLiteral(".%1.ombrix-convert-%2")
                                       .arg(fi.fileName())
                                       .arg(QCoreApplication::applicationPid())),
                 finalPath};
    try {
      const QImage image = raster::loadPage(in, p, 0);
      // The depth: the one asked for, else the page's own when the type offers it, else the type's own.
      const int own = raster::bitsPerPixelOf(image);
      const ui::ImageSaveFormat *format = formatFor(type, bits != 0 ? bits : own);
      if (!format) format = formatFor(type, 0);
      const int depth = bits != 0 ? bits : (format->bitsPerPixel.contains(own) ? own : format->defaultBits);
      const std::optional<raster::SaveOptions> options =
          cmdlg::saveOptionsForChoice(format->formatCode, depth, quality);
      if (!options)
        throw ComponentError(
            raster::kRasterErrorBase + int(raster::Result::Unsupported),
            QString::fromLatin1(raster::kRasterErrorSource),
            QStringLiteral("%1 cannot be written at %2 bits per pixel").arg(type).arg(depth));
      raster::save(cmdlg::prepareForChoice(image, *options), item.temp, *options);
    } catch (const ComponentError &e) {
      ::unlink(encodeFileName(item.temp).constData());
      dropPending();
      err << "ombrix-cli convert: " << in << ": " << withoutPath(e.description(), in) << "\n";
      return kExitFailed;
    }
    pending.push_back(item);
    if (multiPage) err << "page " << p << " of " << info.pageCount << " -> " << finalPath << "\n";
  }
  for (const Pending &p : pending) {
    if (::rename(encodeFileName(p.temp).constData(), encodeFileName(p.target).constData()) != 0) {
      dropPending();
      err << "ombrix-cli convert: " << p.target << ": cannot be replaced\n";
      return kExitFailed;
    }
  }
  out.flush();
  return kExitOk;
}

}  // namespace

OMBRIX_CLI_COMMAND(
    convert, "convert",
    "  convert IN OUT [--page N|--all] [--type EXT] [--bits B] [--quality Q]\n"
    "                            save a page (or every page) of IN in another format; EXT is\n"
    "                            png, jpg, tif, bmp, gif, tga, pbm, pgm, ppm or webp (default: OUT's\n"
    "                            ending); a failed convert leaves existing files untouched",
    runConvert);
