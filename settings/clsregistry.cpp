/*
 * Implements clsRegistry. Every operation works on the hive in mlngClassKey and the path in
 * mstrSectionKey, with mstrValueKey naming the value, and opens a fresh RegKey or calls
 * platform/win each time. Value reads the value and records its type in mlngValueType, and
 * setValue picks the form it writes from mlngValueType, so a write after a read takes its form
 * from the type just read. Failures raise ComponentError with kSource and one of the three
 * numbers. CreateEXEAssociation chains several setValue calls and leaves the properties pointing
 * at the last key it wrote.
 */
#include "clsregistry.h"

#include "platform/runtime/componenterror.h"
#include "platform/win/registry.h"

namespace ombrix {

namespace {

const QString kSource = QStringLiteral("ztRegctl.cRegistry");

[[noreturn]] void raise(int32_t number, const QString &description) {
  throw ComponentError(number, kSource, description);
}

QByteArray dwordBytes(uint32_t u) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return b;
}

}  // namespace

// Shown as a signed decimal: 0x80000002 prints as "-2147483646".
QString clsRegistry::classKeyText() const { return QString::number(static_cast<int32_t>(mlngClassKey)); }

QString clsRegistry::setValueDescription(const Variant &v) const {
  QString text;
  // Null prints as "Null" and bytes as spaced hex, so {0x0A, 0xFF} prints as "0a ff".
  if (v.isNull()) text = QStringLiteral("Null");
  else if (v.type() == Variant::Type::Bytes) text = QString::fromLatin1(v.toBytes().toHex(' '));
  else text = v.toText();
  return "Failed to set registry value Key: '" + classKeyText() + "',Section: '" + mstrSectionKey + "',Key: '" +
         mstrValueKey + "' to value: '" + text + "'";
}

bool clsRegistry::KeyExists() const {
  win::RegKey key;
  return key.open(mlngClassKey, mstrSectionKey) == win::kSuccess;
}

bool clsRegistry::CreateKey() {
  win::RegKey key;
  // Failure raises rather than returning false, so true is the only result; this message has no
  // class key text.
  if (key.create(mlngClassKey, mstrSectionKey) != win::kSuccess)
    raise(kErrRegistryGeneral, "Failed to create registry Key: '" + mstrSectionKey);
  return true;
}

bool clsRegistry::DeleteKey() {
  if (win::deleteKey(mlngClassKey, mstrSectionKey) != win::kSuccess)
    raise(kErrRegistryGeneral,
          "Failed to delete registry Key: '" + classKeyText() + "',Section: '" + mstrSectionKey);
  return true;
}

bool clsRegistry::DeleteValue() {
  win::RegKey key;
  // The key is opened first, so a missing key reports an open failure, separate from a failed
  // delete of the value.
  if (key.open(mlngClassKey, mstrSectionKey) != win::kSuccess)
    raise(kErrRegistryGeneral, "Failed to open key '" + classKeyText() + "',Section: '" + mstrSectionKey +
                                   "' for delete access");
  if (key.deleteValue(mstrValueKey) != win::kSuccess)
    raise(kErrRegistryGeneral, "Failed to delete registry Key: '" + classKeyText() + "',Section: '" +
                                   mstrSectionKey + "',Key: '" + mstrValueKey);
  return true;
}

Variant clsRegistry::Value() {
  uint32_t type = 0;
  QByteArray data;
  // On a failed read mlngValueType keeps its previous value.
  if (win::readValue(mlngClassKey, mstrSectionKey, mstrValueKey, &type, &data) != win::kSuccess) return mvarDefault;
  mlngValueType = type;
  // Bytes past the end read as 0: the two bytes 34 12 give 0x1234 as REG_DWORD.
  const auto byte = [&](int i) { return i < data.size() ? static_cast<uint32_t>(static_cast<uint8_t>(data[i])) : 0u; };
  switch (type) {
    case REG_DWORD:
      return Variant(static_cast<int32_t>(byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24)));
    case REG_DWORD_BIG_ENDIAN:
      // Most significant byte first: 00 00 12 34 gives 0x1234.
      return Variant(static_cast<int32_t>((byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3)));
    case REG_SZ:
    case REG_MULTI_SZ:
    case REG_EXPAND_SZ: {
      // A text value stored without even its NUL reads as the empty text.
      const QString text = QString::fromUtf8(data.left(qMax(0, int(data.size()) - 1)));
      // Only REG_EXPAND_SZ has its environment references expanded.
      return Variant(type == REG_EXPAND_SZ ? win::expandEnvironmentStrings(text) : text);
    }
    default:
      // Every other type is returned as its raw bytes.
      return Variant(data);
  }
}

void clsRegistry::setValue(const Variant &v) {
  uint32_t stored = REG_NONE;
  QByteArray data;
  // The form follows mlngValueType, not the Variant's type: an integer written with REG_SZ set is
  // stored as its text.
  switch (mlngValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const QString s = v.toText();
      // Expandable only when the first two "%" have at least one character between them.
      const int p = s.indexOf(QLatin1Char('%'));
      const int q = p >= 0 ? s.indexOf(QLatin1Char('%'), p + 1) : -1;
      // "%PATH%" gives p=0 and q=5, so REG_EXPAND_SZ; "%%" gives q=1 < p+2, and "50%" has no
      // second "%", so both are stored as REG_SZ even when the type was REG_EXPAND_SZ.
      stored = (q >= p + 2) ? REG_EXPAND_SZ : REG_SZ;
      data = s.toUtf8() + '\0';
      break;
    }
    case REG_BINARY:
      // Only a Bytes Variant can be written as binary; any other leaves stored at REG_NONE.
      if (v.type() == Variant::Type::Bytes) {
        stored = REG_BINARY;
        data = v.toBytes();
      }
      break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      if (v.type() == Variant::Type::Integer || v.type() == Variant::Type::Long) {
        // A big-endian type is also written as a little-endian REG_DWORD, and only Integer or Long
        // Variants are accepted.
        stored = REG_DWORD;
        data = dwordBytes(static_cast<uint32_t>(v.toInt32()));
      }
      break;
    default:
      break;
  }
  bool keyFailed = false;
  long rc = win::kSuccess;
  if (stored != REG_NONE) {
    // Only what changed in this run is written (see writeChangedValue).
    rc = win::writeChangedValue(mlngClassKey, mstrSectionKey, mstrValueKey, stored, data, &keyFailed);
  } else {
    // Nothing to write, but the key is still created as for any write.
    win::RegKey key;
    keyFailed = key.create(mlngClassKey, mstrSectionKey) != win::kSuccess;
  }
  // The key failure is checked first, so it raises the general error with the description even
  // where a later check would also apply.
  if (keyFailed) raise(kErrRegistryGeneral, setValueDescription(v));
  // Binary with a non-bytes Variant raises with an empty source and description.
  if (mlngValueType == REG_BINARY && stored == REG_NONE)
    throw ComponentError(kErrRegistryGeneral, QString(), QString());
  // A non-integer for a DWORD writes nothing and counts as success; any other type is invalid data.
  if (stored == REG_NONE && mlngValueType != REG_DWORD && mlngValueType != REG_DWORD_BIG_ENDIAN)
    rc = win::kInvalidData;
  if (rc != win::kSuccess) raise(kErrRegistrySetValue, setValueDescription(v));
}

bool clsRegistry::EnumerateValues(QStringList &sKeyNames, int32_t &iKeyCount) {
  iKeyCount = 0;
  sKeyNames.clear();
  win::RegKey key;
  // A key that cannot be opened reads like a key without values: true, an empty list and a count
  // of 0.
  if (key.open(mlngClassKey, mstrSectionKey) != win::kSuccess) return true;
  int longest = 0;
  key.queryInfo(&longest);
  QString name;
  // Enumeration stops at the first result that is not success, whatever its cause.
  for (int index = 0; key.enumValue(index, &name) == win::kSuccess; ++index) {
    ++iKeyCount;
    sKeyNames.append(name.left(longest));
  }
  return true;
}

bool clsRegistry::EnumerateSections(QStringList &sSect, int32_t &iSectCount) {
  iSectCount = 0;
  sSect.clear();
  win::RegKey key;
  if (key.open(mlngClassKey, mstrSectionKey) != win::kSuccess) return true;
  QString name;
  for (int index = 0;; ++index) {
    const long rc = key.enumKey(index, &name);
    // Unlike values, only kNoMoreItems ends the loop; any other error closes the key and raises.
    // Names are cut to 255 characters.
    if (rc == win::kNoMoreItems) break;
    if (rc != win::kSuccess) {
      key.close();
      raise(kErrRegistryEnumSections, QStringLiteral("Registry enumeration failed (error %1)").arg(rc));
    }
    ++iSectCount;
    sSect.append(name.left(255));
  }
  return true;
}

void clsRegistry::CreateEXEAssociation(const QString &sExePath, const QString &sClassName,
                                       const QString &sClassDescription, const QString &sAssociation,
                                       int32_t lDefaultIconIndex) {
  // For C:\App\app.exe this gives C:\App\app.exe "%1". Its single "%" has no partner, so it is
  // stored as REG_SZ unless the path itself contains "%".
  const QString command = sExePath + " \"%1\"";
  // mlngValueType is not set here, so it must already be REG_SZ or REG_EXPAND_SZ, or each setValue
  // raises. Example with ".ztp" and class "Zt.Doc": .ztp gets the class name, both
  // shell\open\command keys get the command, Zt.Doc gets the description and, for an icon index of
  // 0 or more, Zt.Doc\DefaultIcon gets "path,index".
  mlngClassKey = HKEY_CLASSES_ROOT;
  // An empty value name makes each write go to the key's default value.
  mstrValueKey.clear();
  mstrSectionKey = "." + sAssociation;
  setValue(Variant(sClassName));
  mstrSectionKey = "." + sAssociation + "\\shell\\open\\command";
  setValue(Variant(command));
  mstrSectionKey = sClassName;
  setValue(Variant(sClassDescription));
  mstrSectionKey = sClassName + "\\shell\\open\\command";
  setValue(Variant(command));
  if (lDefaultIconIndex >= 0) {
    mstrSectionKey = sClassName + "\\DefaultIcon";
    setValue(Variant(sExePath + "," + QString::number(lDefaultIconIndex)));
  }
}

}  // namespace ombrix
