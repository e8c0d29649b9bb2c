#include "mdlmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "app/frmimageviewer.h"
#include "app/frmthumbexplorer.h"
#include "app/installdir.h"
#include "platform/runtime/errorlog.h"
#include "settings/clsappsettings.h"
#include "settings/settingsnotice.h"

namespace ombrix {

QString gstrAppDir;
QString gstrCommandFile;
bool gblnStartedWithFile = false;
int16_t gintUnloadOrigin = 0;
bool gblnInvertLoadAWD = false;

namespace {
QPointer<frmThumbExplorer> gExplorer;
QPointer<frmImageViewer> gViewer;
bool gQuitOnProgramClosed = false;
}  // namespace

const QElapsedTimer &processClock() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock;
}

Q_LOGGING_CATEGORY(lcTiming, "ombrix.timing", QtWarningMsg)

void timingMark(const char *what) {
  if (lcTiming().isInfoEnabled()) qCInfo(lcTiming).nospace() << what << "; since start " << processClock().elapsed() << " ms";
}

void programClosed() {
  if (gQuitOnProgramClosed) QCoreApplication::exit(0);
}

void setQuitOnProgramClosed(bool enabled) { gQuitOnProgramClosed = enabled; }

CommandLine parseCommandLine(const QString &commandText) {
  CommandLine result;
  QString text = trimSpaces(commandText);
  if (text.isEmpty()) return result;
  if (text.startsWith(QLatin1Char('"'))) text.remove(0, 1);
  if (text.endsWith(QLatin1Char('"'))) text.chop(1);
  result.file = text;
  result.startedWithFile = !text.isEmpty();
  return result;
}

void ReadOptions() {
  try {
    clsAppSettings settings;
    settings.Init(kCompanyName, kAppName);
    gblnInvertLoadAWD = settings.GetSetting("Option", "InvertLoadAWD", Variant(false)).toBool();
  } catch (...) {
    logIgnoredError("Main: read Option/InvertLoadAWD");
    gblnInvertLoadAWD = false;  // a missing or unreadable option is off
  }
}

void Main(const QStringList &arguments) {
  // A settings store that cannot be written is read as it is, and the user is told once.
  installSettingsNotice();
  // Without an installer's setting the install folder is the one that holds the help file: beside
  // the program in a build folder, the data folder of an installed one.
  gstrAppDir = installDirSetting();
  gintUnloadOrigin = 0;
  gblnStartedWithFile = false;
  const CommandLine cmd = parseCommandLine(arguments.join(QLatin1Char(' ')));
  gstrCommandFile = cmd.file;
  gblnStartedWithFile = cmd.startedWithFile;
  ReadOptions();
  if (gblnStartedWithFile) ImageViewer();
  else ThumbExplorer();
}

frmThumbExplorer &ThumbExplorer() {
  if (!gExplorer) {
    gExplorer = new frmThumbExplorer();
    gExplorer->Load();
  }
  return *gExplorer;
}

frmImageViewer &ImageViewer() {
  if (!gViewer) {
    gViewer = new frmImageViewer();
    timingMark("viewer constructed");
    gViewer->Load();
  }
  return *gViewer;
}

bool isExplorerLoaded() { return !gExplorer.isNull(); }
bool isViewerLoaded() { return !gViewer.isNull(); }

void UnloadExplorer() {
  if (!gExplorer) return;
  frmThumbExplorer *w = gExplorer;
  if (w->close()) {
    gExplorer.clear();
    w->deleteLater();
  }
}

void UnloadViewer() {
  if (!gViewer) return;
  frmImageViewer *w = gViewer;
  if (w->close()) {
    gViewer.clear();
    w->deleteLater();
  }
}

void Wait(int milliseconds) {
  // The waits only separate visual steps: handle what is pending, never longer than the given
  // time.
  QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
}

void resetProgramState() {
  gstrAppDir.clear();
  gstrCommandFile.clear();
  gblnStartedWithFile = false;
  gintUnloadOrigin = 0;
  gblnInvertLoadAWD = false;
  if (gExplorer) {
    gExplorer->setAttribute(Qt::WA_DeleteOnClose, false);
    delete gExplorer.data();
  }
  if (gViewer) delete gViewer.data();
}

}  // namespace ombrix
