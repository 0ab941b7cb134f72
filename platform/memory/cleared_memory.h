// Cleared memory for large blocks that may stay mostly unwritten (a glyph atlas page
// holds a few lines of glyphs for a long time): stands in for VirtualAlloc's committed,
// zeroed pages.
//
// Offers: a block of the given size whose bytes are all 0, taken straight from the
// system for large sizes, so that only the pages written to cost memory; small sizes
// come from the heap, cleared. The block goes back with its size.
// Does not: grow or move a block; clear a block again.
#pragma once

#include <cstddef>

namespace velmora::platform {

// Null when the memory cannot be had (or `bytes` is 0).
void* AllocateCleared(size_t bytes);
// Gives back a block of AllocateCleared with the size it was asked with; null is ignored.
void FreeCleared(void* block, size_t bytes);

}  // namespace velmora::platform
