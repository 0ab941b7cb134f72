// The work that a JPEG's scans ask of its decoder, told from the markers alone before
// anything is decoded. Each scan is one pass over every block of the components it
// names, however few bytes its data has: arithmetic coding codes a scan of empty
// blocks in a few bytes, so that a small file of many scans would cost minutes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

struct JpegComponentBlocks {
  int id = 0;           // the component identifier of the frame header
  uint64_t blocks = 0;  // its blocks in the picture
};

struct JpegScanWork {
  int32_t scans = 0;
  uint64_t blocks = 0;  // the blocks of all scans together
};

// Follows the markers from the start of the file as the decoder does: a scan's data
// runs to the first marker that is not a restart marker, bytes between segments that
// are no marker are skipped, and other segments are skipped by their length. Counting
// stops at the end marker, at the end of the data, and at what the decoder refuses (a
// scan header of a wrong length or naming no component of the frame, a marker it does
// not know): it reads no scan after that.
JpegScanWork CountJpegScanWork(const uint8_t* data, size_t size,
                               const std::vector<JpegComponentBlocks>& components);

}  // namespace velmora
