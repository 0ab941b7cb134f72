/*
 * Tests for CDxSurface, a surface kept in a texture of a CDxRenderer's device, with the platform's
 * test hooks for lock pitch, power-of-two sizes and memory statistics. Pixels are reached through
 * GetRow only between Lock and Unlock, and the device holds a system-memory copy only during that
 * time. Render targets are filled by the device and give no rows. A reset gives a target a new
 * texture. Init returns false on success, and a refused Init leaves the surface empty.
 */
#include "classes/graphics/win32/cdxsurface.h"

#include <gtest/gtest.h>

#include <memory>

#include "classes/geometry/cpoint.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "platform/d3d9/d3d9_testing.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

namespace d3d = platform::d3d9;

class Direct3DSurface : public test::GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    ASSERT_NE(OpenWindow(32, 32), nullptr);
  }

  void TearDown() override {
    // The renderer is released before the base tears down the window its device was created on.
    renderer_.reset();
    GlWindowTest::TearDown();
  }

  void StartRenderer() {
    renderer_ = std::make_shared<CDxRenderer>();
    // Init reports failure as true, so success is asserted as false here and in every Init below.
    ASSERT_FALSE(renderer_->Init(window_));
  }

  std::shared_ptr<CDxSurface> Make() { return std::make_shared<CDxSurface>(renderer_); }

  // The render target's pixels as the device holds them.
  uint32_t TargetPixel(CDxSurface& surface, int32_t x, int32_t y) {
    d3d::Device* device = renderer_->GetDevice();
    d3d::Surface* copy = nullptr;
    EXPECT_EQ(
        device->CreateOffscreenPlainSurface(static_cast<uint32_t>(surface.GetTextureWidth()),
                                            static_cast<uint32_t>(surface.GetTextureHeight()),
                                            d3d::D3DFMT_X8R8G8B8, d3d::D3DPOOL_SYSTEMMEM, &copy, nullptr),
        d3d::D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(surface.GetSurface(), copy), d3d::D3D_OK);
    d3d::D3DLOCKED_RECT locked;
    copy->LockRect(&locked, nullptr, 0);
    // Finds the pixel by stepping y rows of the copy's Pitch bytes, then indexing x whole 32-bit
    // pixels within that row.
    uint32_t value = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    copy->UnlockRect();
    copy->Release();
    return value;
  }

  std::shared_ptr<CDxRenderer> renderer_;
};

// Rows written between Lock and Unlock come back after a second lock, through a pitch
// wider than the row, in both formats.
TEST_F(Direct3DSurface, LockRoundTripsThroughAWidePitch) {
  // Every lock after this reports a pitch 20 bytes wider than the row, so a writer that steps by
  // width times bytes per pixel would land on the wrong row.
  d3d::testing::SetLockPitchPadding(20);
  StartRenderer();
  for (ISurface::PIXEL_BITS bits : {ISurface::PIXEL_A8, ISurface::PIXEL_A8R8G8B8}) {
    SCOPED_TRACE(bits);
    std::shared_ptr<CDxSurface> surface = Make();
    ASSERT_FALSE(surface->Init(7, 5, bits, 0));
    int32_t bytes = surface->GetBytesPerPixel();
    // No row or pitch exists until the surface is locked.
    EXPECT_EQ(surface->GetRow(0), nullptr);
    EXPECT_EQ(surface->GetPitch(), 0);
    surface->Lock();
    ASSERT_NE(surface->GetRow(0), nullptr);
    EXPECT_GE(surface->GetPitch(), 7 * bytes + 20);
    // Row 5 is one past the last row of a 5-high picture, so it has no pointer.
    EXPECT_EQ(surface->GetRow(5), nullptr);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7 * bytes; ++x) surface->GetRow(y)[x] = static_cast<uint8_t>(y * 31 + x);
    surface->Unlock();
    EXPECT_EQ(surface->GetRow(0), nullptr);
    surface->Lock();
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7 * bytes; ++x)
        ASSERT_EQ(surface->GetRow(y)[x], static_cast<uint8_t>(y * 31 + x));
    // At (1, 2) the A8 byte is 2*31+1 = 63. In ARGB the pixel's bytes are 62+4 to 62+7, which are
    // 66, 67, 68 and 69, read little-endian.
    EXPECT_EQ(surface->GetPixel(CPoint(1, 2)), bytes == 1 ? 63 : (69 << 24 | 68 << 16 | 67 << 8 | 66));
    surface->Unlock();
    // The size counts only the picture's bytes: 7*5*4 = 140 for ARGB. The padded pitch is not
    // included.
    EXPECT_EQ(surface->GetSize(), int64_t{7} * 5 * bytes);
  }
}

// A picture costs its texture alone: the device keeps the pixels in system memory only
// while the surface is locked, and a later lock reads them back from the texture.
TEST_F(Direct3DSurface, PixelsLiveInTheTextureAloneWhileUnlocked) {
  StartRenderer();
  d3d::Device* device = renderer_->GetDevice();
  // Reads how many bytes the device currently holds in system memory.
  auto held = [device] { return d3d::testing::GetStatistics(device).systemMemoryBytes; };
  std::shared_ptr<CDxSurface> surface = Make();
  ASSERT_FALSE(surface->Init(256, 128, ISurface::PIXEL_A8R8G8B8, 0));
  EXPECT_EQ(held(), 0u);
  surface->Lock();
  EXPECT_GE(held(), 256u * 128u * 4u);
  surface->Fill(0x11223344);
  // Byte 0 of pixel 255 on the last row is blue, so the read below expects 0x11223355.
  surface->GetRow(127)[255 * 4] = 0x55;
  surface->Unlock();
  EXPECT_EQ(held(), 0u);
  surface->Lock();
  EXPECT_EQ(static_cast<uint32_t>(surface->GetPixel(CPoint(3, 5))), 0x11223344u);
  EXPECT_EQ(static_cast<uint32_t>(surface->GetPixel(CPoint(255, 127))), 0x11223355u);
  surface->Unlock();
  EXPECT_EQ(held(), 0u);
}

// On a device that needs power-of-two textures the texture grows and the surface keeps
// the size it was asked for; without that need the texture has exactly that size.
TEST_F(Direct3DSurface, PowerOfTwoPaddingOnlyWhenTheDeviceNeedsIt) {
  struct Case {
    bool powerOfTwo;
    int32_t width, height, textureWidth, textureHeight;
  };
  // With power-of-two required, each side rounds up on its own: 800x600 takes a 1024x1024 texture
  // and width 1 takes 2. Without it, the texture matches the request.
  for (Case c : {Case{true, 800, 600, 1024, 1024}, Case{true, 1, 2, 2, 2}, Case{true, 0, 3, 2, 4},
                 Case{false, 800, 600, 800, 600}, Case{false, 5, 3, 5, 3}}) {
    d3d::testing::SetPowerOfTwoRequired(c.powerOfTwo);
    StartRenderer();
    std::shared_ptr<CDxSurface> surface = Make();
    ASSERT_FALSE(surface->Init(c.width, c.height, ISurface::PIXEL_A8R8G8B8, 0)) << surface->GetLastError();
    EXPECT_EQ(surface->GetTextureWidth(), c.textureWidth);
    EXPECT_EQ(surface->GetTextureHeight(), c.textureHeight);
    EXPECT_EQ(surface->GetWidth(), c.width);
    EXPECT_EQ(surface->GetSize(), int64_t{c.width} * c.height * 4);
    // Rows reach only the picture, whatever the texture's size.
    surface->Lock();
    EXPECT_EQ(surface->GetRow(c.height), nullptr);
    surface->Unlock();
  }
}

TEST_F(Direct3DSurface, RenderTargetsAreFilledByTheDeviceAndNeverLocked) {
  StartRenderer();
  std::shared_ptr<CDxSurface> target = Make();
  ASSERT_FALSE(target->Init(8, 8, ISurface::PIXEL_X8R8G8B8, ISurface::FLAG_RENDER_TARGET));
  target->Lock();
  EXPECT_EQ(target->GetRow(0), nullptr);
  target->Unlock();
  target->Fill(0xFF336699);
  EXPECT_EQ(renderer_->GetRenderTarget(), target.get());
  // The top byte of an X8R8G8B8 pixel carries no meaning, so only the colour bytes are compared.
  EXPECT_EQ(TargetPixel(*target, 7, 7) & 0xFFFFFF, 0x336699u);

  // A reset empties it: a new texture of the same size and format.
  renderer_->SetRenderTarget(nullptr);
  ASSERT_FALSE(renderer_->DeviceReset());
  ASSERT_NE(target->GetTexture(), nullptr);
  EXPECT_EQ(target->GetTextureWidth(), 8);
  EXPECT_EQ(target->GetPixelBits(), ISurface::PIXEL_X8R8G8B8);
  EXPECT_EQ(TargetPixel(*target, 7, 7) & 0xFFFFFF, 0x000000u);
}

TEST_F(Direct3DSurface, FillAndClearWriteThroughTheRowsWhileLocked) {
  StartRenderer();
  std::shared_ptr<CDxSurface> surface = Make();
  ASSERT_FALSE(surface->Init(3, 2, ISurface::PIXEL_A8, 0));
  surface->Fill(888);  // not locked: nothing to write
  surface->Lock();
  surface->Fill(888);
  // An A8 surface keeps only the low byte of the fill value: 888 - 3*256 = 120.
  EXPECT_EQ(surface->GetPixel(CPoint(2, 1)), 120);
  surface->Clear();
  EXPECT_EQ(surface->GetPixel(CPoint(2, 1)), 0);
  surface->Unlock();
}

// A lock the device refuses leaves no rows, and writers skip them.
TEST_F(Direct3DSurface, AFailedLockLeavesNoRows) {
  StartRenderer();
  std::shared_ptr<CDxSurface> surface = Make();
  ASSERT_FALSE(surface->Init(4, 4, ISurface::PIXEL_A8R8G8B8, 0));
  d3d::D3DLOCKED_RECT held;
  // Locking the texture directly first makes the device refuse the surface's own Lock.
  ASSERT_EQ(surface->GetTexture()->LockRect(0, &held, nullptr, 0), d3d::D3D_OK);
  surface->Lock();
  EXPECT_EQ(surface->GetRow(0), nullptr);
  surface->Fill(0xFFFFFFFF);
  surface->Unlock();
  // The outside lock is still held here, which shows the surface's Unlock did not release a lock
  // it never got.
  EXPECT_EQ(surface->GetTexture()->UnlockRect(0), d3d::D3D_OK);
}

TEST_F(Direct3DSurface, RefusedSizesAndFormatsLeaveAnEmptySurface) {
  StartRenderer();
  std::shared_ptr<CDxSurface> surface = Make();
  // 3 is not one of the surface's pixel formats, so Init refuses it.
  EXPECT_TRUE(surface->Init(4, 4, static_cast<ISurface::PIXEL_BITS>(3), 0));
  EXPECT_TRUE(surface->Init(0, 4, ISurface::PIXEL_A8R8G8B8, 0));
  EXPECT_NE(surface->GetLastError().find("velmora::CDxSurface::Init() RESULT_INVALID_CALL"),
            std::string::npos);
  EXPECT_EQ(surface->GetWidth(), 0);
  EXPECT_EQ(surface->GetTexture(), nullptr);
  surface->Lock();
  EXPECT_EQ(surface->GetRow(0), nullptr);
  // GetPixel gives -1 when no rows exist.
  EXPECT_EQ(surface->GetPixel(CPoint(0, 0)), -1);
}

}  // namespace
}  // namespace velmora
