// The image loaders and the frame-animation player decode into the hardware back-end's
// surfaces as they do into surfaces in memory: a texture's rows are reachable only
// while it is locked, and its pitch may be wider than a row (padded here by the
// device's test hook, and rounded up to four bytes for 8-bit pictures of odd width).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "classes/graphics/cjpg.h"
#include "classes/graphics/cmja.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_writers.h"
#include "tests/support/memory_file.h"
#include "tests/support/mja_writer.h"

namespace velmora {
namespace {

using test::Bytes;

constexpr int kWidth = 13, kHeight = 9;

Bytes Samples(int components, int seed) {
  Bytes samples;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < components; ++c)
        samples.push_back(static_cast<uint8_t>(seed + x * 17 + y * 29 + c * 71));
  return samples;
}

Bytes Png(int colourType, int components) {
  test::PngPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.colourType = colourType;
  picture.rows = Samples(components, colourType);
  return test::WritePng(picture);
}

class Direct3DPictures : public test::PaddedHardwareRendererTest {
 protected:
  // The texture holds, row for row, what the picture in memory holds.
  static void ExpectSameRows(CSurface& expected, CDxSurface& texture) {
    ASSERT_EQ(texture.GetPixelBits(), expected.GetPixelBits());
    ASSERT_EQ(texture.GetWidth(), expected.GetWidth());
    ASSERT_EQ(texture.GetHeight(), expected.GetHeight());
    const size_t rowBytes = static_cast<size_t>(expected.GetWidth()) * expected.GetBytesPerPixel();
    texture.Lock();
    EXPECT_GT(static_cast<size_t>(texture.GetPitch()), rowBytes);
    for (int32_t y = 0; y < expected.GetHeight(); ++y) {
      ASSERT_NE(texture.GetRow(y), nullptr);
      EXPECT_EQ(std::memcmp(texture.GetRow(y), expected.GetRow(y), rowBytes), 0) << "row " << y;
    }
    texture.Unlock();
  }
};

TEST_F(Direct3DPictures, EveryLoaderFillsATextureAsItFillsMemory) {
  test::PsdDocument psd;
  psd.width = kWidth;
  psd.height = kHeight;
  for (int c = 0; c < 3; ++c) psd.merged.push_back(Samples(1, 40 * c));
  const struct {
    const char* name;
    std::shared_ptr<IGraphicLoader> loader;
    Bytes bytes;
  } cases[] = {
      {"png rgb", std::make_shared<CPng>(), Png(2, 3)},
      {"png rgba", std::make_shared<CPng>(), Png(6, 4)},
      {"png grey of odd width", std::make_shared<CPng>(), Png(0, 1)},
      {"jpeg colour", std::make_shared<CJpg>(), test::WriteJpeg(kWidth, kHeight, 3, Samples(3, 5))},
      {"jpeg grey of odd width", std::make_shared<CJpg>(),
       test::WriteJpeg(kWidth, kHeight, 1, Samples(1, 9))},
      {"psd", std::make_shared<CPsdLoader>(), test::WritePsd(psd)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSurface expected;
    test::MemoryFile first(c.bytes);
    ASSERT_FALSE(c.loader->Load(&expected, &first));
    CDxSurface texture(renderer_);
    test::MemoryFile second(c.bytes);
    ASSERT_FALSE(c.loader->Load(&texture, &second));
    ExpectSameRows(expected, texture);
  }
}

TEST_F(Direct3DPictures, JpegFramesWithAlphaAndAnimationFramesFillATexture) {
  const Bytes colour = test::WriteJpeg(kWidth, kHeight, 3, Samples(3, 1));
  const Bytes alpha = test::WriteJpeg(kWidth, kHeight, 1, Samples(1, 3));
  CJpg decoder;
  CSurface expected;
  ASSERT_FALSE(decoder.Decode(&expected, colour.data(), colour.size(), alpha.data(), alpha.size()));
  CDxSurface texture(renderer_);
  ASSERT_FALSE(decoder.Decode(&texture, colour.data(), colour.size(), alpha.data(), alpha.size()));
  ExpectSameRows(expected, texture);

  const Bytes movie = test::WriteMja(10, true, test::FlatMjaFrames(2, kWidth, kHeight));
  CMja inMemory, onDevice;
  CSurface frame;
  CDxSurface frameTexture(renderer_);
  ASSERT_FALSE(inMemory.Open(&frame, std::make_shared<test::MemoryFile>(movie), false));
  ASSERT_FALSE(onDevice.Open(&frameTexture, std::make_shared<test::MemoryFile>(movie), false));
  ExpectSameRows(frame, frameTexture);
}

}  // namespace
}  // namespace velmora
