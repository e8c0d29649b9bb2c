/*
 * Runs the thumbnail explorer window: a folder tree pane and a thumbnail list side by side in a
 * splitter, under a band toolbar and above a status bar. LoadExplorer creates the helpers, wires
 * the thumbnail browser's signals and restores the stored layout. The startup timer and the first
 * show then finish the splitter and create the folder tree, and each tree selection starts a
 * browse that replaces the shared file list and updates tools and captions. Tool clicks go through
 * a command table; opening a file hides this window and passes the shared list and 1-based
 * selection to the single image viewer, whose return signal shows this window again and reselects
 * the file that was viewed. Clean-up runs once: it saves the layout to the settings and the
 * registry, then releases every helper.
 */
#include "frmthumbexplorer.h"
#include "app/windowprint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScreen>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/frmautoshowsetting.h"
#include "app/frmproperty.h"
#include "app/options.h"
#include "hooks/clsformresizelimit.h"
#include "outside/folderdialog.h"
#include "outside/foldertree.h"
#include "outside/helplauncher.h"
#include "outside/imagefiledialog.h"
#include "outside/webpage.h"
#include "platform/bands/bandcontrol.h"
#include "platform/bands/windowbands.h"
#include "platform/runtime/errorlog.h"
#include "platform/ui/dialogs.h"
#include "platform/win/window.h"
#include "splitter/ctlsplitter.h"
#include "statusbar/ctrstatusbar.h"
#include "thumbs/clsthumbnailbrowser.h"

#include "app/frmimageviewer.h"
#include "app/mdlmain.h"
#include "app/windowcommon.h"
#include "app/windowgeometry.h"
#include "filedata/filerecords.h"
#include "fileobj/clsfile.h"
#include "platform/win/metrics.h"
#include "settings/clsappsettings.h"
#include "settings/clsregistry.h"
#include "platform/runtime/filenames.h"

// Browse timings are logged at info level, so with this warning-level default they stay hidden
// unless the category is enabled.
Q_LOGGING_CATEGORY(lcExplorerTiming, "ombrix.timing.explorer", QtWarningMsg)

namespace ombrix {

namespace {

const QString kLayout = QStringLiteral("TbLayout");
const QString kAutoShow = QStringLiteral("AsTimer");
const QString kBrowseKey = QStringLiteral("SOFTWARE\\Zentrel\\Ombrix 1\\TbPath");
const QString kBrowseValue = QStringLiteral("Browse");
// browseValueFromFolder pads the folder with this many '/' characters; folderFromBrowseValue
// strips any number of them, so the count affects only what is written.
constexpr int kBrowseSeparators = 17;
const QChar kSeparator = QLatin1Char('/');

// Each call opens a fresh settings store under the company and program names, so every reader and
// writer below works on its own instance.
clsAppSettings openSettings() {
  clsAppSettings s;
  s.Init(kCompanyName, kAppName);
  return s;
}

// The registry value of the last browsed folder, its key created when missing.
clsRegistry browseRegistry() {
  clsRegistry reg;
  reg.setClassKey(HKEY_LOCAL_MACHINE);
  reg.setSectionKey(kBrowseKey);
  if (!reg.KeyExists()) reg.CreateKey();
  reg.setValueKey(kBrowseValue);
  reg.setValueType(REG_SZ);
  return reg;
}

}  // namespace

// Example: a folder such as "pics" is stored as "pics" followed by seventeen '/' characters; an
// empty folder is stored as the seventeen separators alone.
QString browseValueFromFolder(const QString &folder) {
  return trimSpaces(folder) + QString(kBrowseSeparators, kSeparator);
}

// Reverses browseValueFromFolder: trims the value, drops every trailing '/', and returns empty
// when nothing is left (a value of separators only). Otherwise the folder is passed through
// AddBackslash with '/' as the separator.
QString folderFromBrowseValue(const QString &value) {
  QString text = trimSpaces(value);
  while (text.endsWith(kSeparator)) text.chop(1);
  if (text.isEmpty()) return {};
  return clsFile().AddBackslash(text, QString(kSeparator));
}

// Thumbnail edge lengths in pixels, indexed by the size combo's list index 0 to 6; SetThumbSize
// ignores indexes outside that range.
const int kThumbSizes[7] = {60, 80, 120, 160, 240, 340, 400};
const QString kToolbarBand = QStringLiteral("bandToolbar");

// Creates only the widgets, timers and tool wiring; the helpers, the layout and the browser's
// signals come later in LoadExplorer, which Load calls before showing the window.
frmThumbExplorer::frmThumbExplorer(QWidget *parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Ombrix :"));
  resize(twipsToPixelsX(12075), twipsToPixelsY(7485));
  client_ = new QWidget(this);
  setCentralWidget(client_);
  picToolbar_ = new QWidget(client_);
  ab1_ = new bands::BandControl(picToolbar_);
  ab1_->loadTable(bands::explorerBands());
  sp_ = new ctlSplitter(client_);
  SSSplitter1_ = new QWidget(sp_);
  SSSplitter2_ = new QWidget(sp_);
  for (QWidget *pane : {SSSplitter1_, SSSplitter2_}) {
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  sb_ = new ctrStatusbar(client_);
  sb_->setCaptionMain(QString());
  sb_->setCaptionSub(QString());
  // Started at the end of LoadExplorer; 100 ms later onStartUpTimer finishes the splitter
  // settings.
  tmrStartUp.setSingleShot(true);
  tmrStartUp.setInterval(100);
  connect(&tmrStartUp, &QTimer::timeout, this, &frmThumbExplorer::onStartUpTimer);
  tmrCmdTreeStart.setSingleShot(true);
  connect(&tmrCmdTreeStart, &QTimer::timeout, this, &frmThumbExplorer::onCmdTreeStart);
  tmrUnload.setSingleShot(true);
  tmrUnload.setInterval(50);
  // Exit runs UnloadExplorer from the event loop 50 ms later, outside the tool click handler that
  // started the timer.
  connect(&tmrUnload, &QTimer::timeout, this, [] { UnloadExplorer(); });
  connect(ab1_, &bands::BandControl::ToolClick, this, &frmThumbExplorer::onToolClick);
  connect(ab1_, &bands::BandControl::BandOpen, this, &frmThumbExplorer::onBandOpen);
  // Opening a combo's list unlocks onComboChange. As a result, only a change made from an opened
  // list rebrowses; combo indexes set in code while locked are ignored.
  connect(ab1_, &bands::BandControl::ComboListOpen, this, [this](bands::Tool *) { mblnComboChangeLocked = false; });
  connect(ab1_, &bands::BandControl::ComboChange, this, &frmThumbExplorer::onComboChange);
  buildCommands();
}

frmThumbExplorer::~frmThumbExplorer() = default;

bands::Tool *frmThumbExplorer::toolOf(const QString &band, const QString &tool) const { return ab1_->tool(band, tool); }

// Puts the same check mark on every instance of the named tool across the bands, so menu, toolbar
// and popup copies agree.
void frmThumbExplorer::setCheckedEverywhere(const QString &tool, bool checked) {
  step([&] {
    for (bands::Tool *t : ab1_->instances(tool)) t->setChecked(checked);
  });
}

// LoadExplorer must come before show(): showEvent calls FirstActivate, which needs the thumbnail
// browser that LoadExplorer creates.
void frmThumbExplorer::Load() {
  LoadExplorer();
  show();
}

void frmThumbExplorer::LoadExplorer() {
  // Keeping a reference to the viewer loads it (hidden); its return to the browser comes back here.
  connect(&ImageViewer(), &frmImageViewer::ExitRasterViewerAction, this, &frmThumbExplorer::ExitRasterViewerAction,
          Qt::UniqueConnection);
  connect(&ImageViewer(), &frmImageViewer::AutoShowStarted, this, &frmThumbExplorer::AutoShowStarted,
          Qt::UniqueConnection);
  mobjFileLists = std::make_shared<clsFileLists>();
  mobjThumb = std::make_unique<clsThumbnailBrowser>();
  mobjHelp = std::make_unique<clsHelpLauncher>();
  mobjWebPage = std::make_unique<clsWebPage>();
  mobjResizeLimit = new clsFormResizeLimit(this);
  step([&] {
    // Limits handed to the resize hook, which StartHook switches on at the end of LoadExplorer.
    qint32 minX = 585, minY = 250, maxX = 20000, maxY = 20000;
    mobjResizeLimit->GetFormMinMaxLimit(minX, minY, maxX, maxY);
  });
  // Stays locked until a combo list is opened, so restoring the size and colour combos below
  // triggers no browse.
  mblnComboChangeLocked = true;
  // Lets showEvent run FirstActivate on the first show only.
  mblnFirstActivate = true;
  step([&] {
    // Help is offered only when Ombrix.hlp exists in the program's folder; mblnHelpAvailable is
    // what the help command checks.
    const QString help = clsFile().AddBackslash(gstrAppDir, QString(kSeparator)) + QStringLiteral("Ombrix.hlp");
    mblnHelpAvailable = clsFile().Exists2(help);
    if (mblnHelpAvailable) {
      mobjHelp->SetHelpFile(help);
      mobjHelp->SetHelpOwner(ombrix::windowHandle(this));
    }
  });
  step([&] {
    // The slide view tool stays disabled until a browse finishes with at least one file.
    toolOf(kToolbarBand, "toolAutoShow")->setEnabled(false);
    ab1_->recalcLayout();
    mBandMenu = ab1_->bandHeightTwips(QStringLiteral("bandMenubar"));
    mBandToolbar = ab1_->bandHeightTwips(kToolbarBand);
    const int screenWidth = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry().width() : 1024;
    // The toolbar host starts 1.2 screen widths wide, for example 2304 pixels on a 1920-pixel
    // screen, or 1229 with no screen (1024 assumed). Its height is the menu and toolbar bands
    // together; resizeEvent later sets its width to the client width.
    picToolbar_->setGeometry(0, 0, qRound(1.2 * screenWidth), twipsToPixelsY(mBandMenu + mBandToolbar));
    ab1_->setGeometry(picToolbar_->rect());
    picToolbar_->show();
  });
  step([&] {
    sb_->resize(sb_->width(), twipsToPixelsY(285));
    sb_->setPrgbarVisible(true);
    sb_->setPrgbarMin(0);
    sb_->setPrgbarMax(100);
  });
  RestoreExplorerLayout();
  EnableItemTools(false);
  step([&] { showOptionMarks(*ab1_); });
  step([&] {
    mobjThumb->setEnsureVisibleItem(false);
    mobjThumb->setOptionInvertLoadAWD(gblnInvertLoadAWD);
  });
  connect(mobjThumb.get(), &clsThumbnailBrowser::BrowseFinished, this,
          [this](std::shared_ptr<clsFileLists> &list) {
            // The browser's list replaces the shared list; a viewer still holding the previous
            // list keeps its own reference to it.
            mobjFileLists = list;
            const int32_t count = list ? list->Count() : 0;
            sb_->setCaptionSub(QString::number(count) + QStringLiteral(" File(s)"));
            sb_->setCaptionMain(QStringLiteral("Browsing [") + mstrCurrentFolder + QStringLiteral("] finished."));
            step([&] { toolOf(kToolbarBand, "toolAutoShow")->setEnabled(count > 0); });
            // The file the viewer showed last, when its folder was browsed only after the return.
            if (!mstrSelectAfterBrowse.isEmpty()) selectFile(std::exchange(mstrSelectAfterBrowse, QString()));
          });
  connect(mobjThumb.get(), &clsThumbnailBrowser::Progress, this, [this](int &percent) {
    sb_->setPrgbarPosition(percent);
    sb_->setCaptionSub(QString::number(sb_->PrgbarPosition()) + QStringLiteral("%"));
  });
  connect(mobjThumb.get(), &clsThumbnailBrowser::ImgListItemSelected, this, &frmThumbExplorer::itemSelected);
  connect(mobjThumb.get(), &clsThumbnailBrowser::ImgListDblClick, this, [this] {
    // mlngSelectedIndex is already 1-based here, because itemSelected adds one to the browser's
    // 0-based index.
    if (mobjFileLists && mobjFileLists->Count() > 0) OpenSelectedInViewer(mlngSelectedIndex);
  });
  connect(mobjThumb.get(), &clsThumbnailBrowser::ImgListKeyPress, this, [this](int &key) {
    if (key == keys::Enter && mobjFileLists && mobjFileLists->Count() > 0) OpenSelectedInViewer(mlngSelectedIndex);
  });
  connect(mobjThumb.get(), &clsThumbnailBrowser::ImgListMouseDown, this, [this](int button, int, float, float) {
    // A right click pops up the popup band at the pointer; after any button, keyboard focus goes
    // back to the thumbnail list.
    if (button == buttons::Right) step([&] { ab1_->band(QStringLiteral("bandPopup"))->popupAtPointer(); });
    step([&] { mobjThumb->ImgListSetFocus(); });
  });
  step([&] { mobjResizeLimit->StartHook(ombrix::windowHandle(this)); });
  tmrStartUp.start();
}

void frmThumbExplorer::RestoreExplorerLayout() {
  // The work area in twips also supplies the first-run geometry: the window is offset by 10% of
  // the work area and takes 80% of its width and height.
  mWorkArea = workAreaTwips(this);
  clsAppSettings settings = openSettings();
  const auto number = [&](const QString &section, const QString &key, double dflt) {
    try {
      return settings.GetSetting(section, key, Variant(dflt)).toDouble();
    } catch (...) {
      logIgnoredError("frmThumbExplorer: read a layout number");
      return dflt;
    }
  };
  const auto flag = [&](const QString &key, bool dflt) {
    try {
      return settings.GetSetting(kLayout, key, Variant(dflt)).toBool();
    } catch (...) {
      logIgnoredError("frmThumbExplorer: read a layout switch");
      return dflt;
    }
  };
  // The stored state code is applied and then read back, so the branches below follow the state
  // the window actually took. State 0 restores position and size; states 0 and 2 restore the
  // folder pane; any other state hides the pane with width 0.
  step([&] { applyWindowStateCode(this, static_cast<int32_t>(number(kLayout, "WindowState", 0))); });
  const int32_t state = windowStateCode(this);
  if (state == 0) {
    const double left = number(kLayout, "Left", mWorkArea.left() + 0.1 * mWorkArea.width());
    const double top = number(kLayout, "Top", mWorkArea.top() + 0.1 * mWorkArea.height());
    const double width = number(kLayout, "Width", 0.8 * mWorkArea.width());
    const double height = number(kLayout, "Height", 0.8 * mWorkArea.height());
    // The stored place is the window's normal geometry as the window system gives it back (the
    // client area; the window manager adds its frame around it), so a restore gives back the same
    // frame. A place off every screen (a damaged value) is moved so that the title bar is on one.
    step([&] {
      const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
      setGeometry(placeTitleBarOnScreen(QRectF(left / tx, top / ty, width / tx, height / ty), this));
    });
  }
  if (state == 0 || state == 2) {
    mblnFolderVisible = flag("FolderVisible", true);
    msngFolderWidth = number(kLayout, "FolderWidth", 25);
  } else {
    mblnFolderVisible = false;
    msngFolderWidth = 0;
  }
  // The pane width is a splitter position on its 0 to 100 scale, held between 10 and 90: the width
  // 0 of another state becomes 10, and a stored 95 becomes 90.
  msngFolderWidth = std::clamp(msngFolderWidth, 10.0, 90.0);
  step([&] {
    sp_->setLeftOrTopCtl(SSSplitter1_);
    sp_->setRightOrBottomCtl(SSSplitter2_);
    sp_->setRightOrBottomPaneVisible(true);
  });
  step([&] {
    if (!mobjThumb) return;
    mobjThumb->LoadForm();
    // The browser's list window is reparented into the right pane as a plain child widget and
    // added to the pane's zero-margin layout, so it fills the pane.
    if (QWidget *list = widgetFromHandle(mobjThumb->WindowHandle())) {
      list->setParent(SSSplitter2_);
      list->setWindowFlags(Qt::Widget);
      SSSplitter2_->layout()->addWidget(list);
    }
    mobjThumb->setVisible(true);
  });
  // When the pane starts hidden, the first ShowFolderPane restores the stored width rather than
  // using the splitter's default size.
  mblnFolderPaneDeferred = !mblnFolderVisible;
  step([&] {
    setCheckedEverywhere(QStringLiteral("toolViewFolder"), mblnFolderVisible);
    // The folder dialog tools are enabled only while the tree pane is hidden.
    toolOf(kToolbarBand, "toolOpenFolderDialog")->setEnabled(!mblnFolderVisible);
    toolOf("bandFile", "toolOpenFolderDialog")->setEnabled(!mblnFolderVisible);
    ab1_->recalcLayout();
  });
  // A first run gets colour index 4 and size index 2, which means 120-pixel thumbnails.
  mintThumbColor = static_cast<int16_t>(number(kLayout, "ThumbColor", 4));
  SetThumbColor(mintThumbColor, false);
  ApplyThumbColorMenu(mintThumbColor);
  mintThumbSize = static_cast<int16_t>(number(kLayout, "ThumbSize", 2));
  SetThumbSize(mintThumbSize, false);
  ApplyThumbSizeMenu(mintThumbSize);
  mblnStatusbarVisible = flag("StatusbarVisible", true);
  ShowExplorerStatusbar(mblnStatusbarVisible);
  mblnToolbarVisible = flag("ToolbarVisible", true);
  ShowExplorerToolbar(mblnToolbarVisible);
  step([&] {
    ab1_->recalcLayout();
    ab1_->refresh();
  });
  ArrangeExplorer();
  // Slide view defaults: interval index 3 and sequence index 0, both indexes into the setting
  // dialog's lists.
  mintAutoShowInterval = static_cast<int16_t>(number(kAutoShow, "Interval", 3));
  mintAutoShowSequence = static_cast<int16_t>(number(kAutoShow, "Sequence", 0));

  step([&] {
    clsRegistry reg = browseRegistry();
    const QString value = reg.Value().toText();
    // A blank stored value means there is no folder to reopen, so FirstActivate selects nothing. A
    // value of separators only also ends up empty after folderFromBrowseValue.
    if (trimSpaces(value).isEmpty()) {
      mstrCurrentFolder.clear();
    } else {
      Wait(30);
      mstrCurrentFolder = folderFromBrowseValue(value);
    }
  });
}

// Mirrors RestoreExplorerLayout: geometry is written only in state 0, the state code for states 0
// and 2, the pane settings for states 0 and 2, and the rest in every state.
void frmThumbExplorer::SaveExplorerLayout() {
  clsAppSettings settings = openSettings();
  const auto save = [&](const QString &section, const QString &key, const Variant &v) {
    step([&] { settings.SaveSetting(section, key, v); });
  };
  const int32_t state = windowStateCode(this);
  if (state == 0) {
    // The normal geometry is converted to twips; RestoreExplorerLayout divides by twips per pixel
    // to get pixels back.
    const QRect n = normalGeometry();
    const QRectF g(pixelsToTwipsX(n.x()), pixelsToTwipsY(n.y()), pixelsToTwipsX(n.width()),
                   pixelsToTwipsY(n.height()));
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
    double width = msngFolderWidth;
    // A hidden pane saves the position the splitter kept from before it was hidden, so the pane
    // reopens at that width.
    step([&] { width = mblnFolderVisible ? sp_->SplitterPos() : sp_->SplitterPosOld(); });
    save(kLayout, "FolderWidth", Variant(width));
  }
  save(kLayout, "ThumbColor", Variant(mintThumbColor));
  save(kLayout, "ThumbSize", Variant(mintThumbSize));
  save(kLayout, "StatusbarVisible", Variant(mblnStatusbarVisible));
  save(kLayout, "ToolbarVisible", Variant(mblnToolbarVisible));
  save(kAutoShow, "Interval", Variant(mintAutoShowInterval));
  save(kAutoShow, "Sequence", Variant(mintAutoShowSequence));
  step([&] {
    clsRegistry reg = browseRegistry();
    // The folder is stored with its separator padding; an empty folder becomes separators only,
    // which reads back as no folder.
    reg.setValue(Variant(browseValueFromFolder(mstrCurrentFolder)));
  });
  Wait(30);
}

// Runs once per window; later calls return at once. The layout is saved while the splitter, tree
// and current folder still exist, and the helpers are released only afterwards.
void frmThumbExplorer::CleanUpExplorer() {
  if (mblnCleanedUp) return;
  mblnCleanedUp = true;
  step([&] { SaveExplorerLayout(); });
  step([&] { hide(); });
  tmrStartUp.stop();
  tmrCmdTreeStart.stop();
  step([&] {
    if (mobjFolderTree) mobjFolderTree->SetTreeVisible(false);
  });
  step([&] {
    if (mobjThumb) mobjThumb->setVisible(false);
  });
  step([&] {
    if (mobjHelp) mobjHelp->CloseHelp();
  });
  step([&] {
    if (mobjResizeLimit) mobjResizeLimit->UnHook();
  });
  // The hook is unhooked before the object is deleted; the guarded pointer then reads null.
  delete mobjResizeLimit.data();
  mobjThumb.reset();
  mobjFolderTree.reset();
  mobjHelp.reset();
  mobjWebPage.reset();
  mobjFileLists.reset();
  // CleanedUp is emitted only after every helper has been released.
  Q_EMIT CleanedUp();
}

void frmThumbExplorer::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // Only the first show after LoadExplorer creates the folder tree.
  if (mblnFirstActivate) FirstActivate();
}

void frmThumbExplorer::FirstActivate() {
  // Also returns when LoadExplorer has not yet created the thumbnail browser, leaving the flag set
  // for a later show.
  if (!mblnFirstActivate || !mobjThumb) return;
  mblnFirstActivate = false;
  step([&] {
    mobjFolderTree = std::make_unique<clsFolderTree>();
    connect(mobjFolderTree.get(), &clsFolderTree::FolderTreeNodeSelect, this, &frmThumbExplorer::FolderTreeNodeSelect);
    if (QWidget *tree = widgetFromHandle(mobjFolderTree->TreeWindowHandle())) {
      tree->setParent(SSSplitter1_);
      SSSplitter1_->layout()->addWidget(tree);
      // The viewport filter lets eventFilter react when the tree is resized.
      if (auto *view = qobject_cast<QTreeWidget *>(tree)) view->viewport()->installEventFilter(this);
    }
    mobjFolderTree->SetTreeVisible(true);
  });
  // The tree opens at the folder browsed last (the command-line file's folder comes later, from
  // its own timer); its selection starts the browse.
  if (!gblnStartedWithFile && !mstrCurrentFolder.isEmpty()) {
    const QString folder = mstrCurrentFolder;
    // The selection runs from the event loop after this show event has returned; the folder is
    // copied so a later change of mstrCurrentFolder does not affect it.
    QTimer::singleShot(0, this, [this, folder] {
      step([&] {
        if (mobjFolderTree) mobjFolderTree->SelectFolder(folder);
      });
    });
  }
}

// Splitter setup 100 ms after LoadExplorer: positions range from 0 to 100, the restored pane width
// becomes the remembered position, and the pane is shown or hidden as restored.
void frmThumbExplorer::onStartUpTimer() {
  step([&] {
    sp_->setSplitterPosMin(0);
    sp_->setSplitterPosMax(100);
    sp_->setSplitterLink(false);
    sp_->setSplitterPosOld(static_cast<int32_t>(roundHalfEven(msngFolderWidth)));
    sp_->setSplitterSizeOld(50);
    sp_->setLeftOrTopPaneVisible(mblnFolderVisible);
  });
  // With a command-line file, the tree moves to that file's folder 400 ms later instead of
  // FirstActivate opening the last browsed folder.
  if (gblnStartedWithFile) {
    tmrCmdTreeStart.setInterval(400);
    tmrCmdTreeStart.start();
  }
}

void frmThumbExplorer::onCmdTreeStart() {
  mstrCurrentFolder = clsFile().GetPathFromFullPath(gstrCommandFile);
  // After the browse, the file to select is the one the viewer shows now, or the command-line file
  // itself when the viewer shows nothing.
  mstrSelectAfterBrowse = viewedFile();
  if (mstrSelectAfterBrowse.isEmpty()) mstrSelectAfterBrowse = gstrCommandFile;
  step([&] {
    if (mobjFolderTree) mobjFolderTree->SelectFolder(mstrCurrentFolder);
  });
}

// Places the splitter between the bands and the status bar, working in twips. Example: menu 300,
// toolbar 400, client height 6000 and status bar 285, with both bars shown, give top 700 and
// height 6000 - 700 - 285 - 10 = 5005. The 10-twip gap is subtracted only while the status bar is
// shown.
void frmThumbExplorer::ArrangeExplorer() {
  step([&] {
    const double w = client_->width() * twipsPerPixelX();
    const double h = client_->height() * twipsPerPixelY();
    const double m = mBandMenu, t = mBandToolbar, sbh = sb_->height() * twipsPerPixelY();
    double top, height;
    if (mblnToolbarVisible && mblnStatusbarVisible) {
      top = m + t;
      height = h - (m + t) - sbh - 10;
    } else if (mblnStatusbarVisible) {
      top = m;
      height = h - m - sbh - 10;
    } else if (mblnToolbarVisible) {
      top = m + t;
      height = h - (m + t);
    } else {
      top = m;
      height = h - m;
    }
    // The height is clamped at 0 for a client area shorter than the bands.
    sp_->setGeometry(0, twipsToPixelsY(top), twipsToPixelsX(w), std::max(0, twipsToPixelsY(height)));
    sb_->setGeometry(0, client_->height() - sb_->height(), client_->width(), sb_->height());
  });
}

void frmThumbExplorer::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  // The toolbar host follows the client width on every resize; its height stays the band height
  // set in LoadExplorer.
  step([&] { picToolbar_->resize(client_->width(), picToolbar_->height()); });
  ArrangeExplorer();
}

void frmThumbExplorer::ShowFolderPane() {
  mblnFolderVisible = true;
  step([&] {
    // A pane hidden since startup opens at the restored width; later reopenings reset the
    // splitter's limits and set its size to 50.
    if (mblnFolderPaneDeferred) {
      sp_->setSplitterPosOld(static_cast<int32_t>(roundHalfEven(msngFolderWidth)));
      sp_->setSplitterSizeOld(50);
      sp_->setLeftOrTopPaneVisible(true);
      mblnFolderPaneDeferred = false;
    } else {
      sp_->setLeftOrTopPaneVisible(true);
      sp_->setSplitterPosMin(0);
      sp_->setSplitterPosMax(100);
      sp_->setSplitterSize(50);
    }
  });
  step([&] {
    setCheckedEverywhere(QStringLiteral("toolViewFolder"), true);
    toolOf(kToolbarBand, "toolOpenFolderDialog")->setEnabled(false);
    toolOf("bandFile", "toolOpenFolderDialog")->setEnabled(false);
    ab1_->recalcLayout();
  });
}

void frmThumbExplorer::HideFolderPane() {
  // The pane is hidden before the flag changes; the folder dialog tools become usable again while
  // it is hidden.
  step([&] { sp_->setLeftOrTopPaneVisible(false); });
  mblnFolderVisible = false;
  step([&] {
    setCheckedEverywhere(QStringLiteral("toolViewFolder"), false);
    toolOf(kToolbarBand, "toolOpenFolderDialog")->setEnabled(true);
    toolOf("bandFile", "toolOpenFolderDialog")->setEnabled(true);
    ab1_->recalcLayout();
  });
}

void frmThumbExplorer::ShowExplorerToolbar(bool flag) {
  step([&] { ab1_->band(kToolbarBand)->setVisible(flag); });
  mblnToolbarVisible = flag;
  setCheckedEverywhere(QStringLiteral("toolViewToolbar"), flag);
  step([&] { ab1_->recalcLayout(); });
  ArrangeExplorer();
}

void frmThumbExplorer::ShowExplorerStatusbar(bool flag) {
  sb_->setVisible(flag);
  mblnStatusbarVisible = flag;
  setCheckedEverywhere(QStringLiteral("toolViewStatusbar"), flag);
  ArrangeExplorer();
}

// Tools that need a selected file: itemSelected enables them, and a new browse or an emptied
// folder disables them. The Edit band's copy tool is set separately from the toolbar's.
void frmThumbExplorer::EnableItemTools(bool flag) {
  for (const char *t : {"toolView", "toolEntireScreen", "toolPrint", "toolPrintPreview", "toolProperty",
                        "toolCopyToClipboard", "toolSaveAs"})
    step([&] { toolOf(kToolbarBand, t)->setEnabled(flag); });
  step([&] { toolOf("bandEdit", "toolCopyToClipboard")->setEnabled(flag); });
  step([&] { ab1_->recalcLayout(); });
}

// mintBrowseCount counts every browse started, including rebrowses after a size or colour change.
// The logged time is how long StartBrowse took to return.
void frmThumbExplorer::startBrowse(const QString &folder) {
  ++mintBrowseCount;
  QElapsedTimer clock;
  clock.start();
  step([&] {
    // The invert-on-load option applies from the next browse on, whoever changed it.
    mobjThumb->setOptionInvertLoadAWD(gblnInvertLoadAWD);
    mobjThumb->StartBrowse(folder);
  });
  qCInfo(lcExplorerTiming) << "browse of" << folder << "took" << clock.elapsed() << "ms";
}

void frmThumbExplorer::FolderTreeNodeSelect(const QString &strPath) {
  // Disabling the tree hands the keyboard focus on to the next control (the size combo); it goes
  // back where the user had it when the browse is over.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  // The tree stays disabled for the whole browse; on a real path its pointer is also set to 11 and
  // it is marked not ready, and both are reset once the browse returns.
  step([&] { mobjFolderTree->SetTreeEnabled(false); });
  if (!strPath.isEmpty()) {
    step([&] {
      mobjFolderTree->SetTreePointer(11);
      mobjFolderTree->SetTreeReady(false);
    });
    EnableItemTools(false);
    sb_->setCaptionSub(QString());
    sb_->setCaptionMain(QStringLiteral("Browsing [") + strPath + QStringLiteral("] in progress."));
    mstrCurrentFolder = strPath;
    ShowExplorerCaption(1);
    startBrowse(strPath);
    step([&] {
      if (!mobjFolderTree) return;
      mobjFolderTree->SetTreePointer(0);
      mobjFolderTree->SetTreeReady(true);
    });
  } else {
    // An empty path clears the folder: the item tools, the slide view tool, the captions and the
    // title are reset, and a browse of the empty path is started.
    EnableItemTools(false);
    step([&] { toolOf(kToolbarBand, "toolAutoShow")->setEnabled(false); });
    sb_->setCaptionSub(QString());
    sb_->setCaptionMain(QString());
    ShowExplorerCaption(2);
    mstrCurrentFolder.clear();
    startBrowse(QString());
  }
  step([&] {
    if (mobjFolderTree) mobjFolderTree->SetTreeEnabled(true);
  });
  if (focus && focus->isEnabled() && focus->isVisible() && QApplication::focusWidget() != focus)
    focus->setFocus(Qt::OtherFocusReason);
  // The selected folder fully in view: the tree was selected before the panes took their final
  // sizes, which could leave it half hidden at the bottom edge.
  showTreeSelection();
}

// Returns null when there is no list, or when Item throws, for instance for an index outside the
// list; the error is logged.
std::shared_ptr<clsFileList> frmThumbExplorer::FileListSelectedItem() const {
  if (!mobjFileLists) return nullptr;
  try {
    return mobjFileLists->Item(Variant(mlngSelectedIndex));
  } catch (...) {
    logIgnoredError("frmThumbExplorer: selected file record");
    return nullptr;
  }
}

// Mode 0 shows the selected file and leaves the title unchanged when nothing is selected; mode 1
// shows the current folder with a trailing separator; any other mode shows the bare program name.
void frmThumbExplorer::ShowExplorerCaption(int mode) {
  if (mode == 0) {
    if (const auto r = FileListSelectedItem()) setWindowTitle(QStringLiteral("Ombrix : ") + displayFileName(r->FileName));
  } else if (mode == 1) {
    setWindowTitle(QStringLiteral("Ombrix : ") + displayFileName(clsFile().AddBackslash(mstrCurrentFolder, QString(kSeparator))));
  } else {
    setWindowTitle(QStringLiteral("Ombrix"));
  }
}

void frmThumbExplorer::ShowFileInfo() {
  const auto r = FileListSelectedItem();
  if (!r) return;
  sb_->setCaptionMain(fileSummaryText(*r));
}

// The second parameter is unused. The combo takes any index, but the thumbnail size changes only
// for indexes 0 to 6.
void frmThumbExplorer::SetThumbSize(int16_t intSize, bool) {
  step([&] { toolOf(kToolbarBand, "toolThumbSizeCombo")->setListIndex(intSize); });
  step([&] { ab1_->recalcLayout(); });
  if (intSize >= 0 && intSize <= 6 && mobjThumb) {
    mobjThumb->setImgListItemHeight(kThumbSizes[intSize]);
    mobjThumb->setImgListItemWidth(kThumbSizes[intSize]);
  }
}

// As with size, the combo takes any index, but the colour depth changes only for indexes 0 to 4;
// the second parameter is unused.
void frmThumbExplorer::SetThumbColor(int16_t intColor, bool) {
  step([&] { toolOf(kToolbarBand, "toolThumbColorCombo")->setListIndex(intColor); });
  step([&] { ab1_->recalcLayout(); });
  if (intColor >= 0 && intColor <= 4 && mobjThumb) mobjThumb->setImgListItemColorDepth(intColor);
}

// Checks only the menu item that matches the index and records the index as the current size; an
// index outside 0 to 6 leaves every item unchecked.
void frmThumbExplorer::ApplyThumbSizeMenu(int16_t index) {
  for (int i = 0; i <= 6; ++i)
    step([&] { toolOf("bandThumbSize", QStringLiteral("toolThumbSize%1").arg(i))->setChecked(i == index); });
  mintThumbSize = index;
}

void frmThumbExplorer::ApplyThumbColorMenu(int16_t index) {
  for (int i = 0; i <= 4; ++i)
    step([&] { toolOf("bandThumbColor", QStringLiteral("toolThumbColor%1").arg(i))->setChecked(i == index); });
  mintThumbColor = index;
}

// Acts only on a change made after a combo's list was opened, and relocks at once, so the
// SetThumbSize or SetThumbColor call below cannot re-enter. The menu mark and the setting are
// applied, then the current folder is browsed again to rebuild the thumbnails. Any other combo
// returns while locked.
void frmThumbExplorer::onComboChange(bands::Tool *tool) {
  if (mblnComboChangeLocked || !tool) return;
  mblnComboChangeLocked = true;
  const int16_t index = static_cast<int16_t>(tool->listIndex());
  if (tool->name() == QLatin1String("toolThumbSizeCombo")) {
    ApplyThumbSizeMenu(index);
    SetThumbSize(index, true);
  } else if (tool->name() == QLatin1String("toolThumbColorCombo")) {
    ApplyThumbColorMenu(index);
    SetThumbColor(index, true);
  } else {
    return;
  }
  startBrowse(mstrCurrentFolder);
}

// Opening the option band refreshes its marks. The print band's first-page entries follow whether
// the selected file has more than one page.
void frmThumbExplorer::onBandOpen(bands::Band *band) {
  if (band->name() == QLatin1String("bandOption")) step([&] { showOptionMarks(*ab1_); });
  const auto r = FileListSelectedItem();
  const bool many = r && r->InfoTotalPages > 1;
  applyPrintSubmenuRules(band, many, QStringLiteral("bandPrint"), QStringLiteral("toolPrintFirstPage"),
                         QStringLiteral("toolPrintPreviewFirstPage"));
}

void frmThumbExplorer::RunTool(const QString &band, const QString &tool) { onToolClick(toolOf(band, tool)); }

void frmThumbExplorer::onToolClick(bands::Tool *tool) { mCommands.dispatch(tool); }

// Locks combo changes so that setting the combo from the menu is not taken as a user change, then
// browses the current folder again.
void frmThumbExplorer::applyThumbSizeChoice(int16_t n) {
  mblnComboChangeLocked = true;
  ApplyThumbSizeMenu(n);
  SetThumbSize(n, true);
  startBrowse(mstrCurrentFolder);
}

// The colour menu path: lock, mark, set, browse again, then unlock.
void frmThumbExplorer::applyThumbColorChoice(int16_t n) {
  mblnComboChangeLocked = true;
  ApplyThumbColorMenu(n);
  SetThumbColor(n, true);
  startBrowse(mstrCurrentFolder);
  mblnComboChangeLocked = false;
}

// Hides this window and hands over the shared list and the 1-based selection. Full screen is set
// after the file opens and before the viewer is shown.
void frmThumbExplorer::openInViewerWithView(bool entireScreen) {
  hide();
  frmImageViewer &viewer = ImageViewer();
  viewer.GetFileLists(mobjFileLists);
  viewer.FileOpenSelected(mlngSelectedIndex);
  viewer.EntireScreen(entireScreen);
  viewer.show();
}

// The viewer is given the list positioned on item 1; the show itself starts from the setting
// dialog.
void frmThumbExplorer::startSlideView() {
  if (!mobjFileLists || mobjFileLists->Count() == 0) {
    ui::messageBox(QStringLiteral("There is no file to show."), ui::mbExclamation, QStringLiteral("Notice"), this);
    return;
  }
  frmImageViewer &viewer = ImageViewer();
  viewer.GetFileLists(mobjFileLists);
  viewer.setItemSelected(1);
  ShowAutoShowSetting(this);
}

void frmThumbExplorer::AutoShowSettingOpened(frmAutoShowSetting &dialog) {
  dialog.setInterval(mintAutoShowInterval);
  dialog.setSequence(mintAutoShowSequence);
}

void frmThumbExplorer::AutoShowSettingClosed(frmAutoShowSetting &dialog) {
  mintAutoShowInterval = dialog.Interval();
  mintAutoShowSequence = dialog.Sequence();
  // Kept at once as well as at clean-up, so a choice survives a program that does not close; both
  // values in one transaction with one bounded wait for a store another program holds.
  step([&] {
    const win::WriteBatch batch;
    clsAppSettings settings = openSettings();
    settings.SaveSetting(kAutoShow, "Interval", Variant(mintAutoShowInterval));
    settings.SaveSetting(kAutoShow, "Sequence", Variant(mintAutoShowSequence));
  });
}

// When the viewer starts a slide view, the windows swap: this one hides and the viewer shows.
void frmThumbExplorer::AutoShowStarted() {
  hide();
  step([&] { ImageViewer().show(); });
}

// Maps tool names to handlers. hasSelection is passed as the third argument for the commands that
// act on the selected record.
void frmThumbExplorer::buildCommands() {
  CommandTable &c = mCommands;
  // Commands on the selected thumbnail: menu and popup instances stay enabled, so these check.
  const auto hasSelection = [this] { return FileListSelectedItem() != nullptr; };

  // Files.
  c.add("toolOpenImageFile", [this](bands::Tool *) {
    // A fresh list from the file dialog goes to the viewer, which opens its first item; the
    // explorer's own list stays as it is.
    auto list = std::make_shared<clsFileLists>();
    bool ok = false;
    clsImageFileDialog().OpenImageFiles(*list, ombrix::windowHandle(this), ok);
    if (ok) {
      ImageViewer().GetFileLists(list);
      hide();
      Wait(20);
      ImageViewer().FileOpenSelected(1);
    }
  });
  c.add("toolSaveAs", [this](bands::Tool *) {
    // Save As starts from the selected file when the list has files, and with no file name
    // otherwise.
    const auto r = (mobjFileLists && mobjFileLists->Count() > 0) ? FileListSelectedItem() : nullptr;
    saveOrConvertImageFile(this, false, r ? r->FileName : QString());
  });
  c.add("toolConvertImageFile", [this](bands::Tool *) { saveOrConvertImageFile(this, true, QString()); });
  c.add("toolCopyToClipboard", [this](bands::Tool *) {
    const auto r = FileListSelectedItem();
    // Shows the failure message both when nothing is selected and when the viewer's silent copy
    // returns non-zero.
    if (!r || ImageViewer().CopyToClipboardSilent(r->FileName) != 0)
      ui::messageBox(QStringLiteral("Fail to copy image to clipboard"), ui::mbCritical, QStringLiteral("Notice"), this);
  });
  c.add("toolProperty", [this](bands::Tool *) { ShowPropertyDialog(this, *FileListSelectedItem()); }, hasSelection);

  // Folders.
  c.add("toolOpenFolderDialog", [this](bands::Tool *) {
    clsFolderDialog dialog;
    dialog.ShowFolderDialog(mstrCurrentFolder, ombrix::windowHandle(this), QStringLiteral("Select a folder"), 1);
    if (!dialog.FolderDialogOk()) return;
    // The chosen folder becomes current, trimmed. The tree selects and refreshes it only if the
    // tree already exists.
    mstrCurrentFolder = dialog.SelectedFolder().trimmed();
    if (mobjFolderTree) {
      mobjFolderTree->SelectFolder(mstrCurrentFolder);
      mobjFolderTree->RefreshTree();
    }
  });
  // The layout switches flip what is shown (the same tool sits unchecked in one band and checked
  // in another only if the marks were wrong); every instance then shows the new state.
  c.add("toolViewFolder", [this](bands::Tool *) { mblnFolderVisible ? HideFolderPane() : ShowFolderPane(); });
  c.add("toolFolderRefresh", [this](bands::Tool *) {
    if (mobjFolderTree) mobjFolderTree->RefreshTree();
  });
  // A browse runs to its end inside the call that starts it: there is nothing to stop meanwhile.
  c.add("toolStopFolderBrowsing", {});

  // Viewing.
  c.add("toolView", [this](bands::Tool *) { openInViewerWithView(false); }, hasSelection);
  c.add("toolEntireScreen", [this](bands::Tool *) { openInViewerWithView(true); }, hasSelection);
  c.add("toolAutoShow", [this](bands::Tool *) { startSlideView(); });

  // Printing: the print service runs these (print and preview of the first page or all pages).
  for (const char *t : {"toolPrintFirstPage", "toolPrintAllPages", "toolPrintDialog", "toolPrintPreviewFirstPage",
                        "toolPrintPreviewAllPages"})
    c.add(t, [this](bands::Tool *tool) {
      const auto r = FileListSelectedItem();
      if (!r) return;
      // Prints from the record's cached copy when it has one, otherwise from the file itself,
      // starting at page 1 with the record's page count and format and the invert-on-load option.
      if (const auto call = printCallForTool(tool->name(), r->CacheFileName.isEmpty() ? r->FileName : r->CacheFileName, r->InfoTotalPages, 1, gblnInvertLoadAWD,
                                             r->InfoFileFormat))
        runPrintCall(*call, this, windowIcon());
    }, hasSelection);

  // Thumbnails: the size and colour menus (the combos act on their change notification).
  for (int16_t n = 0; n <= 6; ++n)
    c.add(QStringLiteral("toolThumbSize%1").arg(n), [this, n](bands::Tool *) { applyThumbSizeChoice(n); });
  for (int16_t n = 0; n <= 4; ++n)
    c.add(QStringLiteral("toolThumbColor%1").arg(n), [this, n](bands::Tool *) { applyThumbColorChoice(n); });
  c.add("toolThumbSizeCombo", {});
  c.add("toolThumbColorCombo", {});

  // Layout.
  c.add("toolViewToolbar", [this](bands::Tool *) { ShowExplorerToolbar(!mblnToolbarVisible); });
  c.add("toolViewStatusbar", [this](bands::Tool *) { ShowExplorerStatusbar(!mblnStatusbarVisible); });

  // Options.
  for (const OptionEntry &e : optionEntries()) c.add(e.tool, [this](bands::Tool *t) { toggleOption(*ab1_, t); });

  // Help and the program.
  c.add("toolHelpContents", [this](bands::Tool *) { showHelpContents(mblnHelpAvailable, mobjHelp.get(), this); });
  c.add("toolZentrel", [this](bands::Tool *) { openMakerWebPage(mobjWebPage.get(), this); });
  c.add("toolAbout", [this](bands::Tool *) { showAboutBox(this); });
  // Exit only starts the unload timer, so the unload happens after this click handler returns.
  c.add("toolExit", [this](bands::Tool *) { tmrUnload.start(); });
}

// Hides this window and waits 20 ms, then the viewer takes the shared list and opens the 1-based
// index.
void frmThumbExplorer::OpenSelectedInViewer(int32_t index) {
  hide();
  Wait(20);
  frmImageViewer &viewer = ImageViewer();
  viewer.GetFileLists(mobjFileLists);
  viewer.FileOpenSelected(index);
}

// The same hand-over for a list built elsewhere, without the wait.
void frmThumbExplorer::OpenInViewer(const std::shared_ptr<clsFileLists> &list, int32_t itemSelected) {
  hide();
  frmImageViewer &viewer = ImageViewer();
  viewer.GetFileLists(list);
  viewer.FileOpenSelected(itemSelected);
}

// The browser reports a 0-based index; the stored selection is 1-based, which is how Item is
// called elsewhere here. Ignored while the list is empty.
void frmThumbExplorer::itemSelected(int index) {
  if (!mobjFileLists || mobjFileLists->Count() == 0) return;
  mlngSelectedIndex = index + 1;
  EnableItemTools(true);
  ShowFileInfo();
  ShowExplorerCaption(0);
}

// Linear search by exact file name: the first match is selected in the list (0-based) and handled
// as a user selection. Returns false for an empty name, a missing list or browser, or no match;
// ExitRasterViewerAction then defers the selection until the next browse finishes.
bool frmThumbExplorer::selectFile(const QString &file) {
  if (file.isEmpty() || !mobjFileLists || !mobjThumb) return false;
  const int32_t count = mobjFileLists->Count();
  for (int32_t i = 1; i <= count; ++i) {
    bool same = false;
    step([&] { same = mobjFileLists->Item(Variant(i))->FileName == file; });
    if (!same) continue;
    step([&] { mobjThumb->ImgListSelectItem(i - 1); });
    itemSelected(i - 1);
    return true;
  }
  return false;
}

// With onlyWhenCut, scrolls only when the current item is partly visible; an item wholly inside or
// wholly outside the viewport is left alone.
void frmThumbExplorer::showTreeSelection(bool onlyWhenCut) {
  step([&] {
    if (!mobjFolderTree) return;
    auto *tree = qobject_cast<QTreeWidget *>(widgetFromHandle(mobjFolderTree->TreeWindowHandle()));
    if (!tree || !tree->currentItem()) return;
    if (onlyWhenCut) {
      const QRect item = tree->visualItemRect(tree->currentItem());
      const QRect view = tree->viewport()->rect();
      if (!item.intersects(view) || view.contains(item)) return;
    }
    tree->scrollToItem(tree->currentItem());
  });
}

bool frmThumbExplorer::eventFilter(QObject *watched, QEvent *event) {
  // The tree's selection was scrolled into view before the panes took their final sizes (the
  // splitter lays them out later): a resize that leaves it cut at an edge brings it wholly into
  // view again, once the tree has laid itself out for the new size.
  if (event->type() == QEvent::Resize && mobjFolderTree) {
    auto *tree = qobject_cast<QTreeWidget *>(widgetFromHandle(mobjFolderTree->TreeWindowHandle()));
    // The scroll is posted to the event loop so it runs after the tree has handled its resize; the
    // event itself is still passed on.
    if (tree && watched == tree->viewport()) QTimer::singleShot(0, this, [this] { showTreeSelection(true); });
  }
  return QMainWindow::eventFilter(watched, event);
}

// The viewer's current file name, or empty when the viewer is not loaded or its selection lies
// outside its list; the viewer is not loaded just to ask.
QString frmThumbExplorer::viewedFile() const {
  QString viewed;
  if (!isViewerLoaded()) return viewed;
  const frmImageViewer &viewer = ImageViewer();
  step([&] {
    const auto &list = viewer.FileLists();
    if (list && viewer.ItemSelected() >= 1 && viewer.ItemSelected() <= list->Count())
      viewed = list->Item(Variant(viewer.ItemSelected()))->FileName;
  });
  return viewed;
}

void frmThumbExplorer::ExitRasterViewerAction() {
  // The file the viewer showed last is selected here and scrolled into view; one of a folder not
  // browsed yet is selected when its browse finishes.
  const QString viewed = viewedFile();
  if (isViewerLoaded()) {
    frmImageViewer &viewer = ImageViewer();
    viewer.hide();
    // A viewer in the normal state is also moved far off the screen, 40000 twips each way, after
    // it is hidden.
    if (windowStateCode(&viewer) == 0) viewer.move(twipsToPixelsX(40000), twipsToPixelsY(40000));
  }
  show();
  activateWindow();
  setFocus();
  if (!selectFile(viewed)) mstrSelectAfterBrowse = viewed;
}

void frmThumbExplorer::closeEvent(QCloseEvent *event) {
  // Closing protocol: the first window to close runs its clean-up and unloads the other one; the
  // other one then runs only its own clean-up.
  runClosingProtocol(1, this, [this] { CleanUpExplorer(); }, [] { UnloadViewer(); });
  // The close is always accepted; the protocol decides which clean-ups and unloads run.
  event->accept();
}

}  // namespace ombrix
