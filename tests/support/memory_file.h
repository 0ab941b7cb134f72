// A file over bytes in memory, for decoders under test and fuzzing: reads, seeks and
// sizes as a file on disk would, without touching the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "classes/file/cfile.h"

namespace velmora::test {

class MemoryFile : public CFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit MemoryFile(const std::vector<uint8_t>& bytes) : MemoryFile(bytes.data(), bytes.size()) {}

  uint32_t Read(void* buffer, uint32_t count) override {
    const size_t n = std::min<size_t>(count, size_ - position_);
    if (n) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }
  int32_t Seek(int32_t offset, int32_t origin) override {
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(position_) : int64_t(size_);
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(size_)) return -1;
    position_ = static_cast<size_t>(target);
    return 0;
  }
  int32_t Tell() override { return static_cast<int32_t>(position_); }
  int32_t GetSize() override { return static_cast<int32_t>(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace velmora::test
