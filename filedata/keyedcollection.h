// KeyedCollection: the ordered container behind clsFileLists and clsFileInfos.
//
// Contract: positions count from 1 in order of insertion; an item may carry a text key that is unique
// within the collection, compared without regard to case (the key keeps the case it was given).
// The collection holds shared references: the object handed out by Add or Item is the very object
// the collection holds, so a change through one reference shows through every other.
// Failures raise ombrix::ComponentError with the collection error numbers below and the source text
// given at construction ("ztFData.clsFileLists"); a failed call changes nothing.
#pragma once

#include <QHash>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/variant.h"

namespace ombrix {

// Error numbers and texts of the keyed collections (the numbers the language runtime gives the same
// failures of its own collection object).
enum ECollectionError : int32_t {
  eErrCollection_InvalidArgument = 5,      // key that no item has, or an index of no usable type
  eErrCollection_SubscriptOutOfRange = 9,  // position outside 1 … Count
  eErrCollection_DuplicateKey = 457,       // Add with a key another item already has
};
inline const QString kTextInvalidArgument = QStringLiteral("Invalid procedure call or argument");
inline const QString kTextSubscriptOutOfRange = QStringLiteral("Subscript out of range");
inline const QString kTextDuplicateKey =
    QStringLiteral("This key is already associated with an element of this collection");

template <typename T>
class KeyedCollection {
 public:
  using Ptr = std::shared_ptr<T>;

  explicit KeyedCollection(QString source) : source_(std::move(source)) {}

  // Appends item; a non-empty key must not be in use yet (any case).
  const Ptr &append(Ptr item, const QString &key) {
    if (!key.isEmpty()) {
      const QString folded = key.toCaseFolded();
      if (byKey_.contains(folded)) fail(eErrCollection_DuplicateKey, kTextDuplicateKey);
      byKey_.insert(folded, item);
    }
    entries_.push_back(Entry{key, std::move(item)});
    return entries_.back().item;
  }

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }

  const Ptr &item(int32_t position) const { return entries_[indexOf(position)].item; }
  const Ptr &item(const QString &key) const { return entries_[indexOf(key)].item; }
  // A text is a key; a number or Boolean is a position (fractions round half to even).
  const Ptr &item(const Variant &indexKey) const { return entries_[indexOf(indexKey)].item; }

  void remove(int32_t position) { eraseAt(indexOf(position)); }
  void remove(const QString &key) { eraseAt(indexOf(key)); }
  void remove(const Variant &indexKey) { eraseAt(indexOf(indexKey)); }

  // Removes the first item until none is left.
  void removeAll() {
    while (!entries_.empty()) eraseAt(0);
  }

  // The key an item was added with (empty when it has none).
  QString keyAt(int32_t position) const { return entries_[indexOf(position)].key; }

  // Snapshot of the items in position order: later changes to the collection do not affect a
  // running enumeration, and removals made before it starts are not seen.
  std::vector<Ptr> snapshot() const {
    std::vector<Ptr> out;
    out.reserve(entries_.size());
    for (const Entry &e : entries_) out.push_back(e.item);
    return out;
  }

 private:
  struct Entry {
    QString key;
    Ptr item;
  };

  [[noreturn]] void fail(int32_t number, const QString &text) const {
    throw ComponentError(number, source_, text);
  }

  size_t indexOf(int32_t position) const {
    if (position < 1 || position > count())
      fail(eErrCollection_SubscriptOutOfRange, kTextSubscriptOutOfRange);
    return static_cast<size_t>(position - 1);
  }

  size_t indexOf(const QString &key) const {
    const QString folded = key.toCaseFolded();
    const auto it = byKey_.constFind(folded);
    if (it == byKey_.constEnd()) fail(eErrCollection_InvalidArgument, kTextInvalidArgument);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].item == it.value() && entries_[i].key.toCaseFolded() == folded) return i;
    }
    fail(eErrCollection_InvalidArgument, kTextInvalidArgument);
  }

  size_t indexOf(const Variant &v) const {
    switch (v.type()) {
      case Variant::Type::String:
        return indexOf(v.toText());
      case Variant::Type::Boolean:
        return indexOf(v.toBool() ? -1 : 0);
      case Variant::Type::Integer:
      case Variant::Type::Long:
      case Variant::Type::Single:
      case Variant::Type::Double:
      case Variant::Type::Date: {
        const double d = roundHalfEven(v.type() == Variant::Type::Date ? v.toDate().days : v.toDouble());
        if (!std::isfinite(d) || d < 1.0 || d > static_cast<double>(count()))
          fail(eErrCollection_SubscriptOutOfRange, kTextSubscriptOutOfRange);
        return indexOf(static_cast<int32_t>(d));
      }
      default:
        fail(eErrCollection_InvalidArgument, kTextInvalidArgument);
    }
  }

  void eraseAt(size_t index) {
    const Entry &e = entries_[index];
    if (!e.key.isEmpty()) byKey_.remove(e.key.toCaseFolded());
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  QString source_;
  std::vector<Entry> entries_;
  QHash<QString, Ptr> byKey_;  // case-folded key → item
};

}  // namespace ombrix
