// Start-up of the program: reads the program-wide settings and the command line, loads exactly one
// of the two main windows, and owns the state both windows share and the closing protocol.
#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ombrix {

class frmThumbExplorer;
class frmImageViewer;

// Program-wide state.
extern QString gstrAppDir;
extern QString gstrCommandFile;
extern bool gblnStartedWithFile;
extern int16_t gintUnloadOrigin;  // 0 nobody is closing, 1 the explorer, 2 the viewer
extern bool gblnInvertLoadAWD;

// The settings store's company and application names.
inline const QString kCompanyName = QStringLiteral("Zentrel");
inline const QString kAppName = QStringLiteral("Ombrix 1");

struct CommandLine {
  QString file;
  bool startedWithFile = false;
};
// The command-line rules: trim spaces; remove one leading and then one trailing double quote;
// everything else is one file name.
CommandLine parseCommandLine(const QString &commandText);

// Reads "Option"/"InvertLoadAWD" into gblnInvertLoadAWD.
void ReadOptions();

// Start-up: settings, command line (the arguments after the program name joined by single
// spaces), then the viewer when a file was named, else the explorer. Returns the window loaded.
void Main(const QStringList &arguments);

// The single instances; referring to a window that is not loaded loads it (runs its load handler).
frmThumbExplorer &ThumbExplorer();
frmImageViewer &ImageViewer();
bool isExplorerLoaded();
bool isViewerLoaded();
// Unloads a window: runs its query-unload handling (the closing protocol) and destroys it.
void UnloadExplorer();
void UnloadViewer();

// Called by the window that started the closing protocol once both windows have been cleaned up:
// ends the event loop when quitting on close is enabled (the program; tests leave it off).
void programClosed();
void setQuitOnProgramClosed(bool enabled);

// Time since the program started (for the timing log "ombrix.timing").
const QElapsedTimer &processClock();
// The timing log: start-up phases, decode and step times (info level, off by default).
Q_DECLARE_LOGGING_CATEGORY(lcTiming)
// Logs "<what>; since start N ms" to the timing log when it is on.
void timingMark(const char *what);

// Waits between visual steps: processes pending events for at most the given time.
void Wait(int milliseconds);

// Resets the program-wide state and unloads both windows without running their handlers (tests).
void resetProgramState();

}  // namespace ombrix
