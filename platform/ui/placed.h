// Placed<D>: a Qt dialog of kind D that centres itself when it shows, once its size is final (a
// message box sizes itself only then): on its owner window, or on the screen when the owner is
// hidden (a window waiting off the screen) or there is none (placeDialog). Qt's own placement would
// clamp the dialog of a window parked off the screen into a corner. A dialog moved before it shows
// keeps that place.
#pragma once

#include <QShowEvent>

class QFileDialog;

#include "platform/ui/dialogs.h"

namespace ombrix::ui {

// Sizes the columns of a Qt file dialog's detail view so that sizes, types and dates are read
// whole (Qt sizes them to its sample texts without the cell's padding, which cuts "1.5 MiB" or a
// date), and gives the dialog room for them and the names.
void readableFileColumns(QFileDialog &dialog);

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

}  // namespace ombrix::ui
