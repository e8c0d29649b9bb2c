/*
 * Keeps a process-wide table from handle numbers to QImage copies under one mutex. Creation hands
 * out the next number from a counter, while lookup and deletion read or drop the table entry.
 */
#include "filedialogs/bitmaphandle.h"

#include <QHash>
#include <QMutex>

namespace ombrix {

namespace {

struct Table {
  QMutex mutex;
  QHash<BitmapHandle, QImage> bitmaps;
  BitmapHandle next = 0x00200001;  // well away from window handles and device contexts
};

Table &table() {
  static Table t;
  return t;
}

}  // namespace

BitmapHandle CreateBitmapHandle(const QImage &image) {
  if (image.isNull()) return 0;
  Table &t = table();
  QMutexLocker lock(&t.mutex);
  if (t.next <= 0) return 0;  // all numbers used up
  const BitmapHandle handle = t.next++;
  t.bitmaps.insert(handle, image);
  return handle;
}

QImage BitmapFromHandle(BitmapHandle handle) {
  Table &t = table();
  QMutexLocker lock(&t.mutex);
  // value() yields a default-constructed, null QImage for a number not in the table.
  return t.bitmaps.value(handle);
}

bool DeleteBitmapHandle(BitmapHandle handle) {
  Table &t = table();
  QMutexLocker lock(&t.mutex);
  return t.bitmaps.remove(handle) > 0;
}

}  // namespace ombrix
