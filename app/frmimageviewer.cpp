#include "frmimageviewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QElapsedTimer>
#include <QTextBrowser>
#include <QScreen>
#include <cmath>
#include <optional>

#include "app/frmproperty.h"
#include "app/frmthumbexplorer.h"
#include "app/gotopage.h"
#include "app/mdlmain.h"
#include "app/windowcommon.h"
#include "app/windowgeometry.h"
#include "filedata/filerecords.h"
#include "fileobj/clsfile.h"
#include "hooks/clsformresizelimit.h"
#include "hooks/clsmousewheel.h"
#include "outside/desktoparea.h"
#include "outside/helplauncher.h"
#include "outside/imagefiledialog.h"
#include "outside/webpage.h"
#include "outside/windowutil.h"
#include "picbox/ctlpicbox.h"
#include "platform/bands/bandcontrol.h"
#include "platform/bands/windowbands.h"
#include "platform/rasterview/pageprefetch.h"
#include "platform/runtime/errorlog.h"
#include "platform/ui/dialogs.h"
#include "platform/win/metrics.h"
#include "platform/win/window.h"
#include "settings/clsappsettings.h"
#include "statusbar/ctrstatusbar.h"

Q_LOGGING_CATEGORY(lcTiming, "ombrix.timing", QtWarningMsg)

namespace ombrix {

using bands::Band;
using bands::Tool;

namespace {

const QString kToolbar = QStringLiteral("bandToolbar");
const QString kFaxFormat = QStringLiteral("Microsoft FAX format.");

bool readFlag(clsAppSettings &settings, const QString &section, const QString &key) {
  try {
    return settings.GetSetting(section, key, Variant(true)).toBool();
  } catch (...) {
    logIgnoredError("frmImageViewer: read a toolbar setting");
    return true;
  }
}

double tppX() { return twipsPerPixelX(); }
double tppY() { return twipsPerPixelY(); }

// Places a child widget by a rectangle in twips.
void placeTwips(QWidget *w, double left, double top, double width, double height) {
  w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), std::max(0, twipsToPixelsX(width)),
                 std::max(0, twipsToPixelsY(height)));
}

}  // namespace

frmImageViewer::frmImageViewer(QWidget *parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Ombrix :"));
  resize(twipsToPixelsX(10275), twipsToPixelsY(6600));
  client_ = new QWidget(this);
  setCentralWidget(client_);
  picToolbar_ = new QWidget(client_);
  ab1_ = new bands::BandControl(picToolbar_);
  ab1_->loadTable(bands::viewerBands());
  pb1_ = new ctlPicBox(client_);
  sb_ = new ctrStatusbar(client_);
  sb_->setStyle(2);
  sb_->setCaptionMain(QString());
  ldTitle_ = new QLabel(pb1_);
  ldTitle_->setStyleSheet(QStringLiteral("color: #00FFFF; background: transparent;"));
  ldTitle_->hide();

  tmrCmdErr.setSingleShot(true);
  connect(&tmrCmdErr, &QTimer::timeout, this, &frmImageViewer::onCommandFileError);
  tmrUnload.setSingleShot(true);
  tmrUnload.setInterval(50);
  connect(&tmrUnload, &QTimer::timeout, this, [] { UnloadViewer(); });

  connect(ab1_, &bands::BandControl::ToolClick, this, &frmImageViewer::onToolClick);
  connect(ab1_, &bands::BandControl::BandOpen, this, &frmImageViewer::onBandOpen);
  connect(ab1_, &bands::BandControl::ComboChange, this, &frmImageViewer::ApplyZoomRatioChoice);
  connect(pb1_, &ctlPicBox::BeforeFileOpen, this, &frmImageViewer::onBeforeFileOpen);
  connect(pb1_, &ctlPicBox::AlignSnapWindowAfter, this, &frmImageViewer::onAlignSnapWindowAfter);
  connect(pb1_, &ctlPicBox::AlignBestFitToWindowAfter, this, &frmImageViewer::UpdateZoomRatioTool);
  connect(pb1_, &ctlPicBox::ZoomWindowActionAfter, this, &frmImageViewer::UpdateZoomRatioTool);
  connect(pb1_, &ctlPicBox::MouseDown, this, &frmImageViewer::onMouseDown);
  connect(pb1_, &ctlPicBox::MouseClick, this, &frmImageViewer::stopSlideView);
  connect(pb1_, &ctlPicBox::MouseDblClick, this, &frmImageViewer::onMouseDblClick);
  connect(pb1_, &ctlPicBox::KeyboardDown, this, &frmImageViewer::onKeyboardDown);
  connect(pb1_, &ctlPicBox::MouseWheel, this, [this](int32_t &delta) { onWheel(delta); });
}

frmImageViewer::~frmImageViewer() = default;

// ---------------------------------------------------------------------------------------------
// Load, initialise, clean up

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
    for (const char *t : {"toolPreviouseAtToolbar", "toolNextAtToolbar", "toolAutoShow"})
      step([&] { toolOf(kToolbar, t)->setEnabled(false); });
    Wait(10);
    FileOpenSelected(1);
  }
}

void frmImageViewer::Initialise() {
  mobjWindowUtil = std::make_unique<clsWindowUtil>();
  mobjDesktopArea = std::make_unique<clsDesktopArea>();
  mobjHelp = std::make_unique<clsHelpLauncher>();
  mobjWebPage = std::make_unique<clsWebPage>();
  mobjMouseWheel = new clsMouseWheel(this);
  mobjResizeLimit = new clsFormResizeLimit(this);
  connect(mobjMouseWheel, &clsMouseWheel::MouseWheelRotation, this, [this](qint32 &delta) { onWheel(delta); });

  step([&] {
    qint32 minX = 650, minY = 290, maxX = 20000, maxY = 20000;
    mobjResizeLimit->GetFormMinMaxLimit(minX, minY, maxX, maxY);
  });
  QPalette pal = client_->palette();
  pal.setColor(QPalette::Window, Qt::black);
  client_->setPalette(pal);
  client_->setAutoFillBackground(true);
  // Only the window's own background is black; the bars keep the desktop's colours.
  QPalette barPalette = QApplication::palette();
  barPalette.setResolveMask(~QPalette::ResolveMask(0));  // every role set here, none inherited
  for (QWidget *bar : {picToolbar_, static_cast<QWidget *>(sb_)}) {
    bar->setPalette(barPalette);
    bar->setAutoFillBackground(true);
  }

  step([&] {
    const QString help = clsFile().AddBackslash(gstrAppDir, QStringLiteral("/")) + QStringLiteral("Ombrix.hlp");
    mblnHelpAvailable = clsFile().Exists2(help);
    if (mblnHelpAvailable) {
      mobjHelp->SetHelpFile(help);
      mobjHelp->SetHelpOwner(ombrix::windowHandle(this));
    }
  });
  step([&] {
    int32_t left = 0, top = 0, width = 0;
    const int32_t height = mobjDesktopArea->GetDesktopArea(left, top, width, ombrix::windowHandle(this));
    mWorkArea = QRectF(left * tppX(), top * tppY(), width * tppX(), height * tppY());
  });
  QCoreApplication::processEvents();

  step([&] {
    mBandMenu = ab1_->bandHeightTwips(QStringLiteral("bandMenu"));
    mBandToolbar = ab1_->bandHeightTwips(kToolbar);
    const int screenWidth = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry().width() : 1024;
    picToolbar_->setGeometry(0, 0, qRound(1.2 * screenWidth), twipsToPixelsY(mBandMenu + mBandToolbar));
    ab1_->setGeometry(0, 0, picToolbar_->width(), picToolbar_->height());
    picToolbar_->show();
  });

  step([&] {
    pb1_->setZoomBestFitToWindow(false);
    pb1_->setZoomStretchToWindow(false);
    pb1_->setSnapWindowToBitmap(true);
    pb1_->setZoomIncrement(0.2f);
    pb1_->setUseBackgroundPicture(false);
    pb1_->setBackgroundColor(0);
    pb1_->LoadBackgroundParameter();
    pb1_->setMinControlSizeWidth(3000);
    pb1_->setMinControlSizeHeight(1500);
    pb1_->setMagnifyGlassWidth(static_cast<float>(200 * tppX()));
    pb1_->setMagnifyGlassHeight(static_cast<float>(200 * tppY()));
    pb1_->setMagnifyGlassZoom(200);
    pb1_->setSnapWindowMarginWidth(static_cast<float>(mSnapMargins.width()));
    pb1_->setSnapWindowMarginHeight(static_cast<float>(mSnapMargins.height()));
  });

  clsAppSettings settings;
  step([&] { settings.Init(kCompanyName, kAppName); });
  mblnStatusbarVisible = readFlag(settings, "SvLayout", "StatusbarVisible");
  mblnToolbarVisible = readFlag(settings, "SvLayout", "ToolbarVisible");
  mblnFilenameVisible = readFlag(settings, "FvLayout", "FilenameVisible");
  step([&] { toolOf("bandView", "toolViewToolbar")->setChecked(mblnToolbarVisible); });
  step([&] { ab1_->band(kToolbar)->setVisible(mblnToolbarVisible); });
  step([&] { ab1_->recalcLayout(); });
  step([&] {
    toolOf("bandView", "toolViewStatusbar")->setChecked(mblnStatusbarVisible);
    sb_->setVisible(mblnStatusbarVisible);
    if (mblnStatusbarVisible) sb_->Refresh();
  });
  step([&] { toolOf("bandView", "toolViewFilename")->setChecked(mblnFilenameVisible); });
  mblnInitialised = true;
  ArrangeViewer();
  ldTitle_->hide();
  ldTitle_->move(0, 0);
  step([&] {
    pb1_->setRasterizeViewMode(0);
    pb1_->setRasterizeViewportWidth(1500);
    pb1_->setRasterizeViewportHeight(1500);
    pb1_->setWMFResolution(static_cast<int16_t>(435.2));
  });
  step([&] {
    mobjResizeLimit->StartHook(ombrix::windowHandle(this));
    mobjMouseWheel->StartHook(ombrix::windowHandle(this));
  });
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
  if (mblnMagnifyGlass) step([&] { MagnifierOff(); });
  clsAppSettings settings;
  step([&] { settings.Init(kCompanyName, kAppName); });
  step([&] { settings.SaveSetting("SvLayout", "StatusbarVisible", Variant(mblnStatusbarVisible)); });
  step([&] { settings.SaveSetting("SvLayout", "ToolbarVisible", Variant(mblnToolbarVisible)); });
  step([&] { settings.SaveSetting("FvLayout", "FilenameVisible", Variant(mblnFilenameVisible)); });
  step([&] { hide(); });
  step([&] {
    if (mobjMouseWheel) mobjMouseWheel->UnHook();
    if (mobjResizeLimit) mobjResizeLimit->UnHook();
  });
  step([&] {
    if (mobjHelp) mobjHelp->CloseHelp();
  });
  tmrAutoShow.stop();
  delete mobjMouseWheel.data();
  delete mobjResizeLimit.data();
  mobjWindowUtil.reset();
  mobjDesktopArea.reset();
  mobjHelp.reset();
  mobjWebPage.reset();
  mobjFileLists.reset();
  Q_EMIT CleanedUp();
}

// ---------------------------------------------------------------------------------------------
// Layout

double frmImageViewer::innerWidthTwips() const { return client_->width() * tppX(); }
double frmImageViewer::innerHeightTwips() const { return client_->height() * tppY(); }

void frmImageViewer::ArrangeViewer() {
  if (!mblnInitialised) return;
  const int32_t state = windowStateCode(this);
  if (state != 0 && state != 2) return;
  step([&] {
    const double w = innerWidthTwips();
    const double h = innerHeightTwips();
    const double m = mBandMenu;
    const double t = mBandToolbar;
    const double s = sb_->height() * tppY();
    double top, height;
    if (mblnEntireScreen) {
      top = 0;
      height = h;
    } else if (mblnToolbarVisible && mblnStatusbarVisible) {
      top = m + t;
      height = h - (m + t) - s;
    } else if (mblnStatusbarVisible) {
      top = m;
      height = h - m - (s + 30);
    } else if (mblnToolbarVisible) {
      top = m + t;
      height = h - (m + t);
    } else {
      top = m;
      height = h - m;
    }
    placeTwips(pb1_, 0, top, w, std::max(0.0, height));
    sb_->setGeometry(0, client_->height() - sb_->height(), client_->width(), sb_->height());
  });
}

void frmImageViewer::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  // The bands keep the width they were given at load (wider than the screen), so every tool keeps
  // its place; the holder clips them to the window.
  step([&] { picToolbar_->resize(client_->width(), picToolbar_->height()); });
  ArrangeViewer();
}

void frmImageViewer::ComputeSnapMargins() {
  const QRectF outer = outerGeometryTwips(this);
  const double topPart = mblnToolbarVisible ? picToolbar_->height() * tppY() : mBandMenu;
  const double bottomPart = mblnStatusbarVisible ? sb_->height() * tppY() : 0;
  const double h = (outer.width() - innerWidthTwips()) + (pb1_->width() * tppX() - pb1_->ScaleWidth());
  const double v = (outer.height() - innerHeightTwips()) + (pb1_->height() * tppY() - pb1_->ScaleHeight()) +
                   topPart + bottomPart;
  mSnapMargins = QSizeF(h, v);
}

void frmImageViewer::ComputeMinWindowSize() {
  // The toolbar reports its tools' places only while it is laid out on the screen; a hidden bar
  // (the snap hides it around the resize) keeps the span measured last.
  const auto leftOf = [&](const char *name) -> std::optional<double> {
    Tool *t = toolOf(kToolbar, name);
    if (QWidget *w = t->widget(); w && w->width() > 0 && w->parentWidget() && w->parentWidget()->width() > 0)
      return w->mapTo(ab1_, QPoint(0, 0)).x() * tppX();
    const QRect r = t->rectTwips();
    if (r.isEmpty()) return std::nullopt;
    return r.left();
  };
  const auto help = leftOf("toolHelpContents");
  const auto print = leftOf("toolPrint");
  if (!help || !print || *help <= *print) {
    if (mMinWindowSize.isEmpty()) mMinWindowSize = QSizeF(800, 400);
    return;
  }
  const double width = *help - *print + 800.0;
  mMinWindowSize = QSizeF(width, width / 2);
}

void frmImageViewer::SnapWindowToImage(double width, double height) {
  step([&] { ComputeSnapMargins(); });
  step([&] { ComputeMinWindowSize(); });
  const QRectF wa = mWorkArea;
  double winWidth, winLeft, winHeight, winTop;
  const double w = width + mSnapMargins.width();
  if (w > wa.width()) {
    winWidth = wa.width();
    winLeft = wa.left();
  } else {
    winWidth = std::max(w, mMinWindowSize.width());
    winLeft = (wa.width() - winWidth) / 2;
  }
  const double h = height + mSnapMargins.height();
  if (h > wa.height()) {
    winHeight = wa.height();
    winTop = wa.top();
  } else {
    winHeight = std::max(h, mMinWindowSize.height());
    winTop = (wa.height() - winHeight) / 2;
  }
  if (windowStateCode(this) == 0) setOuterGeometryTwips(this, winLeft, winTop, winWidth, winHeight);
}

// ---------------------------------------------------------------------------------------------
// Opening files and pages

void frmImageViewer::GetFileLists(const std::shared_ptr<clsFileLists> &objFileLists) {
  mobjFileLists = objFileLists;
}

std::shared_ptr<clsFileList> frmImageViewer::currentRecord() const {
  if (!mobjFileLists) return nullptr;
  try {
    return mobjFileLists->Item(Variant(mlngItemSelected));
  } catch (...) {
    logIgnoredError("frmImageViewer: current file record");
    return nullptr;
  }
}

void frmImageViewer::openItemPage() {
  const auto record = currentRecord();
  if (!record) return;
  QString name = record->CacheFileName.isEmpty() ? record->FileName : record->CacheFileName;
  int32_t page = mlngPageCurrent;
  step([&] {
    pb1_->setGetInfoBeforeLoad(true);
    pb1_->FileOpenWithPage(name, page);
  });
  if (gblnInvertLoadAWD && record->InfoFileFormat == kFaxFormat) step([&] { pb1_->ImageInvert(); });
  ShowFileInfo();
  ShowViewerCaption();
  step([&] { toolOf(kToolbar, "toolZoomRatio")->setListIndex(3); });
  step([&] {
    toolOf(kToolbar, "toolPageNumber")
        ->setCaption(QString::number(mlngPageCurrent) + QLatin1Char('/') + QString::number(mlngPageTotal));
  });
}

void frmImageViewer::FileOpenSelected(int32_t lngItemSelected) {
  mlngItemSelected = lngItemSelected;
  if (!isVisible()) {
    show();
    // Lay the bands out once so the toolbar's span is known before the first snap.
    QCoreApplication::processEvents();
    step([&] { ComputeMinWindowSize(); });
  }
  const auto record = currentRecord();
  if (!record) return;
  mlngPageCurrent = std::max(1, record->InfoPage);
  mlngPageTotal = std::max(1, record->InfoTotalPages);
  openItemPage();
  applyPageTools();
  if (windowStateCode(this) == 0) {
    step([&] { pb1_->setSnapWindowToBitmap(true); });
    mblnZoomWithSnapWindow = true;
  }
  prefetchNeighbours();
}

void frmImageViewer::prefetchNeighbours() {
  // The files a next or previous step shows are decoded in the background meanwhile; anything else
  // still queued or cached is dropped.
  step([&] {
    if (!mobjFileLists) return;
    const int32_t count = mobjFileLists->Count();
    QStringList keep;
    if (const auto r = currentRecord()) keep << (r->CacheFileName.isEmpty() ? r->FileName : r->CacheFileName);
    QList<std::shared_ptr<clsFileList>> next;
    for (const int32_t stepBy : {+1, -1}) {
      const int32_t n = WrapIndex(mlngItemSelected, count, stepBy);
      if (n == mlngItemSelected) continue;
      const auto r = mobjFileLists->Item(Variant(n));
      const QString path = r->CacheFileName.isEmpty() ? r->FileName : r->CacheFileName;
      keep << path;
      next << r;
    }
    PagePrefetch &cache = PagePrefetch::instance();
    cache.keepOnly(keep);
    for (const auto &r : next) {
      const QString path = r->CacheFileName.isEmpty() ? r->FileName : r->CacheFileName;
      // Vector pages depend on the view's rasterising settings: they are drawn when shown.
      if (raster::fileInfo(path, std::max(1, r->InfoPage)).isVector) continue;
      cache.prefetch(path, std::max(1, r->InfoPage), pb1_->ImageColorBit());
    }
  });
}

void frmImageViewer::applyPageTools() {
  step([&] {
    Tool *next = toolOf(kToolbar, "toolPageNext");
    Tool *prev = toolOf(kToolbar, "toolPagePrev");
    if (mlngPageCurrent == 1 && mlngPageTotal > 1) {
      next->setEnabled(true);
      prev->setEnabled(false);
    } else if (mlngPageCurrent == 1 && mlngPageTotal == 1) {
      next->setEnabled(false);
      prev->setEnabled(false);
    }
    toolOf(kToolbar, "toolGotoPage")->setEnabled(mlngPageTotal != 1);
  });
}

void frmImageViewer::ChangePage(int32_t mode) {
  // Menu and popup instances of the page tools are not disabled at the ends: keep the page in range.
  if (mode == 1) mlngPageCurrent = std::min(mlngPageCurrent + 1, mlngPageTotal);
  else if (mode == -1) mlngPageCurrent = std::max(mlngPageCurrent - 1, 1);
  mlngPageCurrent = std::clamp(mlngPageCurrent, 1, std::max(1, mlngPageTotal));
  step([&] {
    Tool *next = toolOf(kToolbar, "toolPageNext");
    Tool *prev = toolOf(kToolbar, "toolPagePrev");
    if (mode == 1) {
      next->setEnabled(mlngPageCurrent != mlngPageTotal);
      prev->setEnabled(true);
    } else if (mode == -1) {
      next->setEnabled(true);
      prev->setEnabled(mlngPageCurrent != 1);
    } else {
      next->setEnabled(mlngPageCurrent != mlngPageTotal);
      prev->setEnabled(mlngPageCurrent != 1);
    }
  });
  openItemPage();
  if (windowStateCode(this) == 0) {
    step([&] { pb1_->setSnapWindowToBitmap(true); });
    mblnZoomWithSnapWindow = true;
  }
}

void frmImageViewer::onBeforeFileOpen(bool &, float &width, float &height) {
  const int32_t state = windowStateCode(this);
  if (state == 0) {
    step([&] { picToolbar_->hide(); });
    if (mblnStatusbarVisible) step([&] { sb_->hide(); });
    step([&] { pb1_->hide(); });
    step([&] { pb1_->BitmapClear(); });
    Wait(20);
    step([&] { SnapWindowToImage(width, height); });
    Wait(20);
    step([&] { picToolbar_->show(); });
    step([&] { ab1_->recalcLayout(); });
    step([&] { picToolbar_->update(); });
    if (mblnStatusbarVisible) step([&] {
        sb_->show();
        sb_->Refresh();
      });
    QCoreApplication::processEvents();
    ArrangeViewer();
    step([&] { pb1_->show(); });
    Wait(20);
    QElapsedTimer decode;
    decode.start();
    step([&] { pb1_->FileOpenAction(); });
    step([&] { pb1_->setFocus(); });
    if (lcTiming().isInfoEnabled()) {
      qCInfo(lcTiming) << "decoded in" << decode.elapsed() << "ms; since start" << processClock().elapsed() << "ms";
      // The image is on the screen once the paint this load asked for has run.
      QTimer::singleShot(0, this, [] { qCInfo(lcTiming) << "shown; since start" << processClock().elapsed() << "ms"; });
    }
  } else if (state == 2) {
    step([&] { pb1_->BitmapClear(); });
    step([&] { pb1_->FileOpenAction(); });
    step([&] { pb1_->setFocus(); });
  } else {
    step([&] { pb1_->setFocus(); });
  }
}

void frmImageViewer::onAlignSnapWindowAfter(float &width, float &height) {
  step([&] { SnapWindowToImage(width, height); });
  ArrangeViewer();
}

void frmImageViewer::UpdateZoomRatioTool() {
  step([&] {
    const QString text = QString::number(static_cast<int64_t>(roundHalfEven(pb1_->ZoomRatio())));
    toolOf(QStringLiteral("bandPopup"), "toolZoomRatio")->setText(text);
    msngZoomRatio = val(text);
  });
}

void frmImageViewer::ShowFileInfo() {
  const auto r = currentRecord();
  if (!r) return;
  step([&] {
    const QString text = fileSummaryText(*r);
    sb_->setCaptionMain(text);
  });
}

void frmImageViewer::ShowViewerCaption() {
  const auto r = currentRecord();
  if (!r) return;
  if (!mblnEntireScreen) {
    setWindowTitle(QStringLiteral("Ombrix : ") + r->FileName);
  } else if (mblnFilenameVisible) {
    ldTitle_->setText(clsFile().GetFileNameFromFullPath(r->FileName));
    ldTitle_->adjustSize();
    ldTitle_->update();
  }
}

// ---------------------------------------------------------------------------------------------
// Navigation

int32_t frmImageViewer::WrapIndex(int32_t index, int32_t count, int32_t step) {
  const int32_t i = index + step;
  if (i > count) return 1;
  if (i <= 0) return count;
  return i;
}

void frmImageViewer::StepFile(int32_t stepBy) {
  if (mblnMagnifyGlass || !mobjFileLists) return;
  QElapsedTimer stepClock;
  stepClock.start();
  const int32_t n = WrapIndex(mlngItemSelected, mobjFileLists->Count(), stepBy);
  if (n == mlngItemSelected) return;
  mlngItemSelected = n;
  FileOpenSelected(n);
  step([&] { pb1_->setFocus(); });
  if (lcTiming().isInfoEnabled()) {
    const qint64 opened = stepClock.elapsed();
    QTimer::singleShot(0, this, [opened, stepClock] {
      qCInfo(lcTiming) << "step opened in" << opened << "ms; shown in" << stepClock.elapsed() << "ms";
    });
  }
}

void frmImageViewer::ShowFirstFile() {
  if (mblnMagnifyGlass || !mobjFileLists || mobjFileLists->Count() == 0) return;
  FileOpenSelected(1);
  step([&] { pb1_->setFocus(); });
}

void frmImageViewer::ShowLastFile() {
  if (mblnMagnifyGlass || !mobjFileLists || mobjFileLists->Count() == 0) return;
  FileOpenSelected(mobjFileLists->Count());
  step([&] { pb1_->setFocus(); });
}

void frmImageViewer::ReturnToBrowser() {
  if (mblnMagnifyGlass) return;
  stopSlideView();
  if (gblnStartedWithFile) {
    hide();
    frmThumbExplorer &explorer = ThumbExplorer();
    explorer.show();
    explorer.activateWindow();
  } else {
    Q_EMIT ExitRasterViewerAction();
  }
}

void frmImageViewer::stopSlideView() {
  if (!mblnAutoShowRunning) return;
  mblnAutoShowRunning = false;
  tmrAutoShow.stop();
}

void frmImageViewer::setCaptionVisible(bool value) {
  if (value) {
    if (mblnCaptionVisible) return;
    if (mstrSavedCaption.isEmpty()) mstrSavedCaption = QStringLiteral(" ");
    setWindowTitle(mstrSavedCaption);
  } else if (mblnCaptionVisible) {
    mstrSavedCaption = windowTitle();
    step([&] { mobjWindowUtil->HideTitleBar(ombrix::windowHandle(this)); });
  }
  mblnCaptionVisible = value;
}

void frmImageViewer::EntireScreen(bool blnIsEntireScreen) {
  // Full screen view comes with the slide view; until then the request changes nothing.
  Q_UNUSED(blnIsEntireScreen);
}

int16_t frmImageViewer::CopyToClipboardSilent(const QString &strFileName) {
  try {
    if (pb1_->FileOpenSilent(strFileName) != 0) return 1;
    pb1_->CopyToClipboard();
    return 0;
  } catch (...) {
    logIgnoredError("frmImageViewer: copy a file to the clipboard");
    return 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Commands

Tool *frmImageViewer::toolOf(const QString &band, const QString &tool) const { return ab1_->tool(band, tool); }

void frmImageViewer::message(const QString &text, int32_t style) {
  ui::messageBox(text, style, QStringLiteral("Notice"), this);
}

void frmImageViewer::snapCheck() {
  if (windowStateCode(this) == 0 && mblnZoomWithSnapWindow) step([&] { pb1_->setSnapWindowToBitmap(true); });
}

void frmImageViewer::KeepPointerOnTool(Tool *tool) {
  if (!mblnToolbarVisible || !tool) return;
  step([&] {
    QWidget *w = tool->widget();
    if (!w || !w->isVisible()) return;
    const QPoint centre = w->mapTo(picToolbar_, w->rect().center());
    mobjWindowUtil->PlaceCursor(ombrix::windowHandle(picToolbar_), centre.x(), centre.y());
  });
}

void frmImageViewer::MagnifierOn() {
  step([&] { pb1_->setMagnifyGlass(true); });
  mblnMagnifyGlass = true;
  for (const char *t : {"toolZoomWindow", "toolReturnToBrowser", "toolAutoShow", "toolPrint", "toolPreviouseAtToolbar",
                        "toolNextAtToolbar"})
    step([&] { toolOf(kToolbar, t)->setEnabled(false); });
  step([&] { ab1_->recalcLayout(); });
}

void frmImageViewer::MagnifierOff() {
  step([&] { pb1_->setMagnifyGlass(false); });
  mblnMagnifyGlass = false;
  step([&] { toolOf(kToolbar, "toolMagnifyGlass")->setChecked(false); });
  for (const char *t : {"toolZoomWindow", "toolReturnToBrowser", "toolAutoShow", "toolPrint", "toolPreviouseAtToolbar",
                        "toolNextAtToolbar"})
    step([&] { toolOf(kToolbar, t)->setEnabled(true); });
  step([&] { ab1_->recalcLayout(); });
}

void frmImageViewer::GoToPage() {
  if (mblnMagnifyGlass) MagnifierOff();
  const std::optional<QString> answer =
      ui::inputBox(goToPagePrompt(mlngPageTotal), QStringLiteral("Go to Page"), QString(), this);
  const PageAnswer a = evaluatePageAnswer(answer.value_or(QString()), mlngPageTotal);
  if (a.kind == PageAnswer::Kind::Page) {
    mlngPageCurrent = a.page;
    ChangePage(0);
  } else if (a.kind == PageAnswer::Kind::Message) {
    message(a.message, ui::mbExclamation);
  }
}

void frmImageViewer::ApplyZoomRatioChoice(Tool *tool) {
  if (!tool || tool->name() != QLatin1String("toolZoomRatio")) return;
  step([&] {
    const double t = val(tool->text());
    if (t == msngZoomRatio) {
      const int index = tool->listIndex();
      if (index < 0) return;
      const double v = val(tool->listItem(index));
      if (v == msngZoomRatio) return;
      msngZoomRatio = v;
      float r = static_cast<float>(msngZoomRatio);
      pb1_->ZoomSetRatio(r);
    } else {
      float r = static_cast<float>(t);
      pb1_->ZoomSetRatio(r);
      msngZoomRatio = pb1_->ZoomRatio();
      tool->setText(QString::number(msngZoomRatio));
    }
  });
}

void frmImageViewer::onBandOpen(Band *band) {
  const auto r = currentRecord();
  const bool many = r && r->InfoTotalPages > 1;
  applyPrintSubmenuRules(band, many, QStringLiteral("bandPrintPage"), QStringLiteral("toolPrintCurrentPage"),
                         QStringLiteral("toolPrintPreviewCurrentPage"));
}

void frmImageViewer::RunTool(const QString &band, const QString &tool) { onToolClick(toolOf(band, tool)); }

void frmImageViewer::onToolClick(Tool *tool) {
  if (!tool) return;
  const QString name = tool->name();
  try {
    if (name == "toolPreviouse") {
      StepFile(-1);
    } else if (name == "toolNext") {
      StepFile(+1);
    } else if (name == "toolPreviouseAtToolbar") {
      StepFile(-1);
      KeepPointerOnTool(tool);
    } else if (name == "toolNextAtToolbar") {
      StepFile(+1);
      KeepPointerOnTool(tool);
    } else if (name == "toolReturnToBrowser") {
      ReturnToBrowser();
    } else if (name == "toolEntireScreen") {
      tool->setChecked(!tool->checked());
      EntireScreen(tool->checked());
    } else if (name == "toolZoomIn") {
      pb1_->ZoomIn();
      snapCheck();
      UpdateZoomRatioTool();
    } else if (name == "toolZoomOut") {
      pb1_->ZoomOut();
      snapCheck();
      UpdateZoomRatioTool();
    } else if (name == "toolZoomInAtToolbar") {
      const bool toolbarWas = picToolbar_->isVisible();
      const bool statusWas = sb_->isVisible();
      picToolbar_->hide();
      sb_->hide();
      sb_->setCaptionMain(QString());
      pb1_->hide();
      pb1_->setClientVisible(false);
      Wait(50);
      pb1_->ZoomIn();
      snapCheck();
      UpdateZoomRatioTool();
      KeepPointerOnTool(tool);
      picToolbar_->setVisible(toolbarWas);
      pb1_->show();
      pb1_->setClientVisible(true);
      ShowFileInfo();
      sb_->setVisible(statusWas);
    } else if (name == "toolZoomOutAtToolbar") {
      pb1_->hide();
      pb1_->setClientVisible(false);
      pb1_->ZoomOut();
      snapCheck();
      UpdateZoomRatioTool();
      KeepPointerOnTool(tool);
      pb1_->show();
      pb1_->setClientVisible(true);
    } else if (name == "toolZoomWindow") {
      pb1_->ZoomWindow();
      snapCheck();
      UpdateZoomRatioTool();
    } else if (name == "toolZoomActualSize") {
      sb_->setCaptionMain(QString());
      pb1_->hide();
      pb1_->setClientVisible(false);
      pb1_->ZoomActualSize();
      snapCheck();
      UpdateZoomRatioTool();
      pb1_->setClientVisible(true);
      pb1_->show();
      ShowFileInfo();
    } else if (name == "toolMagnifyGlass") {
      tool->setChecked(!tool->checked());
      if (tool->checked()) MagnifierOn();
      else MagnifierOff();
    } else if (name == "toolPagePrev") {
      if (mblnMagnifyGlass) MagnifierOff();
      ChangePage(-1);
    } else if (name == "toolPageNext") {
      if (mblnMagnifyGlass) MagnifierOff();
      ChangePage(1);
    } else if (name == "toolGotoPage") {
      GoToPage();
    } else if (name == "toolOpenImageFile") {
      auto list = std::make_shared<clsFileLists>();
      bool ok = false;
      clsImageFileDialog().OpenImageFiles(*list, ombrix::windowHandle(this), ok);
      if (ok) {
        GetFileLists(list);
        Wait(20);
        FileOpenSelected(1);
      }
    } else if (name == "toolSaveAs" || name == "toolConvertImageFile") {
      const auto r = currentRecord();
      saveOrConvertImageFile(this, name == "toolConvertImageFile", r ? r->FileName : QString());
    } else if (name == "toolCopyToClipboard") {
      pb1_->CopyToClipboard();
    } else if (name == "toolProperty") {
      if (const auto r = currentRecord()) ShowPropertyDialog(this, *r);
    } else if (name == "toolViewToolbar") {
      tool->setChecked(!tool->checked());
      ab1_->band(kToolbar)->setVisible(tool->checked());
      mblnToolbarVisible = tool->checked();
      ab1_->recalcLayout();
      ArrangeViewer();
    } else if (name == "toolViewStatusbar") {
      tool->setChecked(!tool->checked());
      sb_->setVisible(tool->checked());
      if (tool->checked()) sb_->Refresh();
      mblnStatusbarVisible = tool->checked();
      ArrangeViewer();
    } else if (name == "toolViewFilename") {
      tool->setChecked(!tool->checked());
      mblnFilenameVisible = tool->checked();
    } else if (name == "toolHelpContents") {
      showHelpContents(mblnHelpAvailable, mobjHelp.get(), this);
    } else if (name == "toolZentrel") {
      openMakerWebPage(mobjWebPage.get(), this);
    } else if (name == "toolAbout") {
      showAboutBox(this);
    } else if (name == "toolExit") {
      tmrUnload.start();
    }
    // Slide view, printing and the options come with their own windows; their tools do nothing yet.
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// Input on the picture

void frmImageViewer::onMouseDown(int16_t &button, int16_t &, float &, float &) {
  mintLastButton = button;
  stopSlideView();
  if (button == 2) {
    if (mblnMagnifyGlass) MagnifierOff();
    else step([&] { ab1_->band(QStringLiteral("bandPopup"))->popupAtPointer(); });
  } else if (button == 4) {
    EntireScreen(!mblnEntireScreen);
  }
}

void frmImageViewer::onMouseDblClick() {
  if (mblnMagnifyGlass) return;
  stopSlideView();
  if (mintLastButton == 1) ReturnToBrowser();
}

void frmImageViewer::onWheel(int32_t delta) {
  if (delta < 0) StepFile(+1);
  else StepFile(-1);
}

void frmImageViewer::onKeyboardDown(int16_t keyCode, int16_t) {
  switch (keyCode) {
    case 9:
      step([&] {
        Tool *t = toolOf(kToolbar, "toolEntireScreen");
        t->setChecked(!t->checked());
        EntireScreen(t->checked());
      });
      break;
    case 13:
    case 27:
      if (mblnMagnifyGlass) MagnifierOff();
      ReturnToBrowser();
      break;
    case 32:
    case 39:
    case 40:
      StepFile(+1);
      break;
    case 37:
    case 38:
      StepFile(-1);
      break;
    case 33:
    case 36:
      ShowFirstFile();
      break;
    case 34:
    case 35:
      ShowLastFile();
      break;
    default:
      break;
  }
}

void frmImageViewer::onCommandFileError() {
  tmrCmdErr.stop();
  ui::messageBox(QStringLiteral("Can not load image file :\n") + gstrCommandFile, ui::mbCritical,
                 QStringLiteral("Notice"), this);
  ThumbExplorer();
}

void frmImageViewer::closeEvent(QCloseEvent *event) {
  // Closing protocol: the first window to close runs its clean-up and unloads the other one; the
  // other one then runs only its own clean-up.
  runClosingProtocol(2, this, [this] { CleanUpViewer(); }, [] { UnloadExplorer(); });
  event->accept();
}

}  // namespace ombrix
