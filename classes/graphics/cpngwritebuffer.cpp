/*
 * Appends bytes at the used end of a vector, or only counts them. Growth doubles from the current
 * size, or from 1, so 5 bytes into an empty store grow it to 1, 2, 4 and then 8.
 */
#include "classes/graphics/cpngwritebuffer.h"

#include <cstring>
#include <new>

namespace velmora {

CPngWriteBuffer::CPngWriteBuffer(size_t capacity, bool countOnly) : countOnly_(countOnly) {
  if (!countOnly_) storage_.resize(capacity);
}

bool CPngWriteBuffer::Append(const uint8_t* bytes, size_t count) {
  if (countOnly_) {
    used_ += count;
    return true;
  }
  if (count > storage_.size() - used_) {
    size_t capacity = storage_.empty() ? 1 : storage_.size();
    while (capacity - used_ < count) {
      // Doubling past half of SIZE_MAX would wrap.
      if (capacity > SIZE_MAX / 2) return false;
      capacity *= 2;
    }
    try {
      storage_.resize(capacity);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  std::memcpy(storage_.data() + used_, bytes, count);
  used_ += count;
  return true;
}

}  // namespace velmora
