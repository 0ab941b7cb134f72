// Where an encoded PNG goes: bytes appended from the start, the storage doubling
// until they fit. A counting buffer stores nothing and only counts the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

class CPngWriteBuffer {
 public:
  explicit CPngWriteBuffer(size_t capacity = 0, bool countOnly = false);

  // Forgets the bytes written, keeping the storage.
  void Rewind() { used_ = 0; }
  // False when the storage could not grow: the bytes are then lost.
  bool Append(const uint8_t* bytes, size_t count);

  const uint8_t* GetData() const { return countOnly_ ? nullptr : storage_.data(); }
  size_t GetUsed() const { return used_; }
  size_t GetCapacity() const { return storage_.size(); }

 private:
  std::vector<uint8_t> storage_;
  size_t used_ = 0;
  bool countOnly_;
};

}  // namespace velmora
