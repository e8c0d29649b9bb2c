// The process heap and large pictures.
//
// glibc keeps freed memory in its heaps, and a heap gives memory back to the system only from its
// top. It also raises the size from which blocks are mapped on their own each time such a block is
// freed (up to 32 MB), so after the first large picture the file contents and decoded pages of the
// next ones live in the heaps and stay there after the user moved on. The viewer goes through
// pictures of hundreds of megabytes: these keep its memory close to where it started.
#pragma once

namespace ombrix {

// Blocks from 1 MiB up are mapped on their own from now on (freeing one gives its memory back at
// once), whatever was freed before. Call once, early in main.
void mapLargeBlocks();

// Gives the free memory inside the heaps back to the system: after a large picture was dropped,
// the small blocks that went with it leave whole free pages behind.
void returnFreeHeapMemory();

}  // namespace ombrix
