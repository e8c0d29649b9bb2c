// File names as the file system holds them: any bytes but "/" and NUL. Qt reads names as UTF-8 and
// turns bytes that are not UTF-8 into U+FFFD, so such a name could be listed but never opened again.
// These helpers convert losslessly instead: a byte that is not part of valid UTF-8 becomes one
// character of a private-use range (U+F780..U+F7FF for bytes 0x80..0xFF) and goes back to the same
// byte on the way out. Every place that lists names from the file system or opens, stats or writes a
// path passes through them; display text marks such bytes as "\xff".
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace ombrix {

// Name or path bytes from the file system (readdir, argv) to a QString that keeps every byte.
QString decodeFileName(QByteArrayView bytes);
// The exact bytes for open/stat/rename/readdir of a path held as decodeFileName made it.
QByteArray encodeFileName(const QString &name);
// Whether the name holds bytes that are not UTF-8 (so Qt's own file classes cannot open it).
bool hasRawBytes(const QString &name);
// Text for titles, status bars and messages: each undecodable byte is shown as "\xhh".
QString displayFileName(const QString &name);

// Qt's own file classes and dialogs read a name's undecodable bytes as U+FFFD each, so a path they
// hand back is lossy. `lossyFileName` is the text they show for a name kept by decodeFileName;
// `resolveLossyPath` maps a path they gave back to the name on disk: each part that does not exist
// as written is matched against its folder's entries as Qt shows them. A part that matches no entry
// stays as it is (a new name); nullopt when a part matches several entries (names that differ only
// in undecodable bytes, which Qt shows alike).
QString lossyFileName(const QString &name);
std::optional<QString> resolveLossyPath(const QString &path);

// Qt's file classes work for a path unless it holds raw bytes; these go through the bytes instead.
// Whether the path exists (symbolic links followed) and is a regular file / a folder.
bool fileExists(const QString &path);
bool isRegularFile(const QString &path);
bool isDirectory(const QString &path);
// Whether this user may list the folder (read and search permission).
bool isListableFolder(const QString &path);

// Names in a folder straight from readdir, decoded losslessly (Qt's QDir would turn undecodable
// bytes into U+FFFD and so list names that cannot be opened). `Files`: regular files, `Folders`:
// folders (symbolic links followed for both); names starting with "." are hidden and left out.
// An unreadable folder lists nothing. Unsorted.
enum class ListKind { Files, Folders };
QStringList listFolderNames(const QString &folder, ListKind kind);

// Whole content of a regular file by plain reads: a file that shrinks or grows while it is read gives
// the bytes read so far (no mapping, so no fault). Returns false and sets `error` on failure
// (errno text); `maxBytes` bounds the read.
bool readWholeFile(const QString &path, QByteArray &out, QString &error, qint64 maxBytes);

// Writes `bytes` to a temporary file beside `path` and renames it over `path` when complete, for
// paths Qt's QSaveFile cannot name (raw bytes). An existing file keeps its permissions; a new one
// gets 0666 less the umask. On failure the target is untouched, `error` says why ("disk full" for
// a full disk or quota) and false is returned.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &error);

// Copies the content of the regular file `source` to `target` through a temporary file beside the
// target, with the source's permission bits, so a failed copy leaves no half-written target. With
// `Replace` an existing target is replaced; with `KeepExisting` an existing target makes the copy
// fail ("file exists") and stays untouched. False with `error` (errno text, "disk full") on failure.
enum class CopyTarget { Replace, KeepExisting };
bool copyFileAtomically(const QString &source, const QString &target, CopyTarget mode, QString &error);

// Makes a folder and the missing folders above it (like mkdir -p); true when it exists afterwards.
bool makeFolders(const QString &path);

}  // namespace ombrix
