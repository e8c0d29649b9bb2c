#include "platform/runtime/heapmemory.h"

#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ombrix {

void mapLargeBlocks() {
#if defined(__GLIBC__)
  // A fixed threshold also switches off glibc's raising of it.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void returnFreeHeapMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace ombrix
