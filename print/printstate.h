// The print component's shared state: the one print request, the header and footer settings with
// the flag that says the header and footer dialog ended with "Ok", and the rotation settings. The
// service, the preview window and the dialogs all work on this one instance (one request at a time,
// on the UI thread).
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "print/headerfooter.h"
#include "print/printrequest.h"
#include "print/rotation.h"

namespace ombrix::print {

// Page setup that a caller fixes for its runs instead of the stored one (the command line's
// options); nothing of it is stored. Margins are twips in the order top, left, bottom, right.
struct PrintOverrides {
  std::optional<QString> device;
  QString outputFile;  // the file "Print to File (PDF)" writes
  std::optional<int> layoutNumber;
  std::optional<int> paperSize;
  std::optional<int> orientation;
  std::optional<std::array<int, 4>> margins;
};

struct PrintState {
  PrintRequest Request;
  HeaderFooterSettings HeaderSettings = defaultHeaderSettings();
  HeaderFooterSettings FooterSettings = defaultFooterSettings();
  bool HeaderFooterAccepted = false;
  RotationSettings Rotation;
  PrintOverrides Overrides;
};

PrintState &printState();

// The document's header and footer texts for the current request and settings (what the layout
// engine hands to the print document at each render).
QString BuildHeaderText();
QString BuildFooterText();

// The print component's settings store: application "Comp_ztPrint_10".
void initPrintSettingsStore(clsAppSettings &store);
// Reads the header, footer and rotation settings into printState() (RotateAccepted false).
void loadPrintDialogSettings(clsAppSettings &store);
// Writes the rotation, header and footer settings, in that order.
void savePrintDialogSettings(clsAppSettings &store);

}  // namespace ombrix::print
