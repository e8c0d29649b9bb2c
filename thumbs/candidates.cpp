/*
 * Picks a browse's candidate files from a folder. listFolder lists regular files and sorts them
 * case-insensitively; collectCandidates keeps the names that pass isAcceptedImageName and adds
 * each file's full path and times to a new clsFileInfos in that order. The name filter compares a
 * name's last four characters, upper-cased, against the fixed ending list. A folder that cannot be
 * listed throws ComponentError before anything is collected.
 */
#include "thumbs/candidates.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "fileobj/clsfile.h"
#include "platform/runtime/componenterror.h"
#include "platform/runtime/filenames.h"

namespace ombrix::thumbs {

const QStringList &acceptedEndings() {
  // Built once on the first call; each entry has four characters so it can be compared with a
  // name's last four characters.
  static const QStringList list = {
      ".ANI", ".AVI", ".AWD", ".BMP", ".CAL", "CALS", ".CG4", ".CGM", ".CIT", ".CLP", ".CMP", ".CUR", ".CUT",
      ".DCX", ".DGN", ".DIB", ".DRW", ".DWG", ".DWF", ".DXF", ".EMF", ".EPS", ".EXF", "EXIF", ".FAX", ".FLC",
      ".FLI", ".FPX", ".GBR", ".HGL", ".HPG", ".PGL", ".ICA", ".ICO", ".IFF", ".IMG", ".ITG", ".JPG", "JPEG",
      ".JIF", ".JFF", ".JTF", ".LAS", ".MAC", ".MPG", ".MSP", ".PBM", ".PCD", ".PCT", ".PCX", ".PGM", ".PNG",
      ".PLT", ".PPM", ".PSD", ".PSP", ".RAS", ".RAW", ".RLE", ".RGB", "RGBA", ".SGI", ".TGA", ".TIF", ".WFX",
      ".WPG", ".XBM", ".XPM", ".XWD", ".WMF", "WBMP", "TIFF", ".AFP", ".CMX", ".COT", ".FXM", "HPGL", ".IOC",
      "IOCA", ".MIL", "MPEG", ".ODA", ".PCL", "PICT", ".PTO", "PTOC", ".RDL", ".SCT", ".SHP", ".SMP", ".SVG",
      ".TG4", ".VWP", "VWPG", ".WBM", ".FXD", ".FXR", ".FXS", ".PNM"};
  return list;
}

bool isAcceptedImageName(const QString &name) {
  // Built once from the ending list so that each check is a set lookup: for "photo.jpeg" the last
  // four characters upper-cased are "JPEG" and match, while for "a.gif" they are ".GIF" and don't.
  static const QSet<QString> endings(acceptedEndings().begin(), acceptedEndings().end());
  const QString trimmed = trimSpaces(name);
  // A bare ending such as ".jpg" has four characters and is rejected; "x.jpg" has five and is
  // checked.
  if (trimmed.size() < 5) return false;
  return endings.contains(trimSpaces(trimmed.right(4)).toUpper());
}

AutomationDate today() {
  const QDate d = QDate::currentDate();
  return AutomationDate::fromParts(d.year(), d.month(), d.day());
}

QStringList listFolder(const QString &folder) {
  if (folder.isEmpty() || !isListableFolder(folder))
    throw ComponentError(kErrFolderNotListable, QStringLiteral("ztThumb.BrowseCore"),
                         QStringLiteral("Folder cannot be listed: %1").arg(displayFileName(folder)));
  // Regular files only (no dot files, sockets, pipes or devices; links to files count as the files),
  // listed from readdir so that names which are not UTF-8 are kept and open again.
  QStringList names = listFolderNames(folder, ListKind::Files);
  // Names equal apart from case are ordered by exact comparison, so "A.jpg" always comes before
  // "a.jpg" and the listing order is the same on every call.
  std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

std::shared_ptr<clsFileInfos> collectCandidates(const QString &folder) {
  const QStringList names = listFolder(folder);
  auto infos = std::make_shared<clsFileInfos>();
  const clsFile file;
  const QString prefix = file.AddBackslash(folder, QStringLiteral("/"));
  for (const QString &name : names) {
    if (!isAcceptedImageName(name)) continue;
    const QString path = prefix + name;
    AutomationDate created, modified, accessed;
    // Without readable times, all three dates become today, so every candidate still carries
    // dates.
    if (!file.GetFileTimeInfo(path, &created, &modified, &accessed)) created = modified = accessed = today();
    infos->Add(accessed, modified, created, path);
  }
  return infos;
}

}  // namespace ombrix::thumbs
