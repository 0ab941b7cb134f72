#include "classes/string/bytesearch.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velmora {
namespace {

constexpr size_t kNone = std::string::npos;

// Hands the work to the caller's count in parts: a call per comparison would cost more
// than the comparison.
class WorkMeter {
 public:
  explicit WorkMeter(const ByteSearch::CountWork& countWork) : countWork_(countWork) {}

  bool Add(uint64_t bytes) {
    pending_ += bytes;
    return pending_ < ByteSearch::kWorkBetweenCounts || Flush();
  }
  bool Flush() {
    const uint64_t bytes = pending_;
    pending_ = 0;
    if (!ended_ && !countWork_(bytes)) ended_ = true;
    return !ended_;
  }
  bool Ended() const { return ended_; }

 private:
  const ByteSearch::CountWork& countWork_;
  uint64_t pending_ = 0;
  bool ended_ = false;
};

// The start of the pattern's right half in a critical factorization, and the period of
// that half: the later of the two maximal suffixes, by the byte order and by its reverse.
// The positions start one before the pattern (the largest size_t) and wrap, as the
// algorithm is written.
size_t CriticalFactorization(const unsigned char* pattern, size_t length, size_t* period) {
  size_t ends[2];
  size_t periods[2];
  for (int reversed = 0; reversed < 2; ++reversed) {
    size_t maxSuffix = kNone;
    size_t j = 0;
    size_t k = 1;
    size_t p = 1;
    while (j + k < length) {
      const unsigned char a = pattern[j + k];
      const unsigned char b = pattern[maxSuffix + k];
      if (reversed ? b < a : a < b) {
        j += k;
        k = 1;
        p = j - maxSuffix;
      } else if (a == b) {
        if (k != p) {
          ++k;
        } else {
          j += p;
          k = 1;
        }
      } else {
        maxSuffix = j++;
        k = p = 1;
      }
    }
    ends[reversed] = maxSuffix;
    periods[reversed] = p;
  }
  const int later = ends[1] + 1 < ends[0] + 1 ? 0 : 1;
  *period = periods[later];
  return ends[later] + 1;
}

// The two-way search of a pattern of at least one byte, counting every comparison.
size_t TwoWay(const unsigned char* text, size_t textLength, const unsigned char* pattern, size_t length,
              WorkMeter& meter) {
  if (length > textLength) return kNone;
  size_t period = 0;
  const size_t suffix = CriticalFactorization(pattern, length, &period);
  if (!meter.Add(2 * uint64_t{length} + suffix)) return kNone;
  const size_t last = textLength - length;
  if (std::memcmp(pattern, pattern + period, suffix) == 0) {
    // A periodic pattern: the part of the period known to match is not compared again.
    size_t memory = 0;
    for (size_t j = 0; j <= last;) {
      size_t i = std::max(suffix, memory);
      const size_t from = i;
      while (i < length && pattern[i] == text[i + j]) ++i;
      if (!meter.Add(i - from + 1)) return kNone;
      if (i >= length) {
        i = suffix - 1;
        const size_t right = i;
        while (memory < i + 1 && pattern[i] == text[i + j]) --i;
        if (!meter.Add(right - i + 1)) return kNone;
        if (i + 1 < memory + 1) return j;
        j += period;
        memory = length - period;
      } else {
        j += i - suffix + 1;
        memory = 0;
      }
    }
    return kNone;
  }
  period = std::max(suffix, length - suffix) + 1;
  for (size_t j = 0; j <= last;) {
    size_t i = suffix;
    while (i < length && pattern[i] == text[i + j]) ++i;
    if (!meter.Add(i - suffix + 1)) return kNone;
    if (i >= length) {
      i = suffix - 1;
      const size_t right = i;
      while (i != kNone && pattern[i] == text[i + j]) --i;
      if (!meter.Add(right - i + 1)) return kNone;
      if (i == kNone) return j;
      j += period;
    } else {
      j += i - suffix + 1;
    }
  }
  return kNone;
}

// A short pattern is looked for where its first byte stands (memchr, which goes through
// the text many bytes at a time) and compared there; it may be compared at every offset,
// a few hundred bytes each time at most. A window of offsets at a time, each counted
// before it is searched.
size_t WindowedSearch(std::string_view text, std::string_view pattern, WorkMeter& meter) {
  if (pattern.size() > text.size()) return kNone;
  const size_t last = text.size() - pattern.size();
  const unsigned char first = static_cast<unsigned char>(pattern[0]);
  for (size_t start = 0; start <= last; start += ByteSearch::kWindow) {
    const size_t starts = std::min(ByteSearch::kWindow, last - start + 1);
    if (!meter.Add(starts + pattern.size())) return kNone;
    const char* at = text.data() + start;
    const char* end = at + starts;
    while (at < end) {
      at = static_cast<const char*>(std::memchr(at, first, static_cast<size_t>(end - at)));
      if (!at) break;
      if (std::memcmp(at + 1, pattern.data() + 1, pattern.size() - 1) == 0)
        return static_cast<size_t>(at - text.data());
      ++at;
    }
  }
  return kNone;
}

}  // namespace

size_t ByteSearch::Find(std::string_view text, std::string_view pattern, const CountWork& countWork,
                        bool* ended) {
  *ended = false;
  if (pattern.empty()) return 0;
  WorkMeter meter(countWork);
  const size_t found =
      pattern.size() <= kShortPattern
          ? WindowedSearch(text, pattern, meter)
          : TwoWay(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                   reinterpret_cast<const unsigned char*>(pattern.data()), pattern.size(), meter);
  if (!meter.Ended()) meter.Flush();
  *ended = meter.Ended();
  return *ended ? kNone : found;
}

}  // namespace velmora
