/*
 * Maps colour values onto the application's QPalette. systemColor turns a system colour index into
 * a palette colour, and GetSysColor packs that colour as 0x00BBGGRR. OleTranslateColor and
 * translateColor accept either a plain RGB value or 0x80000000 plus an index. colorFromRef and
 * refFromColor convert between the packed form and QColor. The palette is read afresh on every
 * lookup, so a palette change shows at the next call.
 */
#include "platform/win/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace ombrix {

namespace {

// Sets out only when it returns true; an index with no case (for example 25, which no constant
// names) leaves out untouched and gives false. Most indices read the Active colour group; gray
// text reads the Disabled group and inactive caption text the Inactive group.
bool systemColor(int index, QColor &out) {
  const QPalette pal = QGuiApplication::palette();
  using R = QPalette::ColorRole;
  auto active = [&](R role) { return pal.color(QPalette::Active, role); };
  auto inactive = [&](R role) { return pal.color(QPalette::Inactive, role); };
  switch (index) {
    case COLOR_SCROLLBAR:
      out = active(R::Mid);
      return true;
    case COLOR_BACKGROUND:
      out = active(R::Dark);
      return true;
    case COLOR_ACTIVECAPTION:
    case COLOR_GRADIENTACTIVECAPTION:
      out = active(R::Highlight);
      return true;
    case COLOR_INACTIVECAPTION:
    case COLOR_GRADIENTINACTIVECAPTION:
      out = active(R::Mid);
      return true;
    case COLOR_MENU:
    case COLOR_MENUBAR:
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER:
    case COLOR_BTNFACE:
      out = active(R::Button);
      return true;
    case COLOR_WINDOW:
      out = active(R::Base);
      return true;
    case COLOR_WINDOWFRAME:
      out = active(R::Shadow);
      return true;
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
      out = active(R::WindowText);
      return true;
    case COLOR_CAPTIONTEXT:
      out = active(R::HighlightedText);
      return true;
    case COLOR_APPWORKSPACE:
      out = active(R::Dark);
      return true;
    case COLOR_HIGHLIGHT:
    case COLOR_MENUHILIGHT:
      out = active(R::Highlight);
      return true;
    case COLOR_HIGHLIGHTTEXT:
      out = active(R::HighlightedText);
      return true;
    case COLOR_BTNSHADOW:
      out = active(R::Dark);
      return true;
    case COLOR_GRAYTEXT:
      out = pal.color(QPalette::Disabled, R::Text);
      return true;
    case COLOR_BTNTEXT:
      out = active(R::ButtonText);
      return true;
    case COLOR_INACTIVECAPTIONTEXT:
      out = inactive(R::WindowText);
      return true;
    case COLOR_BTNHIGHLIGHT:
      out = active(R::Light);
      return true;
    case COLOR_3DDKSHADOW:
      out = active(R::Shadow);
      return true;
    case COLOR_3DLIGHT:
      out = active(R::Midlight);
      return true;
    case COLOR_INFOTEXT:
      out = active(R::ToolTipText);
      return true;
    case COLOR_INFOBK:
      out = active(R::ToolTipBase);
      return true;
    case COLOR_HOTLIGHT:
      out = active(R::Link);
      return true;
    default:
      return false;
  }
}

}  // namespace

QColor colorFromRef(ColorRef rgb) {
  // Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33; the top byte is
  // ignored.
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

ColorRef refFromColor(const QColor &color) {
  const QColor c = color.toRgb();
  // toRgb comes first so that a colour held in another spec (HSV, CMYK) still yields red, green
  // and blue; alpha is dropped and the high byte stays 0.
  return static_cast<ColorRef>(c.red()) | (static_cast<ColorRef>(c.green()) << 8) |
         (static_cast<ColorRef>(c.blue()) << 16);
}

ColorRef GetSysColor(int index) {
  QColor c;
  // An unknown index yields 0, which is also the value of black.
  return systemColor(index, c) ? refFromColor(c) : 0;
}

bool OleTranslateColor(ColorRef color, ColorRef &rgb) {
  const uint32_t high = color >> 24;
  // High byte 0x02 keeps only its three RGB bytes, so 0x02336699 translates to 0x00336699.
  if (high == 0x00 || high == 0x02) {
    rgb = color & 0x00FFFFFFu;
    return true;
  }
  if (high == 0x80) {
    const uint32_t index = color & 0x00FFFFFFu;
    QColor c;
    // Indices above 0xFF are refused before the int cast; 0x80000005 gives index 5, COLOR_WINDOW,
    // which is the palette's Base colour.
    if (index > 0xFF || !systemColor(static_cast<int>(index), c)) return false;
    rgb = refFromColor(c);
    return true;
  }
  return false;
}

QColor translateColor(ColorRef color, const QColor &fallback) {
  ColorRef rgb = 0;
  // A value that cannot be translated gives fallback, which defaults to an invalid QColor.
  return OleTranslateColor(color, rgb) ? colorFromRef(rgb) : fallback;
}

}  // namespace ombrix
