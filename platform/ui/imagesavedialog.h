// The image save dialog: a file name, a file type from a list of image formats, and for the chosen
// type its bits per pixel, its quality factor where it has one, and the page of a multi-page source.
//
// Like every dialog of dialogs.h it goes to the installed answerer when there is one (request kind
// DialogKind::ImageSave); otherwise a Qt file dialog with the type list and the depth, quality and
// page controls below it is shown modally. Both paths give the same guarantees on the result: the
// type index is one of the list, the depth is one the type offers, the quality is within 1..100, the
// page within 1..pageCount, and a name without an ending gets the type's ending.
#pragma once

#include <optional>

#include "platform/ui/dialogs.h"

namespace ombrix::ui {

struct ImageSaveDialogRequest {
  QString title;
  QString folder;    // start folder
  QString fileName;  // proposed name
  QList<ImageSaveFormat> formats;
  int formatIndex = -1;  // proposed type; -1 = the type whose patterns match fileName, else the first
  int bitsPerPixel = 0;  // proposed depth, where the type offers it
  int quality = 85;
  int pageCount = 1;  // pages of the source; a page is offered for choice when more than 1
  QWidget *owner = nullptr;
};

struct ImageSaveChoice {
  QString fileName;
  int formatIndex = 0;
  int formatCode = 0;
  int bitsPerPixel = 0;
  int quality = 85;
  int page = 1;
};

// nullopt when cancelled (or when there is no type to offer).
std::optional<ImageSaveChoice> imageSaveDialog(const ImageSaveDialogRequest &request);

// The depth the dialog selects for a type when `proposed` is wanted: `proposed` when the type
// offers it, else the type's default (or its first depth when the default is not offered either).
int bitsForFormat(const ImageSaveFormat &format, int proposed);
// Index of the first type whose patterns match the file name's ending (letter case ignored); -1.
int formatIndexForName(const QList<ImageSaveFormat> &formats, const QString &fileName);

}  // namespace ombrix::ui
