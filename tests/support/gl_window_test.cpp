/*
 * Registers a window class whose procedure passes every message to the default one and opens
 * borderless windows of that class. For the padded fixture, it starts the hardware renderer on one
 * such window with the device's lock pitch padded. Device hooks are reset in both SetUp and
 * TearDown, so no test inherits another's refusals, power-of-two rule or padding.
 */
#include "tests/support/gl_window_test.h"

#include <gtest/gtest.h>

#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/window/window_system.h"

namespace velmora::test {
namespace {

intptr_t PassOn(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

void ResetDeviceHooks() {
  platform::d3d9::testing::RefuseDeviceCreations(0);
  platform::d3d9::testing::SetPowerOfTwoRequired(false);
  platform::d3d9::testing::SetLockPitchPadding(0);
}

}  // namespace

void GlWindowTest::SetUp() {
  WindowTest::SetUp();
  ResetDeviceHooks();
  // This is the class every OpenWindow uses; registering reports false on success.
  ASSERT_FALSE(platform::RegisterWindowClass("GlWindowTest", &PassOn, nullptr));
}

void GlWindowTest::TearDown() {
  ResetDeviceHooks();
  WindowTest::TearDown();
}

platform::WindowHandle GlWindowTest::OpenWindow(int32_t width, int32_t height) {
  if (window_) platform::DestroyNativeWindow(window_);
  window_ = platform::CreateNativeWindow("GlWindowTest", "gl", platform::WS_POPUP, 0, 0, width, height,
                                         nullptr, nullptr);
  // A failure is recorded but not fatal, and the null handle is returned to the caller.
  EXPECT_NE(window_, nullptr);
  return window_;
}

void PaddedHardwareRendererTest::SetUp() {
  GlWindowTest::SetUp();
  ASSERT_NE(OpenWindow(32, 32), nullptr);
  // Set before Init, so every texture the renderer makes afterwards locks with the padding.
  platform::d3d9::testing::SetLockPitchPadding(20);
  renderer_ = std::make_shared<CDxRenderer>();
  ASSERT_FALSE(renderer_->Init(window_));
}

void PaddedHardwareRendererTest::TearDown() {
  // The renderer is released before the hooks are reset and the window system stops.
  renderer_.reset();
  GlWindowTest::TearDown();
}

std::shared_ptr<ISurface> PaddedHardwareRendererTest::MakePainted(bool texture, int32_t width, int32_t height,
                                                                  ISurface::PIXEL_BITS bits, int32_t seed) {
  std::shared_ptr<ISurface> surface;
  if (texture) {
    surface = std::make_shared<CDxSurface>(renderer_);
  } else {
    surface = std::make_shared<CSurface>();
  }
  EXPECT_FALSE(surface->Init(width, height, bits, 0));
  PaintPattern(*surface, seed);
  return surface;
}

void PaddedHardwareRendererTest::PaintPattern(ISurface& surface, int32_t seed) {
  const int32_t rowBytes = surface.GetWidth() * surface.GetBytesPerPixel();
  surface.Lock();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    uint8_t* row = surface.GetRow(y);
    ASSERT_NE(row, nullptr) << "row " << y;
    // Byte i of row y is (seed + 37i + 101y) mod 256: with seed 0, row 3 starts at 47. The padding
    // past rowBytes is left untouched.
    for (int32_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(seed + i * 37 + y * 101);
  }
  surface.Unlock();
}

std::vector<uint8_t> PaddedHardwareRendererTest::RowBytes(ISurface& surface) {
  const size_t rowBytes = static_cast<size_t>(surface.GetWidth()) * surface.GetBytesPerPixel();
  std::vector<uint8_t> bytes;
  surface.Lock();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    const uint8_t* row = surface.GetRow(y);
    if (!row) {
      // A row that cannot be reached empties the whole result rather than leaving part of it.
      bytes.clear();
      break;
    }
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  surface.Unlock();
  return bytes;
}

}  // namespace velmora::test
