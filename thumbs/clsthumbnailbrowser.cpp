#include "thumbs/clsthumbnailbrowser.h"

#include <exception>

namespace ombrix {

using thumbs::frmThumbnailBrowser;

clsThumbnailBrowser::clsThumbnailBrowser(QObject *parent) : QObject(parent) {
  form();
}

clsThumbnailBrowser::~clsThumbnailBrowser() {
  try {
    if (linked_) disconnect(linked_, nullptr, this, nullptr);
    frmThumbnailBrowser::unload();
  } catch (...) {
    // Destruction goes on whatever the window does.
  }
}

frmThumbnailBrowser *clsThumbnailBrowser::form() {
  frmThumbnailBrowser *f = frmThumbnailBrowser::instance();
  // A window unloaded and loaded again (by any object) is a new one: forward its events too.
  if (f != linked_) link(f);
  return f;
}

void clsThumbnailBrowser::link(frmThumbnailBrowser *f) {
  linked_ = f;
  using F = frmThumbnailBrowser;
  using C = clsThumbnailBrowser;
  connect(f, &F::BrowseStarted, this, &C::BrowseStarted);
  connect(f, &F::BrowseFinished, this, &C::BrowseFinished);
  connect(f, &F::Progress, this, &C::Progress);
  connect(f, &F::ImgListItemSelected, this, &C::ImgListItemSelected);
  connect(f, &F::ImgListItemUnSelected, this, &C::ImgListItemUnSelected);
  connect(f, &F::ImgListClick, this, &C::ImgListClick);
  connect(f, &F::ImgListDblClick, this, &C::ImgListDblClick);
  connect(f, &F::ImgListKeyDown, this, &C::ImgListKeyDown);
  connect(f, &F::ImgListKeyPress, this, &C::ImgListKeyPress);
  connect(f, &F::ImgListKeyUp, this, &C::ImgListKeyUp);
  connect(f, &F::ImgListMouseDown, this, &C::ImgListMouseDown);
  connect(f, &F::ImgListMouseMove, this, &C::ImgListMouseMove);
  connect(f, &F::ImgListMouseUp, this, &C::ImgListMouseUp);
  connect(f, &F::ImgListGotFocus, this, &C::ImgListGotFocus);
  connect(f, &F::ImgListLostFocus, this, &C::ImgListLostFocus);
  connect(f, &F::ImgListOwnerDrawItem, this, &C::ImgListOwnerDrawItem);
  connect(f, &F::ImgListResize, this, &C::ImgListResize);
  connect(f, &F::ImgListScroll, this, &C::ImgListScroll);
  connect(f, &F::ImgListValidate, this, &C::ImgListValidate);
}

void clsThumbnailBrowser::LoadForm() {
  try {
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
