/*
 * Holds the single shared print state and connects it to the settings store. The header and footer
 * texts are rebuilt from the current request and settings on each call. The dialog settings are
 * read into and written from that same instance.
 */
#include "printstate.h"

#include "settings/clsappsettings.h"

namespace ombrix::print {

PrintState &printState() {
  // Created on first use and shared by every caller for the rest of the run.
  static PrintState state;
  return state;
}

QString BuildHeaderText() {
  return buildHeaderFooterText(printState().HeaderSettings, printState().Request);
}

QString BuildFooterText() {
  return buildHeaderFooterText(printState().FooterSettings, printState().Request);
}

void initPrintSettingsStore(clsAppSettings &store) {
  store.Init(kPrintSettingsCompany, kPrintSettingsApp);
}

void loadPrintDialogSettings(clsAppSettings &store) {
  PrintState &st = printState();
  st.Rotation = loadRotationSettings(store);
  // Header and footer each fall back to their own default settings.
  st.HeaderSettings = loadHeaderFooterSettings(store, kHeaderSection, defaultHeaderSettings());
  st.FooterSettings = loadHeaderFooterSettings(store, kFooterSection, defaultFooterSettings());
}

void savePrintDialogSettings(clsAppSettings &store) {
  const PrintState &st = printState();
  saveRotationSettings(store, st.Rotation);
  saveHeaderFooterSettings(store, kHeaderSection, st.HeaderSettings);
  saveHeaderFooterSettings(store, kFooterSection, st.FooterSettings);
}

}  // namespace ombrix::print
