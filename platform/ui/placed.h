// Placed<D>: a Qt dialog of kind D that centres itself when it shows, once its size is final (a
// message box sizes itself only then): on its owner window, or on the screen when the owner is
// hidden (a window waiting off the screen) or there is none (placeDialog). Qt's own placement would
// clamp the dialog of a window parked off the screen into a corner. A dialog moved before it shows
// keeps that place.
#pragma once

#include <QFileDialog>
#include <QShowEvent>
#include <optional>

#include "platform/ui/dialogs.h"

namespace ombrix::ui {

// Sizes the columns of a Qt file dialog's detail view so that sizes, types and dates are read
// whole (Qt sizes them to its sample texts without the cell's padding, which cuts "1.5 MiB" or a
// date), and gives the dialog room for them and the names.
void readableFileColumns(QFileDialog &dialog);

// Qt's own file dialog leaves out names that are not valid UTF-8 (its listing skips them) and
// cannot list inside such a folder; a path with such bytes that it is handed or hands back carries
// U+FFFD for each. `qtDialogFolder` is the folder it can start in (the nearest one above that it can
// list); `qtDialogSelection` what it is given to preselect for a proposed name in a folder: the
// whole path as it shows it when a part holds such bytes, so that accepting it keeps the place.
QString qtDialogFolder(const QString &folder);
// A proposed name as a path: the file name in the folder (an absolute name stays as it is).
QString proposedPath(const QString &folder, const QString &fileName);
QString qtDialogSelection(const QString &folder, const QString &fileName);
// The paths the dialog gave back, as the names on disk: the proposed name when the choice is its
// shown form, else by resolveLossyPath (filenames.h); nullopt, after telling the user, when a
// chosen name stands for several files the dialog would show alike. With `confirmReplace` (a save),
// an existing file the dialog could not see is replaced only when the user agrees, as the dialog
// asks for the others.
std::optional<QStringList> namesOnDisk(const QStringList &chosen, QWidget *owner, bool confirmReplace = false,
                                       const QString &proposed = {});

template <class D>
class Placed : public D {
 public:
  using D::D;

 protected:
  void showEvent(QShowEvent *event) override {
    D::showEvent(event);
    if (placed_ || this->testAttribute(Qt::WA_Moved)) return;
    placed_ = true;
    placeDialog(*this);
  }

 private:
  bool placed_ = false;
};

// Qt's own file dialog, placed as above, that takes files and folders whose names hold bytes that are
// not text: Qt checks an open or folder choice by the name as shown (U+FFFD for such bytes) and
// refuses it as missing, though it stands for a file on disk.
class FileChooser : public Placed<QFileDialog> {
 public:
  using Placed<QFileDialog>::Placed;

 protected:
  void accept() override;
};

}  // namespace ombrix::ui
