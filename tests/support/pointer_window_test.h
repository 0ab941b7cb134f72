// A fixture for tests of what reacts to the pointer: a 640 x 480 game window with the
// input state made for it, and frames in which the pointer moves or its left button
// changes through the window system, as a real mouse would make it.
#pragma once

#include <cstdint>

#include "classes/gui/win32/cinput.h"
#include "classes/gui/win32/cwindow.h"
#include "tests/support/window_test.h"

namespace velmora::test {

class PointerWindowTest : public WindowTest {
 protected:
  void SetUp() override;
  // The pointer at (x, y) of the window with the left button as given, then the
  // input state's update of the next frame.
  void Pointer(int32_t x, int32_t y, bool down);

  CWindow window_;
  CInput* input_ = nullptr;
  uint32_t now_ = 1000;
  bool buttonDown_ = false;
};

}  // namespace velmora::test
