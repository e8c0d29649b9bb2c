// Arbitrary rotation of the printed pages: the settings the rotation dialog edits and the layout
// engine reads (angle in hundredths of a degree, direction, background colour), the rotation code
// rules, the angle box's text rules, and persistence in section "PvRotate".
#pragma once

#include <QString>
#include <cstdint>

#include "print/storedvalues.h"

namespace ombrix {
class clsAppSettings;
}

namespace ombrix::print {

inline const QString kRotateSection = QStringLiteral("PvRotate");

inline constexpr int32_t kRotateCCW = 0;
inline constexpr int32_t kRotateCW = 1;
inline constexpr int32_t kMaxRotateAngle = 36000;  // 360 degrees in hundredths
inline constexpr uint32_t kDefaultRotateBackColor = 0xFFFFFF;

struct RotationSettings {
  bool RotateAccepted = false;  // the dialog ended with "Ok"; the next render rotates
  int32_t RotateAngle = 0;      // hundredths of a degree, 0..36000
  int32_t RotateDirection = kRotateCCW;
  uint32_t BackColor = kDefaultRotateBackColor;  // 0x00BBGGRR, fills the uncovered corners

  LoadedValues loaded;  // what the store held (storedvalues.h)

  bool sameSettings(const RotationSettings &o) const {
    return RotateAccepted == o.RotateAccepted && RotateAngle == o.RotateAngle &&
           RotateDirection == o.RotateDirection && BackColor == o.BackColor;
  }
};

// The clockwise turn, in hundredths of a degree, that the settings ask for: the angle for CW,
// 36000 − angle for CCW. Results 0 and 36000 turn nothing (see rotatesNothing).
int32_t rotationCode(int32_t angle, int32_t direction);
bool rotatesNothing(int32_t code);

// The angle box's text for an angle: hundredths as a plain decimal (4550 → "45.5", 0 → "0").
QString angleText(int32_t angle);
// The leading number of the box's text in degrees (Val rules; 0 when it has none).
double angleDegrees(const QString &text);
// Hundredths for a number of degrees, rounded to the nearest integer (halves to even).
int32_t angleHundredths(double degrees);

// Reads "BackColor", "RotateAngle" and "RotateDirection"; unusable values take the defaults.
// RotateAccepted is never stored and comes back false.
RotationSettings loadRotationSettings(clsAppSettings &store);
// Writes the keys in the order "BackColor", "RotateAngle", "RotateDirection", each one unless it
// was stored and is unchanged since loading.
void saveRotationSettings(clsAppSettings &store, const RotationSettings &settings);

}  // namespace ombrix::print
