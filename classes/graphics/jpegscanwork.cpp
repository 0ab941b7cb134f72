#include "classes/graphics/jpegscanwork.h"

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
constexpr int kTemporary = 0x01;
constexpr size_t kMaxComponentsInScan = 4;

bool IsRestart(int marker) {
  return marker >= 0xD0 && marker <= 0xD7;
}

// Markers followed by a segment that begins with its length: frame headers and the
// tables, restart interval, line count, application segments and comments.
bool HasLength(int marker) {
  return (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xDB && marker <= 0xDD) ||
         (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// The next marker from `at`, which it leaves after the marker's code; -1 at the end of
// the data. A 0xFF before 0 is a data byte, and 0xFF before 0xFF a fill byte.
int NextMarker(const uint8_t* data, size_t size, size_t& at) {
  while (at < size) {
    const void* found = std::memchr(data + at, 0xFF, size - at);
    if (!found) break;
    at = static_cast<size_t>(static_cast<const uint8_t*>(found) - data) + 1;
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) break;
    const int code = data[at++];
    if (code != 0) return code;
  }
  at = size;
  return -1;
}

// The blocks a scan header names; false when the decoder would refuse it.
bool ScanBlocks(const uint8_t* segment, size_t length, const std::vector<JpegComponentBlocks>& components,
                uint64_t& blocks) {
  const size_t count = length >= 3 ? segment[2] : 0;
  if (count < 1 || count > kMaxComponentsInScan || length != count * 2 + 6) return false;
  blocks = 0;
  for (size_t i = 0; i < count; ++i) {
    const int id = segment[3 + i * 2];
    auto component = std::find_if(components.begin(), components.end(),
                                  [id](const JpegComponentBlocks& c) { return c.id == id; });
    if (component == components.end()) return false;
    blocks += component->blocks;
  }
  return true;
}

}  // namespace

JpegScanWork CountJpegScanWork(const uint8_t* data, size_t size,
                               const std::vector<JpegComponentBlocks>& components) {
  JpegScanWork work;
  size_t at = 2;  // after the start-of-image marker
  for (;;) {
    const int marker = NextMarker(data, size, at);
    if (marker < 0 || marker == kEndOfImage) break;
    if (IsRestart(marker) || marker == kTemporary) continue;
    if (marker != kStartOfScan && !HasLength(marker)) break;
    if (size - at < 2) break;
    // The decoder skips at least the length itself, whatever it says.
    const size_t length = std::max<size_t>(size_t{data[at]} << 8 | data[at + 1], 2);
    if (length > size - at) break;
    if (marker == kStartOfScan) {
      uint64_t blocks = 0;
      if (!ScanBlocks(data + at, length, components, blocks)) break;
      ++work.scans;
      work.blocks += blocks;
    }
    at += length;
  }
  return work;
}

}  // namespace velmora
