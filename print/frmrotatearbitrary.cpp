/*
 * Builds the arbitrary rotation dialog, seeds it from printState().Rotation, and keeps the working
 * angle, direction and colour in members while the user edits. Only the Ok button writes those
 * members back, with RotateAccepted true. Cancel goes through reject(), which only clears
 * RotateAccepted. The colour button opens a colour dialog through runDialogCommand, and a chosen
 * colour reaches the members through showColor.
 */
#include "frmrotatearbitrary.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/win/colors.h"
#include "print/clsfontdialog.h"
#include "print/clstextbox.h"
#include "print/dialogcommand.h"
#include "print/printstate.h"

namespace ombrix::print {

frmRotateArbitrary::frmRotateArbitrary(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Rataion Arbitrary"));
  setObjectName(QStringLiteral("frmRotateArbitrary"));

  auto *angleFrame = new QGroupBox(QStringLiteral("Direction and Angle"), this);
  auto *angleGrid = new QGridLayout(angleFrame);
  cmbDirection = new QComboBox(angleFrame);
  txtAngle = new QLineEdit(angleFrame);
  txtAngle->setMaxLength(10);
  angleGrid->addWidget(new QLabel(QStringLiteral("Direction"), angleFrame), 0, 0);
  angleGrid->addWidget(cmbDirection, 0, 1);
  angleGrid->addWidget(new QLabel(QStringLiteral("Angle(deg,0-360)"), angleFrame), 1, 0);
  angleGrid->addWidget(txtAngle, 1, 1);

  auto *colorFrame = new QGroupBox(QStringLiteral("Background Color"), this);
  auto *colorGrid = new QGridLayout(colorFrame);
  picColor = new QFrame(colorFrame);
  picColor->setFrameShape(QFrame::Box);
  picColor->setFixedSize(48, 24);
  picColor->setAutoFillBackground(true);
  cmdChangeColor = new QPushButton(QStringLiteral("Change Color"), colorFrame);
  colorGrid->addWidget(new QLabel(QStringLiteral("Background Fill Color"), colorFrame), 0, 0);
  colorGrid->addWidget(picColor, 0, 1);
  colorGrid->addWidget(cmdChangeColor, 0, 2);

  auto *buttons = new QDialogButtonBox(this);
  cmdOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cmdOk->setDefault(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(angleFrame);
  layout->addWidget(colorFrame);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Settings are read once, here. Later changes to printState() do not reach an open dialog.
  const RotationSettings &settings = printState().Rotation;
  mobjAngle = new clsTextBox(this);
  // The clsTextBox wrapper is bound to txtAngle so that the box takes numbers only.
  mobjAngle->Init(txtAngle);
  mobjAngle->setAllowOnlyNumbers(true);
  // showColor also sets mlngColor, so the swatch and the colour that Ok writes back start equal.
  showColor(settings.BackColor);
  // The box falls back to the working angle, so that angle must itself be one the box accepts.
  mlngAngle = std::clamp(settings.RotateAngle, 0, kMaxRotateAngle);
  txtAngle->setText(angleText(mlngAngle));
  cmbDirection->addItems({QStringLiteral("CCW"), QStringLiteral("CW")});
  // A direction outside the list shows no selection and stays as it was until one is picked.
  cmbDirection->setCurrentIndex(settings.RotateDirection == kRotateCW    ? 1
                                : settings.RotateDirection == kRotateCCW ? 0
                                                                         : -1);
  // The stored direction is copied as it is, even when the list shows no selection for it.
  mlngDirection = settings.RotateDirection;

  // This is connected after the initial setText, so the clamped angle above is not run through
  // angleChanged.
  connect(txtAngle, &QLineEdit::textChanged, this, &frmRotateArbitrary::angleChanged);
  // An index of -1 (no selection) is ignored. Otherwise the list index itself becomes the
  // direction.
  connect(cmbDirection, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) mlngDirection = index;
  });
  connect(cmdChangeColor, &QPushButton::clicked, this,
          [this] { runDialogCommand(this, [this] { changeColor(); }); });
  // Only this path writes to the shared settings. Every edit before it stays local to the dialog.
  connect(cmdOk, &QPushButton::clicked, this, [this] {
    RotationSettings &s = printState().Rotation;
    s.RotateAccepted = true;
    s.BackColor = mlngColor;
    s.RotateAngle = mlngAngle;
    s.RotateDirection = mlngDirection;
    accept();
  });
  connect(cmdCancel, &QPushButton::clicked, this, &frmRotateArbitrary::reject);
}

frmRotateArbitrary::~frmRotateArbitrary() = default;

// Cancel comes here, as do QDialog's own rejections, and the other rotation settings are left
// untouched.
void frmRotateArbitrary::reject() {
  printState().Rotation.RotateAccepted = false;
  QDialog::reject();
}

// Typed text is converted to degrees. Any value up to 360 becomes the working angle, in
// hundredths.
void frmRotateArbitrary::angleChanged(const QString &text) {
  const double degrees = angleDegrees(text);
  if (degrees > 360) {
    // Back to the last valid angle; that change comes here again and keeps it.
    txtAngle->setText(angleText(mlngAngle));
    return;
  }
  mlngAngle = angleHundredths(degrees);
}

void frmRotateArbitrary::changeColor() {
  clsColorDialog dialog;
  dialog.Init(mlngColor, QStringLiteral("Select the background fill color"), 0, CC_FULLOPEN);
  // A dismissed colour dialog leaves both the swatch and mlngColor unchanged.
  if (dialog.Show()) showColor(static_cast<uint32_t>(dialog.SelectedColor()));
}

// The colour is held as a colour reference and converted by colorFromRef only for the swatch's
// palette.
void frmRotateArbitrary::showColor(uint32_t color) {
  mlngColor = color;
  QPalette pal = picColor->palette();
  pal.setColor(QPalette::Window, colorFromRef(color));
  picColor->setPalette(pal);
}

}  // namespace ombrix::print
