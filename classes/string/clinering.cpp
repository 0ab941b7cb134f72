#include "classes/string/clinering.h"

#include <algorithm>
#include <cstring>

namespace velmora {

void CLineRing::Append(std::string_view text) {
  if (capacity_ == 0 || text.empty()) return;
  if (text.size() >= capacity_) {
    clear();
    text.remove_prefix(text.size() - capacity_);
  }
  if (ring_.size() < capacity_) {
    // The whole ring at once: growing it by doubling would hold twice its size at the end.
    if (ring_.capacity() < capacity_) ring_.reserve(capacity_);
    if (size_ + text.size() <= capacity_) {
      ring_.append(text);
      size_ += text.size();
      return;
    }
    ring_.resize(capacity_);
  }
  if (size_ + text.size() > capacity_) DropOldest(size_ + text.size() - capacity_);
  const size_t end = (start_ + size_) % capacity_;
  const size_t first = std::min(text.size(), capacity_ - end);
  std::memcpy(&ring_[end], text.data(), first);
  std::memcpy(&ring_[0], text.data() + first, text.size() - first);
  size_ += text.size();
}

void CLineRing::DropOldest(size_t bytes) {
  size_t dropped = std::min(bytes, size_);
  // On to the end of the line in which the cut falls, a stretch of the ring at a time.
  while (dropped < size_ && At(dropped - 1) != '\n') {
    const size_t at = (start_ + dropped) % capacity_;
    const size_t stretch = std::min(size_ - dropped, capacity_ - at);
    const char* from = &ring_[at];
    const void* lineEnd = std::memchr(from, '\n', stretch);
    dropped += lineEnd ? static_cast<size_t>(static_cast<const char*>(lineEnd) - from) + 1 : stretch;
  }
  start_ = (start_ + dropped) % capacity_;
  size_ -= dropped;
}

std::string CLineRing::Contents() const {
  std::string text;
  text.reserve(size_);
  const size_t first = std::min(size_, ring_.size() - start_);
  text.append(ring_, start_, first);
  text.append(ring_, 0, size_ - first);
  return text;
}

std::string CLineRing::Take() {
  std::string text = Contents();
  clear();
  return text;
}

void CLineRing::clear() {
  ring_.clear();
  start_ = 0;
  size_ = 0;
}

}  // namespace velmora
