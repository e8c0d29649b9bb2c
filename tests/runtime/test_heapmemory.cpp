// Large blocks are mapped on their own, so a picture's memory goes back to the system when it goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/runtime/heapmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OMBRIX_OWN_ALLOCATOR 1  // the sanitizers replace malloc: nothing to see here
#endif

using namespace ombrix;

#if defined(__GLIBC__) && !defined(OMBRIX_OWN_ALLOCATOR)
TEST(HeapMemory, BlocksFromOneMebibyteUpAreMappedEvenAfterALargeBlockWasFreed) {
  // Freeing a mapped block of 24 MB would make glibc keep the later blocks below that size in its
  // heaps (its threshold follows the largest mapped block freed).
  mapLargeBlocks();
  void *big = std::malloc(24 << 20);
  ASSERT_NE(big, nullptr);
  std::memset(big, 1, 4096);
  std::free(big);
  const size_t mappedBefore = mallinfo2().hblkhd;
  void *page = std::malloc(2 << 20);
  ASSERT_NE(page, nullptr);
  EXPECT_GE(mallinfo2().hblkhd, mappedBefore + (2 << 20));
  std::free(page);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);  // freed: back to the system at once
  returnFreeHeapMemory();
}
#endif
