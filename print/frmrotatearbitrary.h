// frmRotateArbitrary: the arbitrary rotation dialog. The user picks a direction, an angle of 0 to 360
// degrees (hundredths kept) and the colour that fills the corners a rotation uncovers. "Ok" writes
// the choice into printState().Rotation with RotateAccepted true; "Cancel" (or closing) sets
// RotateAccepted false and keeps the previous settings. Shown modally by the preview window.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace ombrix::print {

class clsTextBox;

class frmRotateArbitrary : public QDialog {
  Q_OBJECT
 public:
  explicit frmRotateArbitrary(QWidget *owner = nullptr);
  ~frmRotateArbitrary() override;

  int32_t workingAngle() const { return mlngAngle; }
  int32_t workingDirection() const { return mlngDirection; }
  uint32_t workingColor() const { return mlngColor; }

  QComboBox *cmbDirection = nullptr;
  QLineEdit *txtAngle = nullptr;
  QFrame *picColor = nullptr;
  QPushButton *cmdChangeColor = nullptr;
  QPushButton *cmdOk = nullptr;
  QPushButton *cmdCancel = nullptr;

  void reject() override;

 private:
  void angleChanged(const QString &text);
  void changeColor();
  void showColor(uint32_t color);

  int32_t mlngAngle = 0;
  int32_t mlngDirection = 0;
  uint32_t mlngColor = 0xFFFFFF;
  clsTextBox *mobjAngle = nullptr;
};

}  // namespace ombrix::print
