// Small picture files that claim far more than they hold, for the tests of the image
// readers: each is a few hundred bytes and would cost gigabytes or minutes to a reader
// that believed its header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/image_writers.h"

namespace velmora::test {

// A 1 x 1 PNG, then a text chunk ("tEXt", "zTXt" or "iTXt") whose length claims
// 0x6000000A bytes of which 10 follow, and the file ends.
Bytes PngWithLyingTextChunk(const std::string& chunkType);

// A PNG claiming width x height RGBA pixels whose data holds `rows` rows of them.
Bytes PngClaimingRows(uint32_t width, uint32_t height, uint32_t rows);

// A width x height RGBA PNG whose image data is a deflate run of zeros: every row of it
// is there, and 16384 x 16383 take a little over a megabyte of file for a gigabyte of
// picture.
Bytes ZeroRowsPng(uint32_t width, uint32_t height);

// A grey JPEG claiming width x height pixels whose entropy data is `dataBytes` zero
// bytes (a few blocks) before its end marker: baseline, progressive with one DC scan,
// or arithmetic-coded (whose decoder makes the missing data zeros without a word).
enum class JpegCoding { kBaseline, kProgressive, kArithmetic };
Bytes JpegClaimingSize(uint16_t width, uint16_t height, JpegCoding coding, size_t dataBytes);

// A scan of a progressive JPEG: its band of coefficients and the bits it codes.
struct JpegScanBand {
  uint8_t first, last;  // coefficients, 0 for the DC one
  uint8_t high, low;    // successive approximation: the bit before, the bit now
};
// The scans of an encoder's grey progressive picture: six, each over every block.
std::vector<JpegScanBand> UsualGreyScans();
// The DC scan, then every AC coefficient again and again: `count` scans in all.
std::vector<JpegScanBand> RepeatedScans(int count);
// A grey, progressive, arithmetic-coded JPEG of width x height with the scans, whose
// only data are `dataBytes` zero bytes in the first scan. Arithmetic coding lets every
// scan end where it begins (the decoder supplies zeros), yet each makes the decoder
// visit every block: a few KB ask the work of all its scans over all its blocks.
Bytes ArithmeticGreyJpeg(uint16_t width, uint16_t height, const std::vector<JpegScanBand>& scans,
                         size_t dataBytes);
// The two such files a reader that decodes before it makes the surface spends seconds
// and gigabytes on: 65496 x 8192 with the usual scans (12 KB), wider than any device's
// largest texture side, and 32768 x 16384 with 100 scans (10 KB).
Bytes WideScansJpeg();
Bytes ManyScansJpeg();

// The text as a zlib stream, as PNG's compressed text chunks hold it.
Bytes Deflated(const std::string& text);

// A 4 x 4 RGBA PNG with `chunks` zTXt chunks (keywords "t0", "t1", ...) before its
// picture, each inflating to `textBytes` letters: 64 of 4 MiB take 262 KB.
Bytes PngWithCompressedTexts(int chunks, size_t textBytes);

}  // namespace velmora::test
