/*
 * Checks CInput, a single instance that samples keys, mouse buttons, the wheel and the cursor once
 * per frame. Each test pushes events, lets the window system dispatch them, and then calls Update
 * with a time in milliseconds, so edges, repeats and mouse positions are judged frame by frame.
 * Wheel notches behave differently: they are set by OnWheel and cleared when queried, not by
 * Update. Mouse points are mapped between client and game coordinates through SetMouseScale and
 * SetMouseOffset.
 */
#include "classes/gui/win32/cinput.h"

#include <gtest/gtest.h>

#include <climits>

#include "classes/gui/win32/cwindow.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

class CInputTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A 640x480 popup at (100, 50), dispatched once so it exists before CInput is created for it.
    ASSERT_FALSE(window_.Create(100, 50, 640, 480, nullptr, "Game", "", WS_POPUP, SW_SHOWNORMAL, nullptr));
    DispatchPending();
    input_ = CInput::Create(window_.GetWindowHandle());
  }

  // Lets the events reach the window system, then samples a frame.
  void Frame(uint32_t now) {
    DispatchPending();
    input_->Update(now);
  }

  CWindow window_;
  CInput* input_ = nullptr;
};

TEST_F(CInputTest, IsOneInstanceUntilReleased) {
  // A later Create returns the existing instance, whatever handle it is given.
  EXPECT_EQ(CInput::Create(nullptr), input_);
  EXPECT_EQ(CInput::GetInstance(), input_);
  CInput::Release();
  EXPECT_EQ(CInput::GetInstance(), nullptr);
}

TEST_F(CInputTest, AKeyHeldPastTheRepeatDelayRepeatsEveryFrame) {
  // The key event is pushed without a window handle and still counts.
  PushKeyEvent(nullptr, 'Z', true);
  uint32_t now = 1000;
  Frame(now);
  // The first frame shows the press as pushed, as a down edge and as held.
  EXPECT_TRUE(input_->IsPush('Z'));
  EXPECT_TRUE(input_->IsDownEdge('Z'));
  EXPECT_TRUE(input_->IsDown('Z'));
  // For the first 500 ms after the press, holding gives no further push.
  for (now += 16; now <= 1500; now += 16) {
    Frame(now);
    EXPECT_FALSE(input_->IsPush('Z')) << now;
    EXPECT_FALSE(input_->IsDownEdge('Z'));
    EXPECT_TRUE(input_->IsDown('Z'));
  }
  // Past the delay, the held key pushes again on every frame.
  for (; now <= 1600; now += 16) {
    Frame(now);
    EXPECT_TRUE(input_->IsPush('Z')) << now;
    EXPECT_TRUE(input_->IsDown('Z'));
    EXPECT_FALSE(input_->IsUpEdge('Z'));
  }
  // The release is an up edge for one frame only.
  PushKeyEvent(nullptr, 'Z', false);
  Frame(now);
  EXPECT_TRUE(input_->IsUpEdge('Z'));
  EXPECT_FALSE(input_->IsDown('Z'));
  Frame(now + 16);
  EXPECT_FALSE(input_->IsUpEdge('Z'));
}

TEST_F(CInputTest, ARepeatStartsOnlyStrictlyAfterTheDelay) {
  PushKeyEvent(nullptr, 'Q', true);
  Frame(1000);
  // At exactly 500 ms no repeat fires; one millisecond later it does, so the delay must be
  // strictly exceeded.
  Frame(1500);
  EXPECT_FALSE(input_->IsPush('Q'));
  Frame(1501);
  EXPECT_TRUE(input_->IsPush('Q'));
}

TEST_F(CInputTest, AWheelNotchAnswersOnceAndWaitsUntilAsked) {
  input_->OnWheel(false);
  Frame(1000);
  Frame(1016);  // the frame update leaves the wheel alone
  EXPECT_FALSE(input_->IsUpEdge(CInput::kWheelDown));
  // Reading the notch consumes it, so the second query answers false.
  EXPECT_TRUE(input_->IsDownEdge(CInput::kWheelDown));
  EXPECT_FALSE(input_->IsDownEdge(CInput::kWheelDown));
  input_->OnWheel(true);
  // A notch up gives no down state; the up notch answers one push query and is then gone.
  EXPECT_FALSE(input_->IsDown(CInput::kWheelDown));
  EXPECT_TRUE(input_->IsPush(CInput::kWheelUp));
  EXPECT_FALSE(input_->IsPush(CInput::kWheelUp));
}

TEST_F(CInputTest, NothingAnswersWhileAnotherWindowIsInFront) {
  PushKeyEvent(nullptr, 'A', true);
  Frame(1000);
  ASSERT_TRUE(input_->IsDown('A'));
  input_->OnWheel(true);
  // Losing focus makes every key read as released.
  PushWindowEvent(window_.GetWindowHandle(), WindowEventKind::kFocusLost);
  DispatchPending();
  EXPECT_FALSE(input_->IsForeground());
  EXPECT_FALSE(input_->IsDown('A'));
  // The wheel answers nothing while in the background, but the notch is not dropped.
  EXPECT_FALSE(input_->IsDownEdge(CInput::kWheelUp));
  PushWindowEvent(window_.GetWindowHandle(), WindowEventKind::kFocusGained);
  DispatchPending();
  EXPECT_TRUE(input_->IsDownEdge(CInput::kWheelUp));  // kept while in the background
}

TEST_F(CInputTest, ButtonsCountOnlyWithTheCursorInTheClientArea) {
  PushMouseButton(window_.GetWindowHandle(), VK_LBUTTON, true, 640, 480);  // the corner counts as inside
  Frame(1000);
  EXPECT_TRUE(input_->IsMouseInClient());
  EXPECT_TRUE(input_->IsDownEdge(VK_LBUTTON));
  // x = 641 is past the 640-wide client, so buttons read as released.
  PushMouseMotion(window_.GetWindowHandle(), 641, 100);
  Frame(1016);
  EXPECT_FALSE(input_->IsMouseInClient());
  EXPECT_FALSE(input_->IsDown(VK_LBUTTON));
  EXPECT_FALSE(input_->IsDown(VK_RBUTTON));
}

TEST_F(CInputTest, SwappedButtonsKeepCodeOneThePrimaryButton) {
  // With swapped buttons, the physical right button is reported as VK_LBUTTON.
  SetMouseButtonsSwapped(true);
  PushMouseButton(window_.GetWindowHandle(), VK_RBUTTON, true, 10, 10);
  Frame(1000);
  EXPECT_TRUE(input_->IsDown(VK_LBUTTON));
  EXPECT_FALSE(input_->IsDown(VK_RBUTTON));
}

TEST_F(CInputTest, MousePointsGoThroughTheScreenFitBothWays) {
  // Game point = (client - offset) * scale: x = (300 - 100) * 0.5 = 100, y = 50 * 0.5 = 25.
  input_->SetMouseScale(0.5f);
  input_->SetMouseOffset(100.0f, 0.0f);
  PushMouseMotion(window_.GetWindowHandle(), 300, 50);
  Frame(1000);
  EXPECT_EQ(input_->GetClientMousePoint().GetX(), 300);
  EXPECT_EQ(input_->GetMousePoint().GetX(), 100);
  EXPECT_EQ(input_->GetMousePoint().GetY(), 25);

  PushMouseMotion(window_.GetWindowHandle(), 0, 0);
  Frame(1016);
  EXPECT_EQ(input_->GetClientMousePoint().GetX(), 0);
  // The inverse maps (100, 25) to client (100 / 0.5 + 100, 25 / 0.5) = (300, 50), visible from the
  // next frame.
  input_->SetMousePoint(100, 25);
  EXPECT_EQ(input_->GetClientMousePoint().GetX(), 0);  // read once per frame
  Frame(1032);
  EXPECT_EQ(input_->GetClientMousePoint().GetX(), 300);
  EXPECT_EQ(input_->GetClientMousePoint().GetY(), 50);
}

TEST_F(CInputTest, APointBeyondTheScreenPutsTheCursorOnItsEdge) {
  int32_t screenWidth, screenHeight;
  GetScreenSize(screenWidth, screenHeight);
  int32_t originX = 0, originY = 0;
  // The client origin in screen coordinates turns the expected screen positions into client ones.
  ClientToScreen(window_.GetWindowHandle(), originX, originY);
  const struct {
    int32_t x, y;
    int32_t screenX, screenY;  // where the cursor ends up
  } cases[] = {
      {INT32_MAX, INT32_MIN, screenWidth - 1, 0},
      {INT32_MIN, INT32_MAX, 0, screenHeight - 1},
      {screenWidth * 4, -originY - 100, screenWidth - 1, 0},
      {-originX - 1, screenHeight * 4, 0, screenHeight - 1},
  };
  uint32_t now = 1000;
  for (const auto& c : cases) {
    input_->SetMousePoint(c.x, c.y);
    Frame(now += 16);
    EXPECT_EQ(input_->GetClientMousePoint().GetX(), c.screenX - originX) << c.x;
    EXPECT_EQ(input_->GetClientMousePoint().GetY(), c.screenY - originY) << c.y;
  }
}

TEST_F(CInputTest, CodesOutsideTheKeyTableAreNoKeys) {
  Frame(1000);
  // Codes below 0, from 256 up, and the int extremes read as released, never pushed and never
  // released.
  for (int32_t code : {-1, 256, 1000, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(input_->IsDown(code));
    EXPECT_FALSE(input_->IsPush(code));
    EXPECT_FALSE(input_->IsUpEdge(code));
  }
}

}  // namespace
}  // namespace velmora
