/*
 * Builds a ComponentError and composes its what() text once, from the number, source and
 * description.
 */
#include "componenterror.h"

namespace ombrix {

ComponentError::ComponentError(int32_t number, QString source, QString description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {
  // Kept as a std::string member so that what() returns a pointer that stays valid while the error
  // lives.
  what_ = QStringLiteral("%1 (%2): %3")
              .arg(QString::number(number_), source_, description_)
              .toStdString();
}

}  // namespace ombrix
