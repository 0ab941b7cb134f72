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
#include "tests/support/hostile_pictures.h"
#include "tests/support/image_writers.h"
#include "tests/support/memory_file.h"
#include "tests/support/mja_writer.h"
#include "tests/support/peak_growth.h"

namespace velmora {
namespace {

using test::Bytes;

// The odd width 13 makes an 8-bit row 13 bytes, not a multiple of four, and a 32-bit row 52 bytes.
constexpr int kLoadedWidth = 13, kLoadedHeight = 9;

// Each sample is seed + 17x + 29y + 71c, kept to 8 bits. For example, seed 0 at x = 1, y = 1, c =
// 1 gives 117. Neighbouring pixels and channels therefore differ, so a swapped row or channel
// shows.
Bytes Samples(int components, int seed) {
  Bytes samples;
  for (int y = 0; y < kLoadedHeight; ++y)
    for (int x = 0; x < kLoadedWidth; ++x)
      for (int c = 0; c < components; ++c)
        samples.push_back(static_cast<uint8_t>(seed + x * 17 + y * 29 + c * 71));
  return samples;
}

// The colour type also seeds the samples, so each PNG variant holds different bytes. `components`
// must match the type, as in the cases below: 0 grey 1, 2 RGB 3, 6 RGBA 4.
Bytes Png(int colourType, int components) {
  test::PngPicture picture;
  picture.width = kLoadedWidth;
  picture.height = kLoadedHeight;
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

// The PSD holds three merged channels seeded 0, 40 and 80. Each loader reads the same bytes twice,
// each time through its own MemoryFile: once into memory and once into a texture.
TEST_F(Direct3DPictures, EveryLoaderFillsATextureAsItFillsMemory) {
  test::PsdDocument psd;
  psd.width = kLoadedWidth;
  psd.height = kLoadedHeight;
  for (int c = 0; c < 3; ++c) psd.merged.push_back(Samples(1, 40 * c));
  const struct {
    const char* name;
    std::shared_ptr<IGraphicLoader> loader;
    Bytes bytes;
  } cases[] = {
      {"png rgb", std::make_shared<CPng>(), Png(2, 3)},
      {"png rgba", std::make_shared<CPng>(), Png(6, 4)},
      {"png grey of odd width", std::make_shared<CPng>(), Png(0, 1)},
      {"jpeg colour", std::make_shared<CJpg>(),
       test::WriteJpeg(kLoadedWidth, kLoadedHeight, 3, Samples(3, 5))},
      {"jpeg grey of odd width", std::make_shared<CJpg>(),
       test::WriteJpeg(kLoadedWidth, kLoadedHeight, 1, Samples(1, 9))},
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
  const Bytes colour = test::WriteJpeg(kLoadedWidth, kLoadedHeight, 3, Samples(3, 1));
  const Bytes alpha = test::WriteJpeg(kLoadedWidth, kLoadedHeight, 1, Samples(1, 3));
  CJpg decoder;
  CSurface expected;
  // The colour JPEG and a separate grey JPEG for alpha are decoded together. The memory result is
  // the reference for the texture.
  ASSERT_FALSE(decoder.Decode(&expected, colour.data(), colour.size(), alpha.data(), alpha.size()));
  CDxSurface texture(renderer_);
  ASSERT_FALSE(decoder.Decode(&texture, colour.data(), colour.size(), alpha.data(), alpha.size()));
  ExpectSameRows(expected, texture);

  const Bytes movie = test::WriteMja(10, true, test::FlatMjaFrames(2, kLoadedWidth, kLoadedHeight));
  CMja inMemory, onDevice;
  CSurface frame;
  CDxSurface frameTexture(renderer_);
  // Open decodes the first frame into the surface; the rows are compared straight after it.
  ASSERT_FALSE(inMemory.Open(&frame, std::make_shared<test::MemoryFile>(movie), false));
  ASSERT_FALSE(onDevice.Open(&frameTexture, std::make_shared<test::MemoryFile>(movie), false));
  ExpectSameRows(frame, frameTexture);
}

// A texture that counts the pictures made in it.
class CountingTexture : public CDxSurface {
 public:
  using CDxSurface::CDxSurface;
  // Counts Init calls, so a test can show that a refused picture never had a texture made for it.
  bool Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) override {
    ++inits;
    return CDxSurface::Init(width, height, pixelBits, flags);
  }
  int inits = 0;
};

// The device's largest texture width stands for the largest side in both directions in the tests
// below.
int32_t LargestTextureSide(CDxRenderer& renderer) {
  platform::d3d9::D3DCAPS9 caps;
  renderer.GetDevice()->GetDeviceCaps(&caps);
  return static_cast<int32_t>(caps.MaxTextureWidth);
}

TEST_F(Direct3DPictures, ATextureTakesPicturesUpToTheDevicesLargestSide) {
  const int32_t side = LargestTextureSide(*renderer_);
  ASSERT_GE(side, 2048);
  CDxSurface texture(renderer_);
  // CanInit returns true when the picture fits, the opposite sense to Init's return value.
  EXPECT_TRUE(texture.CanInit(side, 1, ISurface::PIXEL_A8));
  EXPECT_TRUE(texture.CanInit(1, side, ISurface::PIXEL_A8R8G8B8));
  EXPECT_FALSE(texture.CanInit(side + 1, 1, ISurface::PIXEL_A8));
  EXPECT_FALSE(texture.CanInit(1, side + 1, ISurface::PIXEL_X8R8G8B8));
  // What a texture of the largest side can still not hold: more than a surface may.
  EXPECT_FALSE(texture.CanInit(side, int64_t{ISurface::MAX_BYTES} / side + 1, ISurface::PIXEL_A8));
  // The software renderer takes pictures up to the sides of the devices we run on.
  CSurface memory;
  EXPECT_TRUE(memory.CanInit(ISurface::MAX_PICTURE_SIDE, 1, ISurface::PIXEL_A8));
  EXPECT_TRUE(
      memory.CanInit(ISurface::MAX_PICTURE_SIDE, ISurface::MAX_PICTURE_SIDE, ISurface::PIXEL_A8R8G8B8));
  EXPECT_FALSE(memory.CanInit(ISurface::MAX_PICTURE_SIDE + 1, 1, ISurface::PIXEL_A8));
  EXPECT_FALSE(memory.CanInit(1, ISurface::MAX_PICTURE_SIDE + 1, ISurface::PIXEL_A8R8G8B8));
  // Surfaces the engine makes itself are bounded by their bytes alone.
  EXPECT_FALSE(memory.Init(ISurface::MAX_PICTURE_SIDE + 1, 1, ISurface::PIXEL_A8, 0));
  EXPECT_EQ(memory.GetWidth(), ISurface::MAX_PICTURE_SIDE + 1);
}

TEST_F(Direct3DPictures, PicturesWiderThanTheLargestTextureAreRefusedBeforeDecoding) {
  const int32_t side = LargestTextureSide(*renderer_);
  // The hostile files have fixed sizes, so they are wider than the largest side only while that
  // side is at most 32768.
  ASSERT_LE(side, 32768) << "the hostile files are no wider than that";
  const auto greyPng = [](int32_t width, int32_t height) {
    test::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colourType = 0;
    picture.rows.assign(static_cast<size_t>(width) * height, 0x55);
    return test::WritePng(picture);
  };
  const auto greyJpeg = [](int32_t width, int32_t height) {
    return test::WriteJpeg(width, height, 1, Bytes(static_cast<size_t>(width) * height, 0x55),
                           {90, true, false});
  };
  struct Case {
    const char* what;
    std::shared_ptr<IGraphicLoader> loader;
    Bytes bytes;
  } refused[] = {
      // 14-20 s and 1.3 GB in the decoder before the texture refused it.
      {"65496 x 8192, the usual scans", std::make_shared<CJpg>(), test::WideScansJpeg()},
      {"32768 x 16384, 100 scans", std::make_shared<CJpg>(), test::ManyScansJpeg()},
      {"jpeg one pixel wider", std::make_shared<CJpg>(), greyJpeg(side + 1, 8)},
      {"png one pixel taller", std::make_shared<CPng>(), greyPng(8, side + 1)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    CountingTexture texture(renderer_);
    // Each refused load must fail (true) and grow peak memory by less than 64 MiB. It must also
    // make no texture, so the refusal comes from the header.
    const int64_t growth = test::PeakGrowthMiB([&] {
      test::MemoryFile file(c.bytes);
      EXPECT_TRUE(c.loader->Load(&texture, &file));
    });
    EXPECT_LT(growth, 64);
    EXPECT_EQ(texture.inits, 0);
  }
  // The largest side itself loads, and so does an animation frame of it.
  const Case loaded[] = {
      {"jpeg of the largest side", std::make_shared<CJpg>(), greyJpeg(side, 8)},
      {"png of the largest side", std::make_shared<CPng>(), greyPng(8, side)},
  };
  for (const Case& c : loaded) {
    SCOPED_TRACE(c.what);
    CDxSurface texture(renderer_);
    test::MemoryFile file(c.bytes);
    ASSERT_FALSE(c.loader->Load(&texture, &file));
    texture.Lock();
    // JPEG is lossy, so the last pixel only needs to be within 2 of 0x55.
    EXPECT_NEAR(texture.GetRow(texture.GetHeight() - 1)[texture.GetWidth() - 1], 0x55, 2);
    texture.Unlock();
  }
  // Frame 0 is too wide for a texture and frame 1 is of the largest side. Open succeeds without
  // making a texture, and then frame 1 decodes to the full width.
  const Bytes movie = test::WriteMja(10, false, {{test::WideScansJpeg(), {}}, {greyJpeg(side, 8), {}}});
  CMja player;
  CountingTexture frame(renderer_);
  ASSERT_FALSE(player.Open(&frame, std::make_shared<test::MemoryFile>(movie), false));
  EXPECT_EQ(frame.inits, 0);
  EXPECT_FALSE(player.DecodeFrame(1));
  EXPECT_EQ(frame.GetWidth(), side);
}

}  // namespace
}  // namespace velmora
