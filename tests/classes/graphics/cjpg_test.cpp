/*
 * Tests for the JPEG loader. Each test writes a picture with the test JPEG writer, decodes it from
 * a file or from memory into a CSurface, and checks the pixel format, size and every pixel within
 * a small tolerance for lossy coding. Load and Decode return false on success and true on failure.
 * A second, grey JPEG can be given to Decode, and it fills the alpha byte of a colour picture.
 * Pairs that don't match, damaged input and null targets must fail while leaving the loader
 * usable.
 */
#include "classes/graphics/cjpg.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/classes/graphics/image_test_util.h"

namespace velmora {
namespace {

using test::Bytes;

// A 24 x 16 picture is three by two blocks of 8 x 8, so each block matches one JPEG block.
constexpr int kWidth = 24, kHeight = 16;

// Flat 8 x 8 blocks of distinct colours: they survive quality 100 within a few steps.
Bytes ColourPixels() {
  Bytes pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Block index 0..5 in row-major order. For example, x = 10, y = 9 gives block 1 * 3 + 1 = 4
      // and the colour (160, 120, 110).
      const int block = (y / 8) * 3 + x / 8;
      pixels.insert(pixels.end(),
                    {uint8_t(40 + block * 30), uint8_t(200 - block * 20), uint8_t(90 + block * 5)});
    }
  return pixels;
}

Bytes GreyPixels(int width = kWidth, int height = kHeight) {
  Bytes pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(uint8_t(((y / 8) * 3 + x / 8) * 40 + 10));
  return pixels;
}

bool Near(int a, int b) {
  // A tolerance of 4 allows for the rounding that JPEG coding adds even to flat blocks.
  return std::abs(a - b) <= 4;
}

TEST(CJpg, ColourPicturesLoadAsBlueGreenRedWithAnOpaqueFourthByte) {
  const Bytes rgb = ColourPixels();
  const Bytes jpeg = test::WriteJpeg(kWidth, kHeight, 3, rgb);
  CJpg loader;
  CSurface surface;
  test::MemoryFile file(jpeg);
  ASSERT_FALSE(loader.Load(&surface, &file));
  ASSERT_EQ(surface.GetPixelBits(), ISurface::PIXEL_X8R8G8B8);
  ASSERT_EQ(surface.GetWidth(), kWidth);
  ASSERT_EQ(surface.GetHeight(), kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Surface rows hold four bytes a pixel in blue, green, red order, so byte 0 is checked
      // against the written red's partner, written[2].
      const uint8_t* pixel = surface.GetRow(y) + x * 4;
      const uint8_t* written = &rgb[(size_t(y) * kWidth + x) * 3];
      EXPECT_TRUE(Near(pixel[0], written[2]) && Near(pixel[1], written[1]) && Near(pixel[2], written[0]))
          << x << "," << y;
      EXPECT_EQ(pixel[3], 255);
    }
}

TEST(CJpg, GreyPicturesLoadAsEightBitSurfaces) {
  const Bytes grey = GreyPixels();
  const Bytes jpeg = test::WriteJpeg(kWidth, kHeight, 1, grey);
  CJpg loader;
  CSurface surface;
  ASSERT_FALSE(loader.Decode(&surface, jpeg.data(), jpeg.size()));
  ASSERT_EQ(surface.GetPixelBits(), ISurface::PIXEL_A8);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_TRUE(Near(surface.GetRow(y)[x], grey[size_t(y) * kWidth + x]));
}

TEST(CJpg, AnAlphaPictureFillsTheFourthByte) {
  const Bytes jpeg = test::WriteJpeg(kWidth, kHeight, 3, ColourPixels());
  const Bytes grey = GreyPixels();
  const Bytes alpha = test::WriteJpeg(kWidth, kHeight, 1, grey);
  CJpg loader;
  CSurface surface;
  // The alpha picture's grey samples become byte 3 of each pixel, which turns the format into
  // A8R8G8B8.
  ASSERT_FALSE(loader.Decode(&surface, jpeg.data(), jpeg.size(), alpha.data(), alpha.size()));
  ASSERT_EQ(surface.GetPixelBits(), ISurface::PIXEL_A8R8G8B8);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      EXPECT_TRUE(Near(surface.GetRow(y)[x * 4 + 3], grey[size_t(y) * kWidth + x]));
}

TEST(CJpg, RefusesMismatchedOrWrongAlphaPictures) {
  const Bytes colour = test::WriteJpeg(kWidth, kHeight, 3, ColourPixels());
  const Bytes greyJpeg = test::WriteJpeg(kWidth, kHeight, 1, GreyPixels());
  const Bytes colourAlpha = test::WriteJpeg(kWidth, kHeight, 3, ColourPixels());
  // Smaller than the picture: reading its rows for every pixel would pass its end.
  const Bytes smallAlpha = test::WriteJpeg(8, 8, 1, GreyPixels(8, 8));
  const Bytes wideAlpha = test::WriteJpeg(kWidth * 2, kHeight, 1, GreyPixels(kWidth * 2, kHeight));
  CJpg loader;
  CSurface surface;
  // The main picture here is grey, so an alpha picture is refused.
  EXPECT_TRUE(loader.Decode(&surface, greyJpeg.data(), greyJpeg.size(), greyJpeg.data(), greyJpeg.size()));
  // An alpha picture with three channels is refused.
  EXPECT_TRUE(loader.Decode(&surface, colour.data(), colour.size(), colourAlpha.data(), colourAlpha.size()));
  EXPECT_TRUE(loader.Decode(&surface, colour.data(), colour.size(), smallAlpha.data(), smallAlpha.size()));
  // An alpha picture wider than the main picture is refused, just as a smaller one is.
  EXPECT_TRUE(loader.Decode(&surface, colour.data(), colour.size(), wideAlpha.data(), wideAlpha.size()));
  // One byte of a valid JPEG is too little to decode.
  EXPECT_TRUE(loader.Decode(&surface, colour.data(), 1));
  EXPECT_TRUE(loader.Decode(nullptr, colour.data(), colour.size()));
  // These bytes start with an end-of-image marker rather than a JPEG start.
  const uint8_t notJpeg[] = {0xFF, 0xD9, 0, 0};
  EXPECT_TRUE(loader.Decode(&surface, notJpeg, sizeof notJpeg));
  // The loader is reused after failures.
  EXPECT_FALSE(loader.Decode(&surface, colour.data(), colour.size()));
}

TEST(CJpg, DamagedFilesFailCleanly) {
  // Quality 80 gives a file with real entropy-coded data for the damage checks to cut and flip.
  const Bytes colour = test::WriteJpeg(kWidth, kHeight, 3, ColourPixels(), 80);
  test::ExpectTruncationsFailAndFlipsAreSafe(colour, [](const Bytes& bytes) {
    CJpg loader;
    CSurface surface;
    return loader.Decode(&surface, bytes.data(), bytes.size());
  });
  const Bytes alpha = test::WriteJpeg(kWidth, kHeight, 1, GreyPixels(), 80);
  test::ExpectTruncationsFailAndFlipsAreSafe(alpha, [&](const Bytes& bytes) {
    CJpg loader;
    CSurface surface;
    static const uint8_t kNothing = 0;  // an empty alpha picture is still one that is given
    return loader.Decode(&surface, colour.data(), colour.size(), bytes.empty() ? &kNothing : bytes.data(),
                         bytes.size());
  });
}

}  // namespace
}  // namespace velmora
