/*
 * Builds the message for unsaved settings and installs it as the platform's unwritable-store
 * callback, which shows it in a message box on the application's thread.
 */
#include "settingsnotice.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/ui/dialogs.h"
#include "platform/win/registry.h"

namespace ombrix {

QString settingsNoticeText(const QString &problem) {
  return QStringLiteral("Settings cannot be saved: %1.\n\nOmbrix goes on with the settings it could read; "
                        "changes made from now on are not kept.")
      .arg(problem);
}

void installSettingsNotice() {
  win::setUnwritableStoreNotice([](const QString &problem) {
    const auto show = [problem] {
      ui::messageBox(settingsNoticeText(problem), ui::mbOKOnly | ui::mbExclamation, QStringLiteral("Notice"));
    };
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object nothing is shown.
    if (!app) return;
    // On another thread the display is queued to the application's thread; problem is captured by
    // value, so the queued call keeps its text.
    if (QThread::currentThread() == app->thread()) show();
    else QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
  });
}

}  // namespace ombrix
