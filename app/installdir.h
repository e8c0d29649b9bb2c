// Where the program's help file is looked for: the setting "InstallDir"/"App" when an installer or
// a person has set it, else the folder that holds "Ombrix.hlp" — beside the program in a build
// folder, or the installed data folder (PREFIX/share/ombrix next to PREFIX/bin) — else the
// program's own folder.
#pragma once

#include <QString>

namespace ombrix {

// The folder holding the help file without any setting (see above), from the program's folder.
QString defaultInstallDir(const QString &programDir);
// The program's folder: the application's when one exists, else the running executable's.
QString programDir();
// "InstallDir"/"App", defaulting to defaultInstallDir(programDir()); empty when the settings cannot
// be read.
QString installDirSetting();

}  // namespace ombrix
