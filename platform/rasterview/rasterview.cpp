#include "platform/rasterview/rasterview.h"

#include "platform/rasterview/pageprefetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimerEvent>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "platform/rasterview/painterdc.h"
#include "platform/runtime/filenames.h"
#include "platform/runtime/handoff.h"
#include "platform/runtime/shutdown.h"
#include "platform/win/metrics.h"

namespace ombrix {

int virtualKeyFromQt(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x30 + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: return 0;
  }
}

int shiftMaskFromQt(Qt::KeyboardModifiers modifiers) {
  int mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= 1;
  if (modifiers & Qt::ControlModifier) mask |= 2;
  if (modifiers & Qt::AltModifier) mask |= 4;
  return mask;
}

int buttonCodeFromQt(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

RasterView::RasterView(QWidget *parent)
    : QWidget(parent), buildToken_(std::make_shared<BuildToken>(BuildToken{this})) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

RasterView::~RasterView() { cancelPendingDecode(); }

// ---- Units -------------------------------------------------------------------------------------

void RasterView::setScaleMode(int mode) {
  if (mode != kScaleTwips && mode != kScalePixels) return;
  if (mode == scaleMode_) return;
  const double oldX = unitsPerPixelX(), oldY = unitsPerPixelY();
  scaleMode_ = mode;
  const double fx = unitsPerPixelX() / oldX, fy = unitsPerPixelY() / oldY;
  const auto convert = [fx, fy](const QRectF &r) {
    return QRectF(r.left() * fx, r.top() * fy, r.width() * fx, r.height() * fy);
  };
  dst_ = convert(dst_);
  clip_ = convert(clip_);
  src_ = convert(src_);
  band_ = convert(band_);
  magnifier_.width *= fx;
  magnifier_.height *= fy;
}

double RasterView::unitsPerPixelX() const { return scaleMode_ == kScaleTwips ? twipsPerPixelX() : 1.0; }
double RasterView::unitsPerPixelY() const { return scaleMode_ == kScaleTwips ? twipsPerPixelY() : 1.0; }

QRectF RasterView::toPixels(const QRectF &r) const {
  const double ux = unitsPerPixelX(), uy = unitsPerPixelY();
  return QRectF(r.left() / ux, r.top() / uy, r.width() / ux, r.height() / uy);
}

QPointF RasterView::toClient(const QPointF &p) const {
  return QPointF(p.x() * unitsPerPixelX(), p.y() * unitsPerPixelY());
}

// ---- Bitmap ------------------------------------------------------------------------------------

QSize RasterView::naturalSize() const { return pending_ ? pending_->shownSize : pyramid_.image().size(); }
double RasterView::bitmapWidth() const { return hasBitmap() ? naturalSize().width() * unitsPerPixelX() : 0.0; }
double RasterView::bitmapHeight() const { return hasBitmap() ? naturalSize().height() * unitsPerPixelY() : 0.0; }

int RasterView::readFileInfo(const QString &path, int page) {
  info_ = raster::fileInfo(path, page);
  // A vector page is drawn at the rasterising settings: the size announced is the bitmap's.
  if (info_.ok() && info_.isVector) {
    const QSize drawn = raster::vectorPageSize(QSize(info_.width, info_.height), vector_);
    info_.width = drawn.width();
    info_.height = drawn.height();
  }
  infoPath_ = path;
  infoPage_ = page;
  return info_.result;
}

double RasterView::infoWidth() const {
  return info_.ok() ? raster::uprightSize(info_, display_).width() * unitsPerPixelX() : 0.0;
}
double RasterView::infoHeight() const {
  return info_.ok() ? raster::uprightSize(info_, display_).height() * unitsPerPixelY() : 0.0;
}

namespace {
// Pages of at least this many pixels are shown from their top rows first.
constexpr int64_t kTopRowsFirstPixels = 8'000'000;
// How often the rows of a page being decoded are looked at for repainting.
constexpr int kRowsRepaintMs = 16;

// The screen is not known before the application starts: a decode started before it gives a coarse
// first picture of the rows of a tall screen (its rows come in order, so the view waits for no more
// than its own screenful of them).
int earlyFirstPassRows(const raster::FileInfo &info) {
  return int64_t(info.width) * info.height >= kTopRowsFirstPixels ? std::min(2160 + 16, info.height) : 0;
}

// The views' background work (full-page decodes, reduced copies). Results go to the application
// object's thread; the shutdown step cancels the decodes and joins the pool before that object
// goes away.
struct Background {
  QThreadPool pool;     // reduced copies
  QThreadPool decodes;  // full-page decodes: a new page never waits behind reduced copies
  std::mutex mutex;
  std::vector<std::weak_ptr<std::atomic<bool>>> cancels;  // of the full-page decodes started
  std::atomic<bool> stopping{false};                      // reduced copies stop early
  RasterView::DecodeStats stats;

  std::shared_ptr<std::atomic<bool>> newCancelFlag() {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex);
    std::erase_if(cancels, [](const auto &c) { return c.expired(); });
    cancels.push_back(flag);
    return flag;
  }
  void shutdown() {
    stopping = true;
    {
      std::lock_guard lock(mutex);
      for (const auto &c : cancels)
        if (auto flag = c.lock()) *flag = true;
      cancels.clear();
    }
    pool.waitForDone();
    decodes.waitForDone();
    stopping = false;
  }
};

Background &background() {
  static Background b;
  static const bool registered = [] {
    addShutdownStep("raster view decodes", [] { background().shutdown(); });
    return true;
  }();
  Q_UNUSED(registered);
  return b;
}
}  // namespace

namespace {
// The page a finished decode gave, or its error as from any load.
QImage wholeOrThrow(QImage whole, const std::exception_ptr &error, const QString &path) {
  if (!whole.isNull()) return whole;
  if (error) std::rethrow_exception(error);
  throw ComponentError(raster::kRasterErrorBase + int(raster::Result::Corrupt),
                       QString::fromLatin1(raster::kRasterErrorSource),
                       QStringLiteral("%1: the image cannot be decoded").arg(path));
}
}  // namespace

QSize displayDecodeSize(const raster::FileInfo &info) {
  const QSize full(info.width, info.height);
  if (!info.ok() || info.isVector) return full;
  const int64_t limit = raster::limits().maxMemoryBytes;
  const auto need = [&](int64_t w, int64_t h) {
    return raster::memorySize(int(w), int(h), info.bitsPerPixel > 8 ? 32 : 8) + w * h * 4 / 3;
  };
  int64_t f = 1;
  while (f < 8 && need(info.width / f, info.height / f) > limit) f *= 2;
  return f == 1 ? full : QSize(int(info.width / f), int(info.height / f));
}

RasterView::DecodeStats RasterView::decodeStats() {
  Background &b = background();
  std::lock_guard lock(b.mutex);
  return b.stats;
}

void RasterView::load(const QString &path, int bitsPerPixel, int page, int count) {
  if (count != 1)
    throw ComponentError(raster::kRasterErrorBase + int(raster::Result::InvalidArgument),
                         QString::fromLatin1(raster::kRasterErrorSource),
                         QStringLiteral("Only one page can be loaded into the view at a time (asked for %1).").arg(count));
  // A page decoded ahead of time (the viewer prefetches its neighbours) is taken as it is.
  QImage prefetched = PagePrefetch::instance().take(path, page, bitsPerPixel);
  if (!prefetched.isNull()) {
    newBitmap(prefetched);
    return;
  }
  raster::LoadOptions options;
  options.vector = vector_;
  options.display = display_;
  // A large top-down page is shown from the rows a screen holds first, while a worker decodes the
  // rest into the same buffer, so the first picture comes in a fraction of the full decode.
  // The two-phase open has just read this page's information; other loads read it here.
  const raster::FileInfo info =
      (path == infoPath_ && page == infoPage_) ? info_ : raster::fileInfo(path, page);
  // A page too large for the memory limit together with its reduced copies comes reduced.
  const QSize decodeSize = displayDecodeSize(info);
  if (decodeSize != QSize(info.width, info.height)) options.maxSize = decodeSize;
  const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
  // A turned page shows its stored top rows at the top (orientations 1, 2) or down the left side
  // (5, 8), where the view starts; elsewhere they would land out of view, so such pages come whole.
  const int orientation = display_.applyOrientation ? info.orientation : 1;
  const bool rowsInView = orientation == 1 || orientation == 2 || orientation == 5 || orientation == 8;
  const int screenRows = orientation >= 5 ? screen.width() : screen.height();
  // Formats whose readers decode from the top down and report their rows (others would only add a
  // hand-over to a worker).
  const bool rowsFormat = info.formatName == QLatin1String("jpeg") || info.formatName == QLatin1String("png") ||
                          info.formatName == QLatin1String("tiff");
  // A decode started before the window was built (the file named on the command line).
  const std::shared_ptr<PendingDecode> early = takeEarlyDecode(path, page, bitsPerPixel, options);
  if (info.result == 0 && rowsFormat && rowsInView && int64_t(info.width) * info.height >= kTopRowsFirstPixels &&
      info.height > 2 * screenRows) {
    // One decode on a worker, into one buffer: the view shows its rows as soon as a screenful is
    // done and paints the finished rows as they come, until the whole page replaces them.
    // A screenful and a little more: what the view waits for before it shows the page.
    int wanted = std::min(screenRows + 16, info.height);
    // The generation the page is shown with (newBitmap-like steps below advance it once).
    const int generation = generation_ + 1;
    std::shared_ptr<PendingDecode> pending = early;
    if (pending) {
      // The decode started before the window is taken over as it runs: this view is told when it ends.
      bool over = false;
      {
        std::lock_guard lock(pending->mutex);
        pending->owner = buildToken_;
        pending->ownerGeneration = generation;
        over = pending->done;
      }
      // It ended before this view owned it, so it told nobody: the view tells itself.
      if (over)
        QMetaObject::invokeMethod(
            qApp,
            [token = std::weak_ptr<BuildToken>(buildToken_), generation] {
              if (const auto alive = token.lock()) alive->view->pendingDecodeArrived(generation);
            },
            Qt::QueuedConnection);
      // Its coarse first scans cover this view's screenful, or the rows it was started with if that
      // pass already went further; more rows come with the final scans.
      pending->rows.setFirstPassRows(wanted);
      if (earlyFirstPassRows(info) > 0) wanted = std::min(wanted, earlyFirstPassRows(info));
    } else {
      pending = std::make_shared<PendingDecode>();
      pending->cancel = background().newCancelFlag();
      // A file of several scans puts a coarse picture of these rows on screen from its first scans.
      raster::LoadOptions rest = options;
      rest.firstPassRows = wanted;
      pending->owner = buildToken_;
      pending->ownerGeneration = generation;
      startTask(background().decodes, [pending, path, page, bitsPerPixel, rest] {
        runPendingDecode(pending, path, page, bitsPerPixel, rest);
      });
    }
    pending->orientation = orientation;
    pending->rows.waitFor(wanted);
    if (pending->rows.rows() < wanted) {
      std::unique_lock lock(pending->mutex);
      if (pending->done) {
        // Over before a screenful was shown (a file of several scans gives its rows at the end, a
        // damaged one fails): the page comes whole, or its error as from any load.
        QImage whole = wholeOrThrow(std::move(pending->image), pending->error, path);
        lock.unlock();
        pending->rows.markDamage(whole);
        newBitmap(whole);
        return;
      }
    }
    // The page as decoded (reduced when it had to be), turned as it will be shown.
    const QSize stored = pending->rows.page().size();
    pending->shownSize = orientation >= 5 ? stored.transposed() : stored;
    cancelPendingDecode();
    pyramid_.clear();
    bitmapChanged();
    Q_ASSERT(generation_ == generation);
    pending_ = pending;
    pendingGeneration_ = generation_;
    rowsSeenPass_ = pending->rows.pass();
    rowsSeen_ = rowsSeenPass_ == 0 ? pending->rows.rows() : pending->rows.passRows();
    rowsTimer_.start(kRowsRepaintMs, this);
    if (autoSetRects_) {
      const QRectF whole(0, 0, bitmapWidth(), bitmapHeight());
      src_ = whole;
      dst_ = whole;
      clip_ = whole;
    }
    changed();
    return;
  }
  if (early) {
    // The page as the early decode gives it, or its error.
    std::unique_lock lock(early->mutex);
    early->cv.wait(lock, [&] { return early->done; });
    QImage whole = wholeOrThrow(std::exchange(early->image, QImage()), early->error, path);
    lock.unlock();
    early->rows.markDamage(whole);
    newBitmap(whole);
    return;
  }
  newBitmap(raster::loadPage(path, page, bitsPerPixel, options));
}

const QImage &RasterView::bitmap() const {
  const_cast<RasterView *>(this)->completePendingDecode();
  return pyramid_.image();
}

void RasterView::cancelPendingDecode() {
  if (!pending_) return;
  *pending_->cancel = true;  // nobody will show its result: let the worker stop
  pending_.reset();
  Background &b = background();
  std::lock_guard lock(b.mutex);
  ++b.stats.cancelRequests;
}

void RasterView::completePendingDecode() {
  if (!pending_) return;
  if (pendingGeneration_ != generation_) {  // another bitmap came meanwhile
    cancelPendingDecode();
    return;
  }
  const std::shared_ptr<PendingDecode> pending = std::move(pending_);
  pending_.reset();
  {
    std::unique_lock lock(pending->mutex);
    pending->cv.wait(lock, [&] { return pending->done; });
  }
  QImage whole = std::exchange(pending->image, QImage());
  if (whole.isNull()) {
    // The rest of the page could not be decoded: the page is not shown as if it were whole.
    pyramid_.clear();
    bitmapChanged();
    changed();
    return;
  }
  pending->rows.markDamage(whole);  // the page is no longer shared: no copy
  // Same size as the rows shown: the rectangles stay as they are.
  pyramid_.setImage(whole);
  bitmapChanged();
  changed();
}

void RasterView::pendingDecodeArrived(int generation) {
  if (pending_ && generation == pendingGeneration_ && generation == generation_) completePendingDecode();
}

void RasterView::runPendingDecode(const std::shared_ptr<PendingDecode> &pending, const QString &path, int page,
                                  int bitsPerPixel, raster::LoadOptions options) {
  options.cancel = pending->cancel.get();
  options.rows = &pending->rows;
  QImage whole;
  std::exception_ptr error;
  try {
    whole = raster::loadPage(path, page, bitsPerPixel, options);
  } catch (...) {
    error = std::current_exception();  // cancelled, or a damaged page
  }
  {
    Background &b = background();
    std::lock_guard lock(b.mutex);
    // A page returned was finished before any cancel (the load looks for one at its very end): a
    // cancel that came since, while this thread got here, is too late to count against it.
    if (!whole.isNull())
      ++b.stats.completed;
    else if (*pending->cancel)
      ++b.stats.cancelled;
  }
  std::weak_ptr<BuildToken> token;
  int generation = -1;
  {
    std::lock_guard lock(pending->mutex);
    pending->image = std::move(whole);
    pending->error = error;
    pending->done = true;
    token = pending->owner;
    generation = pending->ownerGeneration;
  }
  pending->rows.finish();
  pending->cv.notify_all();
  // A decode started early is taken over whole by a view that waits for it.
  if (generation < 0) return;
  handOff();
  QMetaObject::invokeMethod(
      qApp,
      [token, generation] {
        takeOver();
        if (const auto alive = token.lock()) alive->view->pendingDecodeArrived(generation);
      },
      Qt::QueuedConnection);
  handOff();  // the queued call itself (Qt posts it before any handler can run it)
}

// ---- The decode started before the window ---------------------------------------------------------

namespace {
struct EarlyDecodeSlot {
  std::mutex mutex;
  std::condition_variable known;
  QString path;             // absolute
  bool keyKnown = false;    // the worker has read the page's information and options
  bool started = false;     // ... and started its decode (false: the file is left to the view)
  int bitsPerPixel = 0;
  raster::LoadOptions options;
  std::shared_ptr<void> pending;  // RasterView::PendingDecode
};

EarlyDecodeSlot &earlySlot() {
  static EarlyDecodeSlot slot;
  return slot;
}

QString absoluteName(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// JPEG, PNG and TIFF by their first bytes: their readers are the engine's own (libjpeg, libpng,
// libtiff), which need no Qt plugin and no application object.
bool earlyFormat(const QString &path) {
  // Non-blocking and regular files only: a FIFO named on the command line must not hold the worker.
  const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  char bytes[8] = {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t got = regular ? ::read(fd, bytes, sizeof bytes) : -1;
  ::close(fd);
  if (got <= 0) return false;
  const QByteArray head(bytes, qsizetype(got));
  const auto starts = [&](const char *magic, qsizetype size) { return head.startsWith(QByteArrayView(magic, size)); };
  return starts("\xFF\xD8\xFF", 3) || starts("\x89PNG\r\n\x1A\n", 8) || starts("II*\0", 4) || starts("MM\0*", 4);
}
}  // namespace

void RasterView::startEarlyDecode(const QString &path, std::function<raster::DisplayOptions()> display) {
  EarlyDecodeSlot &slot = earlySlot();
  auto pending = std::make_shared<PendingDecode>();
  pending->cancel = background().newCancelFlag();
  {
    std::lock_guard lock(slot.mutex);
    if (slot.pending) return;  // one per program
    slot.path = absoluteName(path);
    slot.keyKnown = slot.started = false;
    slot.pending = pending;
  }
  startTask(background().decodes, [pending, path, display = std::move(display)] {
    EarlyDecodeSlot &slot = earlySlot();
    raster::FileInfo info;
    raster::LoadOptions options;
    if (!*pending->cancel && earlyFormat(path)) {
      info = raster::fileInfo(path, 1);
      if (info.ok() && !info.isVector) {
        options.display = display();
        const QSize decodeSize = displayDecodeSize(info);
        if (decodeSize != QSize(info.width, info.height)) options.maxSize = decodeSize;
      }
    }
    // A large page is decoded the way the view shows it, from its top rows: the view takes the
    // decode over as it runs and shows the first screenful without waiting for the rest.
    const bool start = info.ok() && !info.isVector && !*pending->cancel;
    options.firstPassRows = earlyFirstPassRows(info);
    {
      std::lock_guard lock(slot.mutex);
      if (slot.pending == pending) {
        slot.keyKnown = true;
        slot.started = start;
        slot.bitsPerPixel = info.bitsPerPixel;
        slot.options = options;
      }
    }
    slot.known.notify_all();
    if (start) runPendingDecode(pending, path, 1, info.bitsPerPixel, options);
  });
}

void RasterView::dropEarlyDecode() {
  EarlyDecodeSlot &slot = earlySlot();
  std::shared_ptr<PendingDecode> pending;
  {
    std::lock_guard lock(slot.mutex);
    pending = std::static_pointer_cast<PendingDecode>(std::exchange(slot.pending, nullptr));
  }
  slot.known.notify_all();
  if (pending) *pending->cancel = true;
}

std::shared_ptr<RasterView::PendingDecode> RasterView::takeEarlyDecode(const QString &path, int page, int bitsPerPixel,
                                                                      const raster::LoadOptions &options) {
  EarlyDecodeSlot &slot = earlySlot();
  std::shared_ptr<PendingDecode> pending;
  bool match = false;
  {
    std::unique_lock lock(slot.mutex);
    if (!slot.pending) return nullptr;
    // The page's information and options are read first thing on the worker: a moment at most.
    slot.known.wait(lock, [&] { return slot.keyKnown || !slot.pending; });
    pending = std::static_pointer_cast<PendingDecode>(std::exchange(slot.pending, nullptr));
    match = pending && slot.started && page == 1 && bitsPerPixel == slot.bitsPerPixel &&
            options.display == slot.options.display && options.maxSize == slot.options.maxSize &&
            absoluteName(path) == slot.path;
  }
  if (!pending) return nullptr;
  if (!match) {
    *pending->cancel = true;  // another page or other options: the view decodes its own
    return nullptr;
  }
  return pending;
}

void RasterView::setPicture(const QImage &picture) { newBitmap(picture); }

void RasterView::bitmapChanged() {
  // Levels still being built belong to the old bitmap: their result is dropped on arrival.
  ++generation_;
}

void RasterView::newBitmap(const QImage &image) {
  cancelPendingDecode();
  pyramid_.setImage(image);
  bitmapChanged();
  if (autoSetRects_ && !image.isNull()) {
    const QRectF whole(0, 0, bitmapWidth(), bitmapHeight());
    src_ = whole;
    dst_ = whole;
    clip_ = whole;
  }
  changed();
}

void RasterView::clearBitmap() {
  cancelPendingDecode();
  pyramid_.clear();
  bitmapChanged();
  changed();
}

void RasterView::invert() {
  if (!hasBitmap())
    throw ComponentError(raster::kRasterErrorBase + int(raster::Result::InvalidArgument),
                         QString::fromLatin1(raster::kRasterErrorSource), QStringLiteral("There is no bitmap to invert."));
  pyramid_.setImage(raster::invert(bitmap()));
  bitmapChanged();
  changed();
}

void RasterView::copyToClipboard(int) { raster::copyToClipboard(bitmap()); }

// ---- Rectangles --------------------------------------------------------------------------------

void RasterView::setDstRect(double left, double top, double width, double height) {
  dst_ = QRectF(left, top, width, height);
  changed();
}
void RasterView::setDstLeft(double v) {
  dst_.moveLeft(v);
  changed();
}
void RasterView::setDstTop(double v) {
  dst_.moveTop(v);
  changed();
}
void RasterView::setDstWidth(double v) {
  dst_.setWidth(v);
  changed();
}
void RasterView::setDstHeight(double v) {
  dst_.setHeight(v);
  changed();
}
void RasterView::setDstClipRect(double left, double top, double width, double height) {
  clip_ = QRectF(left, top, width, height);
  changed();
}
void RasterView::setDstClipLeft(double v) {
  clip_.moveLeft(v);
  changed();
}
void RasterView::setDstClipTop(double v) {
  clip_.moveTop(v);
  changed();
}
void RasterView::setSrcRect(double left, double top, double width, double height) {
  src_ = QRectF(left, top, width, height);
  changed();
}

// ---- Window ------------------------------------------------------------------------------------

QPoint RasterView::parentOrigin() const {
  return parentWidget() ? parentWidget()->contentsRect().topLeft() : QPoint();
}

double RasterView::windowLeft() const { return (x() - parentOrigin().x()) * unitsPerPixelX(); }
double RasterView::windowTop() const { return (y() - parentOrigin().y()) * unitsPerPixelY(); }
double RasterView::windowWidth() const { return width() * unitsPerPixelX(); }
double RasterView::windowHeight() const { return height() * unitsPerPixelY(); }

namespace {
int toPixel(double v, double unit) {
  if (!std::isfinite(v)) return 0;
  const double p = std::round(v / unit);
  return static_cast<int>(std::clamp(p, -1.0e7, 1.0e7));
}
}  // namespace

void RasterView::moveWindow(double left, double top, double width, double height) {
  const double ux = unitsPerPixelX(), uy = unitsPerPixelY();
  const QPoint origin = parentOrigin();
  setGeometry(origin.x() + toPixel(left, ux), origin.y() + toPixel(top, uy), std::max(0, toPixel(width, ux)), std::max(0, toPixel(height, uy)));
}

void RasterView::setWindowWidth(double w) { resize(std::max(0, toPixel(w, unitsPerPixelX())), height()); }
void RasterView::setWindowHeight(double h) { resize(width(), std::max(0, toPixel(h, unitsPerPixelY()))); }

// ---- Switches ----------------------------------------------------------------------------------

void RasterView::setPainting(bool on) {
  painting_ = on;
  if (on) update();
}

void RasterView::forceRepaint() { update(); }

void RasterView::changed() {
  if (painting_) update();
  if (wantsHand() != handCursor_) applyCursor();
}

bool RasterView::pannable() const {
  if (!hasBitmap()) return false;
  const QRectF d = toPixels(dst_).normalized();
  return d.width() > width() + 0.5 || d.height() > height() + 0.5;
}

void RasterView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (wantsHand() != handCursor_) applyCursor();
}

bool RasterView::wantsHand() const {
  return mousePointer_ == kPointerDefault && mouseTracking_ && !magnifierOn_ && !rubberBandOn_ && pannable();
}

void RasterView::setBackColor(ColorRef color) {
  backColor_ = color;
  changed();
}

void RasterView::setMousePointer(int pointer) {
  mousePointer_ = pointer;
  applyCursor();
}

void RasterView::setDefaultMouseTracking(bool on) {
  mouseTracking_ = on;
  applyCursor();
}

void RasterView::applyCursor() {
  switch (mousePointer_) {
    case kPointerArrow: setCursor(Qt::ArrowCursor); break;
    case kPointerCross: setCursor(Qt::CrossCursor); break;
    case 3: setCursor(Qt::IBeamCursor); break;
    case 11: setCursor(Qt::WaitCursor); break;
    default:
      // A picture that can be dragged shows a hand (closed while it is dragged).
      handCursor_ = wantsHand();
      if (handCursor_) setCursor(panDragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
      else unsetCursor();
      return;
  }
  handCursor_ = false;
}

void RasterView::setRubberBand(bool on) {
  rubberBandOn_ = on;
  if (!on && bandDragging_) {
    bandDragging_ = false;
    update();
  }
}

// ---- Magnifier ---------------------------------------------------------------------------------

void RasterView::startMagnifier(double width, double height, int zoom, ColorRef borderColor, ColorRef backColor,
                                bool, double, bool, int, bool, bool) {
  magnifier_.width = width;
  magnifier_.height = height;
  magnifier_.zoom = zoom;
  magnifier_.borderColor = borderColor;
  magnifier_.backColor = backColor;
  magnifierOn_ = true;
  setMouseTracking(true);
  const QPoint pos = mapFromGlobal(QCursor::pos());
  glassVisible_ = rect().contains(pos) && underMouse();
  glassCentre_ = pos;
  update();
}

void RasterView::stopMagnifier() {
  if (!magnifierOn_) return;
  magnifierOn_ = false;
  glassVisible_ = false;
  setMouseTracking(false);
  update();
}

QRect RasterView::glassRect() const {
  if (!magnifierOn_ || !glassVisible_) return {};
  const int gw = std::max(1, int(std::round(magnifier_.width / unitsPerPixelX())));
  const int gh = std::max(1, int(std::round(magnifier_.height / unitsPerPixelY())));
  return QRect(glassCentre_.x() - gw / 2, glassCentre_.y() - gh / 2, gw, gh);
}

// ---- Point conversion --------------------------------------------------------------------------

QPointF RasterView::clientToBitmap(const QPointF &c) const {
  const QRectF s = src_.isEmpty() ? QRectF(0, 0, bitmapWidth(), bitmapHeight()) : src_;
  const double x = dst_.width() != 0 ? s.left() + (c.x() - dst_.left()) * s.width() / dst_.width() : s.left();
  const double y = dst_.height() != 0 ? s.top() + (c.y() - dst_.top()) * s.height() / dst_.height() : s.top();
  return {x, y};
}

QPointF RasterView::bitmapToClient(const QPointF &b) const {
  const QRectF s = src_.isEmpty() ? QRectF(0, 0, bitmapWidth(), bitmapHeight()) : src_;
  const double x = s.width() != 0 ? dst_.left() + (b.x() - s.left()) * dst_.width() / s.width() : dst_.left();
  const double y = s.height() != 0 ? dst_.top() + (b.y() - s.top()) * dst_.height() / s.height() : dst_.top();
  return {x, y};
}

// ---- Painting ----------------------------------------------------------------------------------

QRectF RasterView::sourcePixels() const {
  const QSize size = naturalSize();
  const QRectF whole(0, 0, size.width(), size.height());
  if (src_.isEmpty()) return whole;
  const QRectF s = toPixels(src_).intersected(whole);
  return s.isEmpty() ? whole : s;
}

void RasterView::paintBitmap(QPainter &painter, const QRectF &target, const QRect &clip) {
  if (pending_) {
    paintRows(painter, target, clip);
    return;
  }
  const QRectF source = sourcePixels();
  const int level = ImagePyramid::levelFor(target, source);
  const QImage &last = pyramid_.lastLevel();
  if (level < pyramid_.levelsBuilt() || qint64(last.width()) * last.height() < kBackgroundBuildPixels) {
    pyramid_.draw(painter, target, source, clip);
    return;
  }
  requestLevels(level);
  pyramid_.draw(painter, target, source, clip, false);
}

namespace {
// Maps the stored page (width x height as stored) onto the page as shown, turned by the EXIF
// orientation.
QTransform storedToShown(int orientation, double width, double height) {
  switch (orientation) {
    case 2: return QTransform(-1, 0, 0, 1, width, 0);
    case 3: return QTransform(-1, 0, 0, -1, width, height);
    case 4: return QTransform(1, 0, 0, -1, 0, height);
    case 5: return QTransform(0, 1, 1, 0, 0, 0);
    case 6: return QTransform(0, 1, -1, 0, height, 0);
    case 7: return QTransform(0, -1, -1, 0, height, width);
    case 8: return QTransform(0, -1, 1, 0, 0, width);
    default: return QTransform();
  }
}
}  // namespace

QTransform RasterView::pendingToDevice(const QRectF &target) const {
  const QRectF source = sourcePixels();
  const QSize stored = pending_->rows.page().size();
  const QTransform shownToDevice = QTransform::fromTranslate(-source.left(), -source.top()) *
                                   QTransform::fromScale(target.width() / source.width(),
                                                         target.height() / source.height()) *
                                   QTransform::fromTranslate(target.left(), target.top());
  return storedToShown(pending_->orientation, stored.width(), stored.height()) * shownToDevice;
}

void RasterView::paintRows(QPainter &painter, const QRectF &target, const QRect &clip) {
  const QImage page = pending_->rows.page();
  const int rows = std::min(pending_->rows.rows(), page.height());
  if (page.isNull() || rows <= 0) return;
  // Only the finished rows: an image over them alone, so no painting reads a row being written.
  const QImage done(page.constBits(), page.width(), rows, page.bytesPerLine(), page.format());
  const QRectF source = sourcePixels();
  if (source.isEmpty() || target.isEmpty()) return;
  painter.save();
  painter.setClipRect(clip);
  painter.setTransform(pendingToDevice(target));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < source.width());
  {
    // A later pass rewrites rows already shown while it holds this lock.
    std::lock_guard lock(pending_->rows.pixelLock());
    painter.drawImage(QPointF(0, 0), done);
  }
  painter.restore();
}

void RasterView::timerEvent(QTimerEvent *event) {
  if (event->timerId() != rowsTimer_.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  if (!pending_) {
    rowsTimer_.stop();
    return;
  }
  updateDecodedRows();
}

void RasterView::updateDecodedRows() {
  const raster::RowProgress &progress = pending_->rows;
  const int pass = progress.pass();
  const int rows = pass == 0 ? progress.rows() : progress.passRows();
  if (pass == rowsSeenPass_ && rows == rowsSeen_) return;
  // The rows that changed since the last look: those after the last seen of the same pass, or,
  // when a pass ended meanwhile, its rest and the new pass's rows from the top.
  const int height = progress.page().height();
  const int from = pass == rowsSeenPass_ ? rowsSeen_ : (pass == rowsSeenPass_ + 1 ? 0 : -1);
  const int lastFrom = pass == rowsSeenPass_ + 1 ? rowsSeen_ : height;
  rowsSeenPass_ = pass;
  rowsSeen_ = rows;
  if (!painting_ || !hasBitmap()) return;
  const QRectF target = toPixels(dst_).normalized();
  if (target.isEmpty() || sourcePixels().isEmpty()) return;
  const QTransform toDevice = pendingToDevice(target);
  const auto dirty = [&](int a, int b) {
    if (b <= a) return;
    const QRect r = toDevice.mapRect(QRectF(0, a, progress.page().width(), b - a)).toAlignedRect();
    update(r.adjusted(-1, -1, 1, 1) & rect());
  };
  if (from < 0) {
    update();
    return;
  }
  dirty(from, rows);
  dirty(lastFrom, height);
}

void RasterView::requestLevels(int level) {
  if (building_) return;  // the next paint after the arrival asks again if more are needed
  building_ = true;
  const QImage from = pyramid_.lastLevel();  // shared, never written while shared
  const int count = level - (pyramid_.levelsBuilt() - 1);
  const int generation = generation_;
  const std::weak_ptr<BuildToken> token = buildToken_;
  startTask(background().pool, [from, count, generation, token] {
    std::vector<QImage> made;
    QImage current = from;
    for (int i = 0; i < count && !token.expired() && !background().stopping; ++i) {
      if (current.width() <= 1 && current.height() <= 1) break;
      current = ImagePyramid::halve(current);
      if (current.isNull()) break;
      made.push_back(current);
    }
    handOff();
    QMetaObject::invokeMethod(
        qApp,
        [token, generation, made = std::move(made)] {
          takeOver();
          if (const auto alive = token.lock()) alive->view->levelsArrived(generation, made);
        },
        Qt::QueuedConnection);
    handOff();  // the queued call itself (Qt posts it before any handler can run it)
  });
}

void RasterView::levelsArrived(int generation, const std::vector<QImage> &levels) {
  building_ = false;
  if (generation != generation_) {
    update();  // the bitmap changed meanwhile: the next paint asks for its own levels
    return;
  }
  for (const QImage &level : levels) pyramid_.appendLevel(level);
  update();
}

void RasterView::paintEvent(QPaintEvent *event) {
  ++paintCount_;
  QPainter painter(this);
  painter.fillRect(event->rect(), translateColor(backColor_, Qt::white));
  if (hasBitmap()) {
    const QRectF target = toPixels(dst_).normalized();
    QRect clip = event->rect();
    if (!clip_.isEmpty()) clip &= toPixels(clip_).normalized().toAlignedRect();
    paintBitmap(painter, target, clip);
  }
  if (bandDragging_) {
    const QRectF r = QRectF(bandStartPx_, bandEndPx_).normalized();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    QPen pen(Qt::white, 1, Qt::SolidLine);
    painter.setPen(pen);
    painter.drawRect(r);
    pen.setColor(Qt::black);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawRect(r);
  }
  if (hasBitmap()) paintPositionBars(painter);
  if (magnifierOn_ && glassVisible_) paintGlass(painter);
}

namespace {
constexpr int kBarThickness = 10;
constexpr int kBarMinLength = 24;

// The thumb of a position bar along one axis: the shown part [0, window) of a picture placed at
// `offset` with `extent` pixels, on a track of `track` pixels. Empty when the picture fits.
std::pair<int, int> barThumb(double offset, double extent, int window, int track) {
  if (!(extent > window + 0.5) || track <= 0) return {0, 0};
  const double start = std::clamp(-offset / extent, 0.0, 1.0);
  const double length = std::clamp(window / extent, 0.0, 1.0);
  int len = std::max(kBarMinLength, int(std::lround(length * track)));
  len = std::min(len, track);
  const int pos = std::clamp(int(std::lround(start * track)), 0, track - len);
  return {pos, len};
}
}  // namespace

QRect RasterView::horizontalPositionBar() const {
  if (!hasBitmap()) return {};
  const QRectF d = toPixels(dst_).normalized();
  const bool vertical = d.height() > height() + 0.5;
  const int track = width() - (vertical ? kBarThickness : 0);
  const auto [pos, len] = barThumb(d.left(), d.width(), width(), track);
  if (len == 0) return {};
  return QRect(pos, height() - kBarThickness, len, kBarThickness);
}

QRect RasterView::verticalPositionBar() const {
  if (!hasBitmap()) return {};
  const QRectF d = toPixels(dst_).normalized();
  const bool horizontal = d.width() > width() + 0.5;
  const int track = height() - (horizontal ? kBarThickness : 0);
  const auto [pos, len] = barThumb(d.top(), d.height(), height(), track);
  if (len == 0) return {};
  return QRect(width() - kBarThickness, pos, kBarThickness, len);
}

void RasterView::paintPositionBars(QPainter &painter) {
  const QRect h = horizontalPositionBar();
  const QRect v = verticalPositionBar();
  if (h.isEmpty() && v.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A dark track across the whole edge and a light thumb for the part shown, readable on light and
  // dark pictures alike.
  const QColor track(0, 0, 0, 140);
  const QColor thumb(235, 235, 235, 210);
  if (!h.isEmpty()) {
    painter.fillRect(QRect(0, h.top(), width() - (v.isEmpty() ? 0 : kBarThickness), h.height()), track);
    painter.fillRect(h.adjusted(1, 2, -1, -1), thumb);
  }
  if (!v.isEmpty()) {
    painter.fillRect(QRect(v.left(), 0, v.width(), height() - (h.isEmpty() ? 0 : kBarThickness)), track);
    painter.fillRect(v.adjusted(2, 1, -1, -1), thumb);
  }
  painter.restore();
}

void RasterView::paintGlass(QPainter &painter) {
  const QRect glass = glassRect();
  if (glass.isEmpty()) return;
  painter.save();
  painter.setClipRect(glass);
  painter.fillRect(glass, translateColor(magnifier_.backColor, Qt::white));
  if (hasBitmap()) {
    // The displayed image enlarged by the glass's zoom around the mouse position.
    const double z = std::max(1, magnifier_.zoom) / 100.0;
    const QRectF shown = toPixels(dst_).normalized();
    const QPointF c(glassCentre_);
    const QRectF target(c.x() + (shown.left() - c.x()) * z, c.y() + (shown.top() - c.y()) * z, shown.width() * z,
                        shown.height() * z);
    pyramid_.draw(painter, target, sourcePixels(), glass);
  }
  painter.setClipping(false);
  painter.setPen(QPen(translateColor(magnifier_.borderColor, Qt::red), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(glass.adjusted(0, 0, -1, -1));
  painter.restore();
}

int RasterView::render(QPainter &painter, const QRectF &target) {
  completePendingDecode();
  if (!hasBitmap() || target.isEmpty()) return int(raster::Result::InvalidArgument);
  const QRect clip = target.toAlignedRect();
  pyramid_.draw(painter, target, sourcePixels(), clip);
  return 0;
}

int RasterView::render(DeviceContext dc, double left, double top, double width, double height) {
  const QRectF target(left, top, width, height);
  if (QPainter *painter = PainterDC::painterOf(dc)) return render(*painter, target);
  QWidget *w = widgetFromHandle(WindowFromDC(dc));
  if (w && w->testAttribute(Qt::WA_WState_InPaintEvent)) {
    QPainter painter(w);
    return render(painter, target);
  }
  return int(raster::Result::InvalidArgument);
}

// ---- Input -------------------------------------------------------------------------------------

void RasterView::mousePressEvent(QMouseEvent *event) {
  const QPointF px = event->position();
  const QPointF c = toClient(px);
  pressed_ = true;
  doublePress_ = false;
  panDragging_ = false;
  panCandidate_ = false;
  Q_EMIT mouseDown(buttonCodeFromQt(event->button()), shiftMaskFromQt(event->modifiers()), c.x(), c.y());
  // The handler may have switched the rubber band on: this press then starts it.
  if (rubberBandOn_) {
    bandDragging_ = true;
    bandStartPx_ = bandEndPx_ = px;
    band_ = QRectF(c, QSizeF(0, 0));
    update();
  } else if (event->button() == Qt::LeftButton && !magnifierOn_ && hasBitmap()) {
    panCandidate_ = true;
    panStartPx_ = panLastPx_ = px;
  }
  event->accept();
}

void RasterView::mouseMoveEvent(QMouseEvent *event) {
  const QPointF px = event->position();
  if (bandDragging_) {
    const QRect before = QRectF(bandStartPx_, bandEndPx_).normalized().toAlignedRect().adjusted(-2, -2, 2, 2);
    bandEndPx_ = px;
    const QPointF a = toClient(bandStartPx_), b = toClient(bandEndPx_);
    band_ = QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
    update(before | QRectF(bandStartPx_, bandEndPx_).normalized().toAlignedRect().adjusted(-2, -2, 2, 2));
  }
  if (panCandidate_ && (event->buttons() & Qt::LeftButton) && !bandDragging_ && !magnifierOn_) {
    if (!panDragging_ && (px - panStartPx_).manhattanLength() >= QApplication::startDragDistance()) {
      panDragging_ = true;
      applyCursor();
    }
    if (panDragging_) {
      const QPointF delta = px - panLastPx_;
      panLastPx_ = px;
      if (!delta.isNull()) Q_EMIT panned(delta.x() * unitsPerPixelX(), delta.y() * unitsPerPixelY());
    }
  }
  if (magnifierOn_) {
    const QRect before = glassRect();
    glassCentre_ = px.toPoint();
    glassVisible_ = true;
    update(before.adjusted(-1, -1, 1, 1));
    update(glassRect().adjusted(-1, -1, 1, 1));
  }
  event->accept();
}

void RasterView::mouseReleaseEvent(QMouseEvent *event) {
  const QPointF px = event->position();
  const QPointF c = toClient(px);
  if (bandDragging_) {
    bandDragging_ = false;
    bandEndPx_ = px;
    const QPointF a = toClient(bandStartPx_);
    band_ = QRectF(a.x(), a.y(), c.x() - a.x(), c.y() - a.y());
    update();
    Q_EMIT rubberBandFinished();
  }
  // A drag that panned the picture is no click.
  const bool wasClick = pressed_ && !doublePress_ && !panDragging_ && rect().contains(px.toPoint());
  const bool panned = panDragging_;
  panDragging_ = false;
  panCandidate_ = false;
  if (panned) applyCursor();
  pressed_ = false;
  doublePress_ = false;
  Q_EMIT mouseUp(buttonCodeFromQt(event->button()), shiftMaskFromQt(event->modifiers()), c.x(), c.y());
  if (wasClick) Q_EMIT clicked();
  event->accept();
}

void RasterView::mouseDoubleClickEvent(QMouseEvent *event) {
  // Qt delivers the second press of a double click as a press, then this event; the release that
  // ends it is not another click.
  pressed_ = true;
  doublePress_ = true;
  Q_EMIT doubleClicked();
  event->accept();
}

void RasterView::keyPressEvent(QKeyEvent *event) {
  Q_EMIT keyDown(virtualKeyFromQt(event->key()), shiftMaskFromQt(event->modifiers()));
  event->accept();
}

void RasterView::wheelEvent(QWheelEvent *event) {
  // Ctrl + wheel zooms; the owner takes it instead of its plain wheel action (the hooks on this window
  // see the turn after this handler).
  if ((event->modifiers() & Qt::ControlModifier) && event->angleDelta().y() != 0) {
    const QPointF c = toClient(event->position());
    Q_EMIT zoomWheel(event->angleDelta().y(), c.x(), c.y());
  }
  event->accept();
}

void RasterView::enterEvent(QEnterEvent *event) {
  if (magnifierOn_) {
    glassCentre_ = event->position().toPoint();
    glassVisible_ = true;
    update();
  }
}

void RasterView::leaveEvent(QEvent *) {
  if (magnifierOn_ && glassVisible_) {
    const QRect before = glassRect();
    glassVisible_ = false;
    update(before.adjusted(-1, -1, 1, 1));
  }
}

}  // namespace ombrix
