/*
 * Builds and manages the single modeless image property dialog: a fixed-size window with a
 * read-only, non-wrapping text box above a centred OK button, all sized in twips converted to
 * pixels. ShowPropertyDialog creates the dialog on first use, centres it on the primary screen and
 * asks for it to stay topmost; later calls show and raise the existing one instead. Either way the
 * dialog is then handed the record, and the record's report replaces the text. A guarded pointer
 * tracks the instance, so once the dialog closes and deletes itself, the next call builds a new
 * one.
 */
#include "frmproperty.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "filedata/propertyreport.h"
#include "outside/windowutil.h"
#include "platform/runtime/errorlog.h"
#include "platform/win/metrics.h"
#include "platform/win/window.h"

namespace ombrix {

namespace {
// Guarded pointer that reads null once the dialog, deleted on close, is destroyed;
// ShowPropertyDialog and isPropertyDialogLoaded both test it.
QPointer<frmProperty> gPropertyDialog;
}

frmProperty::frmProperty(QWidget *owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Image Property"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(twipsToPixelsX(7110), twipsToPixelsY(4290));
  Text1 = new QPlainTextEdit(this);
  Text1->setReadOnly(true);
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setGeometry(twipsToPixelsX(60), twipsToPixelsY(90), twipsToPixelsX(6975), twipsToPixelsY(3735));
  cmdOk = new QPushButton(QStringLiteral("OK"), this);
  cmdOk->setDefault(true);
  const int buttonWidth = twipsToPixelsX(1215);
  const int buttonHeight = twipsToPixelsY(375);
  const int textBottom = Text1->geometry().bottom();
  // Centres the button in both directions within the strip between the text box's bottom edge and
  // the dialog's bottom edge: top = textBottom + (height() - textBottom - buttonHeight) / 2.
  cmdOk->setGeometry((width() - buttonWidth) / 2, textBottom + (height() - textBottom - buttonHeight) / 2,
                     buttonWidth, buttonHeight);
  connect(cmdOk, &QPushButton::clicked, this, &QDialog::close);
}

frmProperty::~frmProperty() = default;

void frmProperty::SetFileListSelectedItem(const clsFileList &record) {
  mRecord = record;
  Text1->setPlainText(QString());
  Text1->setPlainText(BuildPropertyReport(record));
}

QString frmProperty::ReportText() const {
  // The text box keeps the report's line breaks as "\n"; give them back as the report writes them.
  QString text = Text1->toPlainText();
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

frmProperty &ShowPropertyDialog(QWidget *owner, const clsFileList &record) {
  if (!gPropertyDialog) {
    gPropertyDialog = new frmProperty(owner);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      const QRect s = screen->geometry();
      gPropertyDialog->move(s.center() - gPropertyDialog->rect().center());
    }
    gPropertyDialog->show();
    // A failure to make the window topmost is logged and ignored; the dialog stays shown and still
    // receives the record.
    try {
      // Stays above a topmost full screen viewer.
      clsWindowUtil().SetTopMost(windowHandle(gPropertyDialog), true);
    } catch (...) {
      logIgnoredError("frmProperty: keep the property window above the viewer");
    }
  } else {
    gPropertyDialog->show();
    gPropertyDialog->raise();
  }
  // Runs on both paths, so a dialog that is already open swaps its report for the new record.
  gPropertyDialog->SetFileListSelectedItem(record);
  return *gPropertyDialog;
}

bool isPropertyDialogLoaded() { return !gPropertyDialog.isNull(); }

}  // namespace ombrix
