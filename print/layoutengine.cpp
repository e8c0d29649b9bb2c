/*
 * Turns a picture file into a PageStore of file page numbers, each with its own list of edit
 * commands, and decodes pages only when asked. PageStore::load checks the file, validates the
 * requested pages and decodes one page as a test. It then records the page numbers, reporting each
 * one to the caller's callback and stopping if cancel_ is set. renderCommands builds the pending
 * edits, applyToAll merges them into each page's list through appendPageCommand, and workingPage
 * decodes a page afresh and replays its list.
 */
#include "print/layoutengine.h"

#include <QCoreApplication>

#include "platform/raster/rasterengine.h"
#include "platform/runtime/componenterror.h"

namespace ombrix::print {

// The page count is split into blocks of at most kLoadBlockPages. For example, 2*kLoadBlockPages+3
// pages give {kLoadBlockPages, kLoadBlockPages, 3}. An unblocked load is one block, and zero or
// negative counts give no blocks.
QList<int> loadBlockPlan(int totalPages, bool blocked) {
  QList<int> blocks;
  if (totalPages <= 0) return blocks;
  if (!blocked) return {totalPages};
  for (int remaining = totalPages; remaining > 0;) {
    const int block = remaining < kLoadBlockPages ? remaining : kLoadBlockPages;
    blocks.append(block);
    remaining -= block;
  }
  return blocks;
}

// Commands are listed in the order rotate, then mirror or flip, then invert. An angle code outside
// 1 to 35999 adds no rotation. A mirrorKind of 1 means Mirror, and any other value means Flip.
std::vector<PageCommand> renderCommands(int rotationAngleCode, bool mirrorPending, int mirrorKind,
                                        bool invertPending, uint32_t backColor) {
  std::vector<PageCommand> list;
  if (rotationAngleCode >= 1 && rotationAngleCode <= 35999)
    list.push_back({PageCommand::Rotate, rotationAngleCode, backColor});
  if (mirrorPending)
    list.push_back({mirrorKind == 1 ? PageCommand::Mirror : PageCommand::Flip, 0, backColor});
  if (invertPending) list.push_back({PageCommand::Invert, 0, backColor});
  return list;
}

// Only the last command is compared with the new one. Two quarter-turn multiples fold into one, so
// 9000 followed by 27000 sums to 36000, which becomes 0 and removes the rotation. A repeated
// mirror, flip or invert cancels the previous one. Arbitrary angles are simply appended.
void appendPageCommand(std::vector<PageCommand> &list, const PageCommand &command) {
  if (!list.empty()) {
    PageCommand &last = list.back();
    if (command.kind == PageCommand::Rotate && last.kind == PageCommand::Rotate &&
        command.hundredths % 9000 == 0 && last.hundredths % 9000 == 0) {
      last.hundredths = (last.hundredths + command.hundredths) % 36000;
      if (last.hundredths == 0) list.pop_back();
      return;
    }
    if (command.kind != PageCommand::Rotate && command.kind == last.kind) {
      list.pop_back();
      return;
    }
  }
  list.push_back(command);
}

namespace {

// A quarter turn of a 1-bit page as a 1-bit page (the turn goes through an 8-bit copy with the
// same two colours, so no pixel changes colour).
QImage quarterTurnMono(const QImage &image, int hundredths) {
  const QImage turned =
      image.convertToFormat(QImage::Format_Indexed8).transformed(QTransform().rotate(hundredths / 100.0));
  QImage out = turned.convertToFormat(QImage::Format_Mono, image.colorTable(), Qt::ThresholdDither);
  out.setDotsPerMeterX(image.dotsPerMeterY());
  out.setDotsPerMeterY(image.dotsPerMeterX());
  return out;
}

}  // namespace

QImage applyPageCommands(QImage image, const std::vector<PageCommand> &commands) {
  for (const PageCommand &c : commands) {
    // A null image, whether from a failed decode or a failed step, ends the replay and is returned
    // still null.
    if (image.isNull()) break;
    switch (c.kind) {
      case PageCommand::Rotate: {
        const bool mono = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
        // Quarter turns of 1-bit pages stay 1-bit through quarterTurnMono. Every other rotation
        // goes to raster::rotate with the command's fill colour.
        if (mono && c.hundredths % 9000 == 0)
          image = quarterTurnMono(image, c.hundredths);
        else
          image = raster::rotate(image, c.hundredths, c.fill);
        break;
      }
      case PageCommand::Mirror:
        image = raster::mirror(image);
        break;
      case PageCommand::Flip:
        image = raster::flip(image);
        break;
      case PageCommand::Invert:
        image = raster::invert(image);
        break;
    }
  }
  return image;
}

bool PageStore::load(const PageLoadRequest &request, const PageLoaded &pageLoaded) {
  // Clearing first means that a failed load leaves an empty store with only the error set.
  clear();
  cancel_ = false;
  loading_ = true;
  // The guard resets loading_ on every return, including when an exception leaves the function.
  struct Done {
    bool &flag;
    ~Done() { flag = false; }
  } done{loading_};

  const raster::FileInfo info = raster::fileInfo(request.path, 1);
  if (!info.ok()) {
    error_ = info.error.isEmpty() ? QStringLiteral("The picture file cannot be read.") : info.error;
    return false;
  }
  formatCode_ = info.formatCode;
  bitsPerPixel_ = info.bitsPerPixel;

  std::vector<Page> pages;
  // Mode 1 records only currentPage. Mode 2 records pages 1 to totalPages, and totalPages may not
  // exceed the file's page count.
  if (request.loadMode == 1) {
    if (request.currentPage < 1 || request.currentPage > info.pageCount) {
      error_ = QStringLiteral("Page %1 is not in the file (it has %2).")
                   .arg(request.currentPage)
                   .arg(info.pageCount);
      return false;
    }
    pages.push_back({request.currentPage, {}});
  } else if (request.loadMode == 2) {
    if (request.totalPages < 1 || request.totalPages > info.pageCount) {
      error_ = QStringLiteral("The file has %1 pages, not %2.").arg(info.pageCount).arg(request.totalPages);
      return false;
    }
    // Blocks are planned only for kBlockLoadedFormat. Other formats get one block of all pages.
    lastBlocks_ = loadBlockPlan(request.totalPages, formatCode_ == kBlockLoadedFormat);
  } else {
    error_ = QStringLiteral("No pages are requested.");
    return false;
  }

  // The first page is decoded now: a file that is recognised but whose pages do not decode fails
  // here rather than printing blank sheets.
  try {
    raster::LoadOptions options;
    options.display = request.display;
    const QImage first =
        raster::loadPage(request.path, request.loadMode == 1 ? request.currentPage : 1, 0, options);
    if (first.isNull()) {
      error_ = QStringLiteral("The page cannot be decoded.");
      return false;
    }
  } catch (const ComponentError &e) {
    error_ = e.description();
    return false;
  }

  // The path and options are stored only after the test decode succeeds, so workingPage never
  // works from a file that failed the check.
  path_ = request.path;
  invert_ = request.invertLoad;
  display_ = request.display;
  if (request.loadMode == 1) {
    pages_ = std::move(pages);
    // The callback gets the position in the store, which is 1 here even when currentPage is
    // another file page.
    if (pageLoaded) pageLoaded(1);
    // The callback may set cancel_. A cancelled single-page load is cleared like a failed one.
    if (cancel_) {
      clear();
      error_ = QStringLiteral("The load was cancelled.");
      return false;
    }
    return true;
  }
  int page = 1;
  for (int block : lastBlocks_) {
    for (int i = 0; i < block; ++i, ++page) {
      pages.push_back({page, {}});
      if (pageLoaded) pageLoaded(page);
      if (cancel_) {
        // lastBlocks_ is saved around clear() so that the block plan stays readable after a
        // cancelled load.
        const QList<int> blocks = lastBlocks_;
        clear();
        lastBlocks_ = blocks;
        error_ = QStringLiteral("The load was cancelled.");
        return false;
      }
    }
  }
  // Pages are collected locally and moved in only at the end, so pageCount() stays 0 while the
  // load runs.
  pages_ = std::move(pages);
  return true;
}

// An index out of range gives 0, which is never a file page because file pages count from 1.
int PageStore::filePage(int index) const {
  return index >= 0 && index < pageCount() ? pages_[size_t(index)].filePage : 0;
}

void PageStore::resetWorkingCopies() {
  for (Page &p : pages_) p.commands.clear();
}

// Merging through appendPageCommand lets repeated quarter turns or mirrors fold into the existing
// lists instead of piling up.
void PageStore::applyToAll(const std::vector<PageCommand> &commands) {
  for (Page &p : pages_)
    for (const PageCommand &c : commands) appendPageCommand(p.commands, c);
}

const std::vector<PageCommand> &PageStore::commandsOf(int index) const {
  // A static empty list gives a bad index a reference that stays valid after the call.
  static const std::vector<PageCommand> none;
  return index >= 0 && index < pageCount() ? pages_[size_t(index)].commands : none;
}

// Each call decodes the page from the file again and applies the load-time inversion. A decode
// error gives a null image.
QImage PageStore::untouchedPage(int index) const {
  if (index < 0 || index >= pageCount()) return {};
  try {
    raster::LoadOptions options;
    options.display = display_;
    QImage image = raster::loadPage(path_, pages_[size_t(index)].filePage, 0, options);
    return invert_ ? raster::invert(image) : image;
  } catch (const ComponentError &) {
    return {};
  }
}

QImage PageStore::workingPage(int index) const {
  if (index < 0 || index >= pageCount()) return {};
  try {
    return applyPageCommands(untouchedPage(index), pages_[size_t(index)].commands);
  } catch (const ComponentError &) {
    return {};
  }
}

// formatCode_, bitsPerPixel_ and cancel_ are not reset here and keep the last load's values.
void PageStore::clear() {
  pages_.clear();
  path_.clear();
  invert_ = false;
  display_ = {};
  lastBlocks_.clear();
  error_.clear();
}

}  // namespace ombrix::print
