// Runs one command of a print dialog (a button's work). A failure of a helper is shown to the user
// as a "Notice" with its description instead of escaping into the event loop, and the dialog stays
// as it was.
#pragma once

#include <QString>
#include <exception>

#include "platform/runtime/componenterror.h"
#include "platform/ui/dialogs.h"

class QWidget;

namespace ombrix::print {

template <typename F>
void runDialogCommand(QWidget *owner, F &&command) {
  try {
    command();
  } catch (const ComponentError &e) {
    ui::messageBox(e.description(), ui::mbOKOnly + ui::mbExclamation, QStringLiteral("Notice"), owner);
  } catch (const std::exception &e) {
    ui::messageBox(QString::fromLocal8Bit(e.what()), ui::mbOKOnly + ui::mbExclamation,
                   QStringLiteral("Notice"), owner);
  }
}

}  // namespace ombrix::print
