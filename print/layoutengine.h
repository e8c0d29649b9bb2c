// The page layout engine's page store: which pages of the picture file a request prints, the
// untouched pages and the working copies, and the page commands (rotate, mirror, invert).
//
// Pages are never held expanded. A loaded page is its page number in the file; the untouched
// page is that page decoded (and inverted when the request asks to invert on load); a working
// copy is the untouched page plus the list of page commands applied to it since the last reset.
// Both are produced when a page is asked for (workingPage), which the print document does through
// its page source when it replays that page, so a 1000-page fax previews and prints without 1000
// decoded pages in memory. Commands keep a 1-bit page 1-bit wherever the result has two colours
// (quarter turns, mirrors, inversion); only an arbitrary angle gives a colour page.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/raster/rasterengine.h"

namespace ombrix::print {

// The catalogue's format code whose multi-page files are loaded in blocks of kLoadBlockPages.
inline constexpr int kBlockLoadedFormat = 243;
inline constexpr int kLoadBlockPages = 100;

// Sizes of the blocks a load of `totalPages` pages uses: blocks of kLoadBlockPages, the last one
// the remainder; one block of everything when `blocked` is false; empty for no pages.
QList<int> loadBlockPlan(int totalPages, bool blocked);

// One page command.
struct PageCommand {
  enum Kind { Rotate, Mirror, Flip, Invert };
  Kind kind = Rotate;
  int hundredths = 0;        // Rotate: clockwise, 1..35999
  uint32_t fill = 0xFFFFFF;  // Rotate: colour of the uncovered corners (0x00BBGGRR)
  bool operator==(const PageCommand &) const = default;
};

// The commands of one render (what is applied to every working page): the rotation of the render
// when its code is 1..35999, then the pending mirror (kind 1: left-right; kind 0: top-bottom,
// which is the mirror followed by a half turn), then the pending inversion.
std::vector<PageCommand> renderCommands(int rotationAngleCode, bool mirrorPending, int mirrorKind,
                                        bool invertPending, uint32_t backColor);

// Appends `command` to a page's list, folding it into the last command where the result is the
// same picture: quarter turns add up (a full turn disappears), and a second identical mirror or
// inversion cancels the first. So repeated clicks never make a page's list grow without bound.
void appendPageCommand(std::vector<PageCommand> &list, const PageCommand &command);

// The image after the commands, in order. 1-bit images stay 1-bit under quarter turns, mirrors
// and inversion.
QImage applyPageCommands(QImage image, const std::vector<PageCommand> &commands);

// What a load reads from the request.
struct PageLoadRequest {
  QString path;
  int loadMode = 0;     // 1: page `currentPage` only; 2: pages 1..totalPages; else nothing
  int currentPage = 1;  // 1-based
  int totalPages = 0;
  bool invertLoad = false;
  raster::DisplayOptions display{};  // pages turned upright and colour-managed as shown
};

class PageStore {
 public:
  // Called after each page is loaded, with the count of pages loaded so far; the handler may
  // process events and call cancelLoad().
  using PageLoaded = std::function<void(int loadedPages)>;

  // Reads the file's information and checks every requested page against it, decoding the first
  // one so that a file whose pages cannot be decoded fails here. False (and error()) when the file
  // cannot be read, a page is outside it, the load mode loads nothing, or the load was cancelled;
  // nothing stays loaded then.
  bool load(const PageLoadRequest &request, const PageLoaded &pageLoaded = {});
  void cancelLoad() { cancel_ = true; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  int formatCode() const { return formatCode_; }
  int bitsPerPixel() const { return bitsPerPixel_; }
  // Blocks the last load used (loadBlockPlan of its page count).
  QList<int> lastBlocks() const { return lastBlocks_; }

  // True when pages are loaded ("holds an image").
  bool hasImage() const { return !pages_.empty(); }
  int pageCount() const { return int(pages_.size()); }
  // File page number (1-based) of working page `index`.
  int filePage(int index) const;

  // Drops the working copies' commands: every working page is its untouched page again.
  void resetWorkingCopies();
  // Applies commands to every working page.
  void applyToAll(const std::vector<PageCommand> &commands);
  const std::vector<PageCommand> &commandsOf(int index) const;

  // The untouched page and the working copy of page `index` (0-based), decoded now; null when
  // the index is outside the pages or the page cannot be decoded.
  QImage untouchedPage(int index) const;
  QImage workingPage(int index) const;

  // Frees everything.
  void clear();

 private:
  struct Page {
    int filePage = 1;
    std::vector<PageCommand> commands;
  };
  std::vector<Page> pages_;
  QString path_;
  bool invert_ = false;
  raster::DisplayOptions display_;
  int formatCode_ = 0;
  int bitsPerPixel_ = 0;
  QList<int> lastBlocks_;
  QString error_;
  bool cancel_ = false;
  bool loading_ = false;
};

}  // namespace ombrix::print
