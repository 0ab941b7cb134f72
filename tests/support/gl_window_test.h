// A fixture for tests of the hardware device and renderer: the window system is
// started and a test opens one borderless window of a client size it chooses, ready for a GL
// context (SDL's offscreen driver in the test environment, or the X server of an Xvfb
// run). The device's test hooks are back at their defaults before and after each test.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
  // A picture of the hardware back-end (`texture`) or in memory, painted with the
  // pattern of `seed`.
  std::shared_ptr<ISurface> MakePainted(bool texture, int32_t width, int32_t height,
                                        ISurface::PIXEL_BITS bits, int32_t seed);
  // Writes bytes that differ from row to row, column to column and channel to channel
  // (starting from `seed`) through the locked rows.
  static void PaintPattern(ISurface& surface, int32_t seed);
  // The picture's rows one after the other, without the bytes that lie between them,
  // read while it is locked; empty when its rows cannot be reached.
  static std::vector<uint8_t> RowBytes(ISurface& surface);

  std::shared_ptr<CDxRenderer> renderer_;
};

}  // namespace velmora::test
