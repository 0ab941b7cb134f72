#include "platform/memory/cleared_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace velmora::platform {
namespace {

// How many pages of the block are resident now.
size_t ResidentPages(void* block, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  if (mincore(block, bytes, resident.data()) != 0) return SIZE_MAX;
  size_t count = 0;
  for (unsigned char flags : resident) count += flags & 1;
  return count;
}

bool AllZero(const void* block, size_t bytes) {
  const auto* data = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (data[i]) return false;
  return true;
}

// A large block costs memory only where it is written, however much the heap held
// and freed before.
TEST(ClearedMemory, LargeBlockTakesPagesOnlyWhereWritten) {
  constexpr size_t kBytes = 1 << 20;
  std::vector<uint8_t*> used;
  for (int i = 0; i < 4; ++i) used.push_back(new uint8_t[kBytes]);
  for (uint8_t* block : used) std::memset(block, 0xA5, kBytes), delete[] block;

  void* block = AllocateCleared(kBytes);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ResidentPages(block, kBytes), 0u);
  static_cast<uint8_t*>(block)[10] = 1;
  const size_t pages = kBytes / static_cast<size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_GE(ResidentPages(block, kBytes), 1u);
  EXPECT_LT(ResidentPages(block, kBytes), pages / 4);
  static_cast<uint8_t*>(block)[10] = 0;
  EXPECT_TRUE(AllZero(block, kBytes));
  FreeCleared(block, kBytes);
}

TEST(ClearedMemory, EverySizeComesCleared) {
  for (size_t bytes : {size_t{1}, size_t{4096}, size_t{64 * 1024 - 1}, size_t{64 * 1024}, size_t{300000}}) {
    // A freed block of the same size, dirty, is what the heap would hand out next.
    auto* dirty = new uint8_t[bytes];
    std::memset(dirty, 0xFF, bytes);
    delete[] dirty;
    void* block = AllocateCleared(bytes);
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_TRUE(AllZero(block, bytes)) << bytes;
    FreeCleared(block, bytes);
  }
  EXPECT_EQ(AllocateCleared(0), nullptr);
  FreeCleared(nullptr, 100);  // ignored
}

}  // namespace
}  // namespace velmora::platform
