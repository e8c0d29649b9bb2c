/*
 * Hosts the single thumbnail browser window: a frameless tool window filled by the image grid,
 * with a BrowseCore whose hooks it wires to the grid and to the events_ signals. The core calls
 * the hooks from the browse on the calling thread: it clears the grid, inserts each thumbnail in
 * turn, logs skipped files, and reports start, progress and finish through events_. While
 * thumbnails arrive, keepResponsive runs pending events at most every kEventsEveryMs, so host
 * handlers can run inside a browse. unload() may be called from such a handler, so it defers
 * deletion until StartBrowse returns.
 */
#include "thumbs/frmthumbnailbrowser.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/runtime/errorlog.h"
#include "platform/runtime/variant.h"
#include "thumbs/thumbcache.h"
#include "platform/runtime/filenames.h"

namespace ombrix::thumbs {

// Guarded pointer: it turns null by itself when the window is destroyed, so isLoaded() stays right
// however the window goes.
QPointer<frmThumbnailBrowser> frmThumbnailBrowser::instance_;

// Pending events are handled at least this often while thumbnails keep arriving.
static constexpr int kEventsEveryMs = 30;

frmThumbnailBrowser *frmThumbnailBrowser::instance() {
  // Created without a parent, so the window is owned here and is freed only by unload().
  if (!instance_) instance_ = new frmThumbnailBrowser();
  return instance_;
}

bool frmThumbnailBrowser::isLoaded() {
  return !instance_.isNull();
}

void frmThumbnailBrowser::unload() {
  frmThumbnailBrowser *form = instance_;
  if (!form) return;
  // A browse still running means this call comes from a handler that keepResponsive let run inside
  // core_.StartBrowse.
  if (!form->core_.isIdle()) {
    // Called from inside a browse: the browse's frames still use the window. End the browse and let
    // StartBrowse unload it on the way out.
    form->unloadPending_ = true;
    form->core_.cancel();
    form->hide();
    return;
  }
  // Cleared before the delete so instance() cannot hand out the window while it is being
  // destroyed.
  instance_ = nullptr;
  delete form;
}

frmThumbnailBrowser::frmThumbnailBrowser() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmThumbnailBrowser"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ldImgList = new ImageList(this);
  ldImgList->setObjectName(QStringLiteral("ldImgList"));
  layout->addWidget(ldImgList);
  setUpImageList();
  connectImageList();

  auto &hooks = core_.hooks();
  hooks.browseStarted = [this] { Q_EMIT events_.BrowseStarted(); };
  hooks.progress = [this](int &percent) { Q_EMIT events_.Progress(percent); };
  hooks.browseFinished = [this](std::shared_ptr<clsFileLists> &records) { Q_EMIT events_.BrowseFinished(records); };
  hooks.clearThumbnails = [this] {
    // Selection and scroll position start afresh with every browse.
    ldImgList->setSelectedIndex(-1);
    ldImgList->setScrollOffset(0);
    ldImgList->clear();
  };
  // A null thumbnail throws to the core instead of adding an empty cell to the grid.
  hooks.insertThumbnail = [this](const FileResult &result, int itemNumber) {
    if (result.thumbnail.isNull()) throw std::runtime_error("no thumbnail");
    ldImgList->addItem(result.thumbnail, displayFileName(result.caption), itemNumber);
    // count() - 1 is the item just added, so the grid follows the newest thumbnail.
    if (ensureVisibleItem_) ldImgList->ensureVisible(ldImgList->count() - 1);
    keepResponsive(false);
  };
  hooks.fileSkipped = [](const FileResult &result) {
    qCInfo(lcErrors).noquote() << "browse: file skipped:" << result.path << ":" << result.error;
  };
  // The browse is blocked waiting for workers, so events are processed now regardless of the
  // timer.
  hooks.waiting = [this] { keepResponsive(true); };
}

frmThumbnailBrowser::~frmThumbnailBrowser() {
  if (instance_ == this) instance_ = nullptr;
}

void frmThumbnailBrowser::setUpImageList() {
  ldImgList->setShowCaptions(true);
  ldImgList->setSelectionMode(ImageList::kSelectSingle);
  ldImgList->setSpacingX(5.0);
  ldImgList->setSpacingY(5.0);
  ldImgList->setBackColor(kSystemColorFlag | COLOR_BTNFACE);
  ldImgList->setItemBackColor(kSystemColorFlag | COLOR_BTNFACE);
}

void frmThumbnailBrowser::connectImageList() {
  ImageList *l = ldImgList;
  connect(l, &ImageList::ItemSelected, &events_, &BrowserEvents::ImgListItemSelected);
  connect(l, &ImageList::ItemUnSelected, &events_, &BrowserEvents::ImgListItemUnSelected);
  connect(l, &ImageList::Click, &events_, &BrowserEvents::ImgListClick);
  connect(l, &ImageList::DblClick, &events_, &BrowserEvents::ImgListDblClick);
  connect(l, &ImageList::KeyDown, &events_, &BrowserEvents::ImgListKeyDown);
  connect(l, &ImageList::KeyPress, &events_, &BrowserEvents::ImgListKeyPress);
  connect(l, &ImageList::KeyUp, &events_, &BrowserEvents::ImgListKeyUp);
  connect(l, &ImageList::MouseDown, &events_, &BrowserEvents::ImgListMouseDown);
  connect(l, &ImageList::MouseMove, &events_, &BrowserEvents::ImgListMouseMove);
  connect(l, &ImageList::MouseUp, &events_, &BrowserEvents::ImgListMouseUp);
  connect(l, &ImageList::GotFocus, &events_, &BrowserEvents::ImgListGotFocus);
  connect(l, &ImageList::LostFocus, &events_, &BrowserEvents::ImgListLostFocus);
  connect(l, &ImageList::OwnerDrawItem, &events_, &BrowserEvents::ImgListOwnerDrawItem);
  connect(l, &ImageList::Resize, &events_, &BrowserEvents::ImgListResize);
  connect(l, &ImageList::Scroll, &events_, &BrowserEvents::ImgListScroll);
  connect(l, &ImageList::Validate, &events_, &BrowserEvents::ImgListValidate);
}

void frmThumbnailBrowser::keepResponsive(bool force) {
  // Example: 12 ms after the last pass this returns at once; at 30 ms or later events are
  // processed. A timer never started counts as due.
  if (!force && sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsEveryMs) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  sinceEvents_.restart();
}

void frmThumbnailBrowser::StartBrowse(const QString &strSelectedDir) {
  // A second browse asked for from inside a running one is ignored.
  if (!core_.isIdle()) return;
  CellSettings &cell = core_.cell();
  // Cell sizes are rounded half to even and kept at least 1, e.g. 95.5 gives 96, 96.5 gives 96 and
  // 0.4 gives 1.
  cell.cellWidth = std::max(1, static_cast<int>(roundHalfEven(ldImgList->itemWidth())));
  cell.cellHeight = std::max(1, static_cast<int>(roundHalfEven(ldImgList->itemHeight())));
  // A depth outside the table selects none of its own: the depth last selected stays in force
  // (the file's own depth until one was selected).
  if (colourDepth_ >= 0 && colourDepth_ <= 4) depthInForce_ = colourDepth_;
  cell.colourDepth = depthInForce_;
  cell.invertFax = invertAwd_;
  cell.display = displayOptionsBySetting();
  // The option is read at every browse, so switching it takes effect with the next folder.
  core_.setSharedCache(!strSelectedDir.isEmpty() && SharedThumbCache::enabledBySetting()
                           ? std::make_shared<SharedThumbCache>(SharedThumbCache::defaultRoot())
                           : nullptr);
  // Starts the throttle clock, so the first inserted thumbnail does not force an event pass.
  sinceEvents_.start();
  core_.StartBrowse(strSelectedDir);
  // An unload requested during the browse is carried out here, once core_.StartBrowse has returned
  // and the browse no longer uses the window.
  if (unloadPending_) {
    unloadPending_ = false;
    unload();
  }
}

}  // namespace ombrix::thumbs
