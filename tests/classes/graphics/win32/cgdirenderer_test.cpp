/*
 * Tests for CGdiRenderer, a renderer that is itself the picture: its rows point straight into the
 * window framebuffer's pixels, one 4-byte ARGB row per client-area line with row 0 at the top. The
 * tests draw through it alone or through a CGraphicRenderer chain, and read the window back
 * through the framebuffer to compare with the rows. They also cover Clear, SetRenderTarget,
 * Capture into another surface, clipped BltRect presents, following the window's surface through a
 * resize, and Init without a window failing with no rows.
 */
#include "classes/graphics/win32/cgdirenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "classes/geometry/cpoint.h"
#include "classes/geometry/crect.h"
#include "classes/graphics/cgraphicrenderer.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/csurfacefactory.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

class GdiRendererTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Registration returns false on success, like the renderers' Init.
    ASSERT_FALSE(platform::RegisterWindowClass("GdiTest", &platform::DefaultWindowProcedure, nullptr));
  }
  platform::WindowHandle MakeWindow(int32_t width, int32_t height) {
    platform::WindowHandle window = platform::CreateNativeWindow("GdiTest", "gdi", platform::WS_POPUP, 10, 10,
                                                                 width, height, nullptr, nullptr);
    // The window is shown and its pending messages handled before any renderer reads its client
    // size.
    if (window) platform::ShowNativeWindow(window, platform::SW_SHOWNORMAL);
    DispatchPending();
    return window;
  }
};

void PaintPattern(ISurface& surface) {
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    uint8_t* row = surface.GetRow(y);
    for (int32_t x = 0; x < surface.GetWidth(); ++x) {
      // Alpha is always 0x80, with red mixing x and y, green from y and blue from x. At x=2, y=1
      // the pixel is 0x80550102.
      const uint32_t value = 0x80000000u | static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                             static_cast<uint32_t>(y & 0xFF) << 8 | static_cast<uint32_t>(x & 0xFF);
      // memcpy writes the 32-bit value without assuming the row pointer is aligned for uint32_t.
      std::memcpy(row + x * 4, &value, 4);
    }
  }
}

TEST_F(GdiRendererTest, PictureHasTheClientSizeWithRowZeroAtTheTop) {
  platform::WindowHandle window = MakeWindow(800, 600);
  ASSERT_NE(window, nullptr);
  CGdiRenderer renderer;
  ASSERT_FALSE(renderer.Init(window));
  EXPECT_EQ(renderer.GetWidth(), 800);
  EXPECT_EQ(renderer.GetHeight(), 600);
  // The pitch has no padding: 800 pixels * 4 bytes = 3200.
  EXPECT_EQ(renderer.GetPitch(), 3200);
  EXPECT_EQ(renderer.GetPixelBits(), ISurface::PIXEL_A8R8G8B8);
  EXPECT_EQ(renderer.GetRow(0), renderer.GetFramebuffer()->GetPixels());
  EXPECT_EQ(renderer.GetRow(1) - renderer.GetRow(0), 3200);
  // With no other target set, the renderer draws into itself.
  EXPECT_EQ(renderer.GetRenderTarget(), static_cast<ISurface*>(&renderer));
}

TEST_F(GdiRendererTest, PresentedFrameReadsBackByteForByteOnSmallScreen) {
  platform::WindowHandle window = MakeWindow(320, 240);
  ASSERT_NE(window, nullptr);
  auto renderer = std::make_shared<CGdiRenderer>();
  CGraphicRenderer chain;
  // The layer factory shares the same renderer, and the surface factory makes plain memory
  // surfaces.
  ASSERT_FALSE(
      chain.Add(renderer, std::make_unique<CLayerFactory>(renderer), std::make_unique<CSurfaceFactory>()));
  ASSERT_FALSE(chain.Init(window));

  chain.RenderStart();
  chain.Clear();
  PaintPattern(*chain.GetRenderTarget());
  // RenderEnd presents the frame, so the window readback below shows what was painted.
  chain.RenderEnd();

  std::vector<uint8_t> shown;
  int32_t width = 0, height = 0;
  ASSERT_FALSE(renderer->GetFramebuffer()->ReadWindow(shown, width, height));
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 240);
  size_t differing = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t value = 0;
      std::memcpy(&value, &shown[(static_cast<size_t>(y) * width + x) * 4], 4);
      // The window reads back with alpha 0xFF, while the painted alpha is 0x80, so the expected
      // value forces the top byte to 0xFF.
      const uint32_t expected = static_cast<uint32_t>(renderer->GetPixel(CPoint(x, y))) | 0xFF000000u;
      if (value != expected) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(GdiRendererTest, ClearAlwaysClearsItsOwnPicture) {
  platform::WindowHandle window = MakeWindow(16, 8);
  CGdiRenderer renderer;
  ASSERT_FALSE(renderer.Init(window));
  renderer.Fill(0x11223344);
  CSurface other;
  ASSERT_FALSE(other.Init(4, 4, ISurface::PIXEL_A8R8G8B8, 0));
  other.Fill(0x55667788);
  renderer.SetRenderTarget(&other);
  EXPECT_EQ(renderer.GetRenderTarget(), &other);
  // Clear acts on the renderer's own picture even while another surface is the target. The other
  // surface keeps its fill.
  renderer.Clear();
  EXPECT_EQ(renderer.GetPixel(CPoint(15, 7)), 0);
  EXPECT_EQ(other.GetPixel(CPoint(3, 3)), 0x55667788);
  // A null target restores the renderer itself.
  renderer.SetRenderTarget(nullptr);
  EXPECT_EQ(renderer.GetRenderTarget(), static_cast<ISurface*>(&renderer));
}

TEST_F(GdiRendererTest, CaptureReinitialisesTheDestinationWithoutAlpha) {
  platform::WindowHandle window = MakeWindow(20, 10);
  CGdiRenderer renderer;
  ASSERT_FALSE(renderer.Init(window));
  PaintPattern(renderer);
  CSurface capture;
  // The capture starts as a 3x3 A8 surface. Capture is expected to replace its size and format
  // with the renderer's, dropping the alpha.
  ASSERT_FALSE(capture.Init(3, 3, ISurface::PIXEL_A8, 0));
  renderer.Capture(&capture);
  EXPECT_EQ(capture.GetWidth(), 20);
  EXPECT_EQ(capture.GetHeight(), 10);
  EXPECT_EQ(capture.GetPixelBits(), ISurface::PIXEL_X8R8G8B8);
  // The comparison covers GetSize bytes, which is 20*10*4 = 800, the whole picture.
  EXPECT_EQ(std::memcmp(capture.GetRow(0), renderer.GetRow(0), static_cast<size_t>(renderer.GetSize())), 0);
}

TEST_F(GdiRendererTest, BltRectShowsOnlyTheClippedBlock) {
  platform::WindowHandle window = MakeWindow(32, 32);
  CGdiRenderer renderer;
  ASSERT_FALSE(renderer.Init(window));
  renderer.Clear();
  // The window is cleared and presented first, so only a later blit can show the white fill.
  renderer.Present();
  renderer.Fill(0xFFFFFFFF);
  const uint64_t presents = renderer.GetFramebuffer()->GetPresentCount();
  // The source lies wholly outside the 32-wide picture, so nothing is left after clipping. BltRect
  // returns true for failure and presents nothing.
  EXPECT_TRUE(renderer.BltRect(CRect(40, 0, 4, 4, true), CRect(0, 0, 4, 4, true)));  // nothing left
  EXPECT_EQ(renderer.GetFramebuffer()->GetPresentCount(), presents);
  // A 4x4 block at (8, 8) lies inside the bounds, so it is presented once.
  ASSERT_FALSE(renderer.BltRect(CRect(8, 8, 4, 4, true), CRect(0, 0, 32, 32, true)));
  EXPECT_EQ(renderer.GetFramebuffer()->GetPresentCount(), presents + 1);
  std::vector<uint8_t> shown;
  int32_t width = 0, height = 0;
  ASSERT_FALSE(renderer.GetFramebuffer()->ReadWindow(shown, width, height));
  // Reads only the first byte of each shown pixel, which is blue.
  auto shownAt = [&](int32_t x, int32_t y) { return shown[(static_cast<size_t>(y) * width + x) * 4]; };
  EXPECT_EQ(shownAt(8, 8), 255);
  EXPECT_EQ(shownAt(11, 11), 255);
}

TEST_F(GdiRendererTest, PictureFollowsTheWindowsSurfaceThroughAResize) {
  platform::WindowHandle window = MakeWindow(40, 30);
  ASSERT_NE(window, nullptr);
  CGdiRenderer renderer;
  ASSERT_FALSE(renderer.Init(window));
  EXPECT_TRUE(renderer.GetFramebuffer()->IsInWindowSurface());
  PaintPattern(renderer);
  renderer.Present();
  // A copy of the painted picture is taken before the resize, to compare against afterwards.
  const std::vector<uint8_t> painted(renderer.GetRow(0), renderer.GetRow(0) + renderer.GetSize());

  platform::SetWindowPlacement(window, platform::ZOrder::kTop, 0, 0, 50, 36,
                               platform::SWP_NOMOVE | platform::SWP_NOZORDER);
  DispatchPending();
  // The rows moved with the pixels; the picture and a capture of it are unchanged.
  EXPECT_EQ(renderer.GetRow(0), renderer.GetFramebuffer()->GetPixels());
  EXPECT_EQ(renderer.GetWidth(), 40);
  EXPECT_EQ(std::memcmp(renderer.GetRow(0), painted.data(), painted.size()), 0);
  CSurface capture;
  renderer.Capture(&capture);
  EXPECT_EQ(std::memcmp(capture.GetRow(0), painted.data(), painted.size()), 0);
  renderer.Present();
  std::vector<uint8_t> shown;
  int32_t width = 0, height = 0;
  ASSERT_FALSE(renderer.GetFramebuffer()->ReadWindow(shown, width, height));
  ASSERT_EQ(width, 50);
  // The picture's bytes are laid out 40 pixels per row and the shown bytes 50 per row, so pixel
  // (39, 29) is found at different offsets in each.
  EXPECT_EQ(shown[(static_cast<size_t>(29) * 50 + 39) * 4], painted[(static_cast<size_t>(29) * 40 + 39) * 4]);

  // A new Init at the new size composes in the new surface again.
  ASSERT_FALSE(renderer.Init(window));
  EXPECT_EQ(renderer.GetWidth(), 50);
  EXPECT_TRUE(renderer.GetFramebuffer()->IsInWindowSurface());
  EXPECT_EQ(renderer.GetRow(0), renderer.GetFramebuffer()->GetPixels());
}

TEST_F(GdiRendererTest, InitWithoutAWindowFailsAndLeavesNoRows) {
  CGdiRenderer renderer;
  // Init fails without a window, and the calls after it are expected to do nothing.
  EXPECT_TRUE(renderer.Init(nullptr));
  EXPECT_EQ(renderer.GetRow(0), nullptr);
  EXPECT_EQ(renderer.GetWidth(), 0);
  renderer.Clear();
  renderer.RenderEnd();
  CSurface capture;
  renderer.Capture(&capture);
  EXPECT_EQ(capture.GetWidth(), 0);

  // A chain whose only candidate is such a renderer has no active one.
  auto lone = std::make_shared<CGdiRenderer>();
  CGraphicRenderer chain;
  ASSERT_FALSE(chain.Add(lone, std::make_unique<CLayerFactory>(lone), std::make_unique<CSurfaceFactory>()));
  // The chain's Init fails when its only renderer cannot initialise, and it has no render target.
  EXPECT_TRUE(chain.Init(nullptr));
  EXPECT_EQ(chain.GetRenderTarget(), nullptr);
}

}  // namespace
}  // namespace velmora
