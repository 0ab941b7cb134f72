/*
 * Checks how CGameWindow fits a requested client size to the screen, how fullscreen toggling saves
 * and restores placement and style, and how fixed-aspect sizing corrects WM_SIZING rectangles.
 * Every window is made through CreateAt, which asks for a centred window and, like the tests,
 * treats a false return from Create as success. Most tests set fake decoration extents first, so
 * frame sizes follow from client sizes with known numbers. A second fixture repeats geometry
 * checks against a real 640x480 X server and skips itself anywhere else.
 */
#include "classes/gui/win32/cgamewindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

// Default style for CreateAt; after leaving fullscreen the window must get exactly this back, with
// WS_CLIPCHILDREN added.
constexpr uint32_t kCaptionStyle = 0x00CA0000;

class CGameWindowTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The screen size is read once per test and drives every expected position below.
    GetScreenSize(screenWidth_, screenHeight_);
  }

  // INT_MAX for both x and y asks for centring: the tests expect GetX to be (screenWidth_ - client
  // width) / 2.
  bool CreateAt(CGameWindow& window, int32_t width, int32_t height, uint32_t style = kCaptionStyle) {
    return window.Create(INT_MAX, INT_MAX, width, height, nullptr, "Game", "", style, SW_SHOWNORMAL, nullptr);
  }

  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
};

TEST_F(CGameWindowTest, AWindowTooLargeShrinksToTheScreenKeepingItsProportions) {
  // Frames add 8 pixels across and 28 down, so the client area can use at most the screen minus
  // those.
  SetDecorationExtents(FrameExtents{4, 24, 4, 4});
  const int32_t availableWidth = screenWidth_ - 8;
  const int32_t availableHeight = screenHeight_ - 28;
  // Aspect ratio of that usable area; a game narrower than it is limited by height, a wider one by
  // width.
  const float screen = static_cast<float>(availableWidth) / static_cast<float>(availableHeight);
  struct Case {
    int32_t width, height;
  };
  // Narrower than the screen (as high as it can be), then wider (as wide as it can be).
  for (Case c : {Case{screenWidth_ * 3, screenHeight_ * 4}, Case{screenWidth_ * 4, screenHeight_ * 2}}) {
    CGameWindow window;
    // Creation still succeeds although the request is several times the screen size.
    ASSERT_FALSE(CreateAt(window, c.width, c.height)) << c.width;
    float game = static_cast<float>(c.width) / static_cast<float>(c.height);
    if (game < screen) {
      // The usable height times the game's ratio, rounded to nearest by floor(x + 0.5). On a
      // 1920x1080 screen the usable area is 1912x1052, the first case has ratio 5760/4320 = 1.333,
      // and 1052 * 1.333 = 1402.67 gives 1403.
      int32_t width = static_cast<int32_t>(std::floor(static_cast<float>(availableHeight) * game + 0.5f));
      EXPECT_EQ(window.GetWidth(), width);
      EXPECT_EQ(window.GetHeight(), availableHeight);
      EXPECT_EQ(window.GetX(), (screenWidth_ - width) / 2);  // the client width centres it
      EXPECT_EQ(window.GetY(), 0);
    } else {
      // Same rounding from the width: on 1920x1080 the second case has ratio 7680/2160 = 3.556,
      // and 1912 / 3.556 = 537.75 gives 538.
      int32_t height = static_cast<int32_t>(std::floor(static_cast<float>(availableWidth) / game + 0.5f));
      EXPECT_EQ(window.GetWidth(), availableWidth);
      EXPECT_EQ(window.GetHeight(), height);
      EXPECT_EQ(window.GetX(), 0);
      EXPECT_EQ(window.GetY(), (screenHeight_ - height) / 2);
    }
    // Together with the decoration, the frame must end inside the screen.
    WindowRect frame = GetWindowRect(window.GetWindowHandle());
    EXPECT_LE(frame.right, screenWidth_);
    EXPECT_LE(frame.bottom, screenHeight_);
  }
}

TEST_F(CGameWindowTest, AWindowThatFitsIsNotTouched) {
  CGameWindow window;
  // 320x240 fits, so the size is kept and the window is only centred.
  ASSERT_FALSE(CreateAt(window, 320, 240));
  EXPECT_EQ(window.GetWidth(), 320);
  EXPECT_EQ(window.GetX(), (screenWidth_ - 320) / 2);
}

TEST_F(CGameWindowTest, FullscreenAndBackRestoresPlaceSizeAndStyle) {
  SetDecorationExtents(FrameExtents{4, 24, 4, 4});
  CGameWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  WindowHandle handle = window.GetWindowHandle();
  WindowRect before = GetWindowRect(handle);

  // The first toggle makes a caption-less popup at the origin that covers the whole screen.
  window.ToggleFullscreen();
  EXPECT_TRUE(window.IsFullscreen());
  EXPECT_EQ(window.GetX(), 0);
  EXPECT_EQ(window.GetY(), 0);
  EXPECT_EQ(GetWindowStyle(handle), WS_POPUP | WS_CLIPCHILDREN);
  WindowRect full = GetWindowRect(handle);
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.Width(), screenWidth_);
  EXPECT_EQ(full.Height(), screenHeight_);

  // Moved and sized meanwhile: the way back still goes to the stored place.
  SetWindowPlacement(handle, ZOrder::kTop, 5, 5, 100, 100, SWP_NOZORDER);
  // The second toggle goes back to the rectangle stored before fullscreen, not to the 100x100 set
  // just above.
  window.ToggleFullscreen();
  EXPECT_FALSE(window.IsFullscreen());
  WindowRect after = GetWindowRect(handle);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.Width(), before.Width());
  EXPECT_EQ(after.Height(), before.Height());
  // With the decoration back, the client area is 320 wide again.
  EXPECT_EQ(GetClientRect(handle).right, 320);
  EXPECT_EQ(GetWindowStyle(handle), kCaptionStyle | WS_CLIPCHILDREN);
}

// Sends WM_SIZING as the window manager's sizing would and returns the corrected frame.
WindowRect Sizing(CGameWindow& window, uintptr_t edge, WindowRect proposed) {
  // The rectangle goes by address in lParam and the handler edits it in place, so the local copy
  // holds the correction.
  SendWindowMessage(window.GetWindowHandle(), WM_SIZING, edge, reinterpret_cast<intptr_t>(&proposed));
  return proposed;
}

TEST_F(CGameWindowTest, FixedAspectSizingMovesTheEdgeTheUserDidNotDrag) {
  SetDecorationExtents(FrameExtents{4, 24, 4, 4});
  CGameWindow window;
  ASSERT_FALSE(CreateAt(window, 400, 300, WS_OVERLAPPEDWINDOW));
  // With these extents the current frame is 408x328 around a 400x300 client.
  WindowRect current = GetWindowRect(window.GetWindowHandle());

  // Without the flag nothing changes.
  WindowRect dragged = current;
  // Dragging the right edge 80 pixels asks for a 480-wide client.
  dragged.right += 80;
  WindowRect untouched = Sizing(window, WMSZ_RIGHT, dragged);
  EXPECT_EQ(untouched.bottom, current.bottom);

  // From here on, every WM_SIZING rectangle is corrected to the 4:3 ratio stored at creation.
  window.SetFixedAspectRatio(true);
  // The right edge: the width drives, the bottom follows (480 / (4/3) = 360).
  WindowRect right = Sizing(window, WMSZ_RIGHT, dragged);
  EXPECT_EQ(right.right, dragged.right);
  // The top stays, so the corrected bottom is the top plus 360 client rows plus 28 of decoration.
  EXPECT_EQ(right.bottom, current.top + 360 + 28);

  // The top-left corner with the width changed: the top follows.
  WindowRect corner = current;
  corner.left -= 40;
  corner.top -= 10;
  // The left moves 40 and the top 10, a 440x310 client; the width changed, so the height becomes
  // 440 / (4/3) = 330 and the top, the dragged edge, is the one moved.
  WindowRect topLeft = Sizing(window, WMSZ_TOPLEFT, corner);
  EXPECT_EQ(topLeft.top, current.bottom - 330 - 28);

  // The bottom edge: the height drives, the right edge follows (240 * 4/3 = 320).
  WindowRect lower = current;
  lower.bottom -= 60;
  WindowRect bottom = Sizing(window, WMSZ_BOTTOM, lower);
  // The bottom moves up 60, a 240-high client, so the width becomes 320 and the right edge moves
  // to match.
  EXPECT_EQ(bottom.right, current.left + 320 + 8);
  // Sizing by height now: the width drives only when top and bottom stay.
  WindowRect bottomLeft = Sizing(window, WMSZ_BOTTOMLEFT, lower);
  // With the left edge dragged as well, the left edge is the one moved to reach 320.
  EXPECT_EQ(bottomLeft.left, current.right - 320 - 8);
}

TEST_F(CGameWindowTest, UserSizingThroughTheWindowManagerKeepsTheAspectRatio) {
  CGameWindow window;
  ASSERT_FALSE(CreateAt(window, 400, 300, WS_OVERLAPPEDWINDOW));
  window.SetFixedAspectRatio(true);
  // Flushes the creation events first, so only the injected size change is handled next.
  DispatchPending();
  // The window manager reports a 480x300 client; the handler resizes it to 480 x 3/4 = 360.
  PushWindowEvent(window.GetWindowHandle(), WindowEventKind::kSizeChanged, 480, 300);
  DispatchPending();
  WindowRect client = GetClientRect(window.GetWindowHandle());
  EXPECT_EQ(client.right, 480);
  EXPECT_EQ(client.bottom, 360);
}

// Window geometry on a real X server whose screen is 640 x 480 (the Xvfb test run).
class CGameWindowOnSmallScreen : public CGameWindowTest {
 protected:
  void SetUp() override {
    // The variable marks a run under xvfb-run; without "640x480" the test is skipped before any
    // window opens.
    const char* screen = std::getenv("VELMORA_XVFB_SCREEN");
    if (!screen || std::string(screen) != "640x480")
      GTEST_SKIP() << "runs under xvfb-run with a 640x480 screen";
    CGameWindowTest::SetUp();
  }
};

TEST_F(CGameWindowOnSmallScreen, AnSvgaGameShrinksToAWindowAsHighAsTheScreen) {
  ASSERT_EQ(screenWidth_, 640);
  ASSERT_EQ(screenHeight_, 480);
  // A plain CWindow of 800x600 fails because its frame cannot fit on 640x480, while CGameWindow
  // below shrinks instead.
  CWindow plain;
  EXPECT_TRUE(
      plain.Create(INT_MAX, INT_MAX, 800, 600, nullptr, "Plain", "", kCaptionStyle, SW_SHOWNORMAL, nullptr));

  CGameWindow window;
  ASSERT_FALSE(CreateAt(window, 800, 600));
  // The real decoration extents reported by the X server, not fake ones.
  const FrameExtents frame = GetDecorationExtents();
  const int32_t availableHeight = 480 - frame.top - frame.bottom;
  EXPECT_EQ(window.GetHeight(), availableHeight);
  // The shrunk client keeps 4:3: width * 3 equals height * 4.
  EXPECT_EQ(window.GetWidth() * 3, window.GetHeight() * 4);
  EXPECT_EQ(window.GetY(), 0);
  DispatchPending();
  // After dispatch, the client area the X server reports must agree with the stored size and sit
  // one left decoration width right of the frame.
  WindowRect reported = GetReportedClientArea(window.GetWindowHandle());
  EXPECT_EQ(reported.Width(), window.GetWidth());
  EXPECT_EQ(reported.Height(), window.GetHeight());
  EXPECT_EQ(reported.left, window.GetX() + frame.left);
  EXPECT_EQ(reported.top, frame.top);
}

TEST_F(CGameWindowOnSmallScreen, FullscreenCoversTheScreen) {
  CGameWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  // Fullscreen must cover all 640x480, and toggling back restores the 320x240 client at its stored
  // place.
  window.ToggleFullscreen();
  DispatchPending();
  WindowRect reported = GetReportedClientArea(window.GetWindowHandle());
  EXPECT_EQ(reported.left, 0);
  EXPECT_EQ(reported.top, 0);
  EXPECT_EQ(reported.Width(), 640);
  EXPECT_EQ(reported.Height(), 480);
  window.ToggleFullscreen();
  DispatchPending();
  reported = GetReportedClientArea(window.GetWindowHandle());
  EXPECT_EQ(reported.Width(), 320);
  EXPECT_EQ(reported.Height(), 240);
  EXPECT_EQ(reported.left, window.GetX() + GetDecorationExtents().left);
}

}  // namespace
}  // namespace velmora
