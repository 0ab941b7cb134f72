// The scans that libjpeg itself reads of a JPEG, and the blocks they visit together:
// the work a decode of the file costs, counted by the decoder without making the
// picture. The fuzz targets of the picture readers hold a decode to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::test {

struct JpegDecoderScans {
  bool started = false;  // libjpeg took the header and began to read the scans
  uint64_t pictureBlocks = 0;
  uint64_t scanBlocks = 0;
  int32_t scans = 0;
};

// Reads the scans until the end of the data, an error, or the first scan that takes
// the blocks visited past `maxPasses` times the picture's (which is counted): counting
// costs no more than that.
JpegDecoderScans CountScansAsDecoded(const uint8_t* data, size_t size, uint64_t maxPasses);

}  // namespace velmora::test
