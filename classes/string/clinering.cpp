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
  while (dropped < size_ && At(dropped - 1) != '\n') ++dropped;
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
