// The interface of the libvips module (libombrix-vips.so).
//
// libvips brings some sixty shared libraries with it (curl, gnutls, Kerberos, HDF5, OpenEXR …) that
// cost start-up time in the dynamic loader although most pictures never need them. The program
// therefore does not link libvips: the code that calls it is a module of its own, loaded the first
// time a file needs the general fallback reader, a shrink-on-load thumbnail or one of its encoders
// (platform/raster/vipsio.cpp). The interface is plain C so that nothing of the program's own
// state (error types, limits) is duplicated in the module.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define OMBRIX_VIPS_ABI 1
#define OMBRIX_VIPS_ENTRY "ombrix_vips_api"

extern "C" {

// Status of a call.
enum OmbrixVipsStatus { OMBRIX_VIPS_OK = 0, OMBRIX_VIPS_UNKNOWN_FORMAT = 1, OMBRIX_VIPS_FAILED = 2 };

// The header of one page.
struct OmbrixVipsHeader {
  int pages;
  int width;
  int pageHeight;
  int bands;
  int cmyk;            // the interpretation is CMYK
  double xres, yres;   // pixels per millimetre; 1.0 when the file has none
  char loader[96];     // the loader's class name ("VipsForeignLoadHeifBuffer")
  char magick[32];     // the ImageMagick format of files read through ImageMagick, else empty
};

// A page (or thumbnail) prepared for reading as 8-bit sRGB or grey: 1, 3 or 4 bands (grey with
// alpha is widened to 4).
struct OmbrixVipsPicture;

struct OmbrixVipsApi {
  int abi;  // OMBRIX_VIPS_ABI
  // Starts libvips (once; later calls return the first result). Returns a status.
  int (*start)(void);
  // The class name of the loader that takes these bytes, or null.
  const char *(*findLoader)(const void *data, size_t size);
  int (*header)(const void *data, size_t size, int page, OmbrixVipsHeader *out);
  // Opens page `page` (1-based) or a thumbnail that fits width × height (never enlarged, never
  // auto-rotated): only the pipeline is built, the pixels come with read().
  int (*openPage)(const void *data, size_t size, int page, OmbrixVipsPicture **out, int *width, int *height,
                  int *bands);
  int (*openThumbnail)(const void *data, size_t size, int page, int width, int height, OmbrixVipsPicture **out,
                       int *outWidth, int *outHeight, int *bands);
  // Decodes the pixels into rows of width × bands bytes, `stride` bytes apart.
  int (*read)(OmbrixVipsPicture *picture, uint8_t *dest, size_t stride);
  void (*close)(OmbrixVipsPicture *picture);
  // Encodes tightly packed 8-bit rows (3 or 4 bands) by a suffix with options (".webp[Q=80]").
  int (*encode)(const uint8_t *pixels, int width, int height, int bands, const char *options, void **bytes,
                size_t *length);
  void (*freeBytes)(void *bytes);
  // What the last failed call of the calling thread was doing, and libvips' own message.
  const char *(*lastWhat)(void);
  const char *(*lastDetail)(void);
};

typedef const OmbrixVipsApi *(*OmbrixVipsEntry)(void);

}  // extern "C"
