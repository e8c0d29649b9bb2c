// libombrix-vips.so: the program's calls into libvips behind the plain C interface of vipsapi.h.
//
// libvips runs with one worker thread per image (the engine parallelises by file) and no
// operation cache. Files are opened for sequential access and fail on the first decode error.
#include <vips/vips.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/raster/vips/vipsapi.h"

namespace {

// Each thread keeps its own last failure. lastWhat and lastDetail return pointers into these
// strings, which stay valid until that thread's next call.
thread_local std::string tlsWhat;
thread_local std::string tlsDetail;

// Records a failure with libvips' message and returns the status.
int failed(const char *what, int status = OMBRIX_VIPS_FAILED) {
  tlsWhat = what;
  // libvips' message is copied and its buffer cleared so that a later failure does not carry this
  // text too.
  tlsDetail = vips_error_buffer();
  vips_error_clear();
  return status;
}

// Every entry point calls this first, so a stale message never describes a later success.
void clearError() {
  tlsWhat.clear();
  tlsDetail.clear();
}

// Owns one VipsImage reference.
struct Img {
  // Img holds one reference and cannot be copied. Move assignment swaps, so in cur = Img(t) the
  // old image lands in the temporary and is released at the end of that statement.
  VipsImage *p = nullptr;
  Img() = default;
  explicit Img(VipsImage *image) : p(image) {}
  ~Img() {
    if (p) g_object_unref(p);
  }
  Img(const Img &) = delete;
  Img &operator=(const Img &) = delete;
  Img(Img &&o) noexcept : p(o.p) { o.p = nullptr; }
  Img &operator=(Img &&o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  // release hands the reference to the caller, who must unref it, as toEightBit does.
  VipsImage *release() {
    VipsImage *r = p;
    p = nullptr;
    return r;
  }
};

const char *findLoader(const void *data, size_t size) {
  const char *loader = vips_foreign_find_load_buffer(data, size);
  // A miss leaves an error in libvips' buffer, which is cleared so that it does not appear in a
  // later message.
  if (!loader) vips_error_clear();
  return loader;
}

int openImage(const void *data, size_t size, int page, Img &out) {
  const char *loader = findLoader(data, size);
  if (!loader) {
    tlsWhat = "unknown file format";
    tlsDetail.clear();
    return OMBRIX_VIPS_UNKNOWN_FORMAT;
  }
  // The loaders that know pages take "page"; the others have one page only.
  std::string lower(loader);
  // Loaders are matched by lowercase substring, so a name such as VipsForeignLoadTiffBuffer
  // matches "tiff".
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const bool paged = lower.find("tiff") != std::string::npos || lower.find("gif") != std::string::npos ||
                     lower.find("heif") != std::string::npos || lower.find("magick") != std::string::npos ||
                     lower.find("webp") != std::string::npos;
  VipsImage *image = nullptr;
  // Callers count pages from 1 and libvips from 0, so page 3 is opened as "page" 2. Page 1, and
  // every loader without pages, is opened without the option.
  if (paged && page > 1)
    image = vips_image_new_from_buffer(data, size, "", "page", page - 1, "access", VIPS_ACCESS_SEQUENTIAL,
                                       "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
  else
    image = vips_image_new_from_buffer(data, size, "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                       VIPS_FAIL_ON_ERROR, nullptr);
  if (!image) return failed("the file cannot be read", OMBRIX_VIPS_FAILED);
  out = Img(image);
  return OMBRIX_VIPS_OK;
}

int start() {
  // The library is initialised once per process, and every later call returns the stored status; a
  // failed start is not retried. Its message is recorded only on the thread that ran the start.
  static std::once_flag once;
  static int status = OMBRIX_VIPS_FAILED;
  std::call_once(once, [] {
    if (vips_init("ombrix") != 0) {
      failed("the image library could not be started");
      return;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_leak_set(FALSE);
    status = OMBRIX_VIPS_OK;
  });
  return status;
}

// Page 1 is opened first to learn the page count. The requested page is opened only when it lies
// in range; otherwise the fields describe page 1. The memset leaves every field at zero and every
// string empty if the call fails.
int header(const void *data, size_t size, int page, OmbrixVipsHeader *out) {
  clearError();
  std::memset(out, 0, sizeof *out);
  Img image;
  if (int rc = openImage(data, size, 1, image)) return rc;
  out->pages = vips_image_get_n_pages(image.p);
  if (page > 1 && page <= out->pages)
    if (int rc = openImage(data, size, page, image)) return rc;
  out->width = vips_image_get_width(image.p);
  out->pageHeight = vips_image_get_page_height(image.p);
  out->bands = vips_image_get_bands(image.p);
  out->cmyk = vips_image_get_interpretation(image.p) == VIPS_INTERPRETATION_CMYK;
  out->xres = vips_image_get_xres(image.p);
  out->yres = vips_image_get_yres(image.p);
  std::snprintf(out->loader, sizeof out->loader, "%s", findLoader(data, size));
  const char *magick = nullptr;
  // The "magick-format" field is copied only when the image carries it and its value is a string.
  if (vips_image_get_typeof(image.p, "magick-format") && vips_image_get_string(image.p, "magick-format", &magick) == 0 &&
      magick)
    std::snprintf(out->magick, sizeof out->magick, "%s", magick);
  return OMBRIX_VIPS_OK;
}

// Brings any image to 8-bit sRGB (or grey) with at most 4 bands; `out` is the pipeline, no pixels.
int toEightBit(Img cur, OmbrixVipsPicture **out, int *width, int *height, int *bands) {
  // toEightBit takes the image by value, so it owns every intermediate and releases each as cur is
  // reassigned. Images guessed as black and white or 16-bit grey go to grey; every other
  // interpretation goes to sRGB.
  const VipsInterpretation interp = vips_image_guess_interpretation(cur.p);
  const bool grey = interp == VIPS_INTERPRETATION_B_W || interp == VIPS_INTERPRETATION_GREY16;
  VipsImage *t = nullptr;
  if (vips_colourspace(cur.p, &t, grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, nullptr))
    return failed("colour conversion failed");
  cur = Img(t);
  if (vips_image_get_format(cur.p) != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(cur.p, &t, nullptr)) return failed("sample conversion failed");
    cur = Img(t);
  }
  // Beyond four bands, only the first three are kept.
  if (vips_image_get_bands(cur.p) > 4) {
    if (vips_extract_band(cur.p, &t, 0, "n", 3, nullptr)) return failed("band extraction failed");
    cur = Img(t);
  }
  *width = vips_image_get_width(cur.p);
  *height = vips_image_get_height(cur.p);
  // Grey with alpha reports 4 bands because read expands it to RGBA; 1, 3 and 4 bands report as
  // they are.
  const int nb = vips_image_get_bands(cur.p);
  *bands = nb == 2 ? 4 : nb;
  *out = reinterpret_cast<OmbrixVipsPicture *>(cur.release());
  return OMBRIX_VIPS_OK;
}

int openPage(const void *data, size_t size, int page, OmbrixVipsPicture **out, int *width, int *height, int *bands) {
  clearError();
  *out = nullptr;
  Img image;
  if (int rc = openImage(data, size, page, image)) return rc;
  const int pageHeight = vips_image_get_page_height(image.p);
  // When the load holds more rows than one page, the image is cropped to the first page's height.
  if (pageHeight < vips_image_get_height(image.p)) {
    VipsImage *t = nullptr;
    if (vips_crop(image.p, &t, 0, 0, vips_image_get_width(image.p), pageHeight, nullptr))
      return failed("page cannot be cut out");
    image = Img(t);
  }
  return toEightBit(std::move(image), out, width, height, bands);
}

// VIPS_SIZE_DOWN only shrinks to fit within width × height and never enlarges; sizes below 1
// become 1. The page option is 0-based, so page 2 is passed as "page=1".
int openThumbnail(const void *data, size_t size, int page, int width, int height, OmbrixVipsPicture **out,
                  int *outWidth, int *outHeight, int *bands) {
  clearError();
  *out = nullptr;
  VipsImage *image = nullptr;
  char option[32] = "";
  if (page > 1) std::snprintf(option, sizeof option, "page=%d", page - 1);
  // Never rotate by an orientation field: ImageMagick sets one for bottom-up files that are
  // already upright after loading.
  const int rc = vips_thumbnail_buffer(const_cast<void *>(data), size, &image, std::max(width, 1), "height",
                                       std::max(height, 1), "no_rotate", TRUE, "size", VIPS_SIZE_DOWN,
                                       "option_string", option, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
  if (rc || !image) {
    // Any image returned alongside a failure is released here.
    if (image) g_object_unref(image);
    return failed("thumbnail cannot be made");
  }
  return toEightBit(Img(image), out, outWidth, outHeight, bands);
}

// Evaluates the whole pipeline into memory, then copies it row by row into dest at the caller's
// stride. dest must hold height rows of at least width × reported bands bytes, and the reported
// bands are 4 when the image has 2 bands.
int read(OmbrixVipsPicture *picture, uint8_t *dest, size_t stride) {
  clearError();
  VipsImage *image = reinterpret_cast<VipsImage *>(picture);
  const int w = vips_image_get_width(image), h = vips_image_get_height(image);
  const int nb = vips_image_get_bands(image);
  size_t size = 0;
  void *mem = vips_image_write_to_memory(image, &size);
  if (!mem) return failed("the image data cannot be decoded");
  const auto *src = static_cast<const uint8_t *>(mem);
  const size_t rowBytes = size_t(w) * size_t(nb);
  if (size < rowBytes * size_t(h)) {
    g_free(mem);
    tlsWhat = "short image data";
    tlsDetail.clear();
    return OMBRIX_VIPS_FAILED;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = src + size_t(y) * rowBytes;
    uint8_t *to = dest + size_t(y) * stride;
    if (nb == 2) {
      for (int x = 0; x < w; ++x) {
        // Grey with alpha expands to RGBA, so a pixel (90, 200) becomes 90, 90, 90, 200.
        to[4 * x] = to[4 * x + 1] = to[4 * x + 2] = row[2 * x];
        to[4 * x + 3] = row[2 * x + 1];
      }
    } else {
      std::memcpy(to, row, rowBytes);
    }
  }
  g_free(mem);
  return OMBRIX_VIPS_OK;
}

void close(OmbrixVipsPicture *picture) {
  // close accepts a null picture.
  if (picture) g_object_unref(reinterpret_cast<VipsImage *>(picture));
}

// The pixels must be tightly packed, width × bands bytes per row, and stay valid throughout the
// call. options is handed to vips_image_write_to_buffer to choose the saver. On success the caller
// frees bytes with freeBytes.
int encode(const uint8_t *pixels, int width, int height, int bands, const char *options, void **bytes,
           size_t *length) {
  clearError();
  *bytes = nullptr;
  *length = 0;
  Img image(vips_image_new_from_memory(pixels, size_t(width) * size_t(height) * size_t(bands), width, height, bands,
                                       VIPS_FORMAT_UCHAR));
  if (!image.p) return failed("image cannot be prepared");
  // A buffer returned alongside a failure is freed, so a failed call always leaves bytes null and
  // length 0.
  if (vips_image_write_to_buffer(image.p, options, bytes, length, nullptr) || !*bytes) {
    if (*bytes) g_free(*bytes);
    *bytes = nullptr;
    return failed("encoding failed");
  }
  return OMBRIX_VIPS_OK;
}

void freeBytes(void *bytes) { g_free(bytes); }
const char *lastWhat() { return tlsWhat.c_str(); }
const char *lastDetail() { return tlsDetail.c_str(); }

// The initialisers fill OmbrixVipsApi's fields in declaration order, with the ABI number first.
constexpr OmbrixVipsApi kApi{OMBRIX_VIPS_ABI, start, findLoader, header, openPage, openThumbnail,
                             read,            close, encode,     freeBytes, lastWhat, lastDetail};

}  // namespace

// C linkage and default visibility export this under its plain name. It returns the address of a
// constant table that lasts as long as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const OmbrixVipsApi *ombrix_vips_api(void) { return &kApi; }
