/*
 * Sets up a popup game window with its input state, then drives the pointer through injected
 * platform mouse events, dispatching them and updating the input state once per call.
 */
#include "tests/support/pointer_window_test.h"

#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"

namespace velmora::test {

void PointerWindowTest::SetUp() {
  WindowTest::SetUp();
  ASSERT_FALSE(window_.Create(0, 0, 640, 480, nullptr, "Game", "", platform::WS_POPUP,
                              platform::SW_SHOWNORMAL, nullptr));
  DispatchPending();
  input_ = CInput::Create(window_.GetWindowHandle());
}

void PointerWindowTest::Pointer(int32_t x, int32_t y, bool down) {
  if (down != buttonDown_) {
    platform::PushMouseButton(window_.GetWindowHandle(), platform::VK_LBUTTON, down, x, y);
    buttonDown_ = down;
  } else {
    platform::PushMouseMotion(window_.GetWindowHandle(), x, y);
  }
  DispatchPending();
  // The clock advances by 16 per call, so the first update sees 1016.
  input_->Update(now_ += 16);
}

}  // namespace velmora::test
