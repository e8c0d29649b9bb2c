// frmAutoShowSetting: the small modeless dialog that chooses the slide view's interval and order.
// It stays above a full screen viewer, tells its openers when it opens and closes (the explorer
// fills it and keeps the choice), and asks the viewer to start the show.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

class QComboBox;
class QPushButton;

namespace ombrix {

class clsWindowUtil;

class frmAutoShowSetting : public QDialog {
  Q_OBJECT

 public:
  explicit frmAutoShowSetting(QWidget *owner = nullptr);
  ~frmAutoShowSetting() override;

  // Dialog load: topmost, then AutoShowSettingOpened.
  void Load();

  // List index of the interval list and of the sequence list (-1: nothing chosen; a typed sequence
  // that names no item also counts as nothing chosen).
  int16_t Interval();
  void setInterval(int16_t value);
  int16_t Sequence();
  void setSequence(int16_t value);

  QComboBox *cboInterval() const { return cboInterval_; }
  QComboBox *cboSequence() const { return cboSequence_; }
  QPushButton *cmdStart() const { return cmdStart_; }
  QPushButton *cmdCancel() const { return cmdCancel_; }

 Q_SIGNALS:
  void AutoShowSettingOpened();
  void AutoShowSettingClosed();
  void StartShow(int16_t &intInterval, int16_t &intSequence);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void onStart();
  void unload();

  QComboBox *cboInterval_ = nullptr;
  QComboBox *cboSequence_ = nullptr;
  QPushButton *cmdStart_ = nullptr;
  QPushButton *cmdCancel_ = nullptr;
  std::unique_ptr<clsWindowUtil> mobjWindowUtil;
  int16_t mintInterval = -1;
  int16_t mintSequence = -1;
};

// Shows the one slide view settings dialog modeless, owned by `owner` (the explorer or the viewer):
// the explorer, when loaded, fills it and keeps the choice; Start starts the show in the viewer. A
// dialog already open is brought to the front instead.
frmAutoShowSetting &ShowAutoShowSetting(QWidget *owner);
// The dialog while it is open, else nullptr.
frmAutoShowSetting *AutoShowSettingDialog();

}  // namespace ombrix
