/*
 * Implements clsAppSettings on the platform registry helpers. Each member builds the path
 * MainBranch\CompanyName\AppName\Section from the current properties and opens the registry afresh
 * through platform/win. The property setters reject empty text and unknown roots by raising a
 * ComponentError. DeleteSetting, GetAllKeys, GetSetting and SaveSetting run inside guarded, whose
 * handler raises the component failure. GetSetting and SaveSetting share storedForm, so a default
 * remembered as seen and a value written later get the same registry type and bytes.
 */
#include "clsappsettings.h"

#include <exception>

#include "platform/runtime/componenterror.h"
#include "platform/win/registry.h"

namespace ombrix {

namespace {

// kOpSource is reported for the save, delete and key-listing failures, and kSource for every other
// number (see raise).
const QString kSource = QStringLiteral("ztRegctl.clsAppSettings");
const QString kOpSource = QStringLiteral("ztRegctl.CAppSetting");

// Any number without its own text, the component failure included, gets the generic component
// text.
QString describe(int32_t number) {
  switch (number) {
    case eErrAppSettings_InvalidAppName: return QStringLiteral("Invalid AppName value");
    case eErrAppSettings_InvalidCompanyName: return QStringLiteral("Invalid CompanyName value");
    case eErrAppSettings_InvalidMainBranch: return QStringLiteral("Invalid MainBranch value");
    case eErrAppSettings_InvalidRootKey: return QStringLiteral("Invalid root key value");
    case eErrAppSettings_SaveSettingFailure: return QStringLiteral("Failed saving the application setting");
    case eErrAppSettings_DeleteSettingFailure: return QStringLiteral("Failed deleting the application setting");
    case eErrAppSettings_GetAllKeysFailure: return QStringLiteral("Failed getting all the application keys");
    default: return QStringLiteral("clsAppSettings component failure");
  }
}

// The source depends on the number: SaveSettingFailure reports kOpSource, while InvalidRootKey
// reports kSource.
[[noreturn]] void raise(int32_t number) {
  const bool op = number == eErrAppSettings_SaveSettingFailure || number == eErrAppSettings_DeleteSettingFailure ||
                  number == eErrAppSettings_GetAllKeysFailure;
  throw ComponentError(number, op ? kOpSource : kSource, describe(number));
}

// The registry form SaveSetting gives a value: text for "String", "Date" and "Boolean", else the
// value rounded to a 32-bit integer (which may throw for a value that does not fit).
struct StoredForm {
  uint32_t type;
  QByteArray data;
};

// Example: the text "abc" becomes REG_SZ with the four bytes "abc\0"; a Long holding 7 becomes
// REG_DWORD with the bytes 07 00 00 00.
StoredForm storedForm(const Variant &setting) {
  const QString typeName = setting.typeName();
  if (typeName == QLatin1String("String") || typeName == QLatin1String("Date") ||
      typeName == QLatin1String("Boolean"))
    return {win::REG_SZ, setting.toText().toUtf8() + '\0'};
  const uint32_t u = static_cast<uint32_t>(setting.toInt32());
  QByteArray bytes(4, '\0');
  // Low byte first: 0x01020304 gives the bytes 04 03 02 01, the order GetSetting reassembles.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return {win::REG_DWORD, bytes};
}

// Runs a member body; our own errors pass, anything else becomes the component failure.
template <typename F>
auto guarded(F &&body) -> decltype(body()) {
  return guardedMember(std::forward<F>(body), [] { raise(eErrAppSettings_ComponentFailure); });
}

}  // namespace

// The company name is stored before AppName is checked, so an empty AppName raises with the new
// company name already in place.
void clsAppSettings::Init(const QString &CompanyName, const QString &AppName) {
  if (CompanyName.isEmpty()) raise(eErrAppSettings_InvalidCompanyName);
  mstrCompanyName = CompanyName;
  if (AppName.isEmpty()) raise(eErrAppSettings_InvalidAppName);
  mstrAppName = AppName;
}

void clsAppSettings::setAppName(const QString &value) {
  if (value.isEmpty()) raise(eErrAppSettings_InvalidAppName);
  mstrAppName = value;
}

void clsAppSettings::setCompanyName(const QString &value) {
  if (value.isEmpty()) raise(eErrAppSettings_InvalidCompanyName);
  mstrCompanyName = value;
}

void clsAppSettings::setMainBranch(const QString &value) {
  if (value.isEmpty()) raise(eErrAppSettings_InvalidMainBranch);
  mstrMainBranch = value;
}

void clsAppSettings::setRootKey(uint32_t value) {
  if (value != eSettingsRoot_HKeyCurrentUser && value != eSettingsRoot_HKeyLocalMachine)
    raise(eErrAppSettings_InvalidRootKey);
  // The cast comes only after the check, so meRootKey always holds one of the two enum values.
  meRootKey = static_cast<ESettingsRoot>(value);
}

QString clsAppSettings::sectionPath(const QString &Section) const {
  // With the default properties and Section "Layout" this gives
  // "Software\MyCompany\MyApplication\Layout"; the parts are joined as they are, without any
  // check.
  return mstrMainBranch + "\\" + mstrCompanyName + "\\" + mstrAppName + "\\" + Section;
}

void clsAppSettings::DeleteSetting(const QString &Section, const QString &Key) {
  guarded([&] {
    QString path = sectionPath(Section);
    // An empty Key deletes the section key itself; otherwise the subkey Section\Key is deleted,
    // which is a key and not a value.
    if (!Key.isEmpty()) path += "\\" + Key;
    if (win::deleteKey(meRootKey, path) != win::kSuccess) raise(eErrAppSettings_DeleteSettingFailure);
  });
}

void clsAppSettings::GetAllKeys(const QString &Section, QStringList &Keys) {
  guarded([&] {
    // The list is cleared first, so a section that cannot be opened leaves the caller an empty
    // list as well as the error.
    Keys.clear();
    win::RegKey key;
    if (key.open(meRootKey, sectionPath(Section)) != win::kSuccess) raise(eErrAppSettings_GetAllKeysFailure);
    int longest = 0;
    key.queryInfo(&longest);
    QString name;
    for (int index = 0; key.enumValue(index, &name) == win::kSuccess; ++index) {
      // The count is a signed 16-bit number.
      if (Keys.size() >= 32767) throw std::overflow_error("Overflow");
      // Each name is cut to the longest length queryInfo reported for the key.
      Keys.append(name.left(longest));
    }
  });
}

Variant clsAppSettings::GetSetting(const QString &Section, const QString &Key, const Variant &Default) {
  return guarded([&]() -> Variant {
    const QString path = sectionPath(Section);
    // A missing setting reads as the default: saving that default back later is no change of
    // this run, so another instance's value written meanwhile stays.
    const auto missing = [&] {
      if (win::storeProblem().isEmpty()) {
        try {
          // If storedForm cannot convert the default, nothing is remembered and the default is
          // still returned.
          const StoredForm form = storedForm(Default);
          win::rememberSeen(meRootKey, path, Key, form.type, form.data);
        } catch (...) {
          // A default the store could not hold is simply not remembered.
        }
      }
      return Default;
    };
    uint32_t type = 0;
    QByteArray data;
    if (const long rc = win::readValue(meRootKey, path, Key, &type, &data); rc != win::kSuccess)
      return rc == win::kFileNotFound ? missing() : Default;
    if (type == win::REG_SZ) {
      // Text without its terminating NUL; a value without even the NUL is broken data.
      if (data.isEmpty()) throw std::length_error("Invalid procedure call or argument");
      // The last byte is the NUL: the data "ab\0" reads as "ab".
      return Variant(QString::fromUtf8(data.left(data.size() - 1)));
    }
    if (type == win::REG_DWORD) {
      // A REG_DWORD whose data is not exactly four bytes reads as Default.
      if (data.size() != 4) return Default;
      const auto *b = reinterpret_cast<const uint8_t *>(data.constData());
      // b[3] is widened to unsigned before the 24-bit shift, so a high byte of 0x80 or more cannot
      // overflow a signed int.
      const uint32_t u = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
      return Variant(static_cast<int32_t>(u));
    }
    // Any other registry type, such as binary or expandable text, reads as Default.
    return Default;
  });
}

void clsAppSettings::SaveSetting(const QString &Section, const QString &Key, Variant &Setting) {
  guarded([&] {
    const StoredForm form = storedForm(Setting);
    // The caller's Variant is replaced by its 32-bit integer, so afterwards it holds what was
    // stored.
    if (form.type == win::REG_DWORD) Setting = Variant(Setting.toInt32());
    // Only what changed in this run is written (see writeChangedValue).
    if (win::writeChangedValue(meRootKey, sectionPath(Section), Key, form.type, form.data) != win::kSuccess) {
      // Section, key and the store's problem text are logged before the error is raised.
      qWarning("settings: %s\\%s not saved: %s", qUtf8Printable(Section), qUtf8Printable(Key),
               qUtf8Printable(win::storeProblem()));
      raise(eErrAppSettings_SaveSettingFailure);
    }
  });
}

void clsAppSettings::SaveSetting(const QString &Section, const QString &Key, const Variant &Setting) {
  // The copy takes the integer replacement, so the const caller's value stays unchanged.
  Variant copy = Setting;
  SaveSetting(Section, Key, copy);
}

}  // namespace ombrix
