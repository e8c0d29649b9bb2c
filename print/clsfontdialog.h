// clsFontDialog and clsColorDialog: the font and colour dialogs of the print component's dialogs,
// opened through platform/ui (so tests answer them). Flags go in and come back as the common dialog
// flags; flags that mean nothing to Qt's dialogs are kept, readable and writable, and passed through.
// Failures raise ombrix::ComponentError (sources "ztPrint.clsFontDialog", "ztPrint.clsColorDialog").
//
// Title and centring belong to each object (a new object starts with the defaults), so two helper
// objects never change each other's dialogs.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/win/window.h"

namespace ombrix::print {

enum EErrFontDialog : int32_t {
  eErrFontDialog_InvalidWindowHandle = static_cast<int32_t>(0x80044471u),
  eErrFontDialog_ComponentFailure = static_cast<int32_t>(0x80044472u),
};
enum EErrColorDialog : int32_t {
  eErrColorDialog_InvalidWindowHandle = static_cast<int32_t>(0x800442E1u),
  eErrColorDialog_ComponentFailure = static_cast<int32_t>(0x800442E2u),
};

// ChooseFont flags the helper reads or sets. CF_PRINTERFONTS/CF_SCREENFONTS ask for printer or
// screen fonts; Qt's dialog lists the installed fonts either way, so they are only carried. CF_APPLY, CF_ENABLETEMPLATE and CF_ENABLEHOOK have no Qt counterpart.
inline constexpr int32_t CF_SCREENFONTS = 0x1;
inline constexpr int32_t CF_PRINTERFONTS = 0x2;
inline constexpr int32_t CF_ENABLEHOOK = 0x8;
inline constexpr int32_t CF_ENABLETEMPLATE = 0x10;
inline constexpr int32_t CF_INITTOLOGFONTSTRUCT = 0x40;
inline constexpr int32_t CF_EFFECTS = 0x100;  // colour, underline and strike-out offered
inline constexpr int32_t CF_APPLY = 0x200;
inline constexpr int32_t CF_LIMITSIZE = 0x2000;  // sizes kept within Min..Max

// ChooseColor flags. Qt's colour dialog always shows its custom colour part and any colour, so
// CC_FULLOPEN and the rest are only carried.
inline constexpr int32_t CC_RGBINIT = 0x1;
inline constexpr int32_t CC_FULLOPEN = 0x2;
inline constexpr int32_t CC_ENABLEHOOK = 0x10;

// A font object: what the dialog shows and, when confirmed, updates.
struct StdFont {
  QString Name;
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikethrough = false;
  int16_t Charset = 0;
  int16_t Weight = 400;
};
// The application's standard font.
std::shared_ptr<StdFont> newStandardFont();

class clsFontDialog {
 public:
  void Init(std::shared_ptr<StdFont> Font, const QString &DialogTitle, WindowHandle HWndOwner, int32_t Flags);
  // Opens the dialog; true when the user confirmed (Font, Flags and Color then hold the choice).
  bool Show();

  std::shared_ptr<StdFont> Font() const { return mobjFont; }
  void setFont(std::shared_ptr<StdFont> value) { mobjFont = std::move(value); }
  QString DialogTitle() const { return mstrDialogTitle; }
  void setDialogTitle(const QString &value) { mstrDialogTitle = value; }
  WindowHandle HWndOwner() const { return mlngHWndOwner; }
  // 0 means no owner; any other value that is not a window raises "Invalid window handle" (handles
  // of this platform are positive, so a negative value never names a window).
  void setHWndOwner(WindowHandle value);
  int32_t Flags() const { return mlngFlags; }
  void setFlags(int32_t value) { mlngFlags = value; }
  uint32_t Color() const { return mlngColor; }
  void setColor(uint32_t value) { mlngColor = value; }
  int32_t Min() const { return mlngMin; }
  void setMin(int32_t value) { mlngMin = value; }
  int32_t Max() const { return mlngMax; }
  void setMax(int32_t value) { mlngMax = value; }
  // Held for the caller; Show does not use them.
  int32_t Style() const { return mlngStyle; }
  void setStyle(int32_t value) { mlngStyle = value; }
  int32_t FontType() const { return mlngFontType; }
  void setFontType(int32_t value) { mlngFontType = value; }
  bool CenterDialog() const { return mblnCenterDialog; }
  void setCenterDialog(bool value) { mblnCenterDialog = value; }

 private:
  std::shared_ptr<StdFont> mobjFont;
  QString mstrDialogTitle;
  WindowHandle mlngHWndOwner = 0;
  int32_t mlngFlags = 0;
  uint32_t mlngColor = 0;
  int32_t mlngMin = 0;
  int32_t mlngMax = 0;
  int32_t mlngStyle = 0;
  int32_t mlngFontType = 0;
  bool mblnCenterDialog = true;
};

class clsColorDialog {
 public:
  void Init(int64_t InitialColor, const QString &DialogTitle, WindowHandle HWndOwner, int32_t Flags);
  // Opens the dialog; true when confirmed, with SelectedColor the colour; false after a cancel,
  // with SelectedColor −1.
  bool Show();

  int64_t InitialColor() const { return mlngInitialColor; }  // 0x00BBGGRR, or −1 for none
  void setInitialColor(int64_t value) { mlngInitialColor = value; }
  int32_t Flags() const { return mlngFlags; }
  void setFlags(int32_t value) { mlngFlags = value; }
  WindowHandle HWndOwner() const { return mlngHWndOwner; }
  void setHWndOwner(WindowHandle value);  // checked as clsFontDialog's
  QString DialogTitle() const { return mstrDialogTitle; }
  void setDialogTitle(const QString &value) { mstrDialogTitle = value; }
  bool CenterDialog() const { return mblnCenterDialog; }
  void setCenterDialog(bool value) { mblnCenterDialog = value; }
  int64_t SelectedColor() const { return mlngSelectedColor; }
  // The 16 custom colours: white at the first Show, then carried from one Show to the next.
  const QList<uint32_t> &CustomColors() const { return mCustomColors; }
  // The flags the last Show passed to the dialog.
  int32_t ShownFlags() const { return mlngShownFlags; }

 private:
  int64_t mlngInitialColor = 0;
  int32_t mlngFlags = 0;
  int32_t mlngShownFlags = 0;
  WindowHandle mlngHWndOwner = 0;
  QString mstrDialogTitle = QStringLiteral("Color");
  bool mblnCenterDialog = true;
  int64_t mlngSelectedColor = -1;
  QList<uint32_t> mCustomColors;
};

}  // namespace ombrix::print
