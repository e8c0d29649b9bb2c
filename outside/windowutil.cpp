#include "outside/windowutil.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QThread>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "outside/outsideerrors.h"

namespace ombrix {

namespace {

QWidget *widgetOf(WindowHandle hwnd) {
  QWidget *w = widgetFromHandle(hwnd);
  if (!w) raiseOutside("clsWindowUtil", kErrOutsideInvalidWindow, QStringLiteral("Invalid window handle"));
  return w;
}

// Changing window flags hides a shown window; show it again as it was.
void setFlag(QWidget *window, Qt::WindowType flag, bool on) {
  if (window->windowFlags().testFlag(flag) == on) return;
  const bool shown = window->isVisible();
  window->setWindowFlag(flag, on);
  if (shown) window->show();
}

// Brings the title bar back at the next change of the window title, then removes itself.
class TitleBarRestorer : public QObject {
 public:
  TitleBarRestorer(QWidget *window, bool wasFrameless) : QObject(window), window_(window), wasFrameless_(wasFrameless) {
    setObjectName(QString::fromLatin1(kName));
    window->installEventFilter(this);
  }
  static constexpr const char *kName = "ombrixTitleBarRestorer";
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && event->type() == QEvent::WindowTitleChange) {
      window_->removeEventFilter(this);
      setObjectName(QString());
      if (!wasFrameless_) setFlag(window_, Qt::FramelessWindowHint, false);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget *window_;
  bool wasFrameless_;
};

}  // namespace

void clsWindowUtil::SetTopMost(WindowHandle hwnd, bool blnTopMost) {
  setFlag(widgetOf(hwnd)->window(), Qt::WindowStaysOnTopHint, blnTopMost);
}

void clsWindowUtil::HideTitleBar(WindowHandle hwnd) {
  QWidget *window = widgetOf(hwnd)->window();
  if (window->findChild<QObject *>(QString::fromLatin1(TitleBarRestorer::kName), Qt::FindDirectChildrenOnly))
    return;  // already hidden
  const bool wasFrameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
  setFlag(window, Qt::FramelessWindowHint, true);
  window->setWindowTitle(QString());
  new TitleBarRestorer(window, wasFrameless);
}

namespace {
const char *const kFullScreen = "ombrixFullScreen";          // full screen asked for and not ended
const char *const kNormalGeometry = "ombrixNormalGeometry";  // where the window was before
const char *const kCovered = "ombrixFullScreenCovered";      // the screen was covered without a window manager
constexpr int kAnswerWaitMs = 300;  // how long a window manager gets to answer a full screen request

// A window whose frame was just changed is shown again asynchronously; a state request sent before
// it is mapped can be lost between the program and the window manager. Wait (briefly) for it.
void waitUntilExposed(QWidget *window) {
  QWindow *handle = window->windowHandle();
  if (!window->isVisible() || !handle) return;
  QElapsedTimer clock;
  clock.start();
  while (!handle->isExposed() && clock.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}
}  // namespace

bool isFullScreenRequested(const QWidget *window) {
  return window && window->window()->property(kFullScreen).toBool();
}

void clsWindowUtil::SetFullScreen(WindowHandle hwnd, bool blnFullScreen) {
  QWidget *window = widgetOf(hwnd)->window();
  if (blnFullScreen) {
    if (window->property(kFullScreen).toBool()) return;
    window->setProperty(kFullScreen, true);
    window->setProperty(kNormalGeometry, window->geometry());
    waitUntilExposed(window);
    window->setWindowState((window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                           Qt::WindowFullScreen);
    // A window manager answers by giving the window its screen. Without one nothing happens: cover
    // the screen directly.
    QPointer<QWidget> guard(window);
    QTimer::singleShot(kAnswerWaitMs, window, [guard] {
      if (!guard || !guard->property(kFullScreen).toBool() || !guard->isVisible()) return;
      QScreen *screen = guard->screen();
      if (!screen || guard->frameGeometry() == screen->geometry()) return;
      guard->setProperty(kCovered, true);
      guard->setGeometry(screen->geometry());
    });
  } else {
    const bool wasRequested = window->property(kFullScreen).toBool();
    const QRect normal = window->property(kNormalGeometry).toRect();
    window->setProperty(kFullScreen, QVariant());
    window->setProperty(kCovered, QVariant());
    waitUntilExposed(window);
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    if (!wasRequested || !normal.isValid()) return;
    // A window manager gives the window its size back; without one it keeps covering the screen.
    QPointer<QWidget> guard(window);
    const auto restore = [guard, normal] {
      if (!guard || guard->property(kFullScreen).toBool() || guard->isFullScreen()) return;
      QScreen *screen = guard->screen();
      if (screen && guard->frameGeometry() == screen->geometry()) guard->setGeometry(normal);
    };
    restore();
    QTimer::singleShot(kAnswerWaitMs, window, restore);
  }
}

void clsWindowUtil::PlaceCursor(WindowHandle hwnd, int32_t x, int32_t y) {
  QWidget *w = widgetOf(hwnd);
  QCursor::setPos(w->screen(), w->mapToGlobal(QPoint(x, y)));
}

void clsWindowUtil::AttachToReferenceWindow(WindowHandle hwnd, WindowHandle hwndReference) {
  QWidget *window = widgetOf(hwnd)->window();
  QWidget *reference = widgetOf(hwndReference)->window();
  if (window == reference) return;
  window->winId();  // both need their platform windows
  reference->winId();
  window->windowHandle()->setTransientParent(reference->windowHandle());
}

}  // namespace ombrix
