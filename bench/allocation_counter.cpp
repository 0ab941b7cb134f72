#include "bench/allocation_counter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

thread_local int64_t allocations = 0;
thread_local int64_t heldBytes = 0;
thread_local int64_t peakHeldBytes = 0;

}  // namespace

// The operators stay out of line: where this compiler inlines one of them and not the
// other, it takes their malloc and free for a mismatch with operator new or delete
// (-Wmismatched-new-delete).
__attribute__((noinline)) void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (!memory) throw std::bad_alloc();
  ++allocations;
  heldBytes += static_cast<int64_t>(malloc_usable_size(memory));
  if (heldBytes > peakHeldBytes) peakHeldBytes = heldBytes;
  return memory;
}
__attribute__((noinline)) void operator delete(void* memory) noexcept {
  if (memory) heldBytes -= static_cast<int64_t>(malloc_usable_size(memory));
  std::free(memory);
}
__attribute__((noinline)) void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}

namespace velmora::bench {

int64_t AllocationsOfThisThread() {
  return allocations;
}

int64_t HeldBytesOfThisThread() {
  return heldBytes;
}

void ResetPeakHeldBytes() {
  peakHeldBytes = heldBytes;
}

int64_t PeakHeldBytesOfThisThread() {
  return peakHeldBytes;
}

}  // namespace velmora::bench
