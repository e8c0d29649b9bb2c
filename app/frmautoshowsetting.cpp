/*
 * Manages one modeless slide view dialog whose two lists give the show's interval and order as
 * list indexes. ShowAutoShowSetting either brings the open dialog to the front or builds a new
 * one, connects its signals to the explorer (only when loaded) and to the viewer, then calls Load,
 * which makes it topmost and emits AutoShowSettingOpened. Start emits AutoShowSettingClosed, reads
 * both indexes, emits StartShow and closes the dialog; Cancel only closes it. Closing clears the
 * shared pointer when it points at this dialog, and the dialog deletes itself on close.
 */
#include "app/frmautoshowsetting.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "app/slideview.h"
#include "app/windowcommon.h"
#include "outside/windowutil.h"
#include "platform/win/metrics.h"
#include "platform/win/window.h"

namespace ombrix {

namespace {
// Null once the dialog is deleted; closeEvent clears it sooner, so a closed dialog awaiting
// deletion is never brought back.
QPointer<frmAutoShowSetting> gAutoShowSetting;
}  // namespace

frmAutoShowSetting::frmAutoShowSetting(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setWindowTitle(QStringLiteral("Slide View Setting"));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(twipsToPixelsX(3450), twipsToPixelsY(1815));

  cboInterval_ = new QComboBox(this);
  cboInterval_->setObjectName(QStringLiteral("cboInterval"));
  cboInterval_->addItems(slideIntervalItems());
  // No interval is chosen until setInterval runs, so Interval() reads -1 here.
  cboInterval_->setCurrentIndex(-1);
  cboSequence_ = new QComboBox(this);
  cboSequence_->setObjectName(QStringLiteral("cboSequence"));
  cboSequence_->setEditable(true);
  cboSequence_->setInsertPolicy(QComboBox::NoInsert);
  cboSequence_->addItems(slideSequenceItems());
  cboSequence_->setCurrentIndex(-1);
  // This text names a list item only if one matches it ignoring case, so Sequence() otherwise
  // gives -1.
  cboSequence_->setEditText(QStringLiteral("Combo2"));
  cmdStart_ = new QPushButton(QStringLiteral("Start"), this);
  cmdStart_->setObjectName(QStringLiteral("cmdStart"));
  cmdStart_->setDefault(true);
  cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));

  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setVerticalSpacing(4);
  grid->addWidget(new QLabel(QStringLiteral("Interval"), this), 0, 0);
  grid->addWidget(cboInterval_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Sequence"), this), 1, 0);
  grid->addWidget(cboSequence_, 1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdStart_);
  buttons->addWidget(cmdCancel_);
  grid->addLayout(buttons, 2, 0, 1, 2);

  connect(cmdStart_, &QPushButton::clicked, this, &frmAutoShowSetting::onStart);
  connect(cmdCancel_, &QPushButton::clicked, this, &frmAutoShowSetting::unload);
}

frmAutoShowSetting::~frmAutoShowSetting() = default;

void frmAutoShowSetting::Load() {
  mobjWindowUtil = std::make_unique<clsWindowUtil>();
  // The dialog stays above a topmost full screen viewer.
  step([&] { mobjWindowUtil->SetTopMost(ombrix::windowHandle(this), true); });
  Q_EMIT AutoShowSettingOpened();
}

int16_t frmAutoShowSetting::Interval() {
  // Read from the list on every call, so the stored value follows what the user picked, not the
  // last setInterval.
  mintInterval = static_cast<int16_t>(cboInterval_->currentIndex());
  return mintInterval;
}

void frmAutoShowSetting::setInterval(int16_t value) {
  mintInterval = value;
  // An out-of-range value is stored but the list shows nothing: with 5 items, 7 leaves the list
  // empty and Interval() later returns -1.
  cboInterval_->setCurrentIndex(value >= 0 && value < cboInterval_->count() ? value : -1);
}

int16_t frmAutoShowSetting::Sequence() {
  // The list's text can be typed: an index counts only while the text is that item's.
  mintSequence = static_cast<int16_t>(cboSequence_->findText(cboSequence_->currentText(), Qt::MatchFixedString));
  return mintSequence;
}

void frmAutoShowSetting::setSequence(int16_t value) {
  mintSequence = value;
  if (value >= 0 && value < cboSequence_->count()) {
    cboSequence_->setCurrentIndex(value);
  } else {
    cboSequence_->setCurrentIndex(-1);
    // The edit text is cleared too, or leftover typed text could still match an item and
    // Sequence() would report it.
    cboSequence_->setEditText(QString());
  }
}

void frmAutoShowSetting::onStart() {
  // Emitted before the lists are read back, while the dialog still holds the choice the explorer
  // keeps.
  Q_EMIT AutoShowSettingClosed();
  int16_t interval = Interval();
  int16_t sequence = Sequence();
  // The show's first step processes pending events; the dialog may be gone afterwards.
  QPointer<frmAutoShowSetting> self(this);
  Q_EMIT StartShow(interval, sequence);
  if (self) unload();
}

void frmAutoShowSetting::unload() { close(); }

void frmAutoShowSetting::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Centred on the screen.
  if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    // Using the frame's size, so the title bar and borders are centred along with the client.
    move(s.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
}

void frmAutoShowSetting::closeEvent(QCloseEvent *event) {
  // Unloaded: the next Slide View opens a new dialog, even before this one is deleted.
  if (gAutoShowSetting == this) gAutoShowSetting = nullptr;
  mobjWindowUtil.reset();
  QDialog::closeEvent(event);
}

frmAutoShowSetting &ShowAutoShowSetting(QWidget *owner) {
  if (gAutoShowSetting) {
    gAutoShowSetting->raise();
    gAutoShowSetting->activateWindow();
    return *gAutoShowSetting;
  }
  auto *dialog = new frmAutoShowSetting(owner);
  // Set before Load, so AutoShowSettingDialog() already returns this dialog while the
  // AutoShowSettingOpened handlers run.
  gAutoShowSetting = dialog;
  // The explorer keeps the choice between runs; a viewer started with a file may have none loaded.
  if (isExplorerLoaded()) {
    frmThumbExplorer *explorer = &ThumbExplorer();
    // The explorer is the context object, so these connections are dropped if the explorer is
    // destroyed first.
    QObject::connect(dialog, &frmAutoShowSetting::AutoShowSettingOpened, explorer,
                     [explorer, dialog] { explorer->AutoShowSettingOpened(*dialog); });
    QObject::connect(dialog, &frmAutoShowSetting::AutoShowSettingClosed, explorer,
                     [explorer, dialog] { explorer->AutoShowSettingClosed(*dialog); });
  }
  frmImageViewer *viewer = &ImageViewer();
  QObject::connect(dialog, &frmAutoShowSetting::StartShow, viewer,
                   [viewer](int16_t &interval, int16_t &sequence) { viewer->StartAutoShow(interval, sequence); });
  // Load comes after the connections, so its AutoShowSettingOpened reaches the explorer.
  dialog->Load();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return *dialog;
}

frmAutoShowSetting *AutoShowSettingDialog() { return gAutoShowSetting.data(); }

}  // namespace ombrix
