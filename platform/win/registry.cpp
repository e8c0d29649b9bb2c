#include "registry.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRegistry, "ombrix.registry")

namespace ombrix::win {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 15000;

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
  int step() { return sqlite3_step(st_); }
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

bool exec(sqlite3 *db, const char *sql) {
  char *msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    qCWarning(lcRegistry) << "registry:" << sql << (msg ? msg : "");
    sqlite3_free(msg);
    return false;
  }
  return true;
}

QString fold(const QString &name) { return name.toCaseFolded(); }

QStringList splitPath(const QString &path) {
  QStringList parts = path.split(QLatin1Char('\\'));
  parts.removeAll(QString());
  return parts;
}

int64_t hiveId(HKey hive) {
  if (hive < HKEY_CLASSES_ROOT || hive > HKEY_USERS) return 0;
  return static_cast<int64_t>(hive - HKEY_CLASSES_ROOT) + 1;
}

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
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  keyId_ = 0;
}

long RegKey::openDb() {
  close();
  const QString path = registryFilePath();
  if (!prepareFile(path)) {
    qCWarning(lcRegistry) << "registry: cannot create" << path;
    return kAccessDenied;
  }
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    qCWarning(lcRegistry) << "registry: cannot open" << path << (db_ ? sqlite3_errmsg(db_) : "");
    close();
    return kAccessDenied;
  }
  // The busy timeout must be in force before the journal mode switch, which itself takes a lock.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (!exec(db_, "PRAGMA journal_mode=WAL") || !exec(db_, "PRAGMA synchronous=FULL")) {
    close();
    return kRegistryIoFailed;
  }
  int version = 0;
  {
    Stmt v(db_, "PRAGMA user_version");
    if (v.step() == SQLITE_ROW) version = static_cast<int>(v.int64(0));
  }
  if (version < kSchemaVersion) {
    const bool ok = exec(db_, "BEGIN IMMEDIATE") &&
                    exec(db_,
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
                         "PRAGMA user_version=1;") &&
                    exec(db_, "COMMIT");
    if (!ok) {
      exec(db_, "ROLLBACK");
      close();
      return kRegistryIoFailed;
    }
  }
  return kSuccess;
}

long RegKey::open(HKey hive, const QString &path) {
  const int64_t root = hiveId(hive);
  if (root == 0) {
    close();
    return kInvalidHandle;
  }
  if (long rc = openDb(); rc != kSuccess) return rc;
  const int64_t id = findKey(db_, root, splitPath(path));
  if (id == 0) {
    close();
    return kFileNotFound;
  }
  keyId_ = id;
  return kSuccess;
}

long RegKey::create(HKey hive, const QString &path) {
  const int64_t root = hiveId(hive);
  if (root == 0) {
    close();
    return kInvalidHandle;
  }
  if (long rc = openDb(); rc != kSuccess) return rc;
  if (!exec(db_, "BEGIN IMMEDIATE")) {
    close();
    return kRegistryIoFailed;
  }
  int64_t parent = root;
  for (const QString &part : splitPath(path)) {
    Stmt find(db_, "SELECT id FROM keys WHERE parent=?1 AND lname=?2");
    find.bind(1, parent).bind(2, fold(part));
    if (find.step() == SQLITE_ROW) {
      parent = find.int64(0);
      continue;
    }
    Stmt ins(db_, "INSERT INTO keys(parent,name,lname) VALUES(?1,?2,?3)");
    ins.bind(1, parent).bind(2, part).bind(3, fold(part));
    if (ins.step() != SQLITE_DONE) {
      exec(db_, "ROLLBACK");
      close();
      return kRegistryIoFailed;
    }
    parent = sqlite3_last_insert_rowid(db_);
  }
  if (!exec(db_, "COMMIT")) {
    exec(db_, "ROLLBACK");
    close();
    return kRegistryIoFailed;
  }
  keyId_ = parent;
  return kSuccess;
}

long RegKey::queryValue(const QString &name, uint32_t *type, QByteArray *data) const {
  if (!isOpen()) return kInvalidHandle;
  Stmt st(db_, "SELECT type, data FROM vals WHERE key=?1 AND lname=?2");
  st.bind(1, keyId_).bind(2, fold(name));
  const int rc = st.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? kFileNotFound : kRegistryIoFailed;
  if (type) *type = static_cast<uint32_t>(st.int64(0));
  if (data) *data = st.blob(1);
  return kSuccess;
}

long RegKey::setValue(const QString &name, uint32_t type, const QByteArray &data) {
  if (!isOpen()) return kInvalidHandle;
  // The key may have been deleted by another process since it was opened: write only while it exists.
  Stmt st(db_,
          "INSERT INTO vals(key,name,lname,type,data) SELECT ?1,?2,?3,?4,?5"
          " WHERE EXISTS(SELECT 1 FROM keys WHERE id=?1)"
          " ON CONFLICT(key,lname) DO UPDATE SET type=excluded.type, data=excluded.data");
  st.bind(1, keyId_).bind(2, name).bind(3, fold(name)).bind(4, type).bindBlob(5, data);
  if (st.step() != SQLITE_DONE) return kRegistryIoFailed;
  return sqlite3_changes(db_) > 0 ? kSuccess : 1018 /* key deleted */;
}

long RegKey::deleteValue(const QString &name) {
  if (!isOpen()) return kInvalidHandle;
  Stmt st(db_, "DELETE FROM vals WHERE key=?1 AND lname=?2");
  st.bind(1, keyId_).bind(2, fold(name));
  if (st.step() != SQLITE_DONE) return kRegistryIoFailed;
  return sqlite3_changes(db_) > 0 ? kSuccess : kFileNotFound;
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

long deleteKey(HKey hive, const QString &path) {
  const QStringList parts = splitPath(path);
  if (parts.isEmpty()) return hiveId(hive) ? kAccessDenied : kInvalidHandle;
  RegKey key;
  if (long rc = key.open(hive, path); rc != kSuccess) return rc;
  // Done through a fresh connection of our own so the transaction covers check and delete.
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(registryFilePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(db);
    return kAccessDenied;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  exec(db, "PRAGMA synchronous=FULL");
  long result = kRegistryIoFailed;
  if (exec(db, "BEGIN IMMEDIATE")) {
    const int64_t id = findKey(db, hiveId(hive), parts);
    if (id == 0) {
      result = kFileNotFound;
    } else {
      Stmt children(db, "SELECT count(*) FROM keys WHERE parent=?1");
      children.bind(1, id);
      if (children.step() == SQLITE_ROW && children.int64(0) > 0) {
        result = kAccessDenied;
      } else {
        Stmt dv(db, "DELETE FROM vals WHERE key=?1");
        dv.bind(1, id);
        Stmt dk(db, "DELETE FROM keys WHERE id=?1");
        dk.bind(1, id);
        if (dv.step() == SQLITE_DONE && dk.step() == SQLITE_DONE) result = kSuccess;
      }
    }
    if (result == kSuccess) {
      if (!exec(db, "COMMIT")) result = kRegistryIoFailed;
    }
    if (result != kSuccess) exec(db, "ROLLBACK");
  }
  sqlite3_close_v2(db);
  return result;
}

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
