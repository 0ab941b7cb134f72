/*
 * Checks CSurface, an in-memory picture whose Init(width, height, format, flags) answers false on
 * success and lays out rows without padding from the format's bytes per pixel. It also checks the
 * FitsSurface bound that Init keeps, and CSurfaceFactory. Rows are reached through GetRow and
 * pixels through GetPixel, which refuse anything outside the picture with nullptr or -1. A failed
 * Init leaves an empty surface rather than the one it had before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "classes/geometry/cpoint.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacefactory.h"

namespace velmora {
namespace {

TEST(CSurface, NewSurfaceHasNoRows) {
  // A default surface is 0 x 0 in the 32-bit format, and Fill and Clear on it must not write
  // anywhere.
  CSurface surface;
  EXPECT_EQ(surface.GetWidth(), 0);
  EXPECT_EQ(surface.GetHeight(), 0);
  EXPECT_EQ(surface.GetPixelBits(), ISurface::PIXEL_A8R8G8B8);
  EXPECT_EQ(surface.GetRow(0), nullptr);
  EXPECT_EQ(surface.GetPixel(CPoint(0, 0)), -1);
  surface.Fill(0x12345678);  // nothing to write into
  surface.Clear();
  EXPECT_EQ(surface.GetSize(), 0);
}

TEST(CSurface, PitchAndSizeFollowTheFormat) {
  CSurface surface;
  // The pitch is width times bytes per pixel: 3 x 1 = 3 and 3 x 4 = 12, so a 3 x 2 picture takes 6
  // or 24 bytes.
  ASSERT_FALSE(surface.Init(3, 2, ISurface::PIXEL_A8, 0));
  EXPECT_EQ(surface.GetBytesPerPixel(), 1);
  EXPECT_EQ(surface.GetPitch(), 3);
  EXPECT_EQ(surface.GetSize(), 6);
  EXPECT_EQ(surface.GetRow(1) - surface.GetRow(0), 3);

  ASSERT_FALSE(surface.Init(3, 2, ISurface::PIXEL_A8R8G8B8, ISurface::FLAG_RENDER_TARGET));
  EXPECT_EQ(surface.GetBytesPerPixel(), 4);
  EXPECT_EQ(surface.GetPitch(), 12);
  EXPECT_EQ(surface.GetSize(), 24);
  EXPECT_EQ(surface.GetRow(1) - surface.GetRow(0), 12);
  EXPECT_EQ(surface.GetFlags(), ISurface::FLAG_RENDER_TARGET);
}

// Cleared pixels are 0 whatever the surface or the heap held before, small or large.
TEST(CSurface, ClearedInitGivesZeroPixels) {
  CSurface surface;
  for (int32_t side : {3, 512, 700}) {
    ASSERT_FALSE(surface.Init(side, side, ISurface::PIXEL_A8R8G8B8, 0));
    // All ones first, so memory kept or reused from the previous Init would show as nonzero.
    surface.Fill(0xFFFFFFFF);
    // The flags passed to Init are exactly what GetFlags reports afterwards.
    ASSERT_FALSE(surface.Init(side, side, ISurface::PIXEL_A8R8G8B8, ISurface::FLAG_CLEARED));
    EXPECT_EQ(surface.GetFlags(), ISurface::FLAG_CLEARED);
    bool zero = true;
    for (int32_t y = 0; y < side; ++y) {
      const uint8_t* row = surface.GetRow(y);
      ASSERT_NE(row, nullptr);
      for (int32_t x = 0; x < side * 4; ++x) zero = zero && row[x] == 0;
    }
    EXPECT_TRUE(zero) << side;
    surface.Fill(0x01020304);  // its own memory, writable to the end
    EXPECT_EQ(surface.GetPixel(CPoint(side - 1, side - 1)), 0x01020304);
  }
}

TEST(CSurface, FillWritesTheLowByteIntoAnEightBitSurface) {
  CSurface surface;
  ASSERT_FALSE(surface.Init(5, 3, ISurface::PIXEL_A8, 0));
  // 888 is 0x378, so a one-byte pixel stores only the low byte 0x78, which is 120.
  surface.Fill(888);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(surface.GetPixel(CPoint(x, y)), 120);
  surface.Clear();
  EXPECT_EQ(surface.GetPixel(CPoint(4, 2)), 0);
}

TEST(CSurface, ThirtyTwoBitPixelsAreLittleEndianWords) {
  CSurface surface;
  ASSERT_FALSE(surface.Init(2, 1, ISurface::PIXEL_X8R8G8B8, 0));
  surface.Fill(0xFF000000u);
  const uint8_t bytes[4] = {10, 20, 30, 40};
  std::memcpy(surface.GetRow(0) + 4, bytes, 4);
  // Bytes 10, 20, 30, 40 in memory read back as the word 0x281E140A, the first byte being the
  // lowest.
  EXPECT_EQ(static_cast<uint32_t>(surface.GetPixel(CPoint(1, 0))), 0x281E140Au);
  EXPECT_EQ(static_cast<uint32_t>(surface.GetPixel(CPoint(0, 0))), 0xFF000000u);
}

TEST(CSurface, RowsAndPixelsOutsideThePictureAreRefused) {
  CSurface surface;
  ASSERT_FALSE(surface.Init(4, 3, ISurface::PIXEL_A8R8G8B8, 0));
  surface.Fill(7);
  // Row indices run from 0 to height - 1, so -1 and 3 are refused for a height of 3.
  EXPECT_EQ(surface.GetRow(-1), nullptr);
  EXPECT_EQ(surface.GetRow(3), nullptr);
  EXPECT_NE(surface.GetRow(2), nullptr);
  for (const CPoint& outside : {CPoint(-1, 0), CPoint(4, 0), CPoint(0, -1), CPoint(0, 3)})
    EXPECT_EQ(surface.GetPixel(outside), -1) << outside.GetX() << "," << outside.GetY();
  EXPECT_EQ(surface.GetPixel(CPoint(3, 2)), 7);
}

TEST(CSurface, InitFailsWithoutAllocatingForBadOrHugeSizes) {
  struct Case {
    int32_t width, height;
    int32_t pixelBits;
  };
  // 30000 x 30000 x 4 wraps 32 bits; 65536 x 65536 wraps to 0 in 32 bits.
  const Case cases[] = {{30000, 30000, 2}, {65536, 65536, 1}, {65536, 32768, 0}, {-1, 10, 2},
                        {10, -1, 0},       {4, 4, 3},         {4, 4, -1}};
  for (const Case& c : cases) {
    CSurface surface;
    // Each case starts from a valid 2 x 2 surface, so the checks below show that a failed Init
    // also drops the previous picture.
    ASSERT_FALSE(surface.Init(2, 2, ISurface::PIXEL_A8R8G8B8, 0));
    EXPECT_TRUE(surface.Init(c.width, c.height, static_cast<ISurface::PIXEL_BITS>(c.pixelBits), 0))
        << c.width << "x" << c.height << " format " << c.pixelBits;
    EXPECT_EQ(surface.GetWidth(), 0);
    EXPECT_EQ(surface.GetHeight(), 0);
    EXPECT_EQ(surface.GetRow(0), nullptr);
    EXPECT_EQ(surface.GetSize(), 0);
  }
  // The cap itself: exactly MAX_BYTES is allowed, one row more is not.
  CSurface surface;
  // 16384 x 16385 x 4 is 2^30 + 65536 bytes, one 65536-byte row over MAX_BYTES, so Init answers
  // failure.
  EXPECT_TRUE(surface.Init(16384, 16385, ISurface::PIXEL_A8R8G8B8, 0));
  EXPECT_EQ(ISurface::MAX_BYTES, int64_t{16384} * 16384 * 4);
}

// Init answers as FitsSurface does for every size, before it multiplies anything, and
// a surface it answers success for has the size and the pixels it was asked for.
TEST(CSurface, InitMakesExactlyTheSizesWithinTheBound) {
  constexpr int32_t kMax = INT32_MAX;
  struct Case {
    int32_t width, height;
    ISurface::PIXEL_BITS pixelBits;
    bool made;
  };
  // made says whether Init must succeed. With one byte per pixel, (1 << 30) x 1 is exactly
  // MAX_BYTES and one more column is over, while 32768 x 32769 exceeds it by 32768 bytes.
  const Case cases[] = {
      {kMax, kMax, ISurface::PIXEL_A8R8G8B8, false},  // 4 x w x h passes 2^63
      {kMax, kMax, ISurface::PIXEL_A8, false},
      {kMax - 1, kMax, ISurface::PIXEL_X8R8G8B8, false},
      {kMax, 1, ISurface::PIXEL_A8R8G8B8, false},
      {1, kMax, ISurface::PIXEL_A8, false},
      {0, kMax, ISurface::PIXEL_A8R8G8B8, false},  // no bytes, but a side past the bound
      {kMax, 0, ISurface::PIXEL_A8, false},
      {INT32_MIN, INT32_MIN, ISurface::PIXEL_A8R8G8B8, false},
      {-1, -1, ISurface::PIXEL_A8, false},
      {-5, 0, ISurface::PIXEL_A8, false},
      {0, 0, ISurface::PIXEL_A8R8G8B8, true},
      {0, 7, ISurface::PIXEL_A8, true},
      {1, 1, ISurface::PIXEL_A8, true},
      {16384, 16384, ISurface::PIXEL_A8R8G8B8, true},  // exactly the bound
      {16384, 16385, ISurface::PIXEL_A8R8G8B8, false},
      {32768, 32769, ISurface::PIXEL_A8, false},
      {1 << 30, 1, ISurface::PIXEL_A8, true},
      {(1 << 30) + 1, 1, ISurface::PIXEL_A8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.pixelBits);
    CSurface surface;
    ASSERT_FALSE(surface.Init(2, 2, ISurface::PIXEL_A8R8G8B8, 0));
    // Cleared memory: the largest cases cost no pages until written.
    EXPECT_EQ(surface.Init(c.width, c.height, c.pixelBits, ISurface::FLAG_CLEARED), !c.made);
    // FitsSurface is asked directly with the format's byte count, so the bound is checked without
    // any allocation.
    EXPECT_EQ(FitsSurface(c.width, c.height, BytesPerPixel(c.pixelBits)), c.made);
    if (!c.made) {
      EXPECT_EQ(surface.GetWidth(), 0);
      EXPECT_EQ(surface.GetHeight(), 0);
      EXPECT_EQ(surface.GetRow(0), nullptr);
      EXPECT_EQ(surface.GetSize(), 0);
      continue;
    }
    EXPECT_EQ(surface.GetWidth(), c.width);
    EXPECT_EQ(surface.GetHeight(), c.height);
    EXPECT_EQ(surface.GetSize(), int64_t{BytesPerPixel(c.pixelBits)} * c.width * c.height);
    // A surface with a zero side has no row to write.
    if (c.width > 0 && c.height > 0) {
      uint8_t* last = surface.GetRow(c.height - 1);
      ASSERT_NE(last, nullptr);
      last[surface.GetPitch() - 1] = 1;  // its own memory, to the last byte
    }
  }
}

TEST(CSurface, EmptyPictureIsValidButHasNoRows) {
  CSurface surface;
  // Zero width is accepted and the height kept, but with no bytes there is no row to return.
  EXPECT_FALSE(surface.Init(0, 5, ISurface::PIXEL_A8R8G8B8, 0));
  EXPECT_EQ(surface.GetHeight(), 5);
  EXPECT_EQ(surface.GetRow(0), nullptr);
  EXPECT_EQ(surface.GetSize(), 0);
}

TEST(CSurfaceFactory, MakesEmptyMemorySurfaces) {
  // Each Create returns a new surface that the factory does not keep, so the caller's pointer is
  // its only owner.
  CSurfaceFactory factory;
  auto first = factory.Create();
  auto second = factory.Create();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(first->GetWidth(), 0);
  EXPECT_EQ(first->GetRow(0), nullptr);
}

}  // namespace
}  // namespace velmora
