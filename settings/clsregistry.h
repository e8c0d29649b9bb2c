// clsRegistry: general registry access on any hive and key path. Set ClassKey, SectionKey,
// ValueKey (and ValueType before writing), then call an operation; every operation opens the
// registry afresh. Failures raise ombrix::ComponentError with the numbers 26001, 0x800469A9 and
// 0x800469AA.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/runtime/variant.h"
#include "platform/win/registry.h"

namespace ombrix {

// The hives and value types are the registry's own (platform/win/registry.h).
using win::HKEY_CLASSES_ROOT;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;
using win::HKEY_USERS;
using win::REG_BINARY;
using win::REG_DWORD;
using win::REG_DWORD_BIG_ENDIAN;
using win::REG_DWORD_LITTLE_ENDIAN;
using win::REG_EXPAND_SZ;
using win::REG_FULL_RESOURCE_DESCRIPTOR;
using win::REG_LINK;
using win::REG_MULTI_SZ;
using win::REG_NONE;
using win::REG_RESOURCE_LIST;
using win::REG_RESOURCE_REQUIREMENTS_LIST;
using win::REG_SZ;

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
