// clsAppSettings: persisted settings addressed by section and key, kept in the registry below
// RootKey \ MainBranch \ CompanyName \ AppName \ Section. Every call opens, works and closes; the
// object holds its four properties and nothing else. Failures raise ombrix::ComponentError.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/runtime/variant.h"

namespace ombrix {

enum ESettingsRoot : uint32_t {
  eSettingsRoot_HKeyCurrentUser = 0x80000001u,
  eSettingsRoot_HKeyLocalMachine = 0x80000002u,
};

enum EErrAppSettings : int32_t {
  eErrAppSettings_InvalidAppName = static_cast<int32_t>(0x8004427Du),
  eErrAppSettings_InvalidCompanyName = static_cast<int32_t>(0x8004427Eu),
  eErrAppSettings_InvalidMainBranch = static_cast<int32_t>(0x8004427Fu),
  eErrAppSettings_InvalidRootKey = static_cast<int32_t>(0x80044280u),
  eErrAppSettings_SaveSettingFailure = static_cast<int32_t>(0x80044281u),
  eErrAppSettings_DeleteSettingFailure = static_cast<int32_t>(0x80044282u),
  eErrAppSettings_GetAllKeysFailure = static_cast<int32_t>(0x80044283u),
  eErrAppSettings_ComponentFailure = static_cast<int32_t>(0x80044284u),
};

class clsAppSettings {
 public:
  void Init(const QString &CompanyName, const QString &AppName);

  QString AppName() const { return mstrAppName; }
  void setAppName(const QString &value);
  QString CompanyName() const { return mstrCompanyName; }
  void setCompanyName(const QString &value);
  QString MainBranch() const { return mstrMainBranch; }
  void setMainBranch(const QString &value);
  ESettingsRoot RootKey() const { return meRootKey; }
  void setRootKey(uint32_t value);

  // Deletes the section's key (or the key Section\Key) without recursion.
  void DeleteSetting(const QString &Section, const QString &Key = QString());
  // Value names of the section in enumeration order (Keys[0] is the first).
  void GetAllKeys(const QString &Section, QStringList &Keys);
  // Text for REG_SZ, 32-bit integer for REG_DWORD, Default otherwise or when missing.
  Variant GetSetting(const QString &Section, const QString &Key, const Variant &Default = Variant(QString()));
  // Stores text, date and Boolean as REG_SZ text and everything else as a rounded REG_DWORD, which
  // then replaces the caller's value.
  void SaveSetting(const QString &Section, const QString &Key, Variant &Setting);
  void SaveSetting(const QString &Section, const QString &Key, const Variant &Setting);

 private:
  QString sectionPath(const QString &Section) const;

  ESettingsRoot meRootKey = eSettingsRoot_HKeyLocalMachine;
  QString mstrMainBranch = QStringLiteral("Software");
  QString mstrCompanyName = QStringLiteral("MyCompany");
  QString mstrAppName = QStringLiteral("MyApplication");
};

}  // namespace ombrix
