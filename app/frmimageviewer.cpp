#include "frmimageviewer.h"

#include <QCloseEvent>

#include "app/frmthumbexplorer.h"
#include "app/mdlmain.h"
#include "app/windowgeometry.h"
#include "filedata/filerecords.h"
#include "platform/ui/dialogs.h"
#include "platform/win/metrics.h"
#include "settings/clsappsettings.h"
#include "outside/imagefiledialog.h"

namespace ombrix {

namespace {

template <typename F>
void step(F &&f) {
  try {
    f();
  } catch (...) {
  }
}

bool readFlag(clsAppSettings &settings, const QString &section, const QString &key) {
  try {
    return settings.GetSetting(section, key, Variant(true)).toBool();
  } catch (...) {
    return true;
  }
}

}  // namespace

frmImageViewer::frmImageViewer(QWidget *parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Ombrix :"));
  resize(twipsToPixelsX(10275), twipsToPixelsY(6600));
  tmrCmdErr.setSingleShot(true);
  connect(&tmrCmdErr, &QTimer::timeout, this, &frmImageViewer::onCommandFileError);
}

frmImageViewer::~frmImageViewer() = default;

void frmImageViewer::Load() {
  if (gblnStartedWithFile) {
    auto list = std::make_shared<clsFileLists>();
    bool ok = false;
    step([&] { ok = clsImageFileDialog().LoadFileList(*list, gstrCommandFile); });
    if (ok) {
      GetFileLists(list);
    } else {
      gblnStartedWithFile = false;
      tmrCmdErr.setInterval(50);
      tmrCmdErr.start();
      hide();
    }
  }
  if (windowStateCode(this) == 0) move(twipsToPixelsX(40000), twipsToPixelsY(40000));
  Initialise();
  if (gblnStartedWithFile) {
    Wait(10);
    FileOpenSelected(1);
  }
}

void frmImageViewer::Initialise() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  clsAppSettings settings;
  step([&] { settings.Init(kCompanyName, kAppName); });
  mblnStatusbarVisible = readFlag(settings, "SvLayout", "StatusbarVisible");
  mblnToolbarVisible = readFlag(settings, "SvLayout", "ToolbarVisible");
  mblnFilenameVisible = readFlag(settings, "FvLayout", "FilenameVisible");
  mblnZoomWithSnapWindow = true;
  mblnMagnifyGlass = false;
  msngZoomRatio = 100;
  mblnEntireScreen = false;
  mblnCaptionVisible = true;
  mblnAutoShowRunning = false;
  hide();
}

void frmImageViewer::CleanUpViewer() {
  if (mblnCleanedUp) return;
  mblnCleanedUp = true;
  mblnMagnifyGlass = false;
  clsAppSettings settings;
  step([&] { settings.Init(kCompanyName, kAppName); });
  step([&] { settings.SaveSetting("SvLayout", "StatusbarVisible", Variant(mblnStatusbarVisible)); });
  step([&] { settings.SaveSetting("SvLayout", "ToolbarVisible", Variant(mblnToolbarVisible)); });
  step([&] { settings.SaveSetting("FvLayout", "FilenameVisible", Variant(mblnFilenameVisible)); });
  step([&] { hide(); });
  tmrAutoShow.stop();
  mobjFileLists.reset();
  Q_EMIT CleanedUp();
}

void frmImageViewer::GetFileLists(const std::shared_ptr<clsFileLists> &objFileLists) {
  mobjFileLists = objFileLists;
}

void frmImageViewer::FileOpenSelected(int32_t lngItemSelected) {
  mlngItemSelected = lngItemSelected;
  if (!isVisible()) show();
  if (!mobjFileLists) return;
  step([&] {
    const auto record = mobjFileLists->Item(Variant(lngItemSelected));
    mlngPageCurrent = record->InfoPage;
    mlngPageTotal = record->InfoTotalPages;
  });
  ShowViewerCaption();
  if (windowStateCode(this) == 0) mblnZoomWithSnapWindow = true;
}

void frmImageViewer::ShowViewerCaption() {
  if (mblnEntireScreen || !mobjFileLists) return;
  step([&] { setWindowTitle(QStringLiteral("Ombrix : ") + mobjFileLists->Item(Variant(mlngItemSelected))->FileName); });
}

void frmImageViewer::setCaptionVisible(bool value) {
  if (value) {
    if (mblnCaptionVisible) return;
    if (mstrSavedCaption.isEmpty()) mstrSavedCaption = QStringLiteral(" ");
    setWindowFlag(Qt::FramelessWindowHint, false);
    setWindowTitle(mstrSavedCaption);
    show();
  } else if (mblnCaptionVisible) {
    mstrSavedCaption = windowTitle();
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, true);
    if (wasVisible) show();
  }
  mblnCaptionVisible = value;
}

int32_t frmImageViewer::WrapIndex(int32_t index, int32_t count, int32_t step) {
  const int32_t i = index + step;
  if (i > count) return 1;
  if (i <= 0) return count;
  return i;
}

void frmImageViewer::StepFile(int32_t stepBy) {
  if (mblnMagnifyGlass || !mobjFileLists) return;
  const int32_t n = WrapIndex(mlngItemSelected, mobjFileLists->Count(), stepBy);
  if (n == mlngItemSelected) return;
  mlngItemSelected = n;
  FileOpenSelected(n);
}

void frmImageViewer::ShowFirstFile() {
  if (mblnMagnifyGlass || !mobjFileLists || mobjFileLists->Count() == 0) return;
  FileOpenSelected(1);
}

void frmImageViewer::ShowLastFile() {
  if (mblnMagnifyGlass || !mobjFileLists || mobjFileLists->Count() == 0) return;
  FileOpenSelected(mobjFileLists->Count());
}

void frmImageViewer::ReturnToBrowser() {
  if (mblnMagnifyGlass) return;
  if (mblnAutoShowRunning) {
    mblnAutoShowRunning = false;
    tmrAutoShow.stop();
  }
  if (gblnStartedWithFile) {
    hide();
    frmThumbExplorer &explorer = ThumbExplorer();
    explorer.show();
    explorer.activateWindow();
  } else {
    Q_EMIT ExitRasterViewerAction();
  }
}

void frmImageViewer::onCommandFileError() {
  tmrCmdErr.stop();
  ui::messageBox(QStringLiteral("Can not load image file :\n") + gstrCommandFile, ui::mbCritical,
                 QStringLiteral("Notice"), this);
  ThumbExplorer();
}

void frmImageViewer::closeEvent(QCloseEvent *event) {
  if (gintUnloadOrigin == 0) {
    gintUnloadOrigin = 2;
    step([&] { hide(); });
    CleanUpViewer();
    step([&] { UnloadExplorer(); });
    programClosed();
  } else if (gintUnloadOrigin == 1) {
    CleanUpViewer();
  }
  event->accept();
}

}  // namespace ombrix
