// ombrix-cli thumbs DIR [--size N|WxH] [--depth D] [--out DIR] [--jobs N] [--no-cache] [-0]: runs
// the thumbnail browse over a folder (accepted names, folder order, files in parallel) through the
// shared thumbnail cache as the explorer does, optionally writing each thumbnail as PNG, with one
// line per file and a summary line that counts the thumbnails read from the cache; with -0, one
// record of three NUL-ended fields instead (number, the name's exact bytes, the rest).
#include <QElapsedTimer>
#include <QFileInfo>

#include "clifiles.h"
#include "command.h"
#include "platform/runtime/filenames.h"
#include "thumbs/browsecore.h"
#include "thumbs/thumbcache.h"

namespace {

// A name or message as one tab-separated field: backslash, tab, newline, carriage return and the
// other control characters are written as \\, \t, \n, \r and \xHH, so that every file is one line
// and every line has its columns whatever the file's name holds.
QString field(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '\t': out += QLatin1String("\\t"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
          out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else if (ombrix::hasRawBytes(QString(c)))  // a byte of a name that is not UTF-8
          out += ombrix::displayFileName(QString(c));
        else
          out += c;
    }
  }
  return out;
}

bool parseSize(const QString &text, int &w, int &h) {
  const QStringList parts = text.toLower().split(QLatin1Char('x'));
  bool okW = false, okH = true;
  if (parts.size() == 1) {
    w = h = parts[0].toInt(&okW);
  } else if (parts.size() == 2) {
    w = parts[0].toInt(&okW);
    h = parts[1].toInt(&okH);
  } else {
    return false;
  }
  return okW && okH && w >= 1 && h >= 1 && w <= 4096 && h <= 4096;
}

int runThumbs(const QStringList &args, QTextStream &out, QTextStream &err) {
  const char *usage =
      "usage: ombrix-cli thumbs DIR [--size N|WxH] [--depth D] [--out DIR] [--jobs N] [--no-cache] [-0]\n";
  QString dir, outDir;
  int cellW = 160, cellH = 120, depth = 0, jobs = 0;
  bool useCache = true, nulRecords = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    const bool hasValue = i + 1 < args.size();
    bool ok = true;
    if (a == QLatin1String("--size")) {
      ok = hasValue && parseSize(args[++i], cellW, cellH);
    } else if (a == QLatin1String("--depth")) {
      depth = hasValue ? args[++i].toInt(&ok) : -1;
      ok = ok && depth >= 0 && depth <= 4;
    } else if (a == QLatin1String("--jobs")) {
      jobs = hasValue ? args[++i].toInt(&ok) : 0;
      ok = ok && jobs >= 1 && jobs <= 256;
    } else if (a == QLatin1String("--no-cache")) {
      useCache = false;
    } else if (a == QLatin1String("-0")) {
      nulRecords = true;
    } else if (a == QLatin1String("--out")) {
      ok = hasValue;
      if (ok) outDir = args[++i];
    } else if (!a.startsWith(QLatin1String("--")) && dir.isEmpty()) {
      dir = a;
    } else {
      ok = false;
    }
    if (!ok) {
      err << "ombrix-cli thumbs: bad or incomplete argument '" << a << "'\n" << usage;
      return 2;
    }
  }
  if (dir.isEmpty()) {
    err << usage;
    return 2;
  }
  if (!ombrix::isListableFolder(dir)) {
    err << "ombrix-cli thumbs: " << ombrix::displayFileName(dir) << ": folder cannot be listed\n";
    return 1;
  }
  if (!outDir.isEmpty() && !ombrix::makeFolders(outDir)) {
    err << "ombrix-cli thumbs: " << ombrix::displayFileName(outDir) << ": output folder cannot be created\n";
    return 1;
  }

  ombrix::thumbs::BrowseCore core;
  core.cell().cellWidth = cellW;
  core.cell().cellHeight = cellH;
  core.cell().colourDepth = depth;
  core.cell().display = ombrix::thumbs::displayOptionsBySetting();  // as the explorer shows them
  core.setWorkers(jobs);
  // The explorer's cache, under the same option.
  if (useCache && ombrix::thumbs::SharedThumbCache::enabledBySetting())
    core.setSharedCache(
        std::make_shared<ombrix::thumbs::SharedThumbCache>(ombrix::thumbs::SharedThumbCache::defaultRoot()));
  // One line a file (the name escaped), or with -0 one record of three NUL-ended fields with the
  // name as its exact bytes; the details are the line's further columns.
  const auto report = [&](const QString &number, const QString &name, const QString &details) {
    if (!nulRecords) {
      out << number << "\t" << field(name) << "\t" << details << "\n";
      return;
    }
    out.flush();
    out.device()->write(number.toUtf8() + '\0' + ombrix::encodeFileName(name) + '\0' + details.toUtf8() + '\0');
  };
  int thumbnails = 0, skipped = 0, writeFailures = 0, cached = 0;
  core.hooks().insertThumbnail = [&](const ombrix::thumbs::FileResult &r, int itemNumber) {
    ++thumbnails;
    if (r.fromCache) ++cached;
    const ombrix::clsFileList &rec = r.record;
    QString details = QStringLiteral("%1x%2x%3 -> %4x%5\t%6")
                          .arg(rec.InfoWidth)
                          .arg(rec.InfoHeight)
                          .arg(rec.InfoBits)
                          .arg(r.thumbnail.width())
                          .arg(r.thumbnail.height())
                          .arg(rec.InfoFileFormat);
    if (r.fromCache) details += QStringLiteral("\t(cached)");
    if (!outDir.isEmpty()) {
      QString error;
      if (!ombrix::cli::writePng(r.thumbnail, outDir + QLatin1Char('/') + r.caption + QStringLiteral(".png"),
                                 &error)) {
        ++writeFailures;
        details += QStringLiteral("\t(not written: ") + field(error) + QLatin1Char(')');
      }
    }
    report(QString::number(itemNumber), r.caption, details);
  };
  core.hooks().fileSkipped = [&](const ombrix::thumbs::FileResult &r) {
    ++skipped;
    // The engine's descriptions usually start with the path, which the line already names.
    const QString prefix = r.path + QStringLiteral(": ");
    report(QStringLiteral("-"), r.caption,
         QStringLiteral("skipped: ") + field(r.error.startsWith(prefix) ? r.error.mid(prefix.size()) : r.error));
  };

  QElapsedTimer timer;
  timer.start();
  core.StartBrowse(QFileInfo(dir).absoluteFilePath());
  const double seconds = timer.nsecsElapsed() / 1e9;
  const QString summary = QStringLiteral("files %1, thumbnails %2, from cache %3, skipped %4, seconds %5")
                              .arg(core.candidates()->Count())
                              .arg(thumbnails)
                              .arg(cached)
                              .arg(skipped)
                              .arg(QString::number(seconds, 'f', 3));
  if (nulRecords) report(QStringLiteral("total"), QString(), summary);
  else out << summary << "\n";
  out.flush();
  if (writeFailures > 0) {
    err << "ombrix-cli thumbs: " << writeFailures << " thumbnail(s) could not be written\n";
    return 1;
  }
  return 0;
}

}  // namespace

OMBRIX_CLI_COMMAND(thumbs, "thumbs",
                   "  thumbs DIR [--size N|WxH] [--depth D] [--out DIR] [--jobs N] [--no-cache] [-0]\n"
                   "                            thumbnails of a folder's image files, in folder order: one\n"
                   "                            line a file, fields split by tabs; a backslash, tab, newline,\n"
                   "                            carriage return or other control character in a name is\n"
                   "                            written as \\\\, \\t, \\n, \\r or \\xHH; with -0 each file is\n"
                   "                            three fields ended by a NUL each: number (- when skipped,\n"
                   "                            total for the summary), the name's exact bytes, the rest",
                   runThumbs);
