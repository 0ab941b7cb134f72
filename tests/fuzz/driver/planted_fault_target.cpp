// A fuzz target with a planted fault, for the test that the driver keeps the input
// that crashed: an input that begins with "crash" reads past the end of a heap block
// (which AddressSanitizer reports), or, in a build without it, dies of a segment
// violation.
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
