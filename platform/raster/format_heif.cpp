// HEIF and AVIF: recognised by their file type box; header and pixels through libvips.
#include <cstring>

#include "platform/raster/readerkit.h"

namespace ombrix::raster::detail {

namespace {

bool heifSniff(const uint8_t *d, size_t n) {
  if (n < 12 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
  static const char *const brands[] = {"heic", "heix", "hevc", "heim", "heis",
                                       "mif1", "msf1", "avif", "avis"};
  for (const char *b : brands)
    if (std::memcmp(d + 8, b, 4) == 0) return true;
  return false;
}

}  // namespace

constinit const Reader heifReader{"heif", heifSniff, vipsInfo, nullptr};

}  // namespace ombrix::raster::detail
