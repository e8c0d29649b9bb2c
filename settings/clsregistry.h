// clsRegistry: general registry access on any hive and key path. Set ClassKey, SectionKey,
// ValueKey (and ValueType before writing), then call an operation; every operation opens the
// registry afresh. Failures raise ombrix::ComponentError with the numbers 26001, 0x800469A9 and
// 0x800469AA.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/runtime/variant.h"

namespace ombrix {

enum ERegistryClassConstants : uint32_t {
  HKEY_CLASSES_ROOT = 0x80000000u,
  HKEY_CURRENT_USER = 0x80000001u,
  HKEY_LOCAL_MACHINE = 0x80000002u,
  HKEY_USERS = 0x80000003u,
};

enum ERegistryValueTypes : uint32_t {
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

inline constexpr int32_t kErrRegistryGeneral = 26001;
inline constexpr int32_t kErrRegistrySetValue = static_cast<int32_t>(0x800469A9u);
inline constexpr int32_t kErrRegistryEnumSections = static_cast<int32_t>(0x800469AAu);

class clsRegistry {
 public:
  bool KeyExists() const;
  bool CreateKey();
  bool DeleteKey();
  bool DeleteValue();
  // Reads ValueKey; sets ValueType to the stored type. Default when the value cannot be read.
  Variant Value();
  void setValue(const Variant &v);
  bool EnumerateValues(QStringList &sKeyNames, int32_t &iKeyCount);
  bool EnumerateSections(QStringList &sSect, int32_t &iSectCount);
  void CreateEXEAssociation(const QString &sExePath, const QString &sClassName, const QString &sClassDescription,
                            const QString &sAssociation, int32_t lDefaultIconIndex = -1);

  uint32_t ValueType() const { return mlngValueType; }
  void setValueType(uint32_t v) { mlngValueType = v; }
  uint32_t ClassKey() const { return mlngClassKey; }
  void setClassKey(uint32_t v) { mlngClassKey = v; }
  QString SectionKey() const { return mstrSectionKey; }
  void setSectionKey(const QString &v) { mstrSectionKey = v; }
  QString ValueKey() const { return mstrValueKey; }
  void setValueKey(const QString &v) { mstrValueKey = v; }
  Variant Default() const { return mvarDefault; }
  void setDefault(const Variant &v) { mvarDefault = v; }

 private:
  QString classKeyText() const;
  QString setValueDescription(const Variant &v) const;

  uint32_t mlngClassKey = 0;
  QString mstrSectionKey;
  QString mstrValueKey;
  uint32_t mlngValueType = REG_NONE;
  Variant mvarDefault;
};

}  // namespace ombrix
