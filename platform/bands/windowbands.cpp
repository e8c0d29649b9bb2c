/*
 * Builds, as plain data, the tool and band tables of the explorer, viewer and print preview
 * windows. Each builder fills a BandTable's tools first and then its bands. The band layout
 * strings refer to tools by id, and each opener tool names, as its third argument, a band id
 * defined in the same table. Renaming an id therefore means changing it in every layout string and
 * opener that uses it. The item-list functions are shared by the combos and by the tools generated
 * from them, so their order decides which generated id carries which caption.
 */
#include "platform/bands/windowbands.h"

namespace ombrix::bands {

namespace {

// Builds the five menu-bar openers used by both the explorer and the viewer. Each names a Menu
// band (bandFile to bandHelp), so any table that appends these must also define all five bands, as
// explorerBands and viewerBands both do.
QList<ToolDef> menuTitles() {
  return {opener("mnuFile", "File", "bandFile"), opener("mnuEidt", "Edit", "bandEdit"),
          opener("mnuView", "View", "bandView"), opener("mnuTool", "Tool", "bandTool"),
          opener("mnuHelp", "Help", "bandHelp")};
}

}  // namespace

// Seven entries, shared by the toolThumbSizeCombo items and by the generated
// toolThumbSize0..toolThumbSize6 tools. Index i becomes the id suffix, so reordering the list
// changes which size each submenu tool is captioned with.
QStringList thumbSizeItems() {
  return {"60x60 pixel", "80x80 pixel", "120x120 pixel", "160x160 pixel", "240x240 pixel", "340x340 pixel",
          "400x400 pixel"};
}

// Five entries for the explorer's toolThumbColorCombo, which passes {} as its fifth argument
// instead of one of these strings.
QStringList thumbColorItems() { return {"File Color", "Color 1 bit", "Color 8 bit", "Color 16 bit", "Color 24 bit"}; }

// Nine percentages without a percent sign, used only by the viewer's toolZoomRatio combo, whose
// fifth argument "100" is one of them.
QStringList zoomRatioItems() { return {"25", "50", "75", "100", "150", "200", "300", "500", "1000"}; }

// Explorer table: the named tools, then the generated thumbnail size and colour tools, then the
// menu-bar openers, followed by the bands that lay them out.
BandTable explorerBands() {
  BandTable t;
  // The combos toolThumbSizeCombo and toolThumbColorCombo appear only on the toolbar, while the
  // openers toolThumbSize and toolThumbColor, with the same captions, appear in the Tool menu and
  // popup. The combo's "120x120 pixel" is the third of the seven size items.
  t.tools = {
      button("toolOpenImageFile", "Open Image File", {}, "document-open"),
      button("toolSaveAs", "Save As", {}, "document-save-as"),
      button("toolConvertImageFile", "Convert Image File", {}, "document-export"),
      button("toolOpenFolderDialog", "Open Folder Dialog", {}, "folder-open"),
      button("toolViewFolder", "Folder Pane", {}, "folder"),
      button("toolFolderRefresh", "Folder Refresh", {}, "view-refresh"),
      button("toolStopFolderBrowsing", "Stop Folder Browsing", {}, "process-stop"),
      opener("toolPrint", "Print Image", "bandPrint", "document-print"),
      opener("toolPrintPreview", "Print Preview", "bandPrintPreview", "document-print-preview"),
      button("toolPrintFirstPage", "Print First Page"),
      button("toolPrintAllPages", "Print All Pages"),
      button("toolPrintDialog", "Print Dialog"),
      button("toolPrintPreviewFirstPage", "Print Preview First Page"),
      button("toolPrintPreviewAllPages", "Print Preview All Pages"),
      button("toolCopyToClipboard", "Copy Image to Clipboard", {}, "edit-copy"),
      button("toolView", "Single View", {}, "image-x-generic"),
      button("toolEntireScreen", "Full Screen View", {}, "view-fullscreen"),
      button("toolAutoShow", "Slide View", {}, "media-playback-start"),
      button("toolProperty", "Image Property", {}, "document-properties"),
      combo("toolThumbSizeCombo", "Thumb Size ", "Thumbnail Size", thumbSizeItems(), "120x120 pixel"),
      combo("toolThumbColorCombo", "Thumb Color", "Thumbnail Color Depth", thumbColorItems(), {}),
      opener("toolThumbSize", "Thumb Size", "bandThumbSize"),
      opener("toolThumbColor", "Thumb Color", "bandThumbColor"),
      button("toolViewToolbar", "Toolbar"),
      button("toolViewStatusbar", "Statusbar"),
      opener("toolOption", "Option", "bandOption", "preferences-system"),
      button("toolInvertLoadAWD", "Invert Load AWD"),
      button("toolUseSharedThumbnailCache", "Use Shared Thumbnail Cache"),
      button("toolFitLargeImages", "Fit Large Images to Window"),
      button("toolStepThroughFolder", "Step Through the Folder of an Opened File"),
      button("toolRotateByExif", "Rotate by EXIF Orientation"),
      button("toolColourManagement", "Colour Management"),
      button("toolHelpContents", "Contents", "Help Contents", "help-contents"),
      button("toolZentrel", "Zentrel Homepage", {}, "web-browser"),
      button("toolAbout", "About  Ombrix", {}, "help-about"),
      button("toolExit", "Exit", {}, "application-exit"),
  };
  // Generates one tool per size item: for example index 2 gives id "toolThumbSize2" captioned
  // "Size 120x120 pixel". With seven items this yields exactly the seven ids listed in
  // bandThumbSize.
  const QStringList sizes = thumbSizeItems();
  for (int i = 0; i < sizes.size(); ++i)
    t.tools.append(button(QStringLiteral("toolThumbSize%1").arg(i), QStringLiteral("Size ") + sizes[i]));
  // A local list rather than thumbColorItems(), so the first submenu entry reads "File Color
  // Depth" while the other four captions match the combo. Five entries give
  // toolThumbColor0..toolThumbColor4, the ids bandThumbColor lists.
  const QStringList colours{"File Color Depth", "Color 1 bit", "Color 8 bit", "Color 16 bit", "Color 24 bit"};
  for (int i = 0; i < colours.size(); ++i)
    t.tools.append(button(QStringLiteral("toolThumbColor%1").arg(i), colours[i]));
  // Appended last so the mnu ids named by bandMenubar exist in this table.
  t.tools += menuTitles();

  // Passed only to the toolbar, the File menu and the popup, though the View menu lists
  // toolViewFolder too. The same tool, captioned "Folder Pane" in the tools list, thus carries the
  // extra "View Folder" text only in those three bands.
  const ToolOverride viewFolder("toolViewFolder", "View Folder");
  // Given to the View menu and, together with viewFolder, to the popup, both of which list all
  // three of these tools.
  const QList<ToolOverride> menuTips{ToolOverride("toolView", {}, "Image Viewer"),
                                     ToolOverride("toolEntireScreen", {}, "Entire Screen Mode"),
                                     ToolOverride("toolAutoShow", {}, "Auto Show")};
  // Every Menu and SubMenu band here is named by an opener: the five menus by menuTitles, and
  // bandPrint, bandPrintPreview, bandThumbSize, bandThumbColor and bandOption by the openers in
  // the tools list. bandToolbar, bandMenubar and bandPopup are named by no tool.
  t.bands = {
      BandDef("bandToolbar", "Toolbar", BandKind::Toolbar,
              "toolOpenImageFile, toolSaveAs, toolConvertImageFile | toolOpenFolderDialog, toolViewFolder, "
              "toolFolderRefresh, toolStopFolderBrowsing | toolPrint, toolPrintPreview | toolCopyToClipboard | "
              "toolView, toolEntireScreen, toolAutoShow | toolProperty, toolThumbSizeCombo, toolThumbColorCombo | "
              "toolHelpContents",
              {viewFolder}),
      BandDef("bandMenubar", "Menubar", BandKind::MenuBar, "mnuFile, mnuEidt, mnuView, mnuTool, mnuHelp"),
      BandDef("bandFile", "Band3", BandKind::Menu,
              "toolOpenImageFile, toolSaveAs, toolConvertImageFile | toolOpenFolderDialog, toolViewFolder, "
              "toolFolderRefresh | toolPrint, toolPrintPreview | toolExit",
              {viewFolder}),
      BandDef("bandEdit", "Edit", BandKind::Menu, "toolCopyToClipboard"),
      BandDef("bandView", "View", BandKind::Menu,
              "toolViewToolbar, toolViewStatusbar, toolViewFolder | toolView, toolEntireScreen, toolAutoShow",
              menuTips),
      BandDef("bandTool", "Tool", BandKind::Menu, "toolProperty | toolThumbSize, toolThumbColor | toolOption"),
      BandDef("bandHelp", "Help", BandKind::Menu, "toolHelpContents | toolZentrel | toolAbout"),
      BandDef("bandThumbSize", "Band ThumbSize", BandKind::SubMenu,
              "toolThumbSize0, toolThumbSize1, toolThumbSize2, toolThumbSize3, toolThumbSize4, toolThumbSize5, "
              "toolThumbSize6"),
      BandDef("bandThumbColor", "Band Thumb Color", BandKind::SubMenu,
              "toolThumbColor0, toolThumbColor1, toolThumbColor2, toolThumbColor3, toolThumbColor4"),
      BandDef("bandPrint", "Print", BandKind::SubMenu, "toolPrintFirstPage, toolPrintAllPages, toolPrintDialog"),
      BandDef("bandPrintPreview", "Print Preview", BandKind::SubMenu,
              "toolPrintPreviewFirstPage, toolPrintPreviewAllPages"),
      BandDef("bandOption", "bandOption", BandKind::SubMenu, "toolInvertLoadAWD, toolUseSharedThumbnailCache | toolFitLargeImages, "
              "toolStepThroughFolder, toolRotateByExif, toolColourManagement"),
      BandDef("bandPopup", "Popup Menu", BandKind::Popup,
              "toolOpenImageFile, toolSaveAs, toolConvertImageFile | toolOpenFolderDialog, toolViewFolder, "
              "toolFolderRefresh | toolCopyToClipboard | toolViewToolbar, toolViewStatusbar, toolViewFolder | "
              "toolView, toolEntireScreen, toolAutoShow | toolProperty, toolThumbSize, toolThumbColor | "
              "toolHelpContents",
              QList<ToolOverride>{viewFolder} + menuTips),
  };
  return t;
}

// Viewer table: the same shape as the explorer's, without thumbnail tools, and with paging, zoom
// and navigation tools for the image shown.
BandTable viewerBands() {
  BandTable t;
  // The *AtToolbar tools repeat toolPreviouse, toolNext, toolZoomIn and toolZoomOut with the same
  // captions and icons. They carry separate ids: the toolbar and popup list the *AtToolbar ids,
  // and the View menu lists the plain ones. toolSeparator01 is listed by id inside the toolbar and
  // popup layouts.
  t.tools = {
      button("toolOpenImageFile", "Open Image File", {}, "document-open"),
      button("toolSaveAs", "Save As", {}, "document-save-as"),
      button("toolConvertImageFile", "Convert Image File", {}, "document-export"),
      opener("toolPrint", "Print", "bandPrintPage", "document-print"),
      opener("toolPrintPreview", "Print Preview", "bandPrintPreview", "document-print-preview"),
      button("toolPrintCurrentPage", "Print Current Page"),
      button("toolPrintAllPages", "Print All Pages"),
      button("toolPrintDialog", "Print Dialog"),
      button("toolPrintPreviewCurrentPage", "Print Preview Current Page"),
      button("toolPrintPreviewAllPages", "Print Preview All Pages"),
      button("toolCopyToClipboard", "Copy Image to Clipboard", {}, "edit-copy"),
      separatorTool("toolSeparator01"),
      button("toolPreviouse", "Previouse Image", {}, "go-previous"),
      button("toolNext", "Next Image", {}, "go-next"),
      button("toolPreviouseAtToolbar", "Previouse Image", {}, "go-previous"),
      button("toolNextAtToolbar", "Next Image", {}, "go-next"),
      button("toolReturnToBrowser", "Thumb View", {}, "view-grid"),
      button("toolEntireScreen", "Full Screen View", {}, "view-fullscreen"),
      button("toolAutoShow", "Slide View", {}, "media-playback-start"),
      button("toolZoomIn", "Zoom In", {}, "zoom-in"),
      button("toolZoomOut", "Zoom Out", {}, "zoom-out"),
      button("toolZoomInAtToolbar", "Zoom In", {}, "zoom-in"),
      button("toolZoomOutAtToolbar", "Zoom Out", {}, "zoom-out"),
      button("toolZoomWindow", "Zoom Window", {}, "zoom-fit-best"),
      button("toolZoomActualSize", "Zoom Actual Size", {}, "zoom-original"),
      combo("toolZoomRatio", "Zoom Ratio", {}, zoomRatioItems(), "100", true, 64),
      button("toolAnimationEnable", "Animation Enable", {}, "media-playlist-repeat"),
      button("toolMagnifyGlass", "Magnify Glass", {}, "edit-find"),
      button("toolPagePrev", "Page Previous", {}, "go-up"),
      label("toolPageNumber", {}, "Page Number"),
      button("toolPageNext", "Page Next", {}, "go-down"),
      button("toolGotoPage", "Go To Page", {}, "go-jump"),
      button("toolProperty", "Image Property", {}, "document-properties"),
      button("toolViewToolbar", "Toolbar"),
      button("toolViewStatusbar", "Statusbar"),
      button("toolViewFilename", "File Name at Full Screen"),
      opener("toolOption", "Option", "bandOption", "preferences-system"),
      button("toolInvertLoadAWD", "Invert Load AWD"),
      button("toolUseSharedThumbnailCache", "Use Shared Thumbnail Cache"),
      button("toolFitLargeImages", "Fit Large Images to Window"),
      button("toolStepThroughFolder", "Step Through the Folder of an Opened File"),
      button("toolRotateByExif", "Rotate by EXIF Orientation"),
      button("toolColourManagement", "Colour Management"),
      button("toolHelpContents", "Contents", "Help Contents", "help-contents"),
      button("toolZentrel", "Zentrel on the Web", {}, "web-browser"),
      button("toolAbout", "About  Ombrix", {}, "help-about"),
      button("toolExit", "Exit", {}, "application-exit"),
  };
  // The menu-bar openers go last, as in the explorer, so bandMenu's mnu ids resolve.
  t.tools += menuTitles();
  // Applied only to bandToolbar. The Edit menu and popup list toolCopyToClipboard with no
  // override.
  const ToolOverride copyOnToolbar("toolCopyToClipboard", "Copy to Clipboard", "Copy Image to Clipboard");
  // The print opener here names bandPrintPage rather than the explorer's bandPrint, and the page
  // tools say "Current Page" where the explorer's say "First Page".
  t.bands = {
      BandDef("bandToolbar", "Band Toolbar", BandKind::Toolbar,
              "toolOpenImageFile, toolSaveAs, toolConvertImageFile | toolPrint, toolPrintPreview | "
              "toolCopyToClipboard, toolSeparator01, toolPreviouseAtToolbar, toolNextAtToolbar, toolReturnToBrowser, "
              "toolEntireScreen, toolAutoShow | toolZoomInAtToolbar, toolZoomOutAtToolbar, toolZoomWindow, "
              "toolZoomActualSize, toolZoomRatio, toolAnimationEnable, toolMagnifyGlass | toolPagePrev, "
              "toolPageNumber, toolPageNext, toolGotoPage | toolProperty, toolHelpContents",
              {copyOnToolbar}),
      BandDef("bandMenu", "Menu", BandKind::MenuBar, "mnuFile, mnuEidt, mnuView, mnuTool, mnuHelp"),
      BandDef("bandFile", "Band3", BandKind::Menu,
              "toolOpenImageFile, toolSaveAs, toolConvertImageFile | toolPrint, toolPrintPreview | toolExit"),
      BandDef("bandEdit", "Edit", BandKind::Menu, "toolCopyToClipboard"),
      BandDef("bandView", "View", BandKind::Menu,
              "toolViewToolbar, toolViewStatusbar, toolViewFilename | toolPreviouse, toolNext, toolReturnToBrowser, "
              "toolEntireScreen, toolAutoShow | toolZoomIn, toolZoomOut, toolZoomWindow, toolZoomActualSize, "
              "toolZoomRatio, toolMagnifyGlass | toolPagePrev, toolPageNext, toolGotoPage",
              {ToolOverride("toolEntireScreen", {}, "Entire Screen View")}),
      BandDef("bandTool", "Tool", BandKind::Menu, "toolProperty | toolOption"),
      BandDef("bandHelp", "Help", BandKind::Menu, "toolHelpContents | toolZentrel | toolAbout"),
      BandDef("bandPrintPage", "Print Page", BandKind::SubMenu,
              "toolPrintCurrentPage, toolPrintAllPages, toolPrintDialog"),
      BandDef("bandPrintPreview", "Print Preview", BandKind::SubMenu,
              "toolPrintPreviewCurrentPage, toolPrintPreviewAllPages"),
      BandDef("bandOption", "bandOption", BandKind::SubMenu, "toolInvertLoadAWD, toolUseSharedThumbnailCache | toolFitLargeImages, "
              "toolStepThroughFolder, toolRotateByExif, toolColourManagement"),
      BandDef("bandPopup", "Band Popup", BandKind::Popup,
              "toolOpenImageFile, toolSaveAs, toolConvertImageFile | toolCopyToClipboard, toolSeparator01, "
              "toolPreviouseAtToolbar, toolNextAtToolbar, toolReturnToBrowser, toolEntireScreen, toolAutoShow | "
              "toolZoomInAtToolbar, toolZoomOutAtToolbar, toolZoomWindow, toolZoomActualSize, toolZoomRatio, "
              "toolAnimationEnable, toolMagnifyGlass | toolPagePrev, toolPageNext, toolGotoPage | toolProperty"),
  };
  return t;
}

// Print preview table: two toolbars and two submenus, with no menu bar, so menuTitles is not
// appended.
BandTable previewBands() {
  BandTable t;
  // toolPage and toolZoomRatio are labels here, whereas the viewer's toolZoomRatio is a combo. The
  // openers toolZoom and toolPrintPage name "Band2" and "Band3", the ids of the submenus below.
  t.tools = {
      button("toolFirstPage", "First Page", {}, "go-first"),
      button("toolPrevPage", "Previouse Page", {}, "go-previous"),
      label("toolPage", "Current Page"),
      button("toolNextPage", "Next Page", {}, "go-next"),
      button("toolLastPage", "Last Page", {}, "go-last"),
      button("toolGotoPage", "Go to Page", {}, "go-jump"),
      button("toolZoomIn", "Zoom In", {}, "zoom-in"),
      button("toolZoomOut", "Zoom Out", "ZoomOut", "zoom-out"),
      button("toolZoomActualSize", "Zoom Actual Size", "Actual Size", "zoom-original"),
      opener("toolZoom", "Zoom", "Band2", "zoom-fit-best"),
      label("toolZoomRatio", "Zoom Ratio"),
      button("toolWholePage", "WholePage", {}, "zoom-fit-page"),
      button("toolPageWidth", "PageWidth", {}, "zoom-fit-width"),
      button("toolTwoPages", "TwoPages", "Two Pages", "view-dual"),
      button("toolThumbnail", "Thumbnail", {}, "view-grid"),
      opener("toolPrintPage", "Print Page", "Band3", "document-print"),
      button("toolPrintCurrentPage", "&Print Current Page"),
      button("toolPrintAllPages", "Print All Pages"),
      button("toolPrintDialog", "Print Dialog"),
      button("toolResetToOriginalImage", "Reset to Original Image", {}, "edit-undo"),
      button("toolMirrorHorizontal", "Mirror Horizontal", {}, "object-flip-horizontal"),
      button("toolMirrorVertical", "Mirror Vertical", {}, "object-flip-vertical"),
      button("toolRotateCW", "Rotate CW", {}, "object-rotate-right"),
      button("toolRotateCCW", "Rotate CCW", {}, "object-rotate-left"),
      button("toolRotateArbitrary", "Rotate Arbitrary", {}, "object-rotate-arbitrary"),
      button("toolInvertColor", "Invert Color", {}, "color-invert"),
      button("toolHeaderAndFooter", "Header and Footer", {}, "insert-text"),
  };
  // Builds the zoom tools and Band2's id list in the same loop, so the submenu always lists
  // exactly the generated tools. For example 150 gives id "toolZoom150", captioned "150%", and
  // adds "toolZoom150 " to the list.
  QString zooms;
  for (const int z : {25, 50, 75, 100, 150, 200, 400}) {
    t.tools.append(button(QStringLiteral("toolZoom%1").arg(z), QStringLiteral("%1%").arg(z)));
    zooms += QStringLiteral("toolZoom%1 ").arg(z);
  }
  // Band2's layout is the generated string, separated by spaces. The other layouts are written out
  // with commas and "|".
  t.bands = {
      BandDef("bandView", "View", BandKind::Toolbar,
              "toolFirstPage, toolPrevPage, toolPage, toolNextPage, toolLastPage, toolGotoPage | toolZoomIn, "
              "toolZoomOut, toolZoomActualSize, toolZoom, toolZoomRatio | toolWholePage, toolPageWidth, "
              "toolTwoPages, toolThumbnail | toolPrintPage"),
      BandDef("Band2", "Band2", BandKind::SubMenu, zooms),
      BandDef("Band3", "Band3", BandKind::SubMenu, "toolPrintCurrentPage, toolPrintAllPages, toolPrintDialog"),
      BandDef("bandModify", "Modify", BandKind::Toolbar,
              "toolResetToOriginalImage | toolMirrorHorizontal, toolMirrorVertical | toolRotateCW, toolRotateCCW, "
              "toolRotateArbitrary | toolInvertColor | toolHeaderAndFooter"),
  };
  return t;
}

}  // namespace ombrix::bands
