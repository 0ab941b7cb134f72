// Lines of text kept within a number of bytes: when a new line would pass it, the
// oldest whole lines go first, so that what is held is always the newest part, in order.
//
// The bytes live in one ring of the full size, taken at the first line and kept: once
// it is full, appending only moves the ring's start and never allocates.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

class CLineRing {
 public:
  explicit CLineRing(size_t capacity) : capacity_(capacity) {}

  // Adds text that ends with its line break. Text longer than the capacity keeps only
  // its end.
  void Append(std::string_view text);
  // The text held, oldest first.
  std::string Contents() const;
  // The text held, and forgets it.
  std::string Take();
  // Keeps the storage for the next lines.
  void clear();

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }

 private:
  // Makes room for `bytes` more: drops at least the oldest `bytes` and on to the end of
  // the line in which they end.
  void DropOldest(size_t bytes);
  char At(size_t offset) const { return ring_[(start_ + offset) % ring_.size()]; }

  size_t capacity_;
  // Below the capacity, the text lies in order from the ring's first byte.
  std::string ring_;
  size_t start_ = 0;
  size_t size_ = 0;
};

}  // namespace velmora
