// Small picture files that claim far more than they hold, for the tests of the image
// readers: each is a few hundred bytes and would cost gigabytes or minutes to a reader
// that believed its header.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/image_writers.h"

namespace velmora::test {

// A 1 x 1 PNG, then a text chunk ("tEXt", "zTXt" or "iTXt") whose length claims
// 0x6000000A bytes of which 10 follow, and the file ends.
Bytes PngWithLyingTextChunk(const std::string& chunkType);

// A PNG claiming width x height RGBA pixels whose data holds `rows` rows of them.
Bytes PngClaimingRows(uint32_t width, uint32_t height, uint32_t rows);

// A grey JPEG claiming width x height pixels whose entropy data is `dataBytes` zero
// bytes (a few blocks) before its end marker: baseline, progressive with one DC scan,
// or arithmetic-coded (whose decoder makes the missing data zeros without a word).
enum class JpegCoding { kBaseline, kProgressive, kArithmetic };
Bytes JpegClaimingSize(uint16_t width, uint16_t height, JpegCoding coding, size_t dataBytes);

}  // namespace velmora::test
