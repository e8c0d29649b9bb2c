// PropertyBag: the store through which a control keeps its design-time properties in its
// container.
//
// A control writes each property with its default: a value equal to the default is not stored, so
// a bag holds only what differs. Reading gives the stored value or, when the name is absent, the
// default; controls read their properties in a fixed order, each through its property set. Names
// compare without regard to case; the bag remembers the order in which they were written.
// save()/load() give the bag a text form the container can keep.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/runtime/variant.h"

namespace ombrix {

class PropertyBag {
 public:
  // The stored value, or defaultValue when the name was never written (or was written equal to its default).
  Variant readProperty(const QString &name, const Variant &defaultValue = Variant()) const;
  // Stores the value unless it equals defaultValue; an equal value removes an earlier entry.
  void writeProperty(const QString &name, const Variant &value, const Variant &defaultValue = Variant());

  bool contains(const QString &name) const;
  // Names in the order they were first written.
  QStringList names() const;
  int count() const { return static_cast<int>(entries_.size()); }
  void clear() { entries_.clear(); }

  // One line per property: name, type name and value text separated by tabs (text and bytes
  // escaped). load() raises std::invalid_argument on a line it cannot read.
  QByteArray save() const;
  static PropertyBag load(const QByteArray &data);

  // Whether two values are the same for the purpose of omitting defaults: numbers and Booleans by
  // value (True is −1), texts exactly, other kinds by type and value.
  static bool sameValue(const Variant &a, const Variant &b);

 private:
  struct Entry {
    QString name;
    Variant value;
  };
  int indexOf(const QString &name) const;
  QList<Entry> entries_;
};

}  // namespace ombrix
