/*
 * Checks every blend kernel in each available row set against hand-worked pixel results, and
 * checks the vector sets byte for byte against the reference set. A row function takes a target
 * row, a source row, a width in pixels, an opacity of 0 to 255 and a colour key, and it rewrites
 * the target's colour bytes in place while leaving its alpha bytes alone. Pixels are laid out as
 * blue, green, red, alpha. The random tests compare whole buffers, including bytes before the row
 * start, by hash.
 */
#include "classes/layer/pixels/blendrows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using K = BlendKernel;

// The target's alpha bytes are filled with this value; any kernel that writes them shows up as a
// mismatch.
constexpr uint8_t kTargetAlpha = 0x5A;

// One pixel of target colour d under source colour s with source alpha a at opacity
// m: every colour byte must become `expected`, the target's alpha byte stay.
struct Case {
  BlendKernel kernel;
  // d is the target colour, s the source colour, a the source alpha, and m the opacity passed to
  // the row call.
  int d, s, a, m;
  int expected;
};

// Worked from the formulas by hand: note the arithmetic shift on negative products
// ((100 - 201) * 1) >> 8 is -1, and the pixels with source alpha 0 that stay.
const Case kCases[] = {
    {K::kNormalArgb, 0, 255, 255, 128, 254},
    {K::kNormalArgb, 201, 100, 1, 200, 200},
    {K::kNormalArgb, 200, 100, 128, 128, 150},
    {K::kNormalArgb, 100, 200, 255, 64, 199},
    {K::kNormalArgb, 37, 219, 0, 77, 37},
    {K::kNormalArgb, 10, 250, 200, 128, 197},
    {K::kNormalArgbFade, 0, 255, 255, 128, 126},
    {K::kNormalArgbFade, 201, 100, 1, 200, 200},
    {K::kNormalArgbFade, 200, 100, 128, 128, 175},
    {K::kNormalArgbFade, 100, 200, 255, 64, 124},
    {K::kNormalArgbFade, 37, 219, 0, 77, 37},
    {K::kNormalArgbFade, 10, 250, 200, 128, 103},
    {K::kNormalRgbFade, 0, 255, 255, 128, 127},
    {K::kNormalRgbFade, 201, 100, 1, 200, 122},
    {K::kNormalRgbFade, 200, 100, 128, 128, 150},
    {K::kNormalRgbFade, 100, 200, 255, 64, 125},
    {K::kNormalRgbFade, 37, 219, 0, 77, 91},
    {K::kNormalRgbFade, 10, 250, 200, 128, 130},
    {K::kAddArgb, 0, 255, 255, 128, 254},
    {K::kAddArgb, 201, 100, 1, 200, 201},
    {K::kAddArgb, 200, 100, 128, 128, 250},
    {K::kAddArgb, 100, 200, 255, 64, 255},
    {K::kAddArgb, 37, 219, 0, 77, 37},
    {K::kAddArgb, 10, 250, 200, 128, 205},
    {K::kAddArgbFade, 0, 255, 255, 128, 126},
    {K::kAddArgbFade, 201, 100, 1, 200, 201},
    {K::kAddArgbFade, 200, 100, 128, 128, 225},
    {K::kAddArgbFade, 100, 200, 255, 64, 149},
    {K::kAddArgbFade, 37, 219, 0, 77, 37},
    {K::kAddArgbFade, 10, 250, 200, 128, 107},
    {K::kAddRgb, 0, 255, 255, 128, 255},
    {K::kAddRgb, 201, 100, 1, 200, 255},
    {K::kAddRgb, 200, 100, 128, 128, 255},
    {K::kAddRgb, 100, 200, 255, 64, 255},
    {K::kAddRgb, 37, 219, 0, 77, 255},
    {K::kAddRgb, 10, 250, 200, 128, 255},
    {K::kAddRgbFade, 0, 255, 255, 128, 127},
    {K::kAddRgbFade, 201, 100, 1, 200, 255},
    {K::kAddRgbFade, 200, 100, 128, 128, 250},
    {K::kAddRgbFade, 100, 200, 255, 64, 150},
    {K::kAddRgbFade, 37, 219, 0, 77, 102},
    {K::kAddRgbFade, 10, 250, 200, 128, 135},
    {K::kMultiplyArgb, 0, 255, 255, 128, 0},
    {K::kMultiplyArgb, 201, 100, 1, 200, 200},
    {K::kMultiplyArgb, 200, 100, 128, 128, 139},
    {K::kMultiplyArgb, 100, 200, 255, 64, 78},
    {K::kMultiplyArgb, 37, 219, 0, 77, 37},
    {K::kMultiplyArgb, 10, 250, 200, 128, 9},
    {K::kMultiplyArgbFade, 0, 255, 255, 128, 0},
    {K::kMultiplyArgbFade, 201, 100, 1, 200, 200},
    {K::kMultiplyArgbFade, 200, 100, 128, 128, 169},
    {K::kMultiplyArgbFade, 100, 200, 255, 64, 94},
    {K::kMultiplyArgbFade, 37, 219, 0, 77, 37},
    {K::kMultiplyArgbFade, 10, 250, 200, 128, 9},
    {K::kMultiplyRgb, 0, 255, 255, 128, 0},
    {K::kMultiplyRgb, 201, 100, 1, 200, 78},
    {K::kMultiplyRgb, 200, 100, 128, 128, 78},
    {K::kMultiplyRgb, 100, 200, 255, 64, 78},
    {K::kMultiplyRgb, 37, 219, 0, 77, 31},
    {K::kMultiplyRgb, 10, 250, 200, 128, 9},
    {K::kMultiplyRgbFade, 0, 255, 255, 128, 0},
    {K::kMultiplyRgbFade, 201, 100, 1, 200, 105},
    {K::kMultiplyRgbFade, 200, 100, 128, 128, 139},
    {K::kMultiplyRgbFade, 100, 200, 255, 64, 94},
    {K::kMultiplyRgbFade, 37, 219, 0, 77, 35},
    {K::kMultiplyRgbFade, 10, 250, 200, 128, 9},
    {K::kScreenArgb, 0, 255, 255, 128, 254},
    {K::kScreenArgb, 201, 100, 1, 200, 201},
    {K::kScreenArgb, 200, 100, 128, 128, 211},
    {K::kScreenArgb, 100, 200, 255, 64, 222},
    {K::kScreenArgb, 37, 219, 0, 77, 37},
    {K::kScreenArgb, 10, 250, 200, 128, 198},
    {K::kScreenArgbFade, 0, 255, 255, 128, 126},
    {K::kScreenArgbFade, 201, 100, 1, 200, 201},
    {K::kScreenArgbFade, 200, 100, 128, 128, 206},
    {K::kScreenArgbFade, 100, 200, 255, 64, 130},
    {K::kScreenArgbFade, 37, 219, 0, 77, 37},
    {K::kScreenArgbFade, 10, 250, 200, 128, 104},
    {K::kScreenRgb, 0, 255, 255, 128, 255},
    {K::kScreenRgb, 201, 100, 1, 200, 223},
    {K::kScreenRgb, 200, 100, 128, 128, 222},
    {K::kScreenRgb, 100, 200, 255, 64, 222},
    {K::kScreenRgb, 37, 219, 0, 77, 225},
    {K::kScreenRgb, 10, 250, 200, 128, 251},
    {K::kScreenRgbFade, 0, 255, 255, 128, 127},
    {K::kScreenRgbFade, 201, 100, 1, 200, 218},
    {K::kScreenRgbFade, 200, 100, 128, 128, 211},
    {K::kScreenRgbFade, 100, 200, 255, 64, 131},
    {K::kScreenRgbFade, 37, 219, 0, 77, 93},
    {K::kScreenRgbFade, 10, 250, 200, 128, 131},
    // The examples every reader checks first.
    {K::kAddArgb, 100, 200, 255, 255, 255},
    {K::kMultiplyRgb, 200, 128, 0, 255, 100},
};

// The reference and fastest sets are always listed; the SSE2, AVX2 and AVX-512 sets are added only
// when their getters return non-null.
std::vector<const BlendRowSet*> AllSets() {
  std::vector<const BlendRowSet*> sets = {&ReferenceBlendRows(), &FastestBlendRows()};
  for (const BlendRowSet* set : {Sse2BlendRows(), Avx2BlendRows(), Avx512BlendRows()}) {
    if (set) sets.push_back(set);
  }
  return sets;
}

TEST(BlendRowsTest, EveryKernelGivesTheWorkedResultsInEverySet) {
  for (const BlendRowSet* set : AllSets()) {
    for (const Case& c : kCases) {
      // Seventeen copies of the pixel, so that the vector sets blend it in full
      // vectors and in the tail.
      std::vector<uint8_t> target;
      std::vector<uint8_t> source;
      for (int i = 0; i < 17; ++i) {
        target.insert(target.end(), {uint8_t(c.d), uint8_t(c.d), uint8_t(c.d), kTargetAlpha});
        source.insert(source.end(), {uint8_t(c.s), uint8_t(c.s), uint8_t(c.s), uint8_t(c.a)});
      }
      (*set)[c.kernel](target.data(), source.data(), 17, c.m, 0);
      for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(std::string(set->name) + " " + BlendKernelName(c.kernel) + " d=" + std::to_string(c.d) +
                     " s=" + std::to_string(c.s) + " a=" + std::to_string(c.a) + " m=" + std::to_string(c.m) +
                     " pixel " + std::to_string(i));
        EXPECT_EQ(target[i * 4 + 0], c.expected);
        EXPECT_EQ(target[i * 4 + 1], c.expected);
        EXPECT_EQ(target[i * 4 + 2], c.expected);
        // ASSERT stops at the first touched alpha byte, which avoids a flood of repeated failures
        // for the same case.
        ASSERT_EQ(target[i * 4 + 3], kTargetAlpha);
      }
    }
  }
}

TEST(BlendRowsTest, ColourKeyLeavesKeyedPixelsWhateverTheirAlpha) {
  // This is red 255 and blue 255 in the key's low three bytes (blue lowest), matching source bytes
  // {255, 0, 255}.
  const uint32_t magenta = 0x00FF00FF;
  for (const BlendRowSet* set : AllSets()) {
    for (BlendKernel kernel : {K::kColorKey, K::kColorKeyFade}) {
      SCOPED_TRACE(std::string(set->name) + " " + BlendKernelName(kernel));
      // Pixels alternate: magenta with alpha 255, magenta with alpha 0, then a colour
      // (blue 10, green 20, red 30) with alpha 0, whose alpha the kernel ignores.
      std::vector<uint8_t> target;
      std::vector<uint8_t> source;
      for (int i = 0; i < 9; ++i) {
        target.insert(target.end(), {100, 100, 100, kTargetAlpha});
        if (i % 3 == 2) {
          source.insert(source.end(), {10, 20, 30, 0});
        } else {
          // Pixel 0 of each group is magenta at alpha 255 and pixel 1 is magenta at alpha 0, so
          // both alpha extremes must be keyed out alike.
          source.insert(source.end(), {255, 0, 255, uint8_t(i % 3 == 0 ? 255 : 0)});
        }
      }
      (*set)[kernel](target.data(), source.data(), 9, 128, magenta);
      for (int i = 0; i < 9; ++i) {
        const bool keyed = i % 3 != 2;
        // Fade at 128: 100 + (((10 - 100) * 128) >> 8) = 55, then 60 and 65.
        const int blue = keyed ? 100 : (kernel == K::kColorKey ? 10 : 55);
        const int green = keyed ? 100 : (kernel == K::kColorKey ? 20 : 60);
        const int red = keyed ? 100 : (kernel == K::kColorKey ? 30 : 65);
        EXPECT_EQ(target[i * 4 + 0], blue) << i;
        EXPECT_EQ(target[i * 4 + 1], green) << i;
        EXPECT_EQ(target[i * 4 + 2], red) << i;
        EXPECT_EQ(target[i * 4 + 3], kTargetAlpha) << i;
      }
    }
  }
}

// 64-bit FNV-1a over the whole buffer, so one assertion covers every byte, including the unwritten
// offset bytes before the row.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// Random rows whose alpha bytes favour 0 and 255, as real pictures do.
void FillRandom(std::vector<uint8_t>& pixels, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (size_t i = 0; i < pixels.size(); ++i) {
    int value = byte(random);
    // Alpha draws below 96 become 0 (below 48) or 255 (48 to 95), so about 3 in 8 alpha bytes land
    // on an extreme, split evenly.
    if (i % 4 == 3 && value < 96) value = (value < 48) ? 0 : 255;
    pixels[i] = static_cast<uint8_t>(value);
  }
}

TEST(BlendRowsTest, VectorSetsGiveTheReferenceBytesOnRandomRows) {
  const BlendRowSet& reference = ReferenceBlendRows();
  std::vector<const BlendRowSet*> fast;
  for (const BlendRowSet* set : {Sse2BlendRows(), Avx2BlendRows(), Avx512BlendRows()}) {
    if (set) fast.push_back(set);
  }
  // A fixed seed makes a failing width, alpha and kernel come back on every run.
  std::mt19937 random(20260613);
  // Widths from one pixel to several vectors and odd remainders, at unaligned
  // offsets into the buffers.
  const int32_t widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 257};
  for (int32_t kernel = 0; kernel < kBlendKernelCount; ++kernel) {
    for (int32_t alpha = 0; alpha <= 255; ++alpha) {
      for (int32_t width : widths) {
        // This moves the row start by 0, 4 or 8 bytes plus 0 to 3 more. For example, width 17 and
        // alpha 130 give 4 * 2 + 2 = 10, which is not a multiple of 4.
        const size_t offset = 4 * static_cast<size_t>(width % 3) + static_cast<size_t>(alpha % 4);
        std::vector<uint8_t> target(offset + width * 4);
        std::vector<uint8_t> source(offset + width * 4);
        FillRandom(target, random);
        FillRandom(source, random);
        // Every other row keys out a colour that really occurs in it.
        const uint8_t* keyed = source.data() + offset;
        // Odd widths key out the first source pixel's own blue, green and red, so at least one
        // pixel matches the key. Even widths use magenta, which random rows seldom contain.
        const uint32_t key =
            (width % 2) ? (keyed[0] | (keyed[1] << 8) | (static_cast<uint32_t>(keyed[2]) << 16)) : 0x00FF00FF;
        std::vector<uint8_t> expected = target;
        reference.rows[kernel](expected.data() + offset, source.data() + offset, width, alpha, key);
        for (const BlendRowSet* set : fast) {
          // Each fast set starts from the same original target as the reference, not from another
          // set's output.
          std::vector<uint8_t> actual = target;
          set->rows[kernel](actual.data() + offset, source.data() + offset, width, alpha, key);
          ASSERT_EQ(Fnv1a(actual), Fnv1a(expected))
              << set->name << " " << BlendKernelName(static_cast<BlendKernel>(kernel)) << " alpha " << alpha
              << " width " << width;
        }
      }
    }
  }
}

// A large image blended one row at a time, with fresh random data for each kernel and opacity,
// checks the fast sets across many full vectors and a 203-pixel tail per row.
TEST(BlendRowsTest, VectorSetsGiveTheReferenceBytesOnLargeRandomImages) {
  const BlendRowSet& reference = ReferenceBlendRows();
  std::mt19937 random(7);
  const int32_t width = 203;
  const int32_t height = 37;
  std::vector<uint8_t> target(width * height * 4);
  std::vector<uint8_t> source(width * height * 4);
  for (const BlendRowSet* set : {Sse2BlendRows(), Avx2BlendRows(), Avx512BlendRows()}) {
    if (!set) continue;
    for (int32_t kernel = 0; kernel < kBlendKernelCount; ++kernel) {
      // Opacities at both ends and on either side of the midpoint, where rounding and shift
      // differences would show.
      for (int32_t alpha : {0, 1, 127, 128, 254, 255}) {
        FillRandom(target, random);
        FillRandom(source, random);
        std::vector<uint8_t> expected = target;
        std::vector<uint8_t> actual = target;
        for (int32_t y = 0; y < height; ++y) {
          reference.rows[kernel](expected.data() + y * width * 4, source.data() + y * width * 4, width, alpha,
                                 0x123456);
          set->rows[kernel](actual.data() + y * width * 4, source.data() + y * width * 4, width, alpha,
                            0x123456);
        }
        ASSERT_EQ(Fnv1a(actual), Fnv1a(expected))
            << set->name << " " << BlendKernelName(static_cast<BlendKernel>(kernel)) << " alpha " << alpha;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
