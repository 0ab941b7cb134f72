// A fuzz target with planted faults, for the tests of the driver: an input that begins
// with "crash" reads past the end of a heap block (which AddressSanitizer reports), one
// that begins with "overflow" overflows a signed addition (which the undefined-behaviour
// sanitizer reports); in a build without them either dies of a segment violation. One
// that begins with "unreached" stops in front of the parser; every other one reaches it.
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 9 && std::memcmp(data, "unreached", 9) == 0) return 0;
  velmora::fuzz::MarkReached();
  if (size >= 8 && std::memcmp(data, "overflow", 8) == 0) {
    // Undefined behaviour, which the undefined-behaviour sanitizer reports and ends;
    // in a build without it, a segment violation.
#if defined(__SANITIZE_ADDRESS__)
    volatile int32_t large = INT32_MAX;
    volatile int32_t sum = large + static_cast<int32_t>(size);
    (void)sum;
#endif
    std::raise(SIGSEGV);
  }
  if (size < 5 || std::memcmp(data, "crash", 5) != 0) return 0;
#if defined(__SANITIZE_ADDRESS__)
  std::vector<uint8_t> copy(data, data + size);
  volatile uint8_t beyond = copy.data()[copy.size() + 8];
  (void)beyond;
#else
  std::raise(SIGSEGV);
#endif
  return 0;
}
