// File functions of the platform layer: first-match search with wildcards, attribute bits and file
// times, with the results the file object expects. Paths use "/".
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace ombrix::win {

// Attribute bits.
inline constexpr uint32_t kAttrReadOnly = 1;
inline constexpr uint32_t kAttrHidden = 2;
inline constexpr uint32_t kAttrSystem = 4;
inline constexpr uint32_t kAttrDirectory = 16;
inline constexpr uint32_t kAttrNormal = 128;

struct FindData {
  QString name;         // the matching name (file part only)
  uint32_t attributes;  // attribute bits of that entry
  int64_t size;
};

// First entry matching a path whose file part may hold "*" (any run of characters) and "?" (one
// character). An empty file part matches nothing.
std::optional<FindData> findFirstFile(const QString &pattern);

// Attribute bits of a path (symbolic links followed); nullopt when the path does not exist.
// Read-only: the file cannot be written by this user; hidden: its name starts with "."; directory;
// system: not a regular file or directory; normal when no other bit applies.
std::optional<uint32_t> fileAttributes(const QString &path);

// Whether a name matches a wildcard pattern ("*" and "?"), case-sensitively as the file system is.
bool wildcardMatch(const QString &pattern, const QString &name);

struct FileTimes {
  QDateTime creation;  // birth time where the file system keeps it, else the status change time
  QDateTime lastAccess;
  QDateTime lastWrite;
};
// Times of a regular file that can be opened for reading; nullopt otherwise. Local time.
std::optional<FileTimes> fileTimes(const QString &path);

}  // namespace ombrix::win
