// A fixture for tests of windows and input: the window system is started (SDL's
// offscreen driver in the test environment, or the X server of an Xvfb run) and shut
// down again afterwards, with the input singleton released, so that every test starts
// from no windows, no messages and no keys down.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/window_types.h"

namespace velmora::test {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Dispatches every message that waits (reading SDL's events first) and returns them
  // in order; a WM_QUIT is returned but ends the walk.
  std::vector<platform::Message> DispatchPending();
  // The first of `messages` with the code, or null.
  static const platform::Message* FindMessage(const std::vector<platform::Message>& messages, uint32_t code);
};

}  // namespace velmora::test
