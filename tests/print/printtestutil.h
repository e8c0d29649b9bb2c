// Shared pieces of the print tests: a clean component state and a settings store of the print
// component on the test's private registry file.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "platform/win/registry.h"
#include "print/printstate.h"
#include "settings/clsappsettings.h"

namespace printtest {

// The print component's store ("Comp_ztPrint_10"), its sections emptied first.
inline ombrix::clsAppSettings freshStore() {
  ombrix::clsAppSettings store;
  ombrix::print::initPrintSettingsStore(store);
  for (const QString &section :
       {QStringLiteral("PvHeader"), QStringLiteral("PvFooter"), QStringLiteral("PvRotate")}) {
    try {
      store.DeleteSetting(section);
    } catch (...) {
      // not there yet
    }
  }
  return store;
}

inline QString sectionPath(const QString &section) {
  return QStringLiteral("Software\\Zentrel\\Comp_ztPrint_10\\") + section;
}

// Raw registry value of a key in a print section: its type and bytes.
struct RawValue {
  long result = -1;
  uint32_t type = 0;
  QByteArray data;
};
inline RawValue rawValue(const QString &section, const QString &name) {
  RawValue v;
  ombrix::win::RegKey key;
  v.result = key.open(ombrix::win::HKEY_LOCAL_MACHINE, sectionPath(section));
  if (v.result == ombrix::win::kSuccess) v.result = key.queryValue(name, &v.type, &v.data);
  return v;
}
inline void setRaw(const QString &section, const QString &name, uint32_t type, const QByteArray &data) {
  ombrix::win::RegKey key;
  ASSERT_EQ(key.create(ombrix::win::HKEY_LOCAL_MACHINE, sectionPath(section)), ombrix::win::kSuccess);
  ASSERT_EQ(key.setValue(name, type, data), ombrix::win::kSuccess);
}
inline QByteArray dword(int32_t v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return b;
}
inline QByteArray sz(const QString &text) {
  return text.toUtf8() + QByteArray(1, '\0');
}

inline void resetState() {
  ombrix::print::printState() = ombrix::print::PrintState{};
}

}  // namespace printtest
