// ombrix-cli reg: reads and writes the program's registry, so that an installer or a person can set
// options such as "Option"/"InvertLoadAWD".
#include <QRegularExpression>

#include "command.h"
#include "platform/win/registry.h"

namespace {

using namespace ombrix::win;

// Exit codes for every action below: 0 done, 1 not found, 2 usage error, 3 failure. They are the
// same numbers the usage text lists.
constexpr int kOk = 0, kNotFound = 1, kUsage = 2, kFailed = 3;

const char *kRegUsage =
    "  reg get KEY NAME                  print a value (text, decimal number, or hex bytes)\n"
    "  reg set KEY NAME DATA [--type T]  write a value; T is sz (default), expand_sz, dword or binary (hex)\n"
    "  reg keys KEY                      list the subkeys of a key\n"
    "  reg values KEY                    list the values of a key: name, type and data\n"
    "  reg delete-key KEY                delete a key that has no subkeys\n"
    "  reg delete-value KEY NAME         delete a value\n"
    "    KEY is a full path such as \"HKEY_LOCAL_MACHINE\\Software\\Zentrel\\Ombrix 1\\Option\";\n"
    "    NAME \"\" is the key's default value. Exit: 0 done, 1 not found, 2 usage, 3 failure.";

// These are the type names that `reg values` prints. Those for sz, expand_sz, dword and binary
// match the words `--type` accepts. A type not listed here is printed as its decimal number.
QString typeName(uint32_t type) {
  switch (type) {
    case REG_NONE: return "none";
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    case REG_DWORD_BIG_ENDIAN: return "dword_big_endian";
    case REG_MULTI_SZ: return "multi_sz";
    default: return QString::number(type);
  }
}

// Turns stored bytes into the text that get and values print. A string loses its one trailing NUL.
// Multi-string data is split at NULs, trailing empty pieces are dropped, and the rest is joined by
// newlines. A four-byte dword becomes a signed decimal. Anything else is printed as lowercase hex,
// including a string with no trailing NUL or a dword of another length.
QString dataText(uint32_t type, const QByteArray &data) {
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.endsWith('\0'))
    return QString::fromUtf8(data.left(data.size() - 1));
  if (type == REG_MULTI_SZ) {
    QList<QByteArray> parts = data.split('\0');
    while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    QStringList out;
    for (const QByteArray &p : parts) out << QString::fromUtf8(p);
    return out.join(QLatin1Char('\n'));
  }
  if ((type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) && data.size() == 4) {
    const auto *b = reinterpret_cast<const uint8_t *>(data.constData());
    // Bytes 01 00 00 00 read as 1 for REG_DWORD (low byte first) but as 16777216 for the
    // big-endian type. Casting to int32_t makes ff ff ff ff print as -1.
    const uint32_t u = type == REG_DWORD ? (b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24)
                                         : (uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    return QString::number(static_cast<int32_t>(u));
  }
  return QString::fromLatin1(data.toHex());
}

// Splits "HIVE\path" into the hive and the path below it.
bool splitKey(const QString &full, HKey &hive, QString &path, QTextStream &err) {
  // "HKEY_CURRENT_USER\Software\A" gives the hive named "HKEY_CURRENT_USER" and the path
  // "Software\A". A bare hive name gives an empty path, which stands for the hive itself. A hive
  // of 0 means hiveFromName did not recognise the name.
  const int sep = full.indexOf(QLatin1Char('\\'));
  hive = hiveFromName(sep < 0 ? full : full.left(sep));
  path = sep < 0 ? QString() : full.mid(sep + 1);
  if (hive == 0) {
    err << "ombrix-cli reg: '" << full << "' does not start with a hive (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, "
        << "HKEY_CLASSES_ROOT, HKEY_USERS)\n";
    return false;
  }
  return true;
}

// Reports a failed call. When the store itself failed (damaged, read-only, disk full, busy), that
// is the message: a reader is told the reason instead of "no key", a writer what was not done and why.
int failure(QTextStream &err, const QString &what, long rc, bool writing = false) {
  // A store problem takes precedence over the call's code. The result is then always 3, even when
  // the code itself meant "not found".
  const QString problem = storeProblem();
  if (!problem.isEmpty()) {
    err << "ombrix-cli reg: " << (writing ? what + ": " + problem : problem) << "\n";
    return kFailed;
  }
  err << "ombrix-cli reg: " << what << " (error " << rc << ")\n";
  // Only kFileNotFound gives exit code 1; every other code gives 3.
  return rc == kFileNotFound ? kNotFound : kFailed;
}

int runReg(const QStringList &argsIn, QTextStream &out, QTextStream &err) {
  // The list is copied so that the first `--type` and its value can be cut out wherever they
  // stand, even before the verb. After that, need() counts only the positional arguments.
  QStringList args = argsIn;
  QString type = QStringLiteral("sz");
  const int typeAt = args.indexOf(QStringLiteral("--type"));
  if (typeAt >= 0) {
    if (typeAt + 1 >= args.size()) {
      err << "ombrix-cli reg: --type needs a value\n";
      return kUsage;
    }
    type = args.at(typeAt + 1).toLower();
    args.remove(typeAt, 2);
  }
  if (args.isEmpty()) {
    err << "usage:\n" << kRegUsage << "\n";
    return kUsage;
  }
  const QString verb = args.takeFirst();
  // The verb takes exactly n arguments; more or fewer is a usage error.
  const auto need = [&](int n) {
    if (args.size() == n) return true;
    err << "ombrix-cli reg " << verb << ": expected " << n << " argument(s)\n" << kRegUsage << "\n";
    return false;
  };
  HKey hive = 0;
  QString path;
  if (verb == "get") {
    if (!need(2) || !splitKey(args[0], hive, path, err)) return kUsage;
    RegKey key;
    if (long rc = key.open(hive, path); rc != kSuccess) return failure(err, "no key " + args[0], rc);
    uint32_t t = 0;
    QByteArray data;
    if (long rc = key.queryValue(args[1], &t, &data); rc != kSuccess)
      return failure(err, "no value '" + args[1] + "' in " + args[0], rc);
    out << dataText(t, data) << "\n";
    return kOk;
  }
  if (verb == "set") {
    if (!need(3) || !splitKey(args[0], hive, path, err)) return kUsage;
    uint32_t t = REG_SZ;
    QByteArray data;
    if (type == "sz" || type == "expand_sz") {
      t = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
      // The string is stored as UTF-8 plus one terminating NUL, which is the form dataText strips
      // when the value is read back.
      data = args[2].toUtf8() + '\0';
    } else if (type == "dword") {
      bool ok = false;
      // A value with a "0x" prefix is read as hex, anything else as decimal. Accepted values run
      // from -2147483648 to 4294967295. A negative value wraps in the cast below, so -1 is stored
      // as ff ff ff ff and `get` prints -1 again.
      const qlonglong v = args[2].startsWith("0x", Qt::CaseInsensitive) ? args[2].mid(2).toLongLong(&ok, 16)
                                                                        : args[2].toLongLong(&ok, 10);
      if (!ok || v < INT32_MIN || v > UINT32_MAX) {
        err << "ombrix-cli reg set: '" << args[2] << "' is not a 32-bit number\n";
        return kUsage;
      }
      const uint32_t u = static_cast<uint32_t>(v);
      t = REG_DWORD;
      data = QByteArray(4, '\0');
      // Writes the low byte first, the inverse of what dataText reads for REG_DWORD.
      for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    } else if (type == "binary") {
      // Spaces and colons are removed first, so "01 02:03" becomes "010203". An empty argument
      // passes both checks and writes a value of zero bytes.
      const QString hex = QString(args[2]).remove(QRegularExpression("[\\s:]"));
      if (hex.size() % 2 != 0 || !QRegularExpression("^[0-9A-Fa-f]*$").match(hex).hasMatch()) {
        err << "ombrix-cli reg set: binary data must be hex digits in pairs\n";
        return kUsage;
      }
      t = REG_BINARY;
      data = QByteArray::fromHex(hex.toLatin1());
    } else {
      err << "ombrix-cli reg set: unknown type '" << type << "' (sz, expand_sz, dword, binary)\n";
      return kUsage;
    }
    RegKey key;
    // create opens the key or makes it. Passing writing = true makes a store problem be reported
    // together with what was not done.
    if (long rc = key.create(hive, path); rc != kSuccess) return failure(err, "cannot create " + args[0], rc, true);
    if (long rc = key.setValue(args[1], t, data); rc != kSuccess)
      return failure(err, "cannot write the value", rc, true);
    return kOk;
  }
  if (verb == "keys" || verb == "values") {
    if (!need(1) || !splitKey(args[0], hive, path, err)) return kUsage;
    RegKey key;
    if (long rc = key.open(hive, path); rc != kSuccess) return failure(err, "no key " + args[0], rc);
    QString name;
    // Items are fetched by index until kNoMoreItems. Any other code ends the listing with a
    // failure report.
    for (int i = 0;; ++i) {
      const long rc = verb == "keys" ? key.enumKey(i, &name) : key.enumValue(i, &name);
      if (rc == kNoMoreItems) break;
      if (rc != kSuccess) return failure(err, "listing failed", rc);
      if (verb == "keys") {
        out << name << "\n";
      } else {
        uint32_t t = 0;
        QByteArray data;
        key.queryValue(name, &t, &data);
        out << name << "\t" << typeName(t) << "\t" << dataText(t, data) << "\n";
      }
    }
    return kOk;
  }
  if (verb == "delete-key") {
    if (!need(1) || !splitKey(args[0], hive, path, err)) return kUsage;
    const long rc = deleteKey(hive, path);
    // kAccessDenied with no store problem is reported as a key that still has subkeys or is a
    // hive.
    if (rc == kAccessDenied && storeProblem().isEmpty()) {
      err << "ombrix-cli reg: " << args[0] << " has subkeys or is a hive; delete its subkeys first\n";
      return kFailed;
    }
    return rc == kSuccess ? kOk : failure(err, rc == kFileNotFound ? "no key " + args[0] : "cannot delete " + args[0], rc, true);
  }
  if (verb == "delete-value") {
    if (!need(2) || !splitKey(args[0], hive, path, err)) return kUsage;
    RegKey key;
    if (long rc = key.open(hive, path); rc != kSuccess) return failure(err, "no key " + args[0], rc);
    if (long rc = key.deleteValue(args[1]); rc != kSuccess)
      return failure(err, rc == kFileNotFound ? "no value '" + args[1] + "'" : "cannot delete the value", rc, true);
    return kOk;
  }
  // An unknown verb is reported only after `--type` has been removed and checked, so a missing
  // `--type` value is reported first.
  err << "ombrix-cli reg: unknown action '" << verb << "'\n" << kRegUsage << "\n";
  return kUsage;
}

}  // namespace

OMBRIX_CLI_COMMAND(reg, "reg", kRegUsage, runReg);
