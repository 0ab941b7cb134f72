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
#include <string_view>
#include <type_traits>

namespace velmora {

class ByteSearch {
 public:
  // Gets the bytes compared since the last call; false to end the search. Refers to a
  // callable object of the caller's, which must outlive the search, without a copy or
  // an allocation: a search of a short text costs little more than its memchr.
  class CountWork {
   public:
    template <typename Count, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Count>, CountWork>>>
    CountWork(Count&& count)  // NOLINT(google-explicit-constructor): made where it is passed
        : object_(const_cast<void*>(static_cast<const void*>(&count))),
          call_([](void* object, uint64_t bytes) {
            return (*static_cast<std::remove_reference_t<Count>*>(object))(bytes);
          }) {}
    bool operator()(uint64_t bytes) const { return call_(object_, bytes); }

   private:
    void* object_;
    bool (*call_)(void*, uint64_t);
  };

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
