// Internals of the raster engine shared by its source files: the file source, error helpers,
// byte readers and the table of format readers. Not part of the public API.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/raster/rasterengine.h"

namespace ombrix::raster::detail {

// Throws the engine's ComponentError.
[[noreturn]] void fail(Result result, const QString &description);

// The content of one file or of a caller's buffer. A file is read by plain reads into our own
// buffer, never mapped: a file that another program truncates or rewrites while it is read would
// fault a mapping (SIGBUS). Opening a file reads only its first bytes (enough to recognise the
// format); the whole content is read when a reader first asks for data(), while a reader that
// walks the file by offsets (TIFF) reads just the parts it needs through readAt().
class Source {
 public:
  // Opens `path` and reads its first `headBytes`; throws FileNotFound / ReadFailed / Corrupt (empty).
  static Source fromFile(const QString &path, size_t headBytes = kHeadBytes);
  static Source fromData(const QByteArray &data, const QString &name = QStringLiteral("(memory)"));

  static constexpr size_t kHeadBytes = 64 * 1024;

  Source(Source &&) noexcept;
  Source &operator=(Source &&) noexcept;
  ~Source();

  // The whole content. A file not read whole yet is read now: throws ReadFailed when it cannot be
  // read or ends before the size it had when it was opened, TooLarge when it does not fit in memory.
  const uint8_t *data() const {
    const uint8_t *d = data_.load(std::memory_order_acquire);
    return d ? d : readAll();
  }
  // The size when opened (a file that grows afterwards is read up to that size only).
  size_t size() const { return size_; }
  // Whether data() is at hand without reading the file.
  bool loaded() const { return data_.load(std::memory_order_acquire) != nullptr; }
  // The first bytes (all of them once loaded).
  const uint8_t *head() const;
  size_t headSize() const;
  // Up to `len` bytes at `offset` into `out`, never past size(): the count copied (short only at
  // size()), or -1 with errno set when the file cannot be read (an I/O error, or a file that no
  // longer holds bytes it had when opened: ENODATA). Thread-safe; never throws.
  int64_t readAt(uint64_t offset, void *out, size_t len) const noexcept;
  const QString &name() const { return name_; }
  const QString &path() const { return path_; }  // empty for memory sources
  // The bytes as a QByteArray that does not copy (valid while the Source lives).
  QByteArray bytes() const;

 private:
  struct File;
  Source();
  const uint8_t *readAll() const;
  std::unique_ptr<File> file_;      // the open file until the Source ends; null for memory sources
  QByteArray head_;                 // the first bytes of a file
  mutable QByteArray owned_;        // the whole content once read (or the caller's buffer)
  mutable std::atomic<const uint8_t *> data_{nullptr};
  size_t size_ = 0;
  QString name_;
  QString path_;
};

// The reason for a failed read of a file (errno; ENODATA: the file lost bytes while it was read).
QString readErrorText(int error);

// Bounds-checked little/big-endian readers; out-of-range reads give 0 and set `bad`.
struct ByteReader {
  const uint8_t *p;
  size_t n;
  mutable bool bad = false;
  ByteReader(const uint8_t *data, size_t size) : p(data), n(size) {}
  bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
  uint8_t u8(size_t off) const {
    if (!has(off, 1)) {
      bad = true;
      return 0;
    }
    return p[off];
  }
  uint16_t le16(size_t off) const {
    if (!has(off, 2)) {
      bad = true;
      return 0;
    }
    return uint16_t(p[off] | (p[off + 1] << 8));
  }
  uint32_t le32(size_t off) const {
    if (!has(off, 4)) {
      bad = true;
      return 0;
    }
    return uint32_t(p[off]) | (uint32_t(p[off + 1]) << 8) | (uint32_t(p[off + 2]) << 16) |
           (uint32_t(p[off + 3]) << 24);
  }
  uint16_t be16(size_t off) const {
    if (!has(off, 2)) {
      bad = true;
      return 0;
    }
    return uint16_t((p[off] << 8) | p[off + 1]);
  }
  uint32_t be32(size_t off) const {
    if (!has(off, 4)) {
      bad = true;
      return 0;
    }
    return (uint32_t(p[off]) << 24) | (uint32_t(p[off + 1]) << 16) | (uint32_t(p[off + 2]) << 8) |
           uint32_t(p[off + 3]);
  }
  bool startsWith(size_t off, const char *magic, size_t len) const {
    return has(off, len) && std::memcmp(p + off, magic, len) == 0;
  }
};

// What a decode is asked for beyond the page.
struct DecodeHints {
  QSize maxSize;          // decode no larger than needed for this (empty = full size)
  VectorSettings vector;  // rasterisation of vector formats
  int topRows = 0;        // stop after this many rows where the format decodes top down (0 = all)
  int firstPassRows = 0;  // LoadOptions::firstPassRows
  const std::atomic<bool> *cancel = nullptr;  // LoadOptions::cancel
  RowProgress *rows = nullptr;                // LoadOptions::rows
  // The depth the load converts the page to afterwards (0 = the file's own): a reader that can
  // decode straight into that depth's format does, so the page is never held in two formats.
  int bitsPerPixel = 0;
};

// Throws Result::Cancelled when the hints' cancel flag is set.
void failIfCancelled(const DecodeHints &hints, const Source &source);

// One format reader of the probe table, defined in the format's own file (format_<name>.cpp) with
// its sniffer and header reader. `info` fills everything but result, error, sizes on disk and in
// memory, and page (the engine does those) and throws on damage. `decode` returns the page as a
// QImage in a natural format (Mono, Indexed8, Grayscale8, RGB32, ARGB32, RGB888); null `decode`
// means the page is decoded through libvips.
//
// Readers are constant data (constinit): worker threads may look a format up until the very end
// of the process, so nothing in the table is ever constructed late or destroyed.
struct Reader {
  const char *name;
  bool (*sniff)(const uint8_t *data, size_t size);
  void (*info)(const Source &source, int page, FileInfo &info);
  QImage (*decode)(const Source &source, int page, const FileInfo &info, const DecodeHints &hints);
};

extern const Reader jpegReader, pngReader, gifReader, tiffReader, bmpReader, webpReader, psdReader,
    jpeg2000Reader, epsReader, wmfReader, emfReader, dcxReader, pcdReader, icoReader, dibReader, pcxReader,
    sgiReader, sunrasReader, mspReader, flicReader, xwdReader, heifReader, svgReader, xpmReader, xbmReader,
    pnmReader, tgaReader, wbmpReader, vipsReader;

// The probe table in order of precedence (readers.cpp); the general fallback (libvips) comes last.
struct ReaderTable {
  const Reader *const *begin() const;
  const Reader *const *end() const;
};
ReaderTable readers();
// The reader that recognises the content, or nullptr.
const Reader *findReader(const uint8_t *data, size_t size);

// Qt's process-wide allocation limit for its image readers, from the engine's memory limit.
void updateQtAllocationLimit(const Limits &limits);

// Checks width/height against the limits; throws TooLarge / Corrupt.
void checkDimensions(int width, int height, const QString &name);
// Allocates a QImage after the limit checks; throws TooLarge when allocation fails.
QImage allocImage(int width, int height, QImage::Format format, const QString &name);

// What one format's file offers the others.
// TIFF: pages first .. first + count - 1, reading the directories once in order.
std::vector<QImage> tiffDecodePages(const Source &s, int first, int count);
// TIFF: decode one held in memory (the preview of an EPS file).
QImage tiffDecodeBuffer(const uint8_t *d, size_t n, const QString &name, int page, FileInfo *info);
// WMF: information and rendering (the preview of an EPS file).
void wmfInfo(const Source &s, int page, FileInfo &info);
QImage metafileDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints);

// libvips: the long tail, huge images, saving.
void vipsEnsureStarted();
// Header of a file libvips recognises (through any of its loaders, ImageMagick's included).
void vipsInfo(const Source &s, int page, FileInfo &info);
QImage vipsDecode(const Source &s, int page, const FileInfo &info, const DecodeHints &hints);
// Shrink-on-load thumbnail through libvips (huge images); never auto-rotates.
QImage vipsThumbnail(const Source &s, int page, int width, int height);
// Encode through libvips ("gif", "webp", ...) into bytes.
QByteArray vipsEncode(const QImage &image, const char *suffix, int quality, int bitsPerPixel);

// A sample clamped to 0..255.
inline uint8_t clamp8(int v) {
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace ombrix::raster::detail
