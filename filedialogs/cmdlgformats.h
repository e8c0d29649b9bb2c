// The file types of the image file dialogs: the 71 types of the open dialog, in their fixed order,
// and the save formats the raster engine writes, each with its bit depths and quality choice.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/raster/rasterengine.h"
#include "platform/ui/dialogs.h"

namespace ombrix::cmdlg {

// Display names of the open dialog's types, "All Files (*.*)" first and "ZSoft PCX (*.PCX)" last.
const QStringList &openFilterNames();
// The pattern of a type name: the list inside its final parentheses with commas turned into
// semicolons ("*.PPM;*.PNM").
QString patternOfName(const QString &name);
// The open dialog's types (name and its patterns).
QList<ui::FileFilter> openFilters();
// Every type as name "|" pattern "|", in order (so the text ends with "|").
QString openFilterString();

// The save dialog's types, in list order: JPEG first.
const QList<ui::ImageSaveFormat> &saveFormats();
// How the raster engine writes a choice of the save dialog: nullopt when the format code is not one
// of the save types or the depth is not one the type offers.
std::optional<raster::SaveOptions> saveOptionsForChoice(int formatCode, int bitsPerPixel, int quality);
// The bitmap as it goes to the engine for a choice: types that store 8 bits as grey levels (JPEG,
// JPEG-compressed TIFF, TARGA, PGM) get a grey bitmap; others get the bitmap unchanged (the engine
// converts to the depth of the options).
QImage prepareForChoice(const QImage &image, const raster::SaveOptions &options);

}  // namespace ombrix::cmdlg
