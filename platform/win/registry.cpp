#include "registry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/runtime/errorlog.h"

// Failed statements are logged at debug level (QT_LOGGING_RULES="ombrix.registry.debug=true").
Q_LOGGING_CATEGORY(lcRegistry, "ombrix.registry", QtWarningMsg)

namespace ombrix::win {

namespace {

constexpr int kSchemaVersion = 1;
// The one bound on waiting for the store: every operation, and every write or batch of writes,
// waits at most this long for another process's lock (a write transaction of ours takes
// milliseconds, so only a stuck or foreign holder is ever waited out).
constexpr int kStoreWaitMs = 2000;

// Why the last operation of this thread failed, when the store was the cause.
thread_local QString tlsProblem;

// Statement wrapper: prepared on construction, finalised on destruction.
class Stmt {
 public:
  Stmt(sqlite3 *db, const char *sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
  ~Stmt() { sqlite3_finalize(st_); }
  bool ok() const { return ok_; }
  Stmt &bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Stmt &bind(int i, const QString &s) {
    const QByteArray u = s.toUtf8();
    sqlite3_bind_text(st_, i, u.constData(), u.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt &bindBlob(int i, const QByteArray &b) {
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(st_, i, b.isEmpty() ? "" : b.constData(), b.size(), SQLITE_TRANSIENT);
    return *this;
  }
  int step() { return ok_ ? sqlite3_step(st_) : SQLITE_ERROR; }
  int64_t int64(int c) const { return sqlite3_column_int64(st_, c); }
  QString text(int c) const {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st_, c)),
                             sqlite3_column_bytes(st_, c));
  }
  QByteArray blob(int c) const {
    const void *p = sqlite3_column_blob(st_, c);
    return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st_, c));
  }

 private:
  sqlite3_stmt *st_ = nullptr;
  bool ok_ = false;
};

// Runs SQL; the SQLite result code. The caller logs what a failure means.
int run(sqlite3 *db, const char *sql) {
  char *msg = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) qCDebug(lcRegistry) << "registry:" << sql << (msg ? msg : "");
  sqlite3_free(msg);
  return rc;
}

QString storeFileText() { return QStringLiteral("settings file ") + registryFilePath(); }

bool isSpaceError(int sys) { return sys == ENOSPC || sys == EDQUOT; }
bool isReadOnlyError(int sys) { return sys == EROFS || sys == EACCES || sys == EPERM; }

// The system error behind a SQLite failure, where SQLite's code comes from one.
int systemErrno(sqlite3 *db, int code) {
  const int primary = code & 0xFF;
  if (!db || (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY &&
              primary != SQLITE_FULL))
    return 0;
  return sqlite3_system_errno(db);
}

// Whether the store's file and folder refuse writing (read-only file system, no permission); SQLite's
// own code for it is often only "cannot open" for a side file.
bool storeRefusesWriting() {
  const QString path = registryFilePath();
  return ::access(QFile::encodeName(path).constData(), W_OK) != 0 ||
         ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0;
}

bool isReadOnlyFailure(sqlite3 *db, int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_READONLY || primary == SQLITE_PERM || isReadOnlyError(systemErrno(db, code)) ||
         ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && storeRefusesWriting());
}

// A store that can be read but not written: the read-only fallback applies.
bool isUnwritable(sqlite3 *db, int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_FULL || primary == SQLITE_CANTOPEN || isSpaceError(systemErrno(db, code)) ||
         isReadOnlyFailure(db, code);
}

// What a SQLite failure means for the user.
QString describeFailure(sqlite3 *db, int code) {
  const int primary = code & 0xFF;
  const int sys = systemErrno(db, code);
  const QString file = storeFileText();
  if (primary == SQLITE_NOTADB) return file + QStringLiteral(" is damaged: not a database");
  if (primary == SQLITE_CORRUPT) return file + QStringLiteral(" is damaged: ") + QString::fromUtf8(sqlite3_errstr(code));
  if (primary == SQLITE_FULL || isSpaceError(sys)) return file + QStringLiteral(" cannot be written: disk full");
  if (isReadOnlyFailure(db, code)) return file + QStringLiteral(" is read-only");
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return file + QStringLiteral(" is busy: another program holds its write lock");
  if (sys != 0) return file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(sys));
  return file + QStringLiteral(": ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// --- the unwritable-store notice ----------------------------------------------------------------

std::mutex gNoticeMutex;
StoreNotice gNotice;
bool gNoticeGiven = false;

void noteUnwritable(const QString &problem) {
  StoreNotice notice;
  {
    const std::lock_guard<std::mutex> lock(gNoticeMutex);
    if (gNoticeGiven) return;
    gNoticeGiven = true;
    notice = gNotice;
  }
  qCWarning(lcRegistry).noquote() << "registry: settings cannot be saved:" << problem;
  if (notice) notice(problem);
}

// --- values this process has seen ---------------------------------------------------------------

struct Seen {
  uint32_t type;
  QByteArray data;
};
std::mutex gSeenMutex;
QHash<QString, Seen> gSeen;

QString fold(const QString &name) { return name.toCaseFolded(); }

QStringList splitPath(const QString &path) {
  QStringList parts = path.split(QLatin1Char('\\'));
  parts.removeAll(QString());
  return parts;
}

QString seenKey(HKey hive, const QString &path, const QString &name) {
  return registryFilePath() + QChar(0x1F) + QString::number(hive) + QChar(0x1F) +
         fold(splitPath(path).join(QLatin1Char('\\'))) + QChar(0x1F) + fold(name);
}

void storeSeen(const QString &key, uint32_t type, const QByteArray &data) {
  const std::lock_guard<std::mutex> lock(gSeenMutex);
  gSeen.insert(key, Seen{type, data});
}

bool matchesSeen(const QString &key, uint32_t type, const QByteArray &data) {
  const std::lock_guard<std::mutex> lock(gSeenMutex);
  const auto it = gSeen.constFind(key);
  return it != gSeen.cend() && it->type == type && it->data == data;
}

// --- a busy store ------------------------------------------------------------------------------

thread_local std::chrono::steady_clock::time_point tlsBusySince;

// Waits for another connection's lock in steps of a millisecond or two, up to the bound (ms, in
// `bound`). SQLite's own handler sleeps up to 100 ms between tries, so a steady stream of another
// instance's short transactions can take the lock each time it is free and starve a waiter; polling
// this often gets its turn within the bound.
int busyWait(void *bound, int count) {
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) tlsBusySince = now;
  if (now - tlsBusySince >= std::chrono::milliseconds(reinterpret_cast<intptr_t>(bound))) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(count < 50 ? 500 : 2000));
  return 1;
}

void setStoreWait(sqlite3 *db, int ms) {
  sqlite3_busy_handler(db, busyWait, reinterpret_cast<void *>(intptr_t(ms)));
}

// --- values kept for this run -------------------------------------------------------------------
// A value whose write the store could not take (busy, read-only, disk full) stays in this process:
// reads see it, and the next write transaction that gets the store writes it first.

struct Pending {
  HKey hive;
  QString path, name;
  Seen value;
};
std::mutex gPendingMutex;
QHash<QString, Pending> gPending;  // by seenKey
using PendingList = QList<QPair<QString, Pending>>;

void keepPending(const QString &key, const Pending &p) {
  const std::lock_guard<std::mutex> lock(gPendingMutex);
  gPending.insert(key, p);
}

void dropPending(const QString &key) {
  const std::lock_guard<std::mutex> lock(gPendingMutex);
  gPending.remove(key);
}

// Forgets the kept values of one key (it was deleted).
void dropPendingOfKey(HKey hive, const QString &path) {
  const QString prefix = seenKey(hive, path, QString());
  const std::lock_guard<std::mutex> lock(gPendingMutex);
  for (auto it = gPending.begin(); it != gPending.end();)
    it = it.key().startsWith(prefix) ? gPending.erase(it) : std::next(it);
}

std::optional<Seen> pendingValue(const QString &key) {
  const std::lock_guard<std::mutex> lock(gPendingMutex);
  const auto it = gPending.constFind(key);
  if (it == gPending.cend()) return std::nullopt;
  return it->value;
}

// Once the transaction that wrote them committed: the store holds them, as this process saw them.
void confirmFlushed(PendingList &flushed) {
  for (const auto &[key, p] : std::as_const(flushed)) {
    storeSeen(key, p.value.type, p.value.data);
    const std::lock_guard<std::mutex> lock(gPendingMutex);
    const auto it = gPending.constFind(key);
    if (it != gPending.cend() && it->value.type == p.value.type && it->value.data == p.value.data)
      gPending.remove(key);
  }
  flushed.clear();
}

// --- write batches ------------------------------------------------------------------------------

struct Batch {
  int depth = 0;
  int waitMs = 0;
  sqlite3 *db = nullptr;
  bool begun = false;
  bool failed = false;
  QString problem;
  QList<QPair<QString, Seen>> seen;  // remembered once the batch commits
  PendingList flushed;               // kept values this batch wrote
};
thread_local Batch tlsBatch;

// Makes the database's folder (0700 when we create it) and the file itself (0600).
bool prepareFile(const QString &path) {
  const QFileInfo fi(path);
  const QString dir = fi.absolutePath();
  if (!QFileInfo::exists(dir)) {
    if (!QDir().mkpath(dir)) return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
  }
  if (!fi.exists()) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
  }
  return true;
}

int ensureSchema(sqlite3 *db) {
  int version = 0;
  {
    Stmt v(db, "PRAGMA user_version");
    const int rc = v.step();
    if (rc == SQLITE_ROW) version = static_cast<int>(v.int64(0));
    else if (rc != SQLITE_DONE) return sqlite3_extended_errcode(db);
  }
  if (version >= kSchemaVersion) return SQLITE_OK;
  int rc = run(db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK)
    rc = run(db,
             "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
             " name TEXT NOT NULL, lname TEXT NOT NULL, UNIQUE(parent, lname));"
             "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL,"
             " lname TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
             " UNIQUE(key, lname));"
             "INSERT OR IGNORE INTO keys(id,parent,name,lname) VALUES"
             " (1,0,'HKEY_CLASSES_ROOT','hkey_classes_root'),"
             " (2,0,'HKEY_CURRENT_USER','hkey_current_user'),"
             " (3,0,'HKEY_LOCAL_MACHINE','hkey_local_machine'),"
             " (4,0,'HKEY_USERS','hkey_users');"
             "PRAGMA user_version=1;");
  if (rc == SQLITE_OK) rc = run(db, "COMMIT");
  if (rc != SQLITE_OK) {
    rc = sqlite3_extended_errcode(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return rc;
}

// Opens a store that cannot be written for reading only: plainly when SQLite can share its
// side files, else as an immutable file (a store in WAL mode needs its side files even to read,
// and a read-only folder or a full disk cannot hold them).
sqlite3 *openForReading(const QString &path, int waitMs) {
  const QByteArray plain = QFile::encodeName(path);
  const QByteArray immutable = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
  for (const QByteArray &name : {plain, immutable}) {
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READONLY | (name == immutable ? SQLITE_OPEN_URI : 0);
    bool readable = false;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) == SQLITE_OK) {
      setStoreWait(db, waitMs);
      Stmt probe(db, "SELECT count(*) FROM keys");
      readable = probe.step() == SQLITE_ROW;
    }
    if (readable) return db;
    sqlite3_close_v2(db);
  }
  return nullptr;
}

// Opens the store: read-write in WAL mode, or, when it cannot be written, read-only with
// `*readOnlyWhy` saying why. Failures leave their reason in tlsProblem.
long connectStore(sqlite3 **out, QString *readOnlyWhy, int waitMs) {
  *out = nullptr;
  readOnlyWhy->clear();
  const QString path = registryFilePath();
  const bool prepared = prepareFile(path);
  const int sys = errno;
  if (!prepared && !QFileInfo::exists(path)) {
    tlsProblem = storeFileText() + (isSpaceError(sys) ? QStringLiteral(" cannot be created: disk full")
                                                      : QStringLiteral(" cannot be created: ") +
                                                            QString::fromLocal8Bit(std::strerror(sys)));
    noteUnwritable(tlsProblem);
    return kAccessDenied;
  }
  sqlite3 *db = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    // The busy timeout must be in force before the journal mode switch, which itself takes a lock.
    setStoreWait(db, waitMs);
    rc = run(db, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = run(db, "PRAGMA synchronous=FULL");
    if (rc == SQLITE_OK) rc = ensureSchema(db);
    if (rc == SQLITE_OK) {
      *out = db;
      // SQLite opens a write-protected file for reading only without saying so.
      if (sqlite3_db_readonly(db, "main") == 1) {
        *readOnlyWhy = storeFileText() + QStringLiteral(" is read-only");
        noteUnwritable(*readOnlyWhy);
      }
      return kSuccess;
    }
    rc = sqlite3_extended_errcode(db);
  }
  const QString why = describeFailure(db, rc);
  const bool unwritable = isUnwritable(db, rc);
  sqlite3_close_v2(db);
  if (unwritable) {
    noteUnwritable(why);
    if (sqlite3 *reader = openForReading(path, waitMs)) {
      *out = reader;
      *readOnlyWhy = why;
      return kSuccess;
    }
  }
  tlsProblem = why;
  return unwritable ? kAccessDenied : kRegistryIoFailed;
}

// Looks up the key id of a path below a hive; 0 when missing.
int64_t findKey(sqlite3 *db, int64_t parent, const QStringList &parts) {
  for (const QString &p : parts) {
    Stmt s(db, "SELECT id FROM keys WHERE parent=?1 AND lname=?2");
    s.bind(1, parent).bind(2, fold(p));
    if (s.step() != SQLITE_ROW) return 0;
    parent = s.int64(0);
  }
  return parent;
}

int64_t hiveId(HKey hive) {
  if (hive < HKEY_CLASSES_ROOT || hive > HKEY_USERS) return 0;
  return static_cast<int64_t>(hive - HKEY_CLASSES_ROOT) + 1;
}

// Id of a key path below `parent`, creating the keys that are missing; 0 when an insert failed.
int64_t ensureKey(sqlite3 *db, int64_t parent, const QStringList &parts) {
  for (const QString &part : parts) {
    Stmt find(db, "SELECT id FROM keys WHERE parent=?1 AND lname=?2");
    find.bind(1, parent).bind(2, fold(part));
    if (find.step() == SQLITE_ROW) {
      parent = find.int64(0);
      continue;
    }
    Stmt ins(db, "INSERT INTO keys(parent,name,lname) VALUES(?1,?2,?3)");
    ins.bind(1, parent).bind(2, part).bind(3, fold(part));
    if (ins.step() != SQLITE_DONE) return 0;
    parent = sqlite3_last_insert_rowid(db);
  }
  return parent;
}

// Writes a value of an existing key (nothing when the key is gone); the statement's result.
int upsertValue(sqlite3 *db, int64_t keyId, const QString &name, uint32_t type, const QByteArray &data) {
  Stmt st(db,
          "INSERT INTO vals(key,name,lname,type,data) SELECT ?1,?2,?3,?4,?5"
          " WHERE EXISTS(SELECT 1 FROM keys WHERE id=?1)"
          " ON CONFLICT(key,lname) DO UPDATE SET type=excluded.type, data=excluded.data");
  st.bind(1, keyId).bind(2, name).bind(3, fold(name)).bind(4, type).bindBlob(5, data);
  return st.step();
}

// Writes the values kept for this run into the write transaction open on `db`; what was written is
// listed in `flushed` (forgotten as kept once the transaction commits). A value that cannot be
// written stays kept; the transaction goes on.
void flushPending(sqlite3 *db, PendingList &flushed) {
  PendingList all;
  const QString thisStore = registryFilePath() + QChar(0x1F);
  {
    const std::lock_guard<std::mutex> lock(gPendingMutex);
    for (auto it = gPending.cbegin(); it != gPending.cend(); ++it)
      if (it.key().startsWith(thisStore)) all.append({it.key(), it.value()});
  }
  for (const auto &entry : std::as_const(all)) {
    const Pending &p = entry.second;
    const int64_t id = ensureKey(db, hiveId(p.hive), splitPath(p.path));
    if (id != 0 && upsertValue(db, id, p.name, p.value.type, p.value.data) == SQLITE_DONE) flushed.append(entry);
  }
  if (!flushed.isEmpty())
    qCInfo(lcRegistry) << "registry:" << flushed.size() << "setting(s) kept from an earlier busy store written";
}

// Takes the write lock for the batch of this thread (one bounded wait) and writes the values kept
// from earlier failures first; on failure the batch gives up: its writes fail at once, their values
// stay kept for this run.
void beginBatch(Batch &b) {
  QString readOnlyWhy;
  sqlite3 *db = nullptr;
  long rc = connectStore(&db, &readOnlyWhy, b.waitMs);
  QString problem = rc == kSuccess ? readOnlyWhy : tlsProblem;
  if (rc == kSuccess && readOnlyWhy.isEmpty()) {
    const int begin = run(db, "BEGIN IMMEDIATE");
    if (begin == SQLITE_OK) {
      setStoreWait(db, kStoreWaitMs);
      b.db = db;
      b.begun = true;
      flushPending(db, b.flushed);
      return;
    }
    problem = describeFailure(db, sqlite3_extended_errcode(db));
  }
  sqlite3_close_v2(db);
  b.failed = true;
  b.problem = problem;
  qCWarning(lcRegistry).noquote() << "registry: settings not saved now (kept for this run, written with a later "
                                     "change):"
                                  << problem;
  logIgnoredError("registry: settings not saved, store not writable in time");
}

// Statements that open and end a write: a transaction of its own (one bounded wait for the lock,
// then the values kept from earlier failures are written first), or a savepoint inside the batch.
struct WriteScope {
  sqlite3 *db;
  bool nested;
  PendingList flushed = {};
  int begin() {
    if (nested) return run(db, "SAVEPOINT regwrite");
    const int rc = run(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) flushPending(db, flushed);
    return rc;
  }
  int commit() {
    const int rc = run(db, nested ? "RELEASE regwrite" : "COMMIT");
    if (rc == SQLITE_OK) confirmFlushed(flushed);
    return rc;
  }
  void rollback() {
    if (nested) {
      run(db, "ROLLBACK TO regwrite");
      run(db, "RELEASE regwrite");
    } else {
      run(db, "ROLLBACK");
    }
  }
};

}  // namespace

QString hiveName(HKey hive) {
  switch (hive) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    default: return {};
  }
}

HKey hiveFromName(const QString &name) {
  const QString n = name.toUpper();
  if (n == "HKEY_CLASSES_ROOT" || n == "HKCR") return HKEY_CLASSES_ROOT;
  if (n == "HKEY_CURRENT_USER" || n == "HKCU") return HKEY_CURRENT_USER;
  if (n == "HKEY_LOCAL_MACHINE" || n == "HKLM") return HKEY_LOCAL_MACHINE;
  if (n == "HKEY_USERS" || n == "HKU") return HKEY_USERS;
  return 0;
}

QString registryFilePath() {
  const QByteArray env = qgetenv("OMBRIX_REGISTRY");
  if (!env.isEmpty()) return QFile::decodeName(env);
  QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + "/.config";
  return config + "/ombrix/registry.sqlite";
}

RegKey::RegKey() = default;
RegKey::~RegKey() { close(); }

void RegKey::close() {
  if (db_ && !borrowed_) sqlite3_close_v2(db_);
  db_ = nullptr;
  borrowed_ = false;
  readOnly_ = false;
  keyId_ = 0;
}

long RegKey::openDb(bool forWrite) {
  close();
  tlsProblem.clear();
  Batch &b = tlsBatch;
  if (b.depth > 0) {
    if (forWrite && !b.begun && !b.failed) beginBatch(b);
    if (forWrite && b.failed) {
      tlsProblem = b.problem;
      return kRegistryIoFailed;
    }
    if (b.begun) {
      db_ = b.db;
      borrowed_ = true;
      return kSuccess;
    }
  }
  QString readOnlyWhy;
  const long rc = connectStore(&db_, &readOnlyWhy, b.depth > 0 ? std::min(b.waitMs, kStoreWaitMs) : kStoreWaitMs);
  readOnly_ = !readOnlyWhy.isEmpty();
  readOnlyWhy_ = readOnlyWhy;
  return rc;
}

// Moves a key opened for reading onto the batch's connection before it writes.
long RegKey::useBatch() {
  Batch &b = tlsBatch;
  if (b.depth == 0 || borrowed_) return kSuccess;
  if (!b.begun && !b.failed) beginBatch(b);
  if (b.failed) {
    tlsProblem = b.problem;
    return kRegistryIoFailed;
  }
  sqlite3_close_v2(db_);
  db_ = b.db;
  borrowed_ = true;
  readOnly_ = false;
  return kSuccess;
}

// Records why a write failed (the last SQLite error of the connection).
void RegKey::failWrite() {
  const int code = sqlite3_extended_errcode(db_);
  tlsProblem = describeFailure(db_, code);
  if (isUnwritable(db_, code)) noteUnwritable(tlsProblem);
}

long RegKey::refuseReadOnly() {
  tlsProblem = readOnlyWhy_;
  return kAccessDenied;
}

void RegKey::remember(const QString &name, uint32_t type, const QByteArray &data) const {
  const QString key = seenKey(hive_, path_, name);
  if (borrowed_) tlsBatch.seen.append({key, Seen{type, data}});
  else storeSeen(key, type, data);
}

long RegKey::open(HKey hive, const QString &path) {
  const int64_t root = hiveId(hive);
  if (root == 0) {
    close();
    return kInvalidHandle;
  }
  if (long rc = openDb(false); rc != kSuccess) return rc;
  const int64_t id = findKey(db_, root, splitPath(path));
  if (id == 0) {
    close();
    return kFileNotFound;
  }
  keyId_ = id;
  hive_ = hive;
  path_ = path;
  return kSuccess;
}

long RegKey::create(HKey hive, const QString &path) {
  const int64_t root = hiveId(hive);
  if (root == 0) {
    close();
    return kInvalidHandle;
  }
  if (long rc = openDb(true); rc != kSuccess) return rc;
  if (readOnly_) {
    const long rc = refuseReadOnly();
    close();
    return rc;
  }
  WriteScope scope{db_, borrowed_};
  int64_t parent = 0;
  if (scope.begin() != SQLITE_OK) {
    tlsProblem = describeFailure(db_, sqlite3_extended_errcode(db_));
    close();
    return kRegistryIoFailed;
  }
  if ((parent = ensureKey(db_, root, splitPath(path))) == 0 || scope.commit() != SQLITE_OK) {
    failWrite();
    scope.rollback();
    close();
    return kRegistryIoFailed;
  }
  keyId_ = parent;
  hive_ = hive;
  path_ = path;
  return kSuccess;
}

long RegKey::queryValue(const QString &name, uint32_t *type, QByteArray *data) const {
  if (!isOpen()) return kInvalidHandle;
  if (const std::optional<Seen> kept = pendingValue(seenKey(hive_, path_, name))) {
    if (type) *type = kept->type;
    if (data) *data = kept->data;
    return kSuccess;
  }
  Stmt st(db_, "SELECT type, data FROM vals WHERE key=?1 AND lname=?2");
  st.bind(1, keyId_).bind(2, fold(name));
  const int rc = st.step();
  if (rc != SQLITE_ROW) {
    if (rc == SQLITE_DONE) return kFileNotFound;
    tlsProblem = describeFailure(db_, sqlite3_extended_errcode(db_));
    return kRegistryIoFailed;
  }
  const auto storedType = static_cast<uint32_t>(st.int64(0));
  const QByteArray stored = st.blob(1);
  if (!borrowed_) storeSeen(seenKey(hive_, path_, name), storedType, stored);
  if (type) *type = storedType;
  if (data) *data = stored;
  return kSuccess;
}

long RegKey::setValue(const QString &name, uint32_t type, const QByteArray &data) {
  if (!isOpen()) return kInvalidHandle;
  tlsProblem.clear();
  if (long rc = useBatch(); rc != kSuccess) return rc;
  if (readOnly_) return refuseReadOnly();
  WriteScope scope{db_, borrowed_};
  // The key may have been deleted by another process since it was opened: write only while it exists.
  long result = kSuccess;
  if (scope.begin() != SQLITE_OK || upsertValue(db_, keyId_, name, type, data) != SQLITE_DONE)
    result = kRegistryIoFailed;
  else if (sqlite3_changes(db_) == 0)
    result = 1018 /* key deleted */;
  else if (scope.commit() != SQLITE_OK)
    result = kRegistryIoFailed;
  if (result == kRegistryIoFailed) failWrite();
  if (result != kSuccess) {
    scope.rollback();
    return result;
  }
  dropPending(seenKey(hive_, path_, name));
  remember(name, type, data);
  return kSuccess;
}

long RegKey::deleteValue(const QString &name) {
  if (!isOpen()) return kInvalidHandle;
  tlsProblem.clear();
  if (long rc = useBatch(); rc != kSuccess) return rc;
  if (readOnly_) return refuseReadOnly();
  WriteScope scope{db_, borrowed_};
  long result = kSuccess;
  Stmt st(db_, "DELETE FROM vals WHERE key=?1 AND lname=?2");
  st.bind(1, keyId_).bind(2, fold(name));
  if (scope.begin() != SQLITE_OK || st.step() != SQLITE_DONE)
    result = kRegistryIoFailed;
  else if (sqlite3_changes(db_) == 0)
    result = kFileNotFound;
  else if (scope.commit() != SQLITE_OK)
    result = kRegistryIoFailed;
  if (result == kRegistryIoFailed) failWrite();
  if (result != kSuccess) scope.rollback();
  // A value this run could not write is given up with it, even when the store had none.
  const bool hadKept = pendingValue(seenKey(hive_, path_, name)).has_value();
  dropPending(seenKey(hive_, path_, name));
  return result == kFileNotFound && hadKept ? kSuccess : result;
}

long RegKey::enumValue(int index, QString *name) const {
  if (!isOpen()) return kInvalidHandle;
  if (index < 0) return kNoMoreItems;
  Stmt st(db_, "SELECT name FROM vals WHERE key=?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
  st.bind(1, keyId_).bind(2, index);
  const int rc = st.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? kNoMoreItems : kRegistryIoFailed;
  if (name) *name = st.text(0);
  return kSuccess;
}

long RegKey::enumKey(int index, QString *name) const {
  if (!isOpen()) return kInvalidHandle;
  if (index < 0) return kNoMoreItems;
  Stmt st(db_, "SELECT name FROM keys WHERE parent=?1 ORDER BY lname LIMIT 1 OFFSET ?2");
  st.bind(1, keyId_).bind(2, index);
  const int rc = st.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? kNoMoreItems : kRegistryIoFailed;
  if (name) *name = st.text(0);
  return kSuccess;
}

long RegKey::queryInfo(int *maxValueNameLength, int *valueCount, int *subkeyCount) const {
  if (!isOpen()) return kInvalidHandle;
  Stmt v(db_, "SELECT coalesce(max(length(name)),0), count(*) FROM vals WHERE key=?1");
  v.bind(1, keyId_);
  if (v.step() != SQLITE_ROW) return kRegistryIoFailed;
  if (maxValueNameLength) *maxValueNameLength = static_cast<int>(v.int64(0));
  if (valueCount) *valueCount = static_cast<int>(v.int64(1));
  if (subkeyCount) {
    Stmt k(db_, "SELECT count(*) FROM keys WHERE parent=?1");
    k.bind(1, keyId_);
    if (k.step() != SQLITE_ROW) return kRegistryIoFailed;
    *subkeyCount = static_cast<int>(k.int64(0));
  }
  return kSuccess;
}

long RegKey::deleteThisKey() {
  if (!isOpen()) return kInvalidHandle;
  if (long rc = useBatch(); rc != kSuccess) return rc;
  if (readOnly_) return refuseReadOnly();
  WriteScope scope{db_, borrowed_};
  if (scope.begin() != SQLITE_OK) {
    tlsProblem = describeFailure(db_, sqlite3_extended_errcode(db_));
    return kRegistryIoFailed;
  }
  // Looked up again inside the transaction, so that check and delete see the same tree.
  long result = kRegistryIoFailed;
  const int64_t id = findKey(db_, hiveId(hive_), splitPath(path_));
  if (id == 0) {
    result = kFileNotFound;
  } else {
    Stmt children(db_, "SELECT count(*) FROM keys WHERE parent=?1");
    children.bind(1, id);
    if (children.step() == SQLITE_ROW && children.int64(0) > 0) {
      result = kAccessDenied;
    } else {
      Stmt dv(db_, "DELETE FROM vals WHERE key=?1");
      dv.bind(1, id);
      Stmt dk(db_, "DELETE FROM keys WHERE id=?1");
      dk.bind(1, id);
      if (dv.step() == SQLITE_DONE && dk.step() == SQLITE_DONE) result = kSuccess;
    }
  }
  if (result == kSuccess && scope.commit() != SQLITE_OK) result = kRegistryIoFailed;
  if (result == kRegistryIoFailed) failWrite();
  if (result != kSuccess) scope.rollback();
  else dropPendingOfKey(hive_, path_);
  return result;
}

long deleteKey(HKey hive, const QString &path) {
  tlsProblem.clear();
  if (splitPath(path).isEmpty()) return hiveId(hive) ? kAccessDenied : kInvalidHandle;
  RegKey key;
  if (long rc = key.open(hive, path); rc != kSuccess) return rc;
  return key.deleteThisKey();
}

long writeChangedValue(HKey hive, const QString &path, const QString &name, uint32_t type, const QByteArray &data,
                       bool *keyFailed) {
  if (keyFailed) *keyFailed = false;
  const QString seen = seenKey(hive, path, name);
  // This write replaces whatever this run kept of the value.
  dropPending(seen);
  if (matchesSeen(seen, type, data)) {
    // Unchanged in this run: whatever the store holds now stays, unless it holds nothing.
    RegKey key;
    if (key.open(hive, path) == kSuccess && key.queryValue(name, nullptr, nullptr) == kSuccess) {
      // Still a moment the user saved something: values kept from a busy store go in now.
      if (hasKeptValues()) key.create(hive, path);
      return kSuccess;
    }
  }
  RegKey key;
  long rc = key.create(hive, path);
  if (rc != kSuccess) {
    if (keyFailed) *keyFailed = true;
  } else {
    rc = key.setValue(name, type, data);
  }
  // The store itself failed (busy, read-only, full): the value holds for this run and is written
  // with the next write that gets the store.
  if (rc != kSuccess && !tlsProblem.isEmpty()) keepPending(seen, Pending{hive, path, name, Seen{type, data}});
  return rc;
}

long readValue(HKey hive, const QString &path, const QString &name, uint32_t *type, QByteArray *data) {
  tlsProblem.clear();
  if (const std::optional<Seen> kept = pendingValue(seenKey(hive, path, name))) {
    if (type) *type = kept->type;
    if (data) *data = kept->data;
    return kSuccess;
  }
  RegKey key;
  if (const long rc = key.open(hive, path); rc != kSuccess) return rc;
  return key.queryValue(name, type, data);
}

bool hasKeptValues() {
  const std::lock_guard<std::mutex> lock(gPendingMutex);
  return !gPending.isEmpty();
}

QString storeProblem() { return tlsProblem; }

void rememberSeen(HKey hive, const QString &path, const QString &name, uint32_t type, const QByteArray &data) {
  storeSeen(seenKey(hive, path, name), type, data);
}

StoreNotice setUnwritableStoreNotice(StoreNotice notice) {
  const std::lock_guard<std::mutex> lock(gNoticeMutex);
  std::swap(gNotice, notice);
  return notice;
}

void resetUnwritableStoreNotice() {
  const std::lock_guard<std::mutex> lock(gNoticeMutex);
  gNoticeGiven = false;
}

WriteBatch::WriteBatch(int waitMs) {
  Batch &b = tlsBatch;
  if (b.depth++ > 0) return;
  outer_ = true;
  b.waitMs = waitMs;
  b.begun = false;
  b.failed = false;
  b.problem.clear();
  b.seen.clear();
}

WriteBatch::~WriteBatch() {
  Batch &b = tlsBatch;
  --b.depth;
  if (!outer_) return;
  if (b.begun) {
    if (run(b.db, "COMMIT") == SQLITE_OK) {
      for (const auto &entry : std::as_const(b.seen)) storeSeen(entry.first, entry.second.type, entry.second.data);
      confirmFlushed(b.flushed);
    } else {
      const QString why = describeFailure(b.db, sqlite3_extended_errcode(b.db));
      qCWarning(lcRegistry).noquote() << "registry: the settings of this run are not saved:" << why;
      logIgnoredError("registry: commit of a write batch");
      sqlite3_exec(b.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(b.db);
  }
  b.db = nullptr;
  b.begun = false;
  b.seen.clear();
  b.flushed.clear();
}

bool WriteBatch::ok() const { return !tlsBatch.failed; }

QString expandEnvironmentStrings(const QString &text) {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QString out;
  int i = 0;
  while (i < text.size()) {
    const int start = text.indexOf(QLatin1Char('%'), i);
    if (start < 0) break;
    const int end = text.indexOf(QLatin1Char('%'), start + 1);
    if (end < 0) break;
    const QString name = text.mid(start + 1, end - start - 1);
    out += text.mid(i, start - i);
    if (!name.isEmpty() && env.contains(name)) {
      out += env.value(name);
      i = end + 1;
    } else {
      // Not a known variable: keep the first "%" and look again from the second.
      out += text.mid(start, end - start);
      i = end;
    }
  }
  out += text.mid(i);
  return out;
}

}  // namespace ombrix::win
