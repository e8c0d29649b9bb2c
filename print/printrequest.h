// The print request: what one request asks of the print component (file, pages, window caption and
// icon, how to run), the values of its two mode fields, and the progress notifications a silent run
// raises. One record per component; the print service fills it and the preview window reads it.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <cstdint>

#include "platform/raster/rasterengine.h"

namespace ombrix::print {

// SilentPrintMode values.
inline constexpr int32_t kSilentAllPagesWithDialog = 1;
inline constexpr int32_t kSilentCurrentPage = 2;
inline constexpr int32_t kSilentAllPages = 3;

// LoadMode values; any other value loads no picture.
inline constexpr int32_t kLoadCurrentPage = 1;
inline constexpr int32_t kLoadAllPages = 2;

struct PrintRequest {
  QString PicFileName;               // full path of the picture file
  int32_t PicTotalPageNumber = 0;    // pages (frames) in the file
  int32_t PicCurrentPageNumber = 0;  // 1-based page of single-page mode and of the samples
  QString TitleCaption;              // preview window caption
  QIcon TitleIcon;                   // preview window icon
  bool InvertLoad = false;           // invert every page's colours right after loading
  raster::DisplayOptions Display{};  // orientation and colour management of the loaded pages
  QImage PicImage;                   // held for the caller (a counted reference); never drawn
  bool SilentRun = false;            // the window is a hidden printing run
  int32_t SilentPrintMode = 0;       // kSilent… or any other value: print nothing
  int32_t LoadMode = 0;              // kLoad… or any other value: load no picture

  // Each new print service object starts with InvertLoad and Display off; every other field keeps its last
  // value until the caller overwrites it.
  void beginServiceObject() {
    InvertLoad = false;
    Display = {};
  }
};

// One SilentModeProgress notification.
struct SilentProgress {
  QString status;
  int16_t percent = 0;
  bool operator==(const SilentProgress &) const = default;
};

inline const QString kStatusLoading = QStringLiteral("Loading image page...");
inline const QString kStatusRendering = QStringLiteral("Rendering...");

// LoadMode 1: each loading notification carries the raster engine's percentage for the page.
SilentProgress loadingPageProgress(int percent);
// LoadMode 2: a page's loading reached 100 %: pages loaded so far of the total, rounded to the
// nearest integer with halves to even.
SilentProgress loadingPagesProgress(int32_t pagesLoaded, int32_t totalPages);
// Rendering starts: "Rendering..." at 0.
SilentProgress renderingStartProgress();
// LoadMode 2: page pageIndex (1-based) rendered: index of the total, fraction dropped.
SilentProgress renderedPageProgress(int32_t pageIndex, int32_t totalPages);
// Rendering ended: empty text at 0.
SilentProgress renderingEndProgress();

}  // namespace ombrix::print
