#include "frmimageviewer.h"
#include "app/windowprint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QElapsedTimer>
#include <QTextBrowser>
#include <QScopeGuard>
#include <QScreen>
#include <cmath>
#include <optional>

#include "app/frmautoshowsetting.h"
#include "app/frmproperty.h"
#include "app/options.h"
#include "app/folderstep.h"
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
#include "platform/rasterview/rasterview.h"
#include "platform/runtime/componenterror.h"
#include "platform/runtime/errorlog.h"
#include "platform/ui/dialogs.h"
#include "platform/win/metrics.h"
#include "platform/win/window.h"
#include "thumbs/filejob.h"
#include "settings/clsappsettings.h"
#include "statusbar/ctrstatusbar.h"
#include "platform/runtime/filenames.h"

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
  // Cyan text on a dark strip, so the name reads on light and dark pictures alike.
  ldTitle_->setStyleSheet(QStringLiteral("color: #00FFFF; background: rgba(0, 0, 0, 160); padding: 2px 6px;"));
  ldTitle_->setObjectName(QStringLiteral("ldTitle"));
  ldTitle_->hide();

  tmrCmdErr.setSingleShot(true);
  connect(&tmrCmdErr, &QTimer::timeout, this, &frmImageViewer::onCommandFileError);
  tmrUnload.setSingleShot(true);
  tmrUnload.setInterval(50);
  connect(&tmrUnload, &QTimer::timeout, this, [] { UnloadViewer(); });
  tmrFrameWatch.setInterval(50);
  connect(&tmrFrameWatch, &QTimer::timeout, this, &frmImageViewer::watchFrame);
  tmrAutoShow.setTimerType(Qt::PreciseTimer);
  connect(&tmrAutoShow, &QTimer::timeout, this, &frmImageViewer::AutoShowTick);

  connect(ab1_, &bands::BandControl::ToolClick, this, &frmImageViewer::onToolClick);
  connect(ab1_, &bands::BandControl::BandOpen, this, &frmImageViewer::onBandOpen);
  connect(ab1_, &bands::BandControl::ComboChange, this, &frmImageViewer::ApplyZoomRatioChoice);
  connect(pb1_, &ctlPicBox::BeforeFileOpen, this, &frmImageViewer::onBeforeFileOpen);
  connect(pb1_, &ctlPicBox::AlignSnapWindowAfter, this, &frmImageViewer::onAlignSnapWindowAfter);
  connect(pb1_, &ctlPicBox::AlignBestFitToWindowAfter, this, &frmImageViewer::UpdateZoomRatioTool);
  connect(pb1_, &ctlPicBox::ZoomWindowActionAfter, this, &frmImageViewer::UpdateZoomRatioTool);
  connect(pb1_, &ctlPicBox::ZoomAtPointAfter, this, &frmImageViewer::UpdateZoomRatioTool);
  connect(pb1_, &ctlPicBox::MouseDown, this, &frmImageViewer::onMouseDown);
  connect(pb1_, &ctlPicBox::MouseClick, this, &frmImageViewer::StopAutoShow);
  connect(pb1_, &ctlPicBox::MouseDblClick, this, &frmImageViewer::onMouseDblClick);
  connect(pb1_, &ctlPicBox::KeyboardDown, this, &frmImageViewer::onKeyboardDown);
  connect(pb1_, &ctlPicBox::MouseWheel, this, [this](int32_t &delta) { onWheel(delta); });
  buildCommands();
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
      RasterView::dropEarlyDecode();  // the named file is not opened
      tmrCmdErr.setInterval(50);
      tmrCmdErr.start();
      hide();
    }
  }
  if (windowStateCode(this) == 0) move(twipsToPixelsX(40000), twipsToPixelsY(40000));
  Initialise();
  timingMark("viewer initialised");
  if (gblnStartedWithFile) {
    for (const char *t : {"toolPreviouseAtToolbar", "toolNextAtToolbar", "toolAutoShow"})
      step([&] { toolOf(kToolbar, t)->setEnabled(false); });
    // A window not yet shown has nothing on the screen to wait for.
    if (isVisible()) Wait(10);
    FileOpenSelected(1);
    if (readOption(QStringLiteral("StepThroughFolderOfOpenedFile"))) StepThroughFolderOfOpenedFile();
  }
}

void frmImageViewer::StepThroughFolderOfOpenedFile() {
  const auto record = currentRecord();
  if (!record) return;
  const std::shared_ptr<clsFileLists> initial = mobjFileLists;
  const clsFileList opened = *record;
  const QFileInfo file(opened.FileName);
  // The folder is listed on a worker thread: the first picture is already on the screen, and the
  // list arrives a moment later.
  listFolderInBackground(file.absolutePath(), this, [this, initial, opened, file](const QList<clsFileList> &records) {
    // The user opened other files meanwhile, or the window is closing: that list stays.
    if (mobjFileLists != initial || mblnCleanedUp) return;
    int32_t position = 0;
    for (int32_t i = 0; i < records.size() && position == 0; ++i)
      if (QFileInfo(records[i].FileName) == file) position = i + 1;
    if (position == 0 || records.size() < 2) return;
    auto list = std::make_shared<clsFileLists>();
    step([&] {
      for (int32_t i = 0; i < records.size(); ++i) list->Add(i + 1 == position ? opened : records[i]);
    });
    if (list->Count() != records.size()) return;
    mobjFileLists = list;
    mlngItemSelected = position;
    if (!mblnMagnifyGlass)
      for (const char *t : {"toolPreviouseAtToolbar", "toolNextAtToolbar", "toolAutoShow"})
        step([&] { toolOf(kToolbar, t)->setEnabled(true); });
    prefetchNeighbours();
    Q_EMIT FolderListed();
  });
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
    // The page number keeps one width from "1/1" to "999/999", so the toolbar's span (and the
    // smallest window) does not change with the file's page count or before the first caption.
    if (auto *label = qobject_cast<QLabel *>(toolOf(kToolbar, "toolPageNumber")->widget())) {
      label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("999/999")) + 2 * label->margin());
      label->setAlignment(Qt::AlignCenter);
    }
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
  step([&] { showOptionMarks(*ab1_); });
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
  StopAutoShow();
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
  tmrFrameWatch.stop();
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
  // The window reaches the screen's size after the request (a window manager answers later).
  if (mblnEntireScreen && !ldTitle_->isHidden()) placeTitleStrip();
}

bool frmImageViewer::focusNextPrevChild(bool next) {
  QWidget *focus = QApplication::focusWidget();
  if (!focus || focus == pb1_ || pb1_->isAncestorOf(focus)) return false;
  return QMainWindow::focusNextPrevChild(next);
}

void frmImageViewer::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  // The bands keep the width they were given at load (wider than the screen), so every tool keeps
  // its place; the holder clips them to the window.
  step([&] { picToolbar_->resize(client_->width(), picToolbar_->height()); });
  ArrangeViewer();
  keepSnapInsideFrame();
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
  // The toolbar's span is the width it takes laid out in one row with every tool it shows (its
  // icons, the zoom ratio list and the page number as they really are here), from its left edge
  // through "Contents"; 800 twips on top leave room to its right. The width comes from the bar's
  // layout, not from where its widgets happen to stand, so it is the same whether the bar is shown,
  // hidden around a snap or not yet laid out — one image gets one window size.
  QWidget *bar = ab1_->band(kToolbar)->widget();
  const int span = bar ? bar->sizeHint().width() : 0;
  if (span <= 0) {
    if (mMinWindowSize.isEmpty()) mMinWindowSize = QSizeF(800, 400);
    return;
  }
  const double width = span * tppX() + 800.0;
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
    // The minimum never makes the window wider than the work area, and the window is centred in
    // the work area (not on the screen), so its frame stays inside the work area.
    winWidth = std::min(std::max(w, mMinWindowSize.width()), wa.width());
    winLeft = wa.left() + (wa.width() - winWidth) / 2;
  }
  const double h = height + mSnapMargins.height();
  if (h > wa.height()) {
    winHeight = wa.height();
    winTop = wa.top();
  } else {
    winHeight = std::min(std::max(h, mMinWindowSize.height()), wa.height());
    winTop = wa.top() + (wa.height() - winHeight) / 2;
  }
  if (windowStateCode(this) == 0) {
    // Known before the window moves: its move and resize events compare with this rectangle.
    mSnapRect = QRectF(winLeft, winTop, winWidth, winHeight);
    mblnApplyingSnap = true;
    setOuterGeometryTwips(this, winLeft, winTop, winWidth, winHeight);
    mblnApplyingSnap = false;
    mSnapFrame = frameGeometry().size() - geometry().size();
  }
}

void frmImageViewer::keepSnapInsideFrame() {
  // A window manager tells the size of its frame only after the window is mapped: a snap made
  // before (the first picture of a file named on the command line) sized the client as if there
  // were no frame, and the frame then pushes the window past the work area. Once the frame is
  // known, the snapped outer rectangle is applied again. While a newly shown window is being placed
  // (2.5 s), a window manager may also still answer requests that came before the snap: the snapped
  // rectangle is applied again when the window is found elsewhere (a few times at most). Later, the
  // window stays where the user puts it.
  if (mblnApplyingSnap || mSnapRect.isEmpty() || !isVisible() || mblnEntireScreen || windowStateCode(this) != 0)
    return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame != mSnapFrame) {
    mSnapFrame = frame;
  } else {
    if (mintSnapCorrections <= 0 || !mFrameWatch.isValid() || mFrameWatch.elapsed() > 2500) return;
    const QRect want(twipsToPixelsX(mSnapRect.left()), twipsToPixelsY(mSnapRect.top()),
                     twipsToPixelsX(mSnapRect.width()), twipsToPixelsY(mSnapRect.height()));
    const QRect now = frameGeometry();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    if (near(now.left(), want.left()) && near(now.top(), want.top()) && near(now.width(), want.width()) &&
        near(now.height(), want.height()))
      return;
    --mintSnapCorrections;
  }
  mblnApplyingSnap = true;
  setOuterGeometryTwips(this, mSnapRect.left(), mSnapRect.top(), mSnapRect.width(), mSnapRect.height());
  mblnApplyingSnap = false;
}

void frmImageViewer::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // A window manager may frame the window without moving its client, which raises no event here:
  // for a short while after showing, the frame is looked at every 50 ms.
  mFrameWatch.start();
  mintSnapCorrections = 6;
  tmrFrameWatch.start();
}

void frmImageViewer::watchFrame() {
  keepSnapInsideFrame();
  if (mFrameWatch.elapsed() > 2500 || !isVisible()) tmrFrameWatch.stop();
}

void frmImageViewer::moveEvent(QMoveEvent *event) {
  QMainWindow::moveEvent(event);
  keepSnapInsideFrame();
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
  mblnLastOpenOk = true;
  mstrLastOpenError.clear();
  step([&] {
    // The display options are read at every opened file; pages decoded ahead under other options
    // are dropped.
    const raster::DisplayOptions display = thumbs::displayOptionsBySetting();
    if (RasterView *view = pb1_->LEAD1()) {
      if (!(view->displayOptions() == display)) PagePrefetch::instance().clear();
      view->setDisplayOptions(display);
    }
    pb1_->setGetInfoBeforeLoad(true);
    pb1_->FileOpenWithPage(name, page);
  });
  if (gblnInvertLoadAWD && record->InfoFileFormat == kFaxFormat) step([&] { pb1_->ImageInvert(); });
  ShowFileInfo();
  ShowViewerCaption();
  step([&] { toolOf(kToolbar, "toolZoomRatio")->setListIndex(3); });
  // A large picture fitted on opening shows its own ratio.
  if (std::lround(pb1_->ZoomRatio()) != 100) UpdateZoomRatioTool();
  step([&] {
    toolOf(kToolbar, "toolPageNumber")
        ->setCaption(QString::number(mlngPageCurrent) + QLatin1Char('/') + QString::number(mlngPageTotal));
  });
}

void frmImageViewer::FileOpenSelected(int32_t lngItemSelected) {
  mlngItemSelected = lngItemSelected;
  mblnFirstShowOpen = false;
  if (!isVisible()) {
    // Shown where it is (off the screen when nothing placed it yet); the first snap brings it on.
    const QScreen *screen = QApplication::primaryScreen();
    mblnFirstShowOpen =
        windowStateCode(this) == 0 && screen && !screen->virtualGeometry().intersects(frameGeometry());
    show();
    // Lay the bands out once so the toolbar's span is known before the first snap.
    QCoreApplication::processEvents();
    step([&] { ComputeMinWindowSize(); });
    timingMark("viewer shown");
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
  // The files the next steps show are decoded in the background meanwhile; anything else still
  // queued or cached is dropped. A running slide view decodes the next two files of its own order
  // (a random order's picks are drawn ahead for this), otherwise the next and previous files.
  step([&] {
    if (!mobjFileLists) return;
    const int32_t count = mobjFileLists->Count();
    QList<int32_t> ahead;
    if (mblnAutoShowRunning && mintAutoShowSequence == kSlideRandom) {
      ahead << mSlideOrder.plannedPicks(count, 2);
    } else if (mblnAutoShowRunning) {
      const int32_t next = mSlideOrder.peek(mlngItemSelected, count, mintAutoShowSequence);
      ahead << next << mSlideOrder.peek(next, count, mintAutoShowSequence);
    } else {
      ahead << WrapIndex(mlngItemSelected, count, +1) << WrapIndex(mlngItemSelected, count, -1);
    }
    const auto pathOf = [](const clsFileList &r) { return r.CacheFileName.isEmpty() ? r.FileName : r.CacheFileName; };
    QStringList keep;
    if (const auto r = currentRecord()) keep << pathOf(*r);
    QList<std::shared_ptr<clsFileList>> next;
    QList<int32_t> seen;
    for (const int32_t n : ahead) {
      if (n == mlngItemSelected || n < 1 || n > count || seen.contains(n)) continue;
      seen << n;
      const auto r = mobjFileLists->Item(Variant(n));
      keep << pathOf(*r);
      next << r;
    }
    PagePrefetch &cache = PagePrefetch::instance();
    cache.keepOnly(keep);
    cache.setBudget(prefetchBudgetBytes());
    for (const auto &r : next) {
      const QString path = pathOf(*r);
      // Vector pages depend on the view's rasterising settings: they are drawn when shown.
      if (raster::fileInfo(path, std::max(1, r->InfoPage)).isVector) continue;
      raster::LoadOptions options;
      if (pb1_->LEAD1()) options.display = pb1_->LEAD1()->displayOptions();
      cache.prefetch(path, std::max(1, r->InfoPage), pb1_->ImageColorBit(), options);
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
  // Menu and popup instances of the page tools are not disabled at the ends: a step that would leave
  // the range does nothing (no reload, the toolbar's page tools keep their state).
  if (mode == 1 || mode == -1) {
    const int32_t page = std::clamp(mlngPageCurrent + mode, 1, std::max(1, mlngPageTotal));
    if (page == mlngPageCurrent) return;
    mlngPageCurrent = page;
  }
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

void frmImageViewer::onBeforeFileOpen(bool &ok, float &width, float &height) {
  const int32_t state = windowStateCode(this);
  if (!ok) {
    mblnLastOpenOk = false;
    mstrLastOpenError = QStringLiteral("the file cannot be read");
  }
  // The page load: its failure is kept for the slide view, which skips such files.
  const auto openAction = [this] {
    try {
      pb1_->FileOpenAction();
    } catch (const ComponentError &e) {
      mblnLastOpenOk = false;
      mstrLastOpenError = e.description();
    } catch (const std::exception &e) {
      mblnLastOpenOk = false;
      mstrLastOpenError = QString::fromUtf8(e.what());
    } catch (...) {
      mblnLastOpenOk = false;
      mstrLastOpenError = QStringLiteral("the picture cannot be shown");
    }
  };
  if (state == 0) {
    // The waits let the user see the bars go and come back around the snap; a window still off
    // the screen shows nothing of it, and its first picture comes sooner without them.
    const bool onScreen = !mblnFirstShowOpen;
    mblnFirstShowOpen = false;
    step([&] { picToolbar_->hide(); });
    if (mblnStatusbarVisible) step([&] { sb_->hide(); });
    step([&] { pb1_->hide(); });
    step([&] { pb1_->BitmapClear(); });
    if (onScreen) Wait(20);
    step([&] { SnapWindowToImage(width, height); });
    if (onScreen) Wait(20);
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
    if (onScreen) Wait(20);
    timingMark("decode start");
    QElapsedTimer decode;
    decode.start();
    openAction();
    fitLargeImage(mWorkArea.width() - mSnapMargins.width(), mWorkArea.height() - mSnapMargins.height());
    step([&] { pb1_->setFocus(); });
    if (lcTiming().isInfoEnabled()) {
      qCInfo(lcTiming) << "decoded in" << decode.elapsed() << "ms; since start" << processClock().elapsed() << "ms";
      // The image is on the screen once the paint this load asked for has run.
      QTimer::singleShot(0, this, [] { qCInfo(lcTiming) << "shown; since start" << processClock().elapsed() << "ms"; });
    }
  } else if (state == 2) {
    step([&] { pb1_->BitmapClear(); });
    openAction();
    fitLargeImage(pb1_->ScaleWidth(), pb1_->ScaleHeight());
    step([&] { pb1_->setFocus(); });
  } else {
    step([&] { pb1_->setFocus(); });
  }
}

void frmImageViewer::fitLargeImage(double maxWidth, double maxHeight) {
  // "Fit Large Images to Window": a picture that cannot be shown whole at 100 % opens reduced to
  // fit. Small pictures never read the option (stepping through them stays as fast as it is).
  if (!mblnLastOpenOk || !pb1_->IsBitmapLoaded()) return;
  float width = 0, height = 0;
  pb1_->GetClientBitmapSize(width, height);
  if (width <= maxWidth && height <= maxHeight) return;
  if (!readOption(QStringLiteral("FitLargeImagesToWindow"))) return;
  step([&] { pb1_->ZoomFitWithin(float(maxWidth), float(maxHeight)); });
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
    QString text = fileSummaryText(*r);
    // A page that could not be loaded, or only in part, says so beside the file's facts.
    const QString damage = pb1_->PictureDamage();
    if (!mblnLastOpenOk)
      text += QStringLiteral(" : cannot be loaded (") + mstrLastOpenError + QLatin1Char(')');
    else if (!damage.isEmpty())
      text += QStringLiteral(" : damaged file, ") + damage;
    sb_->setCaptionMain(text);
  });
}

void frmImageViewer::ShowViewerCaption() {
  const auto r = currentRecord();
  if (!r) return;
  if (!mblnEntireScreen) {
    setWindowTitle(QStringLiteral("Ombrix : ") + displayFileName(r->FileName));
  } else if (mblnFilenameVisible && !ldTitle_->isHidden()) {
    placeTitleStrip();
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
  StopAutoShow();
  if (gblnStartedWithFile) {
    hide();
    frmThumbExplorer &explorer = ThumbExplorer();
    explorer.show();
    explorer.activateWindow();
  } else {
    Q_EMIT ExitRasterViewerAction();
  }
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

// ---------------------------------------------------------------------------------------------
// Slide view

int frmImageViewer::AutoShowTimerInterval() const { return tmrAutoShow.interval(); }

void frmImageViewer::StartAutoShow(int16_t intInterval, int16_t intSequence) {
  const int32_t milliseconds = slideIntervalMilliseconds(intInterval);
  tmrAutoShow.stop();
  mblnAutoShowRunning = true;
  mintAutoShowSequence = intSequence;
  mSlideOrder.reset();
  AutoShowStep();
  if (!mblnAutoShowRunning) return;  // nothing of the list could be shown: stopped and told
  Q_EMIT AutoShowStarted();
  tmrAutoShow.setInterval(milliseconds);
  // No interval chosen: the timer does not fire and the show ends with its first step.
  if (milliseconds > 0) tmrAutoShow.start();
}

bool frmImageViewer::openForShow(int32_t item, QString &reason) {
  const auto record = mobjFileLists->Item(Variant(item));
  const QString path = record->CacheFileName.isEmpty() ? record->FileName : record->CacheFileName;
  // A file that went away or lost its read permission since the browse is skipped before the
  // window is resized around it.
  const QFileInfo file(path);
  if (!file.exists()) {
    reason = QStringLiteral("the file is missing");
    return false;
  }
  if (!file.isReadable()) {
    reason = QStringLiteral("the file cannot be read");
    return false;
  }
  FileOpenSelected(item);
  if (!mblnLastOpenOk) {
    reason = mstrLastOpenError.isEmpty() ? QStringLiteral("the picture cannot be shown") : mstrLastOpenError;
    return false;
  }
  return true;
}

void frmImageViewer::AutoShowStep() {
  QElapsedTimer stepClock;
  stepClock.start();
  mblnAutoShowStepping = true;
  const auto stepped = qScopeGuard([this] { mblnAutoShowStepping = false; });
  const int32_t count = mobjFileLists ? mobjFileLists->Count() : 0;
  if (count == 0) {
    StopAutoShow();
    Q_EMIT AutoShowStepped(0, stepClock.nsecsElapsed());
    return;
  }
  if (mlngItemSelected == 0) mlngItemSelected = 1;
  const int16_t sequence = mintAutoShowSequence;
  int32_t item = mSlideOrder.next(mlngItemSelected, count, sequence);
  // A random pick of the picture already shown keeps it on the screen: decoding it again would only
  // hold up the decode of the next pick.
  if (sequence == kSlideRandom && item == mlngItemSelected && mblnLastOpenOk && pb1_->IsBitmapLoaded() &&
      isVisible()) {
    const auto r = currentRecord();
    const QString path = r ? (r->CacheFileName.isEmpty() ? r->FileName : r->CacheFileName) : QString();
    if (r && pb1_->CurrentFileName() == path && QFileInfo::exists(path)) {
      prefetchNeighbours();
      Q_EMIT AutoShowStepped(item, stepClock.nsecsElapsed());
      return;
    }
  }
  QStringList skipped;
  QString reason;
  QList<int32_t> tried;
  while (!openForShow(item, reason)) {
    const auto record = mobjFileLists->Item(Variant(item));
    skipped << clsFile().GetFileNameFromFullPath(record->FileName) + QStringLiteral(" (") + reason +
                   QLatin1Char(')');
    tried << item;
    const bool steps = sequence == kSlideNormal || sequence == kSlideInverse || sequence == kSlideRandom;
    if (tried.size() >= count || !steps) {
      // Nothing left to show: stop instead of trying the same files at every tick.
      StopAutoShow();
      step([&] { sb_->setCaptionMain(QStringLiteral("Skipped ") + skipped.join(QStringLiteral(", "))); });
      ui::messageBox(QStringLiteral("Slide view stopped: none of its files can be shown."), ui::mbExclamation,
                     QStringLiteral("Notice"), this);
      Q_EMIT AutoShowStepped(0, stepClock.nsecsElapsed());
      return;
    }
    // The show goes on with the next file in its direction that this step has not tried.
    const int32_t direction = sequence == kSlideInverse ? -1 : +1;
    do item = WrapIndex(item, count, direction);
    while (tried.contains(item));
  }
  if (!skipped.isEmpty()) {
    const auto r = currentRecord();
    step([&] {
      sb_->setCaptionMain(QStringLiteral("Skipped ") + skipped.join(QStringLiteral(", ")) + QStringLiteral(" : ") +
                          (r ? fileSummaryText(*r) : QString()));
    });
  }
  // Painted now: when decoding falls behind the interval, the ticks come back to back and a paint
  // left for later would never show the picture.
  step([&] { pb1_->repaint(); });
  qCInfo(lcTiming) << "slide step to item" << item << "took" << stepClock.elapsed() << "ms";
  Q_EMIT AutoShowStepped(item, stepClock.nsecsElapsed());
}

void frmImageViewer::AutoShowTick() {
  // A picture still being completed in the background is shown whole before the show moves on:
  // with files that take longer than the interval to decode, the show slows down to what the
  // machine decodes instead of showing only the top rows of every picture (and starting yet another
  // decode that holds up the one decoding ahead).
  if (pb1_->LEAD1() && pb1_->LEAD1()->decodePending()) return;
  // A step processes pending events while it opens its file (the waits between visual steps); a
  // tick that comes meanwhile is not a step inside that step.
  if (mblnAutoShowStepping) return;
  AutoShowStep();
}

void frmImageViewer::StopAutoShow() {
  if (!mblnAutoShowRunning) return;
  mblnAutoShowRunning = false;
  tmrAutoShow.stop();
}

// ---------------------------------------------------------------------------------------------
// Full screen view

QWidget *frmImageViewer::TitleStrip() const { return ldTitle_; }

void frmImageViewer::placeTitleStrip() {
  if (!mblnEntireScreen) return;
  step([&] {
    const auto r = currentRecord();
    if (r) ldTitle_->setText(displayFileName(clsFile().GetFileNameFromFullPath(r->FileName)));
    ldTitle_->adjustSize();
    // Bottom left, 40 twips in, at most half the picture's width.
    const int width = std::min(ldTitle_->sizeHint().width(), pb1_->width() / 2);
    ldTitle_->setGeometry(twipsToPixelsX(40), pb1_->height() - ldTitle_->height(), width, ldTitle_->height());
    ldTitle_->raise();
    ldTitle_->update();
  });
}

void frmImageViewer::EntireScreen(bool blnIsEntireScreen) {
  if (blnIsEntireScreen) {
    if (windowStateCode(this) == 2 && !isFullScreen()) step([&] { applyWindowStateCode(this, 0); });
    step([&] { picToolbar_->hide(); });
    step([&] { sb_->hide(); });
    step([&] { pb1_->setBorderStyle(0); });
    step([&] {
      for (Tool *t : ab1_->instances(QStringLiteral("toolEntireScreen"))) t->setChecked(true);
      toolOf(kToolbar, "toolHelpContents")->setEnabled(false);
      ab1_->recalcLayout();
      ab1_->hide();
    });
    setCaptionVisible(false);
    step([&] { mobjWindowUtil->SetTopMost(ombrix::windowHandle(this), true); });
    mblnEntireScreen = true;
    // The window system's own full screen state: the whole screen, not only the work area, and no
    // panel above it.
    step([&] { mobjWindowUtil->SetFullScreen(ombrix::windowHandle(this), true); });
    ArrangeViewer();
    if (mblnFilenameVisible) {
      placeTitleStrip();
      ldTitle_->show();
    } else {
      ldTitle_->hide();
    }
    // The window came back from its change of frame: give it the focus once it is shown again.
    QTimer::singleShot(0, this, [this] {
      activateWindow();
      pb1_->setFocus();
    });
  } else {
    step([&] { ldTitle_->hide(); });
    step([&] { pb1_->setBorderStyle(1); });
    setCaptionVisible(true);
    step([&] { mobjWindowUtil->SetTopMost(ombrix::windowHandle(this), false); });
    step([&] {
      for (Tool *t : ab1_->instances(QStringLiteral("toolEntireScreen"))) t->setChecked(false);
      toolOf(kToolbar, "toolHelpContents")->setEnabled(true);
      ab1_->recalcLayout();
      ab1_->show();
    });
    const bool wasEntireScreen = mblnEntireScreen;
    mblnEntireScreen = false;
    step([&] { picToolbar_->show(); });
    if (mblnStatusbarVisible) step([&] { sb_->show(); });
    step([&] { ab1_->recalcLayout(); });
    step([&] { picToolbar_->update(); });
    if (mblnStatusbarVisible) step([&] { sb_->Refresh(); });
    // Only a view that was full screen goes back to a normal window: the explorer's Single View asks
    // for this on every opening, and a viewer the user maximized stays maximized.
    if (wasEntireScreen) {
      step([&] { mobjWindowUtil->SetFullScreen(ombrix::windowHandle(this), false); });
      step([&] { applyWindowStateCode(this, 0); });
    }
    ShowViewerCaption();
    ArrangeViewer();
    // Back in a normal window, the window follows the picture again.
    if (wasEntireScreen && isVisible() && windowStateCode(this) == 0) {
      mblnZoomWithSnapWindow = true;
      step([&] { pb1_->setSnapWindowToBitmap(true); });
    }
  }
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
  // A file of one page has nowhere to go (the menu and popup instances are never disabled).
  if (mlngPageTotal <= 1) return;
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
  if (band->name() == QLatin1String("bandOption")) step([&] { showOptionMarks(*ab1_); });
  const auto r = currentRecord();
  const bool many = r && r->InfoTotalPages > 1;
  applyPrintSubmenuRules(band, many, QStringLiteral("bandPrintPage"), QStringLiteral("toolPrintCurrentPage"),
                         QStringLiteral("toolPrintPreviewCurrentPage"));
}

void frmImageViewer::RunTool(const QString &band, const QString &tool) { onToolClick(toolOf(band, tool)); }

void frmImageViewer::onToolClick(Tool *tool) { mCommands.dispatch(tool); }

void frmImageViewer::zoomCommand(void (ctlPicBox::*zoom)()) {
  (pb1_->*zoom)();
  snapCheck();
  UpdateZoomRatioTool();
}

void frmImageViewer::zoomInAtToolbar(Tool *tool) {
  const bool toolbarWas = picToolbar_->isVisible();
  const bool statusWas = sb_->isVisible();
  picToolbar_->hide();
  sb_->hide();
  sb_->setCaptionMain(QString());
  pb1_->hide();
  pb1_->setClientVisible(false);
  Wait(50);
  zoomCommand(&ctlPicBox::ZoomIn);
  // The pointer follows the tool once the toolbar is back (a hidden tool has no place to go to).
  picToolbar_->setVisible(toolbarWas);
  KeepPointerOnTool(tool);
  pb1_->show();
  pb1_->setClientVisible(true);
  ShowFileInfo();
  sb_->setVisible(statusWas);
}

void frmImageViewer::zoomOutAtToolbar(Tool *tool) {
  pb1_->hide();
  pb1_->setClientVisible(false);
  zoomCommand(&ctlPicBox::ZoomOut);
  KeepPointerOnTool(tool);
  pb1_->show();
  pb1_->setClientVisible(true);
}

void frmImageViewer::zoomActualSize() {
  sb_->setCaptionMain(QString());
  pb1_->hide();
  pb1_->setClientVisible(false);
  zoomCommand(&ctlPicBox::ZoomActualSize);
  pb1_->setClientVisible(true);
  pb1_->show();
  ShowFileInfo();
}

void frmImageViewer::openImageFiles() {
  auto list = std::make_shared<clsFileLists>();
  bool ok = false;
  clsImageFileDialog().OpenImageFiles(*list, ombrix::windowHandle(this), ok);
  if (ok) {
    GetFileLists(list);
    Wait(20);
    FileOpenSelected(1);
  }
}

void frmImageViewer::buildCommands() {
  CommandTable &c = mCommands;
  const auto hasFile = [this] { return currentRecord() != nullptr; };
  // Flips the clicked instance's check mark and hands the new mark on.
  const auto toggle = [](std::function<void(bool)> apply) {
    return [apply](Tool *tool) {
      tool->setChecked(!tool->checked());
      apply(tool->checked());
    };
  };

  // Files and pictures.
  c.add("toolPreviouse", [this](Tool *) { StepFile(-1); });
  c.add("toolNext", [this](Tool *) { StepFile(+1); });
  c.add("toolPreviouseAtToolbar", [this](Tool *t) {
    StepFile(-1);
    KeepPointerOnTool(t);
  });
  c.add("toolNextAtToolbar", [this](Tool *t) {
    StepFile(+1);
    KeepPointerOnTool(t);
  });
  c.add("toolReturnToBrowser", [this](Tool *) { ReturnToBrowser(); });
  // Every instance shows the view's state, so the popup's "Full Screen View" is a way out too.
  c.add("toolEntireScreen", [this](Tool *) { EntireScreen(!mblnEntireScreen); });
  c.add("toolAutoShow", [this](Tool *) { ShowAutoShowSetting(this); }, hasFile);
  c.add("toolOpenImageFile", [this](Tool *) { openImageFiles(); });
  c.add("toolSaveAs", [this](Tool *) {
    const auto r = currentRecord();
    saveOrConvertImageFile(this, false, r ? r->FileName : QString());
  });
  c.add("toolConvertImageFile", [this](Tool *) { saveOrConvertImageFile(this, true, QString()); });
  c.add("toolCopyToClipboard", [this](Tool *) { pb1_->CopyToClipboard(); }, hasFile);
  c.add("toolProperty", [this](Tool *) { ShowPropertyDialog(this, *currentRecord()); }, hasFile);

  // Zoom and pages.
  c.add("toolZoomIn", [this](Tool *) { zoomCommand(&ctlPicBox::ZoomIn); });
  c.add("toolZoomOut", [this](Tool *) { zoomCommand(&ctlPicBox::ZoomOut); });
  c.add("toolZoomInAtToolbar", [this](Tool *t) { zoomInAtToolbar(t); });
  c.add("toolZoomOutAtToolbar", [this](Tool *t) { zoomOutAtToolbar(t); });
  c.add("toolZoomWindow", [this](Tool *) { zoomCommand(&ctlPicBox::ZoomWindow); });
  c.add("toolZoomActualSize", [this](Tool *) { zoomActualSize(); });
  c.add("toolMagnifyGlass", toggle([this](bool on) { on ? MagnifierOn() : MagnifierOff(); }));
  c.add("toolPagePrev", [this](Tool *) {
    if (mblnMagnifyGlass) MagnifierOff();
    ChangePage(-1);
  });
  c.add("toolPageNext", [this](Tool *) {
    if (mblnMagnifyGlass) MagnifierOff();
    ChangePage(1);
  });
  c.add("toolGotoPage", [this](Tool *) { GoToPage(); });
  // The zoom ratio list acts on its change notification; the animation switch and the page number
  // have no click action.
  c.add("toolZoomRatio", {});
  c.add("toolAnimationEnable", {});
  c.add("toolPageNumber", {});

  // Printing: the print service runs these (print and preview of the shown page or all pages).
  for (const char *t : {"toolPrintCurrentPage", "toolPrintAllPages", "toolPrintDialog", "toolPrintPreviewCurrentPage",
                        "toolPrintPreviewAllPages"})
    c.add(t, [this](Tool *tool) {
      const auto r = currentRecord();
      if (!r) return;
      if (const auto call = printCallForTool(tool->name(), r->CacheFileName.isEmpty() ? r->FileName : r->CacheFileName, mlngPageTotal, mlngPageCurrent,
                                             gblnInvertLoadAWD, r->InfoFileFormat))
        runPrintCall(*call, this, windowIcon());
    }, hasFile);

  // Layout.
  c.add("toolViewToolbar", toggle([this](bool on) {
          ab1_->band(kToolbar)->setVisible(on);
          mblnToolbarVisible = on;
          ab1_->recalcLayout();
          ArrangeViewer();
        }));
  c.add("toolViewStatusbar", toggle([this](bool on) {
          // In full screen view the bar stays hidden; the choice applies when it ends.
          mblnStatusbarVisible = on;
          if (!mblnEntireScreen) {
            sb_->setVisible(on);
            if (on) sb_->Refresh();
          }
          ArrangeViewer();
        }));
  c.add("toolViewFilename", toggle([this](bool on) { mblnFilenameVisible = on; }));

  // Options.
  for (const OptionEntry &e : optionEntries()) c.add(e.tool, [this](Tool *t) { toggleOption(*ab1_, t); });

  // Help and the program.
  c.add("toolHelpContents", [this](Tool *) { showHelpContents(mblnHelpAvailable, mobjHelp.get(), this); });
  c.add("toolZentrel", [this](Tool *) { openMakerWebPage(mobjWebPage.get(), this); });
  c.add("toolAbout", [this](Tool *) { showAboutBox(this); });
  c.add("toolExit", [this](Tool *) { tmrUnload.start(); });
}

// ---------------------------------------------------------------------------------------------
// Input on the picture

void frmImageViewer::onMouseDown(int16_t &button, int16_t &, float &, float &) {
  mintLastButton = button;
  StopAutoShow();
  if (button == buttons::Right) {
    if (mblnMagnifyGlass) MagnifierOff();
    else step([&] { ab1_->band(QStringLiteral("bandPopup"))->popupAtPointer(); });
  } else if (button == buttons::Middle) {
    EntireScreen(!mblnEntireScreen);
  }
}

void frmImageViewer::onMouseDblClick() {
  if (mblnMagnifyGlass) return;
  StopAutoShow();
  if (mintLastButton == buttons::Left) ReturnToBrowser();
}

void frmImageViewer::onWheel(int32_t delta) {
  if (delta < 0) StepFile(+1);
  else StepFile(-1);
}

void frmImageViewer::onKeyboardDown(int16_t keyCode, int16_t) {
  // Keys move through the list but do not stop a slide view: its next step goes on from there.
  switch (keyCode) {
    case keys::Tab:
      EntireScreen(!mblnEntireScreen);
      break;
    case keys::Enter:
    case keys::Escape:
      if (mblnMagnifyGlass) MagnifierOff();
      ReturnToBrowser();
      break;
    case keys::Space:
    case keys::Right:
    case keys::Down:
      StepFile(+1);
      break;
    case keys::Left:
    case keys::Up:
      StepFile(-1);
      break;
    case keys::PageUp:
    case keys::Home:
      ShowFirstFile();
      break;
    case keys::PageDown:
    case keys::End:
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
