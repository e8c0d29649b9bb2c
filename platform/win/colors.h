// Colour references (0x00BBGGRR) and system colours (0x80000000 + n), translated through the
// application palette.
#pragma once

#include <QColor>
#include <cstdint>

namespace ombrix {

using ColorRef = uint32_t;

inline constexpr ColorRef kSystemColorFlag = 0x80000000u;
inline constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
                     COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
                     COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
                     COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
                     COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
                     COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
                     COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
                     COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
                     COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30;

// 0x00BBGGRR ↔ QColor.
QColor colorFromRef(ColorRef rgb);
ColorRef refFromColor(const QColor &color);

// RGB of system colour n from the application palette; 0 for an index that names no colour.
ColorRef GetSysColor(int index);

// Translates a colour that may name a system colour into RGB. Plain RGB (high byte 0) and
// palette-relative RGB (high byte 2) give their low three bytes; 0x80000000 + n gives system
// colour n. False (rgb untouched) for a system index that names no colour or any other high byte.
bool OleTranslateColor(ColorRef color, ColorRef &rgb);

// The QColor a colour value shows as; `fallback` when it cannot be translated.
QColor translateColor(ColorRef color, const QColor &fallback = QColor());

}  // namespace ombrix
