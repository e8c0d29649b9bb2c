// Arbitrary rotation: the code rules, the angle text, persistence and the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/ui/dialogs.h"
#include "print/frmrotatearbitrary.h"
#include "print/printstate.h"
#include "print/rotation.h"
#include "printtestutil.h"

using namespace ombrix;
using namespace ombrix::print;

// Angles are in hundredths of a degree. Clockwise keeps the angle as the code, and
// counter-clockwise gives 36000 minus the angle, so 4550 CCW is 31450. Both 0 and 36000 turn
// nothing in either direction, even though 0 CCW becomes 36000 and 36000 CCW becomes 0.
TEST(Rotation, CodesAndWhatTurnsNothing) {
  struct Case {
    int32_t angle, direction, code;
    bool nothing;
  };
  for (const Case &c : {Case{9000, kRotateCW, 9000, false}, Case{9000, kRotateCCW, 27000, false},
                        Case{0, kRotateCCW, 36000, true}, Case{36000, kRotateCW, 36000, true},
                        Case{0, kRotateCW, 0, true}, Case{36000, kRotateCCW, 0, true},
                        Case{4550, kRotateCW, 4550, false}, Case{4550, kRotateCCW, 31450, false}}) {
    EXPECT_EQ(rotationCode(c.angle, c.direction), c.code) << c.angle << " " << c.direction;
    EXPECT_EQ(rotatesNothing(rotationCode(c.angle, c.direction)), c.nothing) << c.angle << " " << c.direction;
  }
}

// angleText writes hundredths as degrees without trailing zeros (4550 gives "45.5", 36000 gives
// "360"). Parsing that text back and scaling it to hundredths must return the same value.
TEST(Rotation, AngleTextAndHundredths) {
  const std::pair<int32_t, const char *> texts[] = {{4550, "45.5"}, {0, "0"},        {36000, "360"},
                                                    {1, "0.01"},    {9025, "90.25"}, {12345, "123.45"}};
  for (const auto &[angle, text] : texts) {
    EXPECT_EQ(angleText(angle), text);
    EXPECT_EQ(angleHundredths(angleDegrees(text)), angle) << text;
  }
  // angleDegrees reads a leading number and stops at the first character that does not belong to
  // it, so empty text gives 0.
  EXPECT_EQ(angleDegrees(""), 0);
  EXPECT_EQ(angleDegrees("12abc"), 12);
  // Converting degrees to hundredths rounds, so 45.555 lands on 4556 and 0.125, which is 12.5
  // hundredths, lands on 12.
  EXPECT_EQ(angleHundredths(45.555), 4556);
  EXPECT_EQ(angleHundredths(0.125), 12);  // halves to even
}

// Each test gets its own fresh store, so values saved by one test cannot reach the next.
class RotationStore : public ::testing::Test {
 protected:
  void SetUp() override { store = printtest::freshStore(); }
  clsAppSettings store;
};

// An empty store loads the defaults; the default BackColor, 16777215, equals 0xFFFFFF.
TEST_F(RotationStore, DefaultsRoundTripKeysAndOrder) {
  const RotationSettings fresh = loadRotationSettings(store);
  EXPECT_TRUE(fresh.sameSettings(RotationSettings{}));
  EXPECT_EQ(fresh.BackColor, 16777215u);

  RotationSettings s;
  s.RotateAccepted = true;  // never stored
  s.RotateAngle = 4550;
  s.RotateDirection = kRotateCW;
  s.BackColor = 0x123456;
  saveRotationSettings(store, s);
  const RotationSettings back = loadRotationSettings(store);
  // RotateAccepted comes back false after it was saved as true, because it is never written.
  EXPECT_FALSE(back.RotateAccepted);
  EXPECT_EQ(back.RotateAngle, 4550);
  EXPECT_EQ(back.RotateDirection, kRotateCW);
  EXPECT_EQ(back.BackColor, 0x123456u);
  // Exactly three keys are written, listed in name order, and each is stored as a DWORD;
  // RotateAccepted has no key.
  QStringList keys;
  store.GetAllKeys(kRotateSection, keys);
  EXPECT_EQ(keys, QStringList({"BackColor", "RotateAngle", "RotateDirection"}));
  for (const QString &key : keys)
    EXPECT_EQ(printtest::rawValue(kRotateSection, key).type, win::REG_DWORD) << key.toStdString();
}

// Each stored value is unusable: BackColor is -1, the angle 99999 is over 36000, and the direction
// is a string. Each one loads as its default, which is white, 0 and CCW. Saving those defaults
// leaves the raw entries as they were, and the angle is rewritten only once it changes to 100.
TEST_F(RotationStore, UnusableStoredValuesLoadAsDefaultsAndStayStored) {
  printtest::setRaw(kRotateSection, "BackColor", win::REG_DWORD, printtest::dword(-1));
  printtest::setRaw(kRotateSection, "RotateAngle", win::REG_DWORD, printtest::dword(99999));
  printtest::setRaw(kRotateSection, "RotateDirection", win::REG_SZ, printtest::sz("sideways"));
  RotationSettings s = loadRotationSettings(store);
  EXPECT_EQ(s.BackColor, kDefaultRotateBackColor);
  EXPECT_EQ(s.RotateAngle, 0);
  EXPECT_EQ(s.RotateDirection, kRotateCCW);
  saveRotationSettings(store, s);
  EXPECT_EQ(printtest::rawValue(kRotateSection, "RotateAngle").data, printtest::dword(99999));
  EXPECT_EQ(printtest::rawValue(kRotateSection, "RotateDirection").data, printtest::sz("sideways"));
  s.RotateAngle = 100;
  saveRotationSettings(store, s);
  EXPECT_EQ(printtest::rawValue(kRotateSection, "RotateAngle").data, printtest::dword(100));
}

class RotationDialog : public ::testing::Test {
 protected:
  // The global print state is reset, so each dialog opens on known rotation settings.
  void SetUp() override { printtest::resetState(); }
};

// The dialog reads printState().Rotation when it opens. Pressing OK without edits writes the same
// angle back and sets RotateAccepted.
TEST_F(RotationDialog, OpensWithTheStoredValuesAndConfirmsThemUnchanged) {
  RotationSettings &s = printState().Rotation;
  s.RotateAngle = 4550;
  s.RotateDirection = kRotateCW;
  s.BackColor = 0x00FF00;
  frmRotateArbitrary dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Rataion Arbitrary");
  EXPECT_EQ(dialog.txtAngle->text(), "45.5");
  EXPECT_EQ(dialog.cmbDirection->count(), 2);
  EXPECT_EQ(dialog.cmbDirection->currentText(), "CW");
  // BackColor 0x00FF00 shows as pure green in the swatch.
  EXPECT_EQ(dialog.picColor->palette().color(QPalette::Window), QColor(0, 255, 0));
  QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(s.RotateAccepted);
  EXPECT_EQ(s.RotateAngle, 4550);
  EXPECT_EQ(rotationCode(s.RotateAngle, s.RotateDirection), 4550);
}

// A keystroke that would push the value over 360 is dropped, so "400" stops at "40", which is 4000
// hundredths.
TEST_F(RotationDialog, AngleBoxTakesDigitsAndFallsBackAbove360) {
  frmRotateArbitrary dialog;
  dialog.show();
  dialog.txtAngle->clear();
  QTest::keyClicks(dialog.txtAngle, "400");
  EXPECT_EQ(dialog.txtAngle->text(), "40");
  EXPECT_EQ(dialog.workingAngle(), 4000);

  // Letters, signs, points and blanks cannot be typed; 905 is over 360 and falls back to 90.
  dialog.txtAngle->clear();
  QTest::keyClicks(dialog.txtAngle, "9x-0.5 ");
  EXPECT_EQ(dialog.txtAngle->text(), "90");
  EXPECT_EQ(dialog.workingAngle(), 9000);

  // Nor pasted: a paste with anything but digits is refused whole.
  QGuiApplication::clipboard()->setText("1a");
  QTest::keyClick(dialog.txtAngle, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dialog.txtAngle->text(), "90");
  dialog.txtAngle->clear();
  EXPECT_EQ(dialog.workingAngle(), 0);  // an empty box counts as 0
  // 360 itself is allowed, since the limit is inclusive.
  QGuiApplication::clipboard()->setText("360");
  QTest::keyClick(dialog.txtAngle, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dialog.txtAngle->text(), "360");
  EXPECT_EQ(dialog.workingAngle(), 36000);
}

// The scripted answerer stands in for the colour dialog and returns 0x00336699 when Change Colour
// is clicked.
TEST_F(RotationDialog, DirectionColourAndOk) {
  ui::ScriptedAnswerer answers;
  answers.push(ui::DialogAnswer::withColor(0x00336699));
  frmRotateArbitrary dialog;
  dialog.show();
  dialog.txtAngle->clear();
  QTest::keyClicks(dialog.txtAngle, "90");
  QTest::keyClick(dialog.cmbDirection, Qt::Key_Down);  // CCW → CW
  EXPECT_EQ(dialog.workingDirection(), kRotateCW);
  QTest::mouseClick(dialog.cmdChangeColor, Qt::LeftButton);
  ASSERT_EQ(answers.requests().size(), 1);
  const ui::DialogRequest &ask = answers.last();
  EXPECT_EQ(ask.kind, ui::DialogKind::Color);
  EXPECT_EQ(ask.title, "Select the background fill color");
  EXPECT_EQ(ask.color, 0xFFFFFF);  // the shown colour
  EXPECT_EQ(ask.owner, nullptr);
  EXPECT_TRUE(ask.center);
  // In 0x00336699 the low byte is red, so the swatch shows red 0x99, green 0x66 and blue 0x33.
  EXPECT_EQ(dialog.picColor->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
  QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
  const RotationSettings &s = printState().Rotation;
  EXPECT_TRUE(s.RotateAccepted);
  EXPECT_EQ(s.RotateAngle, 9000);
  EXPECT_EQ(s.RotateDirection, kRotateCW);
  EXPECT_EQ(s.BackColor, 0x00336699u);
  EXPECT_EQ(rotationCode(s.RotateAngle, s.RotateDirection), 9000);
}

// Cancel, of the colour dialog or of the whole dialog, keeps what was there.
TEST_F(RotationDialog, CancelKeepsThePreviousSettings) {
  // The first scripted answer is a cancel, so the first colour click keeps 0x0000FF and the second
  // one gives 0. The edited angle, direction and colour are then dropped on Cancel, and
  // RotateAccepted goes from true to false.
  RotationSettings &s = printState().Rotation;
  s.RotateAngle = 1500;
  s.BackColor = 0x0000FF;
  s.RotateAccepted = true;
  const RotationSettings before = s;
  ui::ScriptedAnswerer answers;
  answers.pushCancel().push(ui::DialogAnswer::withColor(0));
  frmRotateArbitrary dialog;
  dialog.show();
  QTest::mouseClick(dialog.cmdChangeColor, Qt::LeftButton);
  EXPECT_EQ(dialog.workingColor(), 0x0000FFu);
  QTest::mouseClick(dialog.cmdChangeColor, Qt::LeftButton);
  EXPECT_EQ(dialog.workingColor(), 0u);
  // "7" is appended to the shown "15", giving 157, which is under the limit.
  QTest::keyClicks(dialog.txtAngle, "7");
  QTest::keyClick(dialog.cmbDirection, Qt::Key_Down);
  QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(s.RotateAccepted);
  EXPECT_EQ(s.RotateAngle, before.RotateAngle);
  EXPECT_EQ(s.RotateDirection, before.RotateDirection);
  EXPECT_EQ(s.BackColor, before.BackColor);

  // Closing with Escape is a cancel too.
  s.RotateAccepted = true;
  frmRotateArbitrary again;
  again.show();
  QTest::keyClick(&again, Qt::Key_Escape);
  EXPECT_FALSE(s.RotateAccepted);
}

// Values outside what the dialog offers are shown as far as they can be and never crash it.
TEST_F(RotationDialog, OutOfRangeStateOpensSafely) {
  // The angle 99999 is shown clamped to 360. Direction 5 matches no combo entry, so the combo
  // shows no selection while workingDirection still holds 5.
  RotationSettings &s = printState().Rotation;
  s.RotateAngle = 99999;
  s.RotateDirection = 5;
  frmRotateArbitrary dialog;
  dialog.show();
  EXPECT_EQ(dialog.txtAngle->text(), "360");
  EXPECT_EQ(dialog.workingAngle(), 36000);
  EXPECT_EQ(dialog.cmbDirection->currentIndex(), -1);
  EXPECT_EQ(dialog.workingDirection(), 5);
  QTest::keyClicks(dialog.txtAngle, "1");  // 3601 is over 360: back to 360
  EXPECT_EQ(dialog.txtAngle->text(), "360");
}
