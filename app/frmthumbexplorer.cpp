#include "frmthumbexplorer.h"

#include <QCloseEvent>
#include <algorithm>
#include <cmath>

#include "app/frmimageviewer.h"
#include "app/mdlmain.h"
#include "app/windowgeometry.h"
#include "filedata/filerecords.h"
#include "fileobj/clsfile.h"
#include "platform/win/metrics.h"
#include "settings/clsappsettings.h"
#include "settings/clsregistry.h"

namespace ombrix {

namespace {

const QString kLayout = QStringLiteral("TbLayout");
const QString kAutoShow = QStringLiteral("AsTimer");
const QString kBrowseKey = QStringLiteral("SOFTWARE\\Zentrel\\Ombrix 1\\TbPath");
const QString kBrowseValue = QStringLiteral("Browse");
constexpr int kBrowseSeparators = 17;
const QChar kSeparator = QLatin1Char('/');

clsAppSettings openSettings() {
  clsAppSettings s;
  s.Init(kCompanyName, kAppName);
  return s;
}

// Layout, resize and clean-up steps ignore their errors and go on with the next step.
template <typename F>
void step(F &&f) {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

QString browseValueFromFolder(const QString &folder) {
  return trimSpaces(folder) + QString(kBrowseSeparators, kSeparator);
}

QString folderFromBrowseValue(const QString &value) {
  QString text = trimSpaces(value);
  while (text.endsWith(kSeparator)) text.chop(1);
  if (text.isEmpty()) return {};
  return clsFile().AddBackslash(text, QString(kSeparator));
}

frmThumbExplorer::frmThumbExplorer(QWidget *parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Ombrix :"));
  resize(twipsToPixelsX(12075), twipsToPixelsY(7485));
}

frmThumbExplorer::~frmThumbExplorer() = default;

void frmThumbExplorer::Load() {
  LoadExplorer();
  show();
  applyPendingOuterGeometry(this);
}

void frmThumbExplorer::LoadExplorer() {
  // Keeping a reference to the viewer loads it (hidden); its return to the browser comes back here.
  connect(&ImageViewer(), &frmImageViewer::ExitRasterViewerAction, this, &frmThumbExplorer::ExitRasterViewerAction,
          Qt::UniqueConnection);
  mobjFileLists = std::make_shared<clsFileLists>();
  mblnComboChangeLocked = true;
  mblnFirstActivate = true;
  step([&] {
    const QString help = clsFile().AddBackslash(gstrAppDir, QString(kSeparator)) + QStringLiteral("Ombrix.hlp");
    mblnHelpAvailable = clsFile().Exists2(help);
  });
  RestoreExplorerLayout();
}

void frmThumbExplorer::RestoreExplorerLayout() {
  mWorkArea = workAreaTwips(this);
  clsAppSettings settings = openSettings();
  const auto number = [&](const QString &section, const QString &key, double dflt) {
    try {
      return settings.GetSetting(section, key, Variant(dflt)).toDouble();
    } catch (...) {
      return dflt;
    }
  };
  const auto flag = [&](const QString &key, bool dflt) {
    try {
      return settings.GetSetting(kLayout, key, Variant(dflt)).toBool();
    } catch (...) {
      return dflt;
    }
  };
  step([&] { applyWindowStateCode(this, static_cast<int32_t>(number(kLayout, "WindowState", 0))); });
  const int32_t state = windowStateCode(this);
  if (state == 0) {
    const double left = number(kLayout, "Left", mWorkArea.left() + 0.1 * mWorkArea.width());
    const double top = number(kLayout, "Top", mWorkArea.top() + 0.1 * mWorkArea.height());
    const double width = number(kLayout, "Width", 0.8 * mWorkArea.width());
    const double height = number(kLayout, "Height", 0.8 * mWorkArea.height());
    step([&] { setOuterGeometryTwips(this, left, top, width, height); });
  }
  if (state == 0 || state == 2) {
    mblnFolderVisible = flag("FolderVisible", true);
    msngFolderWidth = number(kLayout, "FolderWidth", 25);
  } else {
    mblnFolderVisible = false;
    msngFolderWidth = 0;
  }
  msngFolderWidth = std::clamp(msngFolderWidth, 10.0, 90.0);
  mblnFolderPaneDeferred = !mblnFolderVisible;
  mintThumbColor = static_cast<int16_t>(std::clamp(number(kLayout, "ThumbColor", 4), 0.0, 4.0));
  mintThumbSize = static_cast<int16_t>(std::clamp(number(kLayout, "ThumbSize", 2), 0.0, 6.0));
  mblnStatusbarVisible = flag("StatusbarVisible", true);
  mblnToolbarVisible = flag("ToolbarVisible", true);
  mintAutoShowInterval = static_cast<int16_t>(number(kAutoShow, "Interval", 3));
  mintAutoShowSequence = static_cast<int16_t>(number(kAutoShow, "Sequence", 0));

  step([&] {
    clsRegistry reg;
    reg.setClassKey(HKEY_LOCAL_MACHINE);
    reg.setSectionKey(kBrowseKey);
    if (!reg.KeyExists()) reg.CreateKey();
    reg.setValueKey(kBrowseValue);
    reg.setValueType(REG_SZ);
    const QString value = reg.Value().toText();
    if (trimSpaces(value).isEmpty()) {
      mstrCurrentFolder.clear();
    } else {
      Wait(30);
      mstrCurrentFolder = folderFromBrowseValue(value);
    }
  });
}

void frmThumbExplorer::SaveExplorerLayout() {
  clsAppSettings settings = openSettings();
  const auto save = [&](const QString &section, const QString &key, const Variant &v) {
    step([&] { settings.SaveSetting(section, key, v); });
  };
  const int32_t state = windowStateCode(this);
  if (state == 0) {
    const QRectF g = outerGeometryTwips(this);
    save(kLayout, "WindowState", Variant(state));
    save(kLayout, "Left", Variant(g.left()));
    save(kLayout, "Top", Variant(g.top()));
    save(kLayout, "Width", Variant(g.width()));
    save(kLayout, "Height", Variant(g.height()));
  } else if (state == 2) {
    save(kLayout, "WindowState", Variant(state));
  }
  if (state == 0 || state == 2) {
    save(kLayout, "FolderVisible", Variant(mblnFolderVisible));
    save(kLayout, "FolderWidth", Variant(msngFolderWidth));
  }
  save(kLayout, "ThumbColor", Variant(mintThumbColor));
  save(kLayout, "ThumbSize", Variant(mintThumbSize));
  save(kLayout, "StatusbarVisible", Variant(mblnStatusbarVisible));
  save(kLayout, "ToolbarVisible", Variant(mblnToolbarVisible));
  save(kAutoShow, "Interval", Variant(mintAutoShowInterval));
  save(kAutoShow, "Sequence", Variant(mintAutoShowSequence));
  step([&] {
    clsRegistry reg;
    reg.setClassKey(HKEY_LOCAL_MACHINE);
    reg.setSectionKey(kBrowseKey);
    if (!reg.KeyExists()) reg.CreateKey();
    reg.setValueKey(kBrowseValue);
    reg.setValueType(REG_SZ);
    reg.setValue(Variant(browseValueFromFolder(mstrCurrentFolder)));
  });
  Wait(30);
}

void frmThumbExplorer::CleanUpExplorer() {
  if (mblnCleanedUp) return;
  mblnCleanedUp = true;
  step([&] { SaveExplorerLayout(); });
  step([&] { hide(); });
  mobjFileLists.reset();
  Q_EMIT CleanedUp();
}

void frmThumbExplorer::OpenInViewer(const std::shared_ptr<clsFileLists> &list, int32_t itemSelected) {
  hide();
  frmImageViewer &viewer = ImageViewer();
  viewer.GetFileLists(list);
  viewer.FileOpenSelected(itemSelected);
}

void frmThumbExplorer::ExitRasterViewerAction() {
  if (isViewerLoaded()) {
    frmImageViewer &viewer = ImageViewer();
    viewer.hide();
    if (windowStateCode(&viewer) == 0) viewer.move(twipsToPixelsX(40000), twipsToPixelsY(40000));
  }
  show();
  activateWindow();
  setFocus();
}

void frmThumbExplorer::closeEvent(QCloseEvent *event) {
  // Closing protocol: the first window to close runs its clean-up and unloads the other one; the
  // other one then runs only its own clean-up.
  if (gintUnloadOrigin == 0) {
    gintUnloadOrigin = 1;
    step([&] { hide(); });
    CleanUpExplorer();
    step([&] { UnloadViewer(); });
    programClosed();
  } else if (gintUnloadOrigin == 2) {
    CleanUpExplorer();
  }
  event->accept();
}

}  // namespace ombrix
