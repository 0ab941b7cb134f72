#include "classes/graphics/jpegscanwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hostile_pictures.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace {

using test::Bytes;

// The one component of the hand-made grey pictures: id 1.
std::vector<JpegComponentBlocks> OneGreyComponent(uint64_t blocks) {
  return {{1, blocks}};
}

Bytes EncoderPixels(int width, int height, int components) {
  Bytes pixels;
  for (int i = 0; i < width * height * components; ++i)
    pixels.push_back(static_cast<uint8_t>(i * 37 + i / 7));
  return pixels;
}

// Where the header of scan `scan` (counted from 0) begins.
size_t ScanHeader(const Bytes& jpeg, int scan) {
  int seen = -1;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && ++seen == scan) return i;
  return jpeg.size();
}

// Puts `extra` right after the header of scan `scan`, where its data begins.
Bytes InsertAfterScanHeader(const Bytes& jpeg, int scan, const Bytes& extra) {
  const size_t header = ScanHeader(jpeg, scan);
  const size_t end = header + 2 + (size_t{jpeg[header + 2]} << 8 | jpeg[header + 3]);
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), jpeg.begin() + static_cast<long>(end), jpeg.end());
  return out;
}

TEST(JpegScanWork, CountsEveryScanWithTheBlocksOfItsComponents) {
  const auto usual = test::ArithmeticGreyJpeg(64, 32, test::UsualGreyScans(), 16);
  const auto repeated = test::ArithmeticGreyJpeg(64, 32, test::RepeatedScans(40), 16);
  // Inside a scan's data: a stuffed 0xFF, fill bytes before a restart marker, and the
  // restart marker itself go on with the scan; a comment that ends a scan is skipped
  // by its length, also when it holds what looks like a scan header.
  const Bytes insideData = InsertAfterScanHeader(repeated, 0, {0x12, 0xFF, 0x00, 0xFF, 0xFF, 0xD3, 0x34});
  const Bytes comment =
      InsertAfterScanHeader(repeated, 1, {0xFF, 0xFE, 0x00, 0x08, 0xFF, 0xDA, 0x00, 0x08, 1, 1});
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t scans;
    uint64_t blocks;
  } cases[] = {
      {"usual grey scans", usual, 6, 6 * 32},
      {"repeated scans", repeated, 40, 40 * 32},
      {"markers inside the data", insideData, 40, 40 * 32},
      {"a comment after a scan", comment, 40, 40 * 32},
      // Whatever follows the end marker is never read.
      {"scans after the end",
       [&] {
         Bytes bytes = usual;
         bytes.insert(bytes.end(), repeated.begin() + 2, repeated.end());
         return bytes;
       }(),
       6, 6 * 32},
      // The decoder stops at a scan naming no component of the frame, and at a scan
      // header that runs past the end of the data.
      {"an unknown component", InsertAfterScanHeader(usual, 2, {0xFF, 0xDA, 0, 8, 1, 9, 0, 1, 63, 0}), 3,
       3 * 32},
      {"a cut scan header", Bytes(usual.begin(), usual.begin() + static_cast<long>(ScanHeader(usual, 2) + 5)),
       2, 2 * 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JpegScanWork work = CountJpegScanWork(c.bytes.data(), c.bytes.size(), OneGreyComponent(32));
    EXPECT_EQ(work.scans, c.scans);
    EXPECT_EQ(work.blocks, c.blocks);
  }
}

TEST(JpegScanWork, FollowsWhatAnEncoderWrites) {
  // libjpeg's own progressive script: ten scans for colour, each component visited in
  // the DC scans and in its AC scans (the luma six times, each chroma four).
  const Bytes colour = test::WriteJpeg(32, 16, 3, EncoderPixels(32, 16, 3), {90, true, false});
  const std::vector<JpegComponentBlocks> components{{1, 8}, {2, 8}, {3, 8}};
  JpegScanWork work = CountJpegScanWork(colour.data(), colour.size(), components);
  EXPECT_EQ(work.scans, 10);
  EXPECT_EQ(work.blocks, 6u * 8 + 4u * 8 + 4u * 8);
  const Bytes baseline = test::WriteJpeg(32, 16, 3, EncoderPixels(32, 16, 3), 90);
  work = CountJpegScanWork(baseline.data(), baseline.size(), components);
  EXPECT_EQ(work.scans, 1);
  EXPECT_EQ(work.blocks, 24u);
  const Bytes grey = test::WriteJpeg(32, 16, 1, EncoderPixels(32, 16, 1), {90, true, true});
  work = CountJpegScanWork(grey.data(), grey.size(), OneGreyComponent(8));
  EXPECT_EQ(work.scans, 6);
  EXPECT_EQ(work.blocks, 48u);
}

}  // namespace
}  // namespace velmora
