/*
 * Connects each signal of one BrowserEvents object to the same signal of another, with direct
 * connections.
 */
#include "thumbs/browserevents.h"

#include <QMetaMethod>

namespace ombrix::thumbs {

void BrowserEvents::forwardAll(BrowserEvents *from, BrowserEvents *to) {
  const QMetaObject &meta = staticMetaObject;
  // Starting at methodOffset skips the QObject base's own methods, so only this class's signals
  // are forwarded.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
    const QMetaMethod signal = meta.method(i);
    if (signal.methodType() == QMetaMethod::Signal)
      QObject::connect(from, signal, to, signal, Qt::DirectConnection);
  }
}

}  // namespace ombrix::thumbs
