// Whole-picture pixel edits on 32-bit and 8-bit pictures, byte for byte, and private
// copies.
#include "classes/graphics/surfaceedit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacefactory.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture of `width` x `height` holding `bytes` row after row.
std::shared_ptr<CSurface> Picture(int32_t width, int32_t height, ISurface::PIXEL_BITS bits,
                                  const Bytes& bytes) {
  // Init returns false on success, as every Init check in these tests assumes. The bytes are
  // copied row by row through GetRow, so the helper never assumes rows lie back to back; for a 3 x
  // 1 picture of 32-bit pixels each row is 3 x 4 = 12 bytes.
  auto surface = std::make_shared<CSurface>();
  EXPECT_FALSE(surface->Init(width, height, bits, 0));
  const size_t rowBytes = static_cast<size_t>(width * surface->GetBytesPerPixel());
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes, surface->GetRow(y));
  return surface;
}

// Only width x bytes-per-pixel bytes of each row are read, so any padding past a row's end never
// reaches the comparisons.
Bytes BytesOf(ISurface& surface) {
  Bytes out;
  const size_t rowBytes = static_cast<size_t>(surface.GetWidth() * surface.GetBytesPerPixel());
  for (int32_t y = 0; y < surface.GetHeight(); ++y)
    out.insert(out.end(), surface.GetRow(y), surface.GetRow(y) + rowBytes);
  return out;
}

TEST(SurfaceEdit, ThirtyTwoBitPixelsChangeByteByByte) {
  // Pixels as blue, green, red, alpha.
  const Bytes pixels = {200, 100, 250, 255, 0, 128, 255, 10, 1, 2, 3, 250};
  // Worked numbers: kAdd 0x404040 adds 64 to blue, green and red and saturates (200 + 64 = 264
  // gives 255) while alpha stays. 0x10000000 adds 16 to alpha alone (10 gives 26, 250 gives 255).
  // kMultiply with 0xFFFFFFFF still keeps alpha and maps 200 to 200 x 255 >> 8 = 199. kNegative
  // ignores the colour and gives 255 - value for each colour byte (200 gives 55).
  const struct {
    PixelEdit edit;
    uint32_t colour;
    Bytes expected;
  } cases[] = {
      {PixelEdit::kAdd, 0x404040, {255, 164, 255, 255, 64, 192, 255, 10, 65, 66, 67, 250}},
      {PixelEdit::kAdd, 0x10000000, {200, 100, 250, 255, 0, 128, 255, 26, 1, 2, 3, 255}},
      // Red FF keeps value x 255 >> 8, green 80 halves, blue 00 clears; alpha stays.
      {PixelEdit::kMultiply, 0xFF8000, {0, 50, 249, 255, 0, 64, 254, 10, 0, 1, 2, 250}},
      {PixelEdit::kMultiply, 0xFFFFFFFF, {199, 99, 249, 255, 0, 127, 254, 10, 0, 1, 2, 250}},
      {PixelEdit::kNegative, 0x123456, {55, 155, 5, 255, 255, 127, 0, 10, 254, 253, 252, 250}},
  };
  // Each case starts from a fresh picture, so the edits never add up. EditPixels also returns
  // false on success.
  for (const auto& c : cases) {
    auto picture = Picture(3, 1, ISurface::PIXEL_A8R8G8B8, pixels);
    EXPECT_FALSE(EditPixels(*picture, c.edit, c.colour));
    EXPECT_EQ(BytesOf(*picture), c.expected) << static_cast<int>(c.edit) << " " << std::hex << c.colour;
  }

  // Negating twice must give back the exact bytes, so the edit loses nothing on the way.
  auto twice =
      Picture(2, 2, ISurface::PIXEL_X8R8G8B8, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255, 128, 77, 66, 55, 44});
  const Bytes original = BytesOf(*twice);
  EditPixels(*twice, PixelEdit::kNegative, 0);
  EXPECT_NE(BytesOf(*twice), original);
  EditPixels(*twice, PixelEdit::kNegative, 0);
  EXPECT_EQ(BytesOf(*twice), original);
}

TEST(SurfaceEdit, EightBitPixelsAreAlphaAndStayInsideTheirRows) {
  // Rows of 3 bytes: an edit that stepped by 4 would leave the picture.
  const Bytes alphas = {0, 100, 200, 250, 255, 17};
  // With colour 0xFFFFFFFF, negative and multiply both leave every alpha byte as it was. Add takes
  // only the colour's top byte 0x40 = 64, so 17 gives 81 and 200 saturates at 255.
  for (PixelEdit edit : {PixelEdit::kNegative, PixelEdit::kMultiply}) {
    auto picture = Picture(3, 2, ISurface::PIXEL_A8, alphas);
    EXPECT_FALSE(EditPixels(*picture, edit, 0xFFFFFFFF));
    EXPECT_EQ(BytesOf(*picture), alphas);
  }
  auto picture = Picture(3, 2, ISurface::PIXEL_A8, alphas);
  EXPECT_FALSE(EditPixels(*picture, PixelEdit::kAdd, 0x40FFFFFF));
  EXPECT_EQ(BytesOf(*picture), (Bytes{64, 164, 255, 255, 255, 81}));
}

// A CSurface that was never initialised has no rows: the edit reports failure (true) and the copy
// gives null.
TEST(SurfaceEdit, PicturesWithoutRowsAreRefused) {
  CSurface empty;
  EXPECT_TRUE(EditPixels(empty, PixelEdit::kAdd, 0x010101));
  CSurfaceFactory factory;
  EXPECT_EQ(CopySurface(factory, empty), nullptr);
}

// The pattern i x 7 wraps modulo 256. Editing the copy must leave the original's bytes unchanged,
// which shows the two do not share pixels.
TEST(SurfaceEdit, ACopyHasTheSameFormatAndBytesAndIsItsOwn) {
  CSurfaceFactory factory;
  for (ISurface::PIXEL_BITS bits : {ISurface::PIXEL_A8, ISurface::PIXEL_X8R8G8B8, ISurface::PIXEL_A8R8G8B8}) {
    const int32_t bytesPerPixel = BytesPerPixel(bits);
    Bytes bytes(static_cast<size_t>(5 * 3 * bytesPerPixel));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    auto original = Picture(5, 3, bits, bytes);
    std::shared_ptr<ISurface> copy = CopySurface(factory, *original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPixelBits(), bits);
    EXPECT_EQ(copy->GetWidth(), 5);
    EXPECT_EQ(copy->GetHeight(), 3);
    EXPECT_EQ(BytesOf(*copy), bytes);
    EditPixels(*copy, PixelEdit::kAdd, 0xFFFFFFFF);
    EXPECT_EQ(BytesOf(*original), bytes);
  }
}

}  // namespace
}  // namespace velmora
