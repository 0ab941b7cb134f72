#include "tests/support/gl_window_test.h"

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
  EXPECT_NE(window_, nullptr);
  return window_;
}

void PaddedHardwareRendererTest::SetUp() {
  GlWindowTest::SetUp();
  ASSERT_NE(OpenWindow(32, 32), nullptr);
  platform::d3d9::testing::SetLockPitchPadding(20);
  renderer_ = std::make_shared<CDxRenderer>();
  ASSERT_FALSE(renderer_->Init(window_));
}

void PaddedHardwareRendererTest::TearDown() {
  renderer_.reset();
  GlWindowTest::TearDown();
}

}  // namespace velmora::test
