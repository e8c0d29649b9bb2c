#include "outside/windowutil.h"

#include <QCursor>
#include <QEvent>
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
