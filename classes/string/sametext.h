// Equality of two texts, compared in place: for the short names the engine compares on
// every block (script files, commands), a library call costs more than the comparison.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace velmora {

inline bool SameText(const std::string& a, const std::string& b) {
  const size_t size = a.size();
  if (size != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t left;
    uint64_t right;
    std::memcpy(&left, x + at, 8);
    std::memcpy(&right, y + at, 8);
    if (left != right) return false;
  }
  for (; at < size; ++at) {
    if (x[at] != y[at]) return false;
  }
  return true;
}

}  // namespace velmora
