// frmHeaderAndFooter: the "Header and Footer Setting" dialog. It edits working copies of the
// component's header and footer settings (printState()), shows a live sample of each line in its
// font, colour and alignment, and on "Ok" copies both back and sets HeaderFooterAccepted; "Cancel"
// (or closing) changes nothing. Shown modally by the preview window, centred on it.
#pragma once

#include <QDialog>

#include "print/headerfooter.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace ombrix::print {

class clsTextBox;

class frmHeaderAndFooter : public QDialog {
  Q_OBJECT
 public:
  explicit frmHeaderAndFooter(QWidget *owner = nullptr);
  ~frmHeaderAndFooter() override;

  const HeaderFooterSettings &workingHeader() const { return mHeader; }
  const HeaderFooterSettings &workingFooter() const { return mFooter; }
  QString headerSampleText() const { return mstrHeaderSample; }
  QString footerSampleText() const { return mstrFooterSample; }

  // The form's controls (header and footer halves).
  QComboBox *cmbHeaderCaptionType = nullptr;
  QComboBox *cmbFooterCaptionType = nullptr;
  QComboBox *cmbHeaderAlignType = nullptr;
  QComboBox *cmbFooterAlignType = nullptr;
  QLineEdit *txtHeaderCustomText = nullptr;
  QLineEdit *txtFooterCustomText = nullptr;
  QLineEdit *txtHeaderTopPosition = nullptr;
  QLineEdit *txtFooterTopPosition = nullptr;
  QPushButton *cmdHeaderFontSetting = nullptr;
  QPushButton *cmdFooterFontSetting = nullptr;
  QPushButton *cmdHeaderFontColor = nullptr;
  QPushButton *cmdFooterFontColor = nullptr;
  QTextEdit *txtHeader = nullptr;  // samples
  QTextEdit *txtFooter = nullptr;
  QPushButton *cmdOk = nullptr;
  QPushButton *cmdCancel = nullptr;

 private:
  QWidget *buildHalf(const QString &title, bool header);
  void fillHalf(bool header);
  void fontSetting(HeaderFooterSettings &working);
  void fontColor(HeaderFooterSettings &working);
  void UpdateSamples();
  void showSample(QTextEdit *box, const HeaderFooterSettings &working, const QString &text);

  HeaderFooterSettings mHeader;
  HeaderFooterSettings mFooter;
  QString mstrHeaderSample;
  QString mstrFooterSample;
  QString mstrFileName;
  QString mstrFilePath;
  bool FillingControls = true;
  clsTextBox *mobjHeaderTopPosition = nullptr;
  clsTextBox *mobjFooterTopPosition = nullptr;
};

}  // namespace ombrix::print
