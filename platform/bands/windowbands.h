// The bands and tools of the program's three windows as designed: the thumbnail explorer, the image
// viewer and the print preview. Each window loads its table into its band control at load.
#pragma once

#include "platform/bands/bandtable.h"

namespace ombrix::bands {

// Explorer: toolbar, menu bar (File, Edit, View, Tool, Help), thumbnail size and colour submenus,
// print and print preview submenus, option submenu and the thumbnail popup menu.
BandTable explorerBands();
// Viewer: toolbar, menu bar, print page and print preview submenus, option submenu and the popup
// menu of the picture.
BandTable viewerBands();
// Print preview: the "bandView" and "bandModify" toolbars and the pop-ups of "Zoom" ("Band2") and
// "Print Page" ("Band3").
BandTable previewBands();

// Items of the explorer's thumbnail size and colour combos and of the viewer's zoom ratio combo.
QStringList thumbSizeItems();
QStringList thumbColorItems();
QStringList zoomRatioItems();

}  // namespace ombrix::bands
