// A fixture for tests of the hardware device and renderer: the window system is
// started and a test opens one borderless window of a client size it chooses, ready for a GL
// context (SDL's offscreen driver in the test environment, or the X server of an Xvfb
// run). The device's test hooks are back at their defaults before and after each test.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/graphics/win32/cdxrenderer.h"

#include "platform/window/window_types.h"
#include "tests/support/window_test.h"

namespace velmora::test {

class GlWindowTest : public WindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the window (closing one opened before).
  platform::WindowHandle OpenWindow(int32_t width, int32_t height);

  platform::WindowHandle window_ = nullptr;
};

// The hardware renderer started on a 32 x 32 window, its textures locking with a pitch
// 20 bytes wider than their rows, as a driver's may be.
class PaddedHardwareRendererTest : public GlWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<CDxRenderer> renderer_;
};

}  // namespace velmora::test
