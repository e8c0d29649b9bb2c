/*
 * Converts rotation settings between the angle box's text, the clockwise rotation code and the
 * settings store. Loading checks each key and falls back to its default. Saving hands the loaded
 * values to the writer, so stored keys that have not changed are skipped.
 */
#include "rotation.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/variant.h"
#include "settings/clsappsettings.h"

namespace ombrix::print {

int32_t rotationCode(int32_t angle, int32_t direction) {
  // Any direction other than clockwise counts as counter-clockwise; angle 0 counter-clockwise
  // gives 36000, which rotatesNothing treats as no turn.
  return direction == kRotateCW ? angle : kMaxRotateAngle - angle;
}

bool rotatesNothing(int32_t code) {
  return code == 0 || code == kMaxRotateAngle;
}

QString angleText(int32_t angle) {
  // Hundredths give at most two decimals; 'g' with enough digits drops trailing zeros (4550 → 45.5).
  return QString::number(static_cast<double>(angle) / 100.0, 'g', 12);
}

double angleDegrees(const QString &text) {
  return val(text);
}

int32_t angleHundredths(double degrees) {
  // NaN and infinities give 0. The clamp keeps the product inside the int32 range before rounding,
  // and halves go to even: 0.125 degrees gives 12.
  if (!std::isfinite(degrees)) return 0;
  return static_cast<int32_t>(roundHalfEven(std::clamp(degrees * 100.0, -2.0e9, 2.0e9)));
}

RotationSettings loadRotationSettings(clsAppSettings &store) {
  RotationSettings s;
  SectionReader r(store, kRotateSection, s.loaded);
  // A colour outside 0..0xFFFFFF fails the check and takes the default colour.
  s.BackColor = static_cast<uint32_t>(r.readInt(QStringLiteral("BackColor"),
                                                static_cast<int32_t>(kDefaultRotateBackColor),
                                                [](int64_t v) { return v >= 0 && v <= 0xFFFFFF; }));
  s.RotateAngle =
      r.readInt(QStringLiteral("RotateAngle"), 0, [](int64_t v) { return v >= 0 && v <= kMaxRotateAngle; });
  // Only the two direction constants are accepted; anything else reads as counter-clockwise.
  s.RotateDirection = r.readInt(QStringLiteral("RotateDirection"), kRotateCCW,
                                [](int64_t v) { return v == kRotateCCW || v == kRotateCW; });
  return s;
}

void saveRotationSettings(clsAppSettings &store, const RotationSettings &s) {
  SectionWriter w(store, kRotateSection, s.loaded);
  w.write(QStringLiteral("BackColor"), Variant(static_cast<int32_t>(s.BackColor)));
  w.write(QStringLiteral("RotateAngle"), Variant(s.RotateAngle));
  w.write(QStringLiteral("RotateDirection"), Variant(s.RotateDirection));
}

}  // namespace ombrix::print
