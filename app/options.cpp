/*
 * Holds the table of option tools with their stored names and defaults, reads and writes those
 * options in the "Option" section, and mirrors them in band check marks. entryOf finds an entry by
 * stored name (ignoring case) or by exact tool name, so readOption, showOptionMarks and
 * toggleOption all use the same defaults. Every read and write opens its own settings store.
 * toggleOption reads the stored value, writes its inverse, then marks each instance of the tool.
 */
#include "app/options.h"

#include <QList>

#include "app/mdlmain.h"
#include "app/windowcommon.h"
#include "platform/bands/bandcontrol.h"
#include "platform/rasterview/pageprefetch.h"
#include "settings/clsappsettings.h"
#include "platform/runtime/errorlog.h"

namespace ombrix {

namespace {
const QString kOptionSection = QStringLiteral("Option");
const QString kInvertLoadAWD = QStringLiteral("InvertLoadAWD");
}  // namespace

const QList<OptionEntry> &optionEntries() {
  // The list is a function-local static built on first use, so the returned reference stays valid
  // for the whole run.
  static const QList<OptionEntry> entries{
      {QStringLiteral("toolInvertLoadAWD"), kInvertLoadAWD, false},
      {QStringLiteral("toolUseSharedThumbnailCache"), QStringLiteral("UseSharedThumbnailCache"), true},
      {QStringLiteral("toolFitLargeImages"), QStringLiteral("FitLargeImagesToWindow"), false},
      {QStringLiteral("toolStepThroughFolder"), QStringLiteral("StepThroughFolderOfOpenedFile"), false},
      {QStringLiteral("toolRotateByExif"), QStringLiteral("RotateByExifOrientation"), true},
      {QStringLiteral("toolColourManagement"), QStringLiteral("ColourManagement"), true},
  };
  return entries;
}

static const OptionEntry *entryOf(const QString &keyOrTool) {
  for (const OptionEntry &e : optionEntries())
    if (e.key.compare(keyOrTool, Qt::CaseInsensitive) == 0 || e.tool == keyOrTool) return &e;
  return nullptr;
}

bool readOption(const QString &key) {
  const OptionEntry *e = entryOf(key);
  const bool dflt = e ? e->byDefault : false;
  try {
    clsAppSettings settings;
    settings.Init(kCompanyName, kAppName);
    return settings.GetSetting(kOptionSection, key, Variant(dflt)).toBool();
  } catch (...) {
    logIgnoredError("Option submenu: read an option");
    return dflt;
  }
}

void writeOption(const QString &key, bool value) {
  clsAppSettings settings;
  settings.Init(kCompanyName, kAppName);
  // Only InvertLoadAWD keeps a boolean variant; every other key is written as int32 1 or 0.
  if (key.compare(kInvertLoadAWD, Qt::CaseInsensitive) == 0)
    settings.SaveSetting(kOptionSection, key, Variant(value));
  else
    settings.SaveSetting(kOptionSection, key, Variant(int32_t(value ? 1 : 0)));
}

int64_t prefetchBudgetBytes() {
  constexpr int64_t kMiB = 1024 * 1024;
  try {
    clsAppSettings settings;
    settings.Init(kCompanyName, kAppName);
    // The default is expressed in whole MiB, so a missing value yields the same bytes as the
    // fallback at the end.
    const Variant stored = settings.GetSetting(kOptionSection, QStringLiteral("PrefetchBudgetMB"),
                                               Variant(int32_t(PagePrefetch::kDefaultBudget / kMiB)));
    const int32_t mib = stored.toInt32();
    // A stored 64 gives 64 × 1048576 = 67108864 bytes, and 0 gives 0 bytes. A negative value falls
    // through to the default.
    if (mib >= 0) return int64_t(mib) * kMiB;
  } catch (...) {
    logIgnoredError("Option: read PrefetchBudgetMB");
  }
  return PagePrefetch::kDefaultBudget;
}

void showOptionMarks(bands::BandControl &ab1) {
  for (const OptionEntry &e : optionEntries()) {
    const bool on = readOption(e.key);
    // Each entry costs one store read, and all instances of its tool get the same mark.
    for (bands::Tool *t : ab1.instances(e.tool)) t->setChecked(on);
  }
}

bool toggleOption(bands::BandControl &ab1, bands::Tool *tool) {
  // A null tool or a name outside the table returns false without touching the store.
  const OptionEntry *e = tool ? entryOf(tool->name()) : nullptr;
  if (!e) return false;
  // The stored value, not the mark, is what is flipped: another window or the companion tool may
  // have changed it since the menu was drawn.
  const bool value = !readOption(e->key);
  try {
    writeOption(e->key, value);
  } catch (...) {
    // The store could not take it (busy past its bounded wait, read-only, full): the choice still
    // holds for this run (the store keeps it for this process and writes it with a later change).
    logIgnoredError("Option submenu: store an option");
  }
  // The marks follow the chosen value even when the write above failed.
  for (bands::Tool *t : ab1.instances(e->tool)) t->setChecked(value);
  // e->key comes from the table, so this exact-case comparison matches the table's spelling.
  if (e->key == kInvertLoadAWD) gblnInvertLoadAWD = value;
  return true;
}

}  // namespace ombrix
