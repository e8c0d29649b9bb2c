// The typed hierarchical registry: hives of keys holding named, typed values, kept in one SQLite
// database per user ($OMBRIX_REGISTRY, else $XDG_CONFIG_HOME/ombrix/registry.sqlite).
//
// Contract:
// - Key and value names compare without regard to case and keep the case they were created with.
// - Values keep their REG_* type and their bytes exactly.
// - Every operation opens the database, works and closes; a write that returned is durable
//   (WAL with synchronous FULL) and several processes may read and write at once (busy timeout).
// - No operation waits longer than about 2 s for another process's lock; a write that gives up
//   keeps its value for this run (readValue) and it is written with a later write.
// - Results are the platform's error codes (kSuccess, kFileNotFound, ...), never exceptions;
//   storeProblem() says in words why the store itself failed (damaged, read-only, disk full, busy).
// - A store that cannot be written (read-only folder or file, full disk) is opened read-only: its
//   values can still be read, writes fail, and the unwritable-store notice runs once per process.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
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
  // True when the store could only be opened for reading.
  bool isReadOnly() const { return readOnly_; }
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
  friend long deleteKey(HKey hive, const QString &path);
  long openDb(bool forWrite);
  long useBatch();
  long refuseReadOnly();
  void failWrite();
  long deleteThisKey();
  void remember(const QString &name, uint32_t type, const QByteArray &data) const;
  sqlite3 *db_ = nullptr;
  bool borrowed_ = false;  // db_ is the write batch's connection, not ours to close
  bool readOnly_ = false;
  QString readOnlyWhy_;
  int64_t keyId_ = 0;
  HKey hive_ = 0;
  QString path_;
};

// Deletes one key below the hive without recursion: a key that still has subkeys is refused
// (kAccessDenied) so that nothing below it is lost silently. A hive itself cannot be deleted.
long deleteKey(HKey hive, const QString &path);

// Writes a value that this process changed, creating its key when needed. When `data` is what this
// process last read or wrote for the value and the store still holds one (perhaps another
// process's newer value), nothing is written and the result is kSuccess: two instances' different
// changes thus both survive. `*keyFailed` tells a key that could not be created from a failed write.
long writeChangedValue(HKey hive, const QString &path, const QString &name, uint32_t type, const QByteArray &data,
                       bool *keyFailed = nullptr);

// A value as this process sees it: one whose write the store could not take (see below) reads as
// written, else the stored value. Results as RegKey::queryValue (kFileNotFound for a missing key or
// value).
long readValue(HKey hive, const QString &path, const QString &name, uint32_t *type, QByteArray *data);

// Values whose write failed because of the store itself (busy past the bounded wait, read-only,
// disk full) are kept for this run: reads of this process see them (readValue, queryValue), and the
// next write transaction that gets the store (any later write, batch or close) writes them first.
// Whether such values are waiting.
bool hasKeptValues();

// Why the last registry operation of this thread failed when the store itself was the cause, in
// words for the user ("settings file /x/registry.sqlite is damaged: not a database", "... is
// read-only", "... cannot be written: disk full", "... is busy: ..."); empty when the store was fine
// (the key or value was simply missing).
QString storeProblem();

// Notes that this process saw `data` of type `type` as the value `name` of key `path` (used for the
// default a reader got for a missing value, so that writing that default back counts as unchanged).
void rememberSeen(HKey hive, const QString &path, const QString &name, uint32_t type, const QByteArray &data);

// Called once per process, with storeProblem()'s text, the first time the store proves unwritable
// (opened read-only, or a write failed because it is read-only or the disk is full). The default
// logs a warning; the program installs one that tells the user. Returns the previous handler.
using StoreNotice = std::function<void(const QString &problem)>;
StoreNotice setUnwritableStoreNotice(StoreNotice notice);
// Forgets that the notice ran, so that the next unwritable store notifies again (tests).
void resetUnwritableStoreNotice();

// Gathers every registry write made on this thread during its lifetime into one transaction with
// one bounded wait for the store's write lock (taken at the first write, so a batch that writes
// nothing never waits). When the store stays busy for `waitMs`, the batch gives up with a logged
// warning: its writes fail at once and are lost, nothing else is. Reads go on working. Batches
// nest; the outermost one commits when it ends.
class WriteBatch {
 public:
  explicit WriteBatch(int waitMs = 2000);
  ~WriteBatch();
  WriteBatch(const WriteBatch &) = delete;
  WriteBatch &operator=(const WriteBatch &) = delete;
  // False once the batch gave up (busy store, or a failed commit).
  bool ok() const;

 private:
  bool outer_ = false;
};

// Replaces %NAME% by the environment variable NAME; unknown names stay as they are.
QString expandEnvironmentStrings(const QString &text);

}  // namespace ombrix::win
