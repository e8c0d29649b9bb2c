// The typed hierarchical registry: hives of keys holding named, typed values, kept in one SQLite
// database per user ($OMBRIX_REGISTRY, else $XDG_CONFIG_HOME/ombrix/registry.sqlite).
//
// Contract:
// - Key and value names compare without regard to case and keep the case they were created with.
// - Values keep their REG_* type and their bytes exactly.
// - Every operation opens the database, works and closes; a write that returned is durable
//   (WAL with synchronous FULL) and several processes may read and write at once (busy timeout).
// - Results are the platform's error codes (kSuccess, kFileNotFound, ...), never exceptions.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct sqlite3;

namespace ombrix::win {

using HKey = uint32_t;
inline constexpr HKey HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKey HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKey HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKey HKEY_USERS = 0x80000003u;

enum RegType : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_DWORD_LITTLE_ENDIAN = 4,
  REG_DWORD_BIG_ENDIAN = 5,
  REG_LINK = 6,
  REG_MULTI_SZ = 7,
  REG_RESOURCE_LIST = 8,
  REG_FULL_RESOURCE_DESCRIPTOR = 9,
  REG_RESOURCE_REQUIREMENTS_LIST = 10,
};

// Result codes (the numbers callers compare with).
inline constexpr long kSuccess = 0;
inline constexpr long kFileNotFound = 2;
inline constexpr long kAccessDenied = 5;
inline constexpr long kInvalidHandle = 6;
inline constexpr long kInvalidData = 13;
inline constexpr long kInvalidParameter = 87;
inline constexpr long kMoreData = 234;
inline constexpr long kNoMoreItems = 259;
inline constexpr long kKeyHasChildren = 1020;
inline constexpr long kRegistryIoFailed = 1016;

// Name of one hive ("HKEY_LOCAL_MACHINE"); empty for a value that is no hive.
QString hiveName(HKey hive);
// Hive from its name (also the short forms HKLM, HKCU, HKCR, HKU); 0 when unknown.
HKey hiveFromName(const QString &name);

// Path of the registry database in use.
QString registryFilePath();

// An open key. Opening takes its own database connection, closed with the key.
class RegKey {
 public:
  RegKey();
  ~RegKey();
  RegKey(const RegKey &) = delete;
  RegKey &operator=(const RegKey &) = delete;

  // Opens an existing key ("A\B\C" below the hive; empty opens the hive itself).
  long open(HKey hive, const QString &path);
  // Opens a key, creating it and every missing key of its path.
  long create(HKey hive, const QString &path);
  void close();
  bool isOpen() const { return keyId_ != 0; }

  // Type and data of a value (empty name = the key's unnamed default value).
  long queryValue(const QString &name, uint32_t *type, QByteArray *data) const;
  long setValue(const QString &name, uint32_t type, const QByteArray &data);
  long deleteValue(const QString &name);
  // Value and subkey names by index in enumeration order (values in creation order, subkeys by name);
  // kNoMoreItems past the end.
  long enumValue(int index, QString *name) const;
  long enumKey(int index, QString *name) const;
  // Length in characters of the longest value name, and counts.
  long queryInfo(int *maxValueNameLength, int *valueCount = nullptr, int *subkeyCount = nullptr) const;

 private:
  long openDb();
  sqlite3 *db_ = nullptr;
  int64_t keyId_ = 0;
};

// Deletes one key below the hive without recursion: a key that still has subkeys is refused
// (kAccessDenied) so that nothing below it is lost silently. A hive itself cannot be deleted.
long deleteKey(HKey hive, const QString &path);

// Replaces %NAME% by the environment variable NAME; unknown names stay as they are.
QString expandEnvironmentStrings(const QString &text);

}  // namespace ombrix::win
