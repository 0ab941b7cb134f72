/*
 * Checks the resampler that maps source pixels onto a target along a walk in 16.16 fixed point.
 * The walk gives a start (u, v) and the change in each per target column (uStepX, vStepX) and per
 * target row (uStepY, vStepY). Most tests fill a target with Resample and another with
 * ResampleReference from the same inputs and require equal bytes. The whole-pixel test and the
 * bounds test check the reference against bytes worked out by hand. The source has inclusive
 * bounds, four or one bytes per pixel, and an optional one-byte mask per pixel.
 */
#include "classes/layer/pixels/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace velmora {
namespace {

TEST(ResampleTest, TheFastResamplerGivesTheReferenceBytesOnRandomWalks) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    // Every fifth round uses one byte per pixel, and the rest use four.
    const int32_t bpp = round % 5 == 0 ? 1 : 4;
    const int32_t width = 1 + static_cast<int32_t>(random() % 40);
    const int32_t height = 1 + static_cast<int32_t>(random() % 30);
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * bpp));
    std::vector<uint8_t> mask(static_cast<size_t>(width * height));
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(byte(random));
    for (uint8_t& b : mask) b = static_cast<uint8_t>(byte(random));
    ResampleSource source;
    source.pixels = pixels.data();
    source.pitch = width * bpp;
    source.bytesPerPixel = bpp;
    // The mask is used only with four bytes per pixel, and only in odd rounds.
    if (bpp == 4 && round % 2) {
      source.mask = mask.data();
      source.maskPitch = width;
    }
    source.left = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    source.top = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    // Right and bottom fall between left/top and the last column/row, so the inclusive bounds are
    // never empty and never pass the buffer.
    source.right = source.left + static_cast<int32_t>(random() % static_cast<uint32_t>(width - source.left));
    source.bottom = source.top + static_cast<int32_t>(random() % static_cast<uint32_t>(height - source.top));

    ResampleWalk walk;
    // Starts run from 8 pixels before the picture to 48 past it, which lies beyond the widest
    // source of 40. Steps run up to 3 pixels either way, so walks can run backward, rotate and
    // leave the bounds.
    std::uniform_int_distribution<int32_t> start(-0x80000, 0x300000);
    std::uniform_int_distribution<int32_t> step(-0x30000, 0x30000);
    walk.u = start(random);
    walk.v = start(random);
    walk.uStepX = step(random);
    walk.vStepX = step(random);
    walk.uStepY = step(random);
    walk.vStepY = step(random);

    const int32_t outWidth = 1 + static_cast<int32_t>(random() % 50);
    const int32_t outHeight = 1 + static_cast<int32_t>(random() % 20);
    // Both targets start filled with 0xCD, so bytes that one resampler leaves unwritten must also
    // be left unwritten by the other.
    std::vector<uint8_t> expected(static_cast<size_t>(outWidth * outHeight * bpp), 0xCD);
    std::vector<uint8_t> actual = expected;
    ResampleTarget target{expected.data(), outWidth * bpp, outWidth, outHeight};
    // Filtering is off every third round, so both sampling paths are compared.
    const bool filter = round % 3 != 0;
    ResampleReference(target, source, walk, filter);
    target.pixels = actual.data();
    // The same target is reused with only its pixel pointer moved, so pitch and size stay
    // identical between the two runs.
    Resample(target, source, walk, filter);
    ASSERT_EQ(actual, expected) << "round " << round;
  }
}

// At whole-pixel positions the three neighbours' weights of 1 add less than one step:
// the filter gives the source bytes, whatever the neighbours hold, in both resamplers.
TEST(ResampleTest, AtWholePixelPositionsTheFilterGivesTheSourceBytes) {
  constexpr int32_t kWidth = 9, kHeight = 6;
  std::mt19937 random(5);
  for (const int32_t bpp : {4, 1}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth * kHeight * bpp));
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(random());
    ResampleSource source;
    source.pixels = pixels.data();
    source.pitch = kWidth * bpp;
    source.bytesPerPixel = bpp;
    source.right = kWidth - 1;
    source.bottom = kHeight - 1;
    // Straight, and mirrored in both directions, from a whole-pixel start.
    for (const int32_t step : {0x10000, -0x10000}) {
      ResampleWalk walk;
      // A mirrored walk starts at the last column and row, for example (9 - 1) << 16 = 8 pixels
      // across, and steps back one pixel at a time.
      walk.u = step > 0 ? 0 : (kWidth - 1) << 16;
      walk.v = step > 0 ? 0 : (kHeight - 1) << 16;
      walk.uStepX = walk.vStepY = step;
      std::vector<uint8_t> out(pixels.size());
      ResampleTarget target{out.data(), kWidth * bpp, kWidth, kHeight};
      for (const bool fast : {false, true}) {
        std::fill(out.begin(), out.end(), 0xCD);
        if (fast) {
          Resample(target, source, walk, true);
        } else {
          ResampleReference(target, source, walk, true);
        }
        for (int32_t y = 0; y < kHeight; ++y)
          for (int32_t x = 0; x < kWidth; ++x) {
            // This maps back to the source pixel each output pixel must copy: with step -0x10000,
            // x 0 reads column 8 and y 0 reads row 5.
            const int32_t sx = step > 0 ? x : kWidth - 1 - x, sy = step > 0 ? y : kHeight - 1 - y;
            for (int32_t b = 0; b < bpp; ++b)
              ASSERT_EQ(out[static_cast<size_t>((y * kWidth + x) * bpp + b)],
                        pixels[static_cast<size_t>((sy * kWidth + sx) * bpp + b)])
                  << "bpp " << bpp << " step " << step << " fast " << fast << " at " << x << "," << y;
          }
      }
    }
  }
}

// Layers drawn unscaled and unrotated take the copy of rows: from every side of the
// bounds, beyond them, near the wrap of the coordinates, with and without mask and
// filter, and at starts between pixels, the bytes are the definition's.
TEST(ResampleTest, StraightWalksGiveTheReferenceBytes) {
  constexpr int32_t kWidth = 23, kHeight = 11;
  std::mt19937 random(17);
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth * kHeight * 4));
  std::vector<uint8_t> mask(static_cast<size_t>(kWidth * kHeight));
  for (uint8_t& b : pixels) b = static_cast<uint8_t>(random());
  for (uint8_t& b : mask) b = static_cast<uint8_t>(random());
  const int32_t kNearTheWrap = 0x7FF00000;
  // (start u, start v) in 16.16; fractions below the top eight bits are unseen by the
  // filter, those in them are not a whole pixel.
  const std::vector<std::pair<int32_t, int32_t>> starts = {
      {0, 0},           {3 << 16, 2 << 16}, {-(5 << 16), -(4 << 16)}, {15 << 16, 6 << 16}, {-(40 << 16), 0},
      {0, 30 << 16},    {0x100FF, 0x200FF}, {0x18000, 0x10000},       {kNearTheWrap, 0},   {0, kNearTheWrap},
      {-0x7FFF0000, 0},
  };
  for (const int32_t bpp : {4, 1}) {
    for (const bool masked : {false, true}) {
      // A mask pairs only with four bytes per pixel, so the one-byte masked case is skipped.
      if (masked && bpp == 1) continue;
      ResampleSource source;
      source.pixels = pixels.data();
      source.pitch = kWidth * bpp;
      source.bytesPerPixel = bpp;
      source.mask = masked ? mask.data() : nullptr;
      source.maskPitch = kWidth;
      // The bounds sit inside the buffer on every side, so starts before, inside and past them
      // probe every edge of the copy.
      source.left = 2;
      source.top = 1;
      source.right = kWidth - 3;
      source.bottom = kHeight - 2;
      for (const auto& [u, v] : starts) {
        for (const bool filter : {true, false}) {
          ResampleWalk walk;
          walk.u = u;
          walk.v = v;
          constexpr int32_t kOutWidth = 17, kOutHeight = 9;
          // Each combination of layout, start and filter is checked separately, and the failure
          // message names it.
          std::vector<uint8_t> expected(static_cast<size_t>(kOutWidth * kOutHeight * bpp), 0xCD);
          std::vector<uint8_t> actual = expected;
          ResampleTarget target{expected.data(), kOutWidth * bpp, kOutWidth, kOutHeight};
          ResampleReference(target, source, walk, filter);
          target.pixels = actual.data();
          Resample(target, source, walk, filter);
          ASSERT_EQ(actual, expected)
              << "bpp " << bpp << " masked " << masked << " start " << u << "," << v << " filter " << filter;
        }
      }
    }
  }
}

TEST(ResampleTest, OutsideTheBoundsIsTransparentAndTheMaskScalesAlpha) {
  // One row of two pixels, alpha 255 and 200, with mask bytes 127 and 255.
  const uint8_t pixels[] = {10, 20, 30, 255, 40, 50, 60, 200};
  const uint8_t mask[] = {127, 255};
  ResampleSource source;
  source.pixels = pixels;
  source.pitch = 8;
  source.mask = mask;
  source.maskPitch = 2;
  source.right = 1;
  source.bottom = 0;
  uint8_t out[3 * 4];
  ResampleTarget target{out, 12, 3, 1};
  ResampleWalk walk;
  // The first output pixel samples one pixel left of the source, outside the bounds.
  walk.u = -0x10000;  // one pixel left of the picture
  ResampleReference(target, source, walk, true);
  // Outside the bounds every byte is 0. Inside, the colour bytes pass unchanged and alpha is
  // scaled by the mask: alpha 255 with mask 127 gives 127, and alpha 200 with mask 255 stays 200.
  const uint8_t expected[] = {0, 0, 0, 0, 10, 20, 30, 127, 40, 50, 60, 200};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

}  // namespace
}  // namespace velmora
