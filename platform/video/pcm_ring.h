// The decoded sound between the decoder thread (the only writer) and the game thread
// (the only reader): a ring of bytes whose two positions are atomics, so that neither
// side ever waits for the other.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velmora::platform::video {

class PcmRing {
 public:
  explicit PcmRing(size_t capacity) : bytes_(capacity) {}

  size_t Capacity() const { return bytes_.size(); }
  // Reader's view: bytes ready to be read.
  size_t Available() const {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
  }
  // Writer's view: bytes that fit.
  size_t Room() const {
    return bytes_.size() - (written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
  }

  // Writes what fits of `count` bytes; the number written.
  size_t Write(const uint8_t* from, size_t count) {
    count = std::min(count, Room());
    const size_t at = written_.load(std::memory_order_relaxed);
    Copy(at, count,
         [&](size_t offset, size_t done, size_t n) { std::memcpy(&bytes_[offset], from + done, n); });
    written_.store(at + count, std::memory_order_release);
    return count;
  }

  // Reads up to `count` bytes; the number read.
  size_t Read(uint8_t* to, size_t count) {
    count = std::min(count, Available());
    const size_t at = read_.load(std::memory_order_relaxed);
    Copy(at, count,
         [&](size_t offset, size_t done, size_t n) { std::memcpy(to + done, &bytes_[offset], n); });
    read_.store(at + count, std::memory_order_release);
    return count;
  }

 private:
  // Calls `copy` (ring offset, bytes done, bytes) for the one or two spans of a run.
  template <typename Copier>
  void Copy(size_t position, size_t count, Copier&& copy) {
    const size_t offset = position % bytes_.size();
    const size_t first = std::min(count, bytes_.size() - offset);
    if (first != 0) copy(offset, 0, first);
    if (count > first) copy(0, first, count - first);
  }

  std::vector<uint8_t> bytes_;
  // Totals since the start; the ring offset is the total modulo the capacity.
  std::atomic<size_t> written_{0};
  std::atomic<size_t> read_{0};
};

}  // namespace velmora::platform::video
