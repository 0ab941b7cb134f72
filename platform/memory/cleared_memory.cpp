#include "platform/memory/cleared_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace velmora::platform {
namespace {

// From here on a block is mapped on its own. The heap would hand back a block that was
// freed before and clear it by writing every byte, which makes every page resident.
constexpr size_t kMappedFrom = 64 * 1024;

}  // namespace

void* AllocateCleared(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < kMappedFrom) return std::calloc(bytes, 1);
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void FreeCleared(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kMappedFrom)
    std::free(block);
  else
    munmap(block, bytes);
}

}  // namespace velmora::platform
