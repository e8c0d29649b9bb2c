// File checks and writes shared by the sub-commands that read an image file and write another.
#pragma once

#include <QImage>
#include <QString>
#include <QTextStream>

namespace ombrix::cli {

// Exit codes of every sub-command: done, not found, usage error, failure.
inline constexpr int kExitOk = 0, kExitNotFound = 1, kExitUsage = 2, kExitFailed = 3;

// An input file that can be read: 0, or the exit code after one line on `err` ("ombrix-cli CMD: …").
int checkInputFile(const QString &command, const QString &path, QTextStream &err);
// An output path whose folder exists and that is not itself a folder: 0, or the exit code after
// one line on `err`.
int checkOutputPath(const QString &command, const QString &path, QTextStream &err);

// Writes `image` as PNG through a temporary file renamed over `path`, so that a failed write leaves
// an older file of that name as it was.
bool writePng(const QImage &image, const QString &path, QString *error);

// The engine's description of a failure without the path it usually starts with, which the line
// that reports it already names.
QString withoutPath(const QString &description, const QString &path);

}  // namespace ombrix::cli
