// Screen units and system metrics: twips per pixel (1440 / logical DPI, 15 at 96 DPI) and the
// system sizes the controls lay themselves out by.
#pragma once

#include <cstdint>

namespace ombrix {

// Twips per pixel of the primary screen, horizontally and vertically (15 at 96 DPI; 15 when no
// screen is there).
double twipsPerPixelX();
double twipsPerPixelY();

// Twips ↔ pixels with the screen's factors; pixel results rounded to the nearest integer.
int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);
double pixelsToTwipsX(int pixels);
double pixelsToTwipsY(int pixels);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;

// A system size in pixels; 0 for an index this platform does not know.
int GetSystemMetrics(int index);

}  // namespace ombrix
