/*
 * Wraps the one shared frmThumbnailBrowser window as a service object. form() fetches the window,
 * loading it on demand, and whenever the window differs from the one last linked it forwards all
 * of that window's notifications to this object. Every property and command goes through form(),
 * so a window that was unloaded is loaded again by the next call. LoadForm and UnloadForm swallow
 * standard exceptions, and the destructor logs whatever the unload throws.
 */
#include "thumbs/clsthumbnailbrowser.h"

#include <exception>

#include "platform/runtime/errorlog.h"

namespace ombrix {

using thumbs::BrowserEvents;
using thumbs::frmThumbnailBrowser;

clsThumbnailBrowser::clsThumbnailBrowser(QObject *parent) : BrowserEvents(parent) {
  // Loading and linking here means the host's handlers get the window's notifications from
  // construction on.
  form();
}

clsThumbnailBrowser::~clsThumbnailBrowser() {
  try {
    // linked_ is a QPointer, so it is null once the window is gone; the disconnect stops
    // forwarding before the shared window is unloaded.
    if (linked_) disconnect(linked_->events(), nullptr, this, nullptr);
    frmThumbnailBrowser::unload();
  } catch (...) {
    // Destruction goes on whatever the window does.
    logIgnoredError("clsThumbnailBrowser: unload the browser window");
  }
}

frmThumbnailBrowser *clsThumbnailBrowser::form() {
  frmThumbnailBrowser *f = frmThumbnailBrowser::instance();
  // A window unloaded and loaded again (by any object) is a new one: forward its events too.
  if (f != linked_) link(f);
  return f;
}

void clsThumbnailBrowser::link(frmThumbnailBrowser *f) {
  // linked_ is set first so that the next form() call sees this window as already linked and adds
  // no second set of connections.
  linked_ = f;
  BrowserEvents::forwardAll(f->events(), this);
}

void clsThumbnailBrowser::LoadForm() {
  try {
    // form() loads the window only when none is loaded, so calling LoadForm again leaves the
    // loaded window alone.
    form();
  } catch (const std::exception &) {
    // Loading errors are not reported to the host.
  }
}

void clsThumbnailBrowser::UnloadForm() {
  try {
    frmThumbnailBrowser::unload();
  } catch (const std::exception &) {
  }
}

void clsThumbnailBrowser::setVisible(bool value) {
  form()->setVisible(value);
}

void clsThumbnailBrowser::RefreshForm() {
  form()->repaint();
}

WindowHandle clsThumbnailBrowser::WindowHandle() {
  return windowHandle(form());
}

void clsThumbnailBrowser::ImgListSetFocus() {
  form()->ldImgList->setFocus();
}

void clsThumbnailBrowser::ImgListSelectItem(int nIndex) {
  // Selects first and then scrolls; the index is 0-based.
  form()->ldImgList->setSelectedIndex(nIndex);
  form()->ldImgList->ensureVisible(nIndex);
}

void clsThumbnailBrowser::StartBrowse(QString strSelectedDir) {
  form()->StartBrowse(strSelectedDir);
}

bool clsThumbnailBrowser::EnsureVisibleItem() {
  return form()->EnsureVisibleItem();
}
void clsThumbnailBrowser::setEnsureVisibleItem(bool value) {
  form()->setEnsureVisibleItem(value);
}

float clsThumbnailBrowser::ImgListItemWidth() {
  return static_cast<float>(form()->ldImgList->itemWidth());
}
void clsThumbnailBrowser::setImgListItemWidth(float value) {
  form()->ldImgList->setItemWidth(value);
}
float clsThumbnailBrowser::ImgListItemHeight() {
  return static_cast<float>(form()->ldImgList->itemHeight());
}
void clsThumbnailBrowser::setImgListItemHeight(float value) {
  form()->ldImgList->setItemHeight(value);
}

int16_t clsThumbnailBrowser::ImgListItemColorDepth() {
  // The window's depth is narrowed to the interface's 16-bit type.
  return static_cast<int16_t>(form()->ImgListItemColorDepth());
}
void clsThumbnailBrowser::setImgListItemColorDepth(int16_t value) {
  form()->setImgListItemColorDepth(value);
}

bool clsThumbnailBrowser::OptionInvertLoadAWD() {
  return form()->OptionInvertLoadAWD();
}
void clsThumbnailBrowser::setOptionInvertLoadAWD(bool value) {
  form()->setOptionInvertLoadAWD(value);
}

}  // namespace ombrix
