// Bitmap handles: a 32-bit number that stands for a bitmap, for interfaces that pass bitmaps by
// handle. A handle keeps its own copy of the bitmap (shared, copied on write) until it is deleted;
// handles are never reused within the process. Safe to use from any thread.
#pragma once

#include <QImage>
#include <cstdint>

namespace ombrix {

using BitmapHandle = int32_t;  // 0: no bitmap

// A new handle for the bitmap; 0 for a null image.
BitmapHandle CreateBitmapHandle(const QImage &image);
// The bitmap of a handle; a null image when the number is not (or no longer) a handle.
QImage BitmapFromHandle(BitmapHandle handle);
// Releases the handle's bitmap; false when the number is not a handle.
bool DeleteBitmapHandle(BitmapHandle handle);

}  // namespace ombrix
