/*
 * Tests the Direct3D 9 renderer on a 96 x 64 test window through the d3d9 test platform, whose
 * hooks can refuse device creations or report the device lost. It covers initialisation to the
 * window's client size, the retry with software vertex processing, and the fall back to a null
 * renderer in a CGraphicRenderer chain. It also covers clearing and capturing the back buffer,
 * device loss and reset with per-owner callbacks, display-mode changes, and render-target surfaces
 * taking their callbacks away. The Draw helper sends a raw pre-transformed quad, so the pixels
 * depend only on the device and the surface.
 */
#include "classes/graphics/win32/cdxrenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/geometry/cpoint.h"
#include "classes/graphics/cgraphicrenderer.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/graphics/win32/cdxsurfacefactory.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/window/window_system.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

namespace d3d = platform::d3d9;

// SetUp does not initialise the renderer. Each test can first arm a hook such as
// RefuseDeviceCreations and then call Init itself.
class Direct3DRenderer : public test::GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    ASSERT_NE(OpenWindow(96, 64), nullptr);
    renderer_ = std::make_shared<CDxRenderer>();
  }

  void TearDown() override {
    renderer_.reset();
    GlWindowTest::TearDown();
  }

  // Fills a managed surface with one colour through its rows.
  std::shared_ptr<CDxSurface> Picture(int32_t width, int32_t height, uint32_t colour) {
    auto surface = std::make_shared<CDxSurface>(renderer_);
    EXPECT_FALSE(surface->Init(width, height, ISurface::PIXEL_X8R8G8B8, 0));
    surface->Lock();
    surface->Fill(colour);
    surface->Unlock();
    return surface;
  }

  // Draws a picture 1:1 at (x, y) with the device's default states.
  void Draw(CDxSurface& picture, float x, float y) {
    struct Vertex {
      float x, y, z, rhw;
      uint32_t diffuse;
      float u, v;
    };
    float w = static_cast<float>(picture.GetWidth());
    float h = static_cast<float>(picture.GetHeight());
    Vertex quad[4] = {{x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                      {x + w - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                      {x + w - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1},
                      {x - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
    d3d::Device* device = renderer_->GetDevice();
    device->SetTexture(0, picture.GetTexture());
    device->SetFVF(d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1);
    EXPECT_EQ(device->DrawPrimitiveUP(d3d::D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), d3d::D3D_OK);
  }

  // Masks off the alpha byte, so colours compare as 0xRRGGBB.
  static uint32_t Pixel(CSurface& surface, int32_t x, int32_t y) {
    return static_cast<uint32_t>(surface.GetPixel(CPoint(x, y))) & 0xFFFFFF;
  }

  std::shared_ptr<CDxRenderer> renderer_;
};

TEST_F(Direct3DRenderer, InitialisesOnTheWindowWithItsClientSize) {
  ASSERT_FALSE(renderer_->Init(window_));
  EXPECT_NE(renderer_->GetDevice(), nullptr);
  EXPECT_EQ(renderer_->GetWidth(), 96);
  EXPECT_EQ(renderer_->GetHeight(), 64);
  EXPECT_EQ(renderer_->GetRenderTarget(), nullptr);
  // A memory surface as the target is only remembered.
  CSurface memory;
  renderer_->SetRenderTarget(&memory);
  EXPECT_EQ(renderer_->GetRenderTarget(), &memory);
  renderer_->SetRenderTarget(nullptr);
  EXPECT_EQ(renderer_->GetRenderTarget(), nullptr);
}

// One refused creation: Init must still succeed and leave a device, through its second attempt.
TEST_F(Direct3DRenderer, TriesSoftwareVertexProcessingWhenTheFirstCreationFails) {
  d3d::testing::RefuseDeviceCreations(1);
  EXPECT_FALSE(renderer_->Init(window_));
  EXPECT_NE(renderer_->GetDevice(), nullptr);
}

// When no GL context can be made the chain moves on to the next candidate.
TEST_F(Direct3DRenderer, FailsWhenBothCreationsFailAndTheChainFallsBack) {
  // Both creations are refused. The chain's Init still succeeds, because candidate 1, the null
  // renderer, takes over. The Direct3D renderer keeps no device, and its last error names the
  // source file and the failing function.
  d3d::testing::RefuseDeviceCreations(2);
  CGraphicRenderer chain;
  ASSERT_FALSE(chain.Add(renderer_, std::make_unique<CLayerFactory>(renderer_),
                         std::make_unique<CDxSurfaceFactory>(renderer_)));
  auto fallback = std::make_shared<CNullRenderer>();
  ASSERT_FALSE(
      chain.Add(fallback, std::make_unique<CLayerFactory>(fallback), std::make_unique<CSurfaceFactory>()));
  EXPECT_FALSE(chain.Init(window_));
  EXPECT_EQ(chain.GetActiveIndex(), 1);
  EXPECT_EQ(renderer_->GetDevice(), nullptr);
  const std::string& error = renderer_->GetLastError();
  EXPECT_NE(error.find("classes/graphics/win32/cdxrenderer("), std::string::npos) << error;
  EXPECT_NE(error.find("velmora::CDxRenderer::Init() RESULT_NOT_AVAILABLE - "), std::string::npos) << error;
}

TEST_F(Direct3DRenderer, ClearAndCaptureGiveTheBackBuffer) {
  ASSERT_FALSE(renderer_->Init(window_));
  std::shared_ptr<CDxSurface> red = Picture(8, 4, 0x00FF0000);
  renderer_->RenderStart();
  renderer_->Clear();
  Draw(*red, 10, 20);
  renderer_->RenderEnd();
  CSurface captured;
  // The 3 x 3 A8R8G8B8 surface is deliberately wrong. Capture reshapes it to the back buffer's 96
  // x 64 X8R8G8B8.
  ASSERT_FALSE(captured.Init(3, 3, ISurface::PIXEL_A8R8G8B8, 0));
  renderer_->Capture(&captured);
  EXPECT_EQ(captured.GetWidth(), 96);
  EXPECT_EQ(captured.GetHeight(), 64);
  EXPECT_EQ(captured.GetPixelBits(), ISurface::PIXEL_X8R8G8B8);
  EXPECT_EQ(Pixel(captured, 0, 0), 0x000000u);
  // An 8 x 4 picture at (10, 20) covers columns 10 to 17 and rows 20 to 23, so (17, 23) is its
  // last pixel and (18, 23) is outside.
  EXPECT_EQ(Pixel(captured, 10, 20), 0xFF0000u);
  EXPECT_EQ(Pixel(captured, 17, 23), 0xFF0000u);
  EXPECT_EQ(Pixel(captured, 18, 23), 0x000000u);
}

// Device loss in the middle of a scene, then the reset: nothing is shown while lost, the
// callbacks run around the reset in owner order, managed textures keep their pixels,
// render targets come back empty, and the next frame is right.
TEST_F(Direct3DRenderer, ResetsALostDeviceOnceTheDeviceAllowsIt) {
  ASSERT_FALSE(renderer_->Init(window_));
  std::shared_ptr<CDxSurface> green = Picture(4, 4, 0x0000FF00);
  auto target = std::make_shared<CDxSurface>(renderer_);
  ASSERT_FALSE(target->Init(16, 16, ISurface::PIXEL_X8R8G8B8, ISurface::FLAG_RENDER_TARGET));
  // Owners are registered in the order 1, then 0. The expected calls run owner 0 first, and every
  // lost callback runs before any reset.
  std::vector<std::string> calls;
  int owners[2];
  renderer_->AddDeviceCallbacks(
      &owners[1], [&] { calls.push_back("lost 1"); }, [&] { calls.push_back("reset 1"); });
  renderer_->AddDeviceCallbacks(
      &owners[0], [&] { calls.push_back("lost 0"); }, [&] { calls.push_back("reset 0"); });
  // A second pair under the same owner replaces the first.
  renderer_->AddDeviceCallbacks(
      &owners[0], [&] { calls.push_back("lost 0'"); }, [&] { calls.push_back("reset 0'"); });

  renderer_->RenderStart();
  d3d::testing::LoseDevice(renderer_->GetDevice(), 1);
  Draw(*green, 0, 0);
  renderer_->RenderEnd();
  EXPECT_TRUE(renderer_->IsLost());
  EXPECT_NE(renderer_->GetLastError().find("RenderEnd() D3DERR_DEVICELOST"), std::string::npos);
  CSurface before;
  ASSERT_FALSE(before.Init(2, 2, ISurface::PIXEL_X8R8G8B8, 0));
  before.Fill(0x123456);
  // The surface keeps its size and its 0x123456 fill, which shows the lost device wrote nothing
  // into it.
  renderer_->Capture(&before);  // a lost device gives no picture
  EXPECT_EQ(before.GetWidth(), 2);
  EXPECT_EQ(Pixel(before, 1, 1), 0x123456u);

  renderer_->RenderStart();  // still lost: no scene, no reset
  EXPECT_TRUE(renderer_->IsLost());
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(renderer_->GetLastError().find("RenderStart() D3DERR_DEVICELOST"), std::string::npos);
  renderer_->RenderEnd();

  renderer_->RenderStart();  // resettable now
  EXPECT_FALSE(renderer_->IsLost());
  EXPECT_EQ(calls, (std::vector<std::string>{"lost 0'", "lost 1", "reset 0'", "reset 1"}));
  // The render target has a texture again after the reset and keeps its 16 x 16 size.
  ASSERT_NE(target->GetTexture(), nullptr);
  EXPECT_EQ(target->GetWidth(), 16);
  renderer_->Clear();
  Draw(*green, 30, 30);
  renderer_->RenderEnd();
  CSurface captured;
  renderer_->Capture(&captured);
  EXPECT_EQ(Pixel(captured, 30, 30), 0x00FF00u);
  EXPECT_EQ(Pixel(captured, 33, 33), 0x00FF00u);
  EXPECT_EQ(Pixel(captured, 34, 33), 0x000000u);
  // The callbacks capture the local `calls` by reference, and the renderer lives until TearDown.
  // Unregistering here stops a later reset from reaching them after this body ends.
  renderer_->RemoveDeviceCallbacks(&owners[0]);
  renderer_->RemoveDeviceCallbacks(&owners[1]);
}

TEST_F(Direct3DRenderer, ChangeDisplayModeFollowsTheWindowAndRefusesUnknownFormats) {
  ASSERT_FALSE(renderer_->Init(window_));
  // A pixel format the renderer does not know makes ChangeDisplayMode fail (true). The error text
  // is set and the size stays 96.
  EXPECT_TRUE(renderer_->ChangeDisplayMode(window_, static_cast<ISurface::PIXEL_BITS>(3), false));
  EXPECT_EQ(renderer_->GetLastError(), "Unsupported Pixed Format.");
  EXPECT_EQ(renderer_->GetWidth(), 96);

  // Resizes the window's client area to 120 x 80 without moving it or changing its place in the
  // z-order. The mode change must read the new size, and the capture follows it.
  platform::SetWindowPlacement(window_, platform::ZOrder::kTop, 0, 0, 120, 80,
                               platform::SWP_NOMOVE | platform::SWP_NOZORDER);
  EXPECT_FALSE(renderer_->ChangeDisplayMode(window_, ISurface::PIXEL_X8R8G8B8, true));
  EXPECT_EQ(renderer_->GetWidth(), 120);
  EXPECT_EQ(renderer_->GetHeight(), 80);
  CSurface captured;
  renderer_->Capture(&captured);
  EXPECT_EQ(captured.GetWidth(), 120);
}

// A render-target surface registers its callbacks and takes them away when it goes, so a
// later reset reaches no destroyed surface.
TEST_F(Direct3DRenderer, DestroyedSurfacesLeaveNoCallbacksBehind) {
  ASSERT_FALSE(renderer_->Init(window_));
  auto target = std::make_shared<CDxSurface>(renderer_);
  ASSERT_FALSE(target->Init(8, 8, ISurface::PIXEL_X8R8G8B8, ISurface::FLAG_RENDER_TARGET));
  // The key is kept only to compare; it is never dereferenced after the surface is destroyed.
  const void* key = target.get();
  EXPECT_TRUE(renderer_->HasDeviceCallbacks(key));
  target.reset();
  EXPECT_FALSE(renderer_->HasDeviceCallbacks(key));
  // With no callbacks left from the destroyed target, a reset runs and succeeds.
  EXPECT_FALSE(renderer_->DeviceReset());
}

}  // namespace
}  // namespace velmora
