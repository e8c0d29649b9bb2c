// Candidate files of a browse: the name filter, the folder listing in browse order and file times.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "filedata/filerecords.h"
#include "platform/runtime/variant.h"

namespace ombrix::thumbs {

// Error numbers of the headless browse (raised as ComponentError, source "ztThumb.BrowseCore").
inline constexpr int32_t kErrFolderNotListable = errNumber(0x80044A01u);

// The 99 accepted name endings, upper case, four characters each.
const QStringList &acceptedEndings();

// True when a file name qualifies for browsing: the name without surrounding blanks has at least five
// characters and its last four characters, trimmed and upper-cased, are an accepted ending
// (".JPG", "JPEG", "TIFF", …). Entries without a dot match longer extensions: x.jpeg and x.tiff
// qualify; x.gif does not.
bool isAcceptedImageName(const QString &name);

// Today's date without a time of day.
AutomationDate today();

// Names of the files of a folder that a browse lists: regular files only (no subfolders, no names
// starting with "." — this platform's hidden files —, no sockets, pipes or devices), in alphabetical
// order without regard to case (ties broken by the exact name, so the order is stable).
// Throws ComponentError(kErrFolderNotListable) when the folder does not exist or cannot be read.
QStringList listFolder(const QString &folder);

// The browse's candidates: every listed name that passes the name filter, as a clsFileInfo with the
// full path (folder + "/" + name) and the file's times from clsFile::GetFileTimeInfo (today's date
// for all three when they cannot be read), in listing order and without keys. Throws like listFolder.
std::shared_ptr<clsFileInfos> collectCandidates(const QString &folder);

}  // namespace ombrix::thumbs
