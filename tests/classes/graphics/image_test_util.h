// Shared checks of the loader tests: loading from bytes, and the rule that every
// truncation and a sample of byte flips of a fixture fail cleanly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "classes/graphics/cjpg.h"
#include "classes/graphics/csurface.h"
#include "tests/support/image_writers.h"
#include "tests/support/memory_file.h"
#include "tests/support/peak_growth.h"

namespace velmora::test {

// A 32-bit pixel as it lies in memory: blue, green, red, alpha.
inline uint32_t Bgra(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
  return uint32_t{alpha} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

// A software surface that counts the pictures made in it.
class CountingSurface : public CSurface {
 public:
  bool Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) override {
    ++inits;
    return CSurface::Init(width, height, pixelBits, flags);
  }
  int inits = 0;
};

// The JPEG fails without a surface made for it, the peak of the process growing less
// than `allowedGrowthMiB` meanwhile.
inline void ExpectJpegRefusedBeforeDecoding(const Bytes& bytes, int64_t allowedGrowthMiB) {
  CJpg jpeg;
  CountingSurface surface;
  const int64_t growth =
      PeakGrowthMiB([&] { EXPECT_TRUE(jpeg.Decode(&surface, bytes.data(), bytes.size())); });
  EXPECT_LT(growth, allowedGrowthMiB);
  EXPECT_EQ(surface.inits, 0);
}

inline uint32_t PixelAt(ISurface& surface, int32_t x, int32_t y) {
  uint32_t value = 0;
  std::memcpy(&value, surface.GetRow(y) + x * 4, 4);
  return value;
}

// Every shorter prefix of the bytes fails; a sample of flipped bytes never crashes
// (the decoder may still accept a flip that leaves the file readable).
inline void ExpectTruncationsFailAndFlipsAreSafe(const Bytes& bytes,
                                                 const std::function<bool(const Bytes&)>& load) {
  ASSERT_FALSE(load(bytes)) << "the whole fixture must load";
  for (size_t length = 0; length < bytes.size(); ++length) {
    Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
    EXPECT_TRUE(load(prefix)) << "truncated to " << length << " of " << bytes.size() << " bytes";
  }
  const size_t step = bytes.size() / 97 + 1;
  for (size_t at = 0; at < bytes.size(); at += step) {
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      Bytes flipped = bytes;
      flipped[at] ^= mask;
      load(flipped);
    }
  }
}

}  // namespace velmora::test
