// Telling the user once that the settings cannot be saved (read-only settings folder or file, full
// disk). The program installs it at start-up; the command-line tool does not (it reports on stderr).
#pragma once

#include <QString>

namespace ombrix {

// The message shown for a store problem (platform/win storeProblem() text).
QString settingsNoticeText(const QString &problem);

// Shows settingsNoticeText through platform/ui the first time the store proves unwritable in this
// process; later problems only go to the log. A problem found on another thread is shown on the
// application's thread.
void installSettingsNotice();

}  // namespace ombrix
