// A byte search whose time grows with the lengths of the texts, never with their
// product, and whose work is counted as it goes.
//
// std::string::find compares the whole pattern again at every offset: sixteen
// megabytes of "a" searched for eight megabytes of "a" and a "b" take hours. Here a
// pattern of up to kShortPattern bytes is looked for as find does (where its first
// byte stands, found by memchr), a window of kWindow offsets at a time, and a longer
// one by the two-way algorithm (Crochemore and Perrin), which compares at most about
// twice the text's length and holds nothing but a few counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace velmora {

class ByteSearch {
 public:
  // Gets the bytes compared since the last call; false to end the search.
  using CountWork = std::function<bool(uint64_t bytes)>;

  static constexpr size_t kShortPattern = 256;
  static constexpr size_t kWindow = size_t{1} << 20;
  // Work is handed to CountWork in parts of about this many bytes.
  static constexpr uint64_t kWorkBetweenCounts = uint64_t{64} << 10;

  // The first offset of `pattern` in `text` (std::string::npos when there is none; the
  // empty pattern is at 0), as std::string::find gives it. When CountWork ends the
  // search: npos, and *ended is true.
  static size_t Find(std::string_view text, std::string_view pattern, const CountWork& countWork,
                     bool* ended);
};

}  // namespace velmora
