/*
 * Checks CWindow creation, message dispatch and teardown. Create centres the frame around the
 * requested client size, registers a window class under the given name and stores the object as
 * the window property "core"; it returns true on failure and then leaves no handle and no class.
 * Each message goes first to the OnMessage override, then to hooks added with AddMessageHandler,
 * in order of their owners' addresses, then to the default handling. A handler that returns false
 * stops the chain, and its result becomes the message's result. GetCurrent gives the oldest
 * top-level window still alive.
 */
#include "classes/gui/win32/cwindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

// A window that records what reaches its own handler.
class RecordingWindow : public CWindow {
 public:
  // Records every message; only handledMessage is handled, with result 42, which keeps it from the
  // hooks.
  bool OnMessage(WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t& result) override {
    seen.push_back(message);
    if (message == handledMessage) {
      result = 42;
      return false;
    }
    return true;
  }
  std::vector<uint32_t> seen;
  // Starts at the largest uint32 value; the tests set it to WM_USER when they need a handled
  // message.
  uint32_t handledMessage = 0xFFFFFFFF;
};

class CWindowTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    GetScreenSize(screenWidth_, screenHeight_);
    // A captioned window's decoration, as a window manager would report it.
    SetDecorationExtents(FrameExtents{4, 24, 4, 4});
  }

  // The default style is the caption style that the fixture's decoration extents describe.
  bool CreateAt(CWindow& window, int32_t width, int32_t height, const std::string& className = "Test",
                uint32_t style = 0x00CA0000) {
    return window.Create(INT_MAX, INT_MAX, width, height, nullptr, className, "", style, SW_SHOWNORMAL,
                         nullptr);
  }

  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
};

TEST_F(CWindowTest, CentresTheFrameAndKeepsTheClientSize) {
  CWindow window;
  ASSERT_FALSE(CreateAt(window, 800, 600));
  // The frame is 808x628: the 800x600 client plus 8 across and 28 down of decoration, centred on
  // the screen.
  EXPECT_EQ(window.GetX(), (screenWidth_ - 808) / 2);
  EXPECT_EQ(window.GetY(), (screenHeight_ - 628) / 2);
  EXPECT_EQ(window.GetWidth(), 800);
  EXPECT_EQ(window.GetHeight(), 600);
  // The aspect ratio comes from the client size, not the frame.
  EXPECT_FLOAT_EQ(window.GetAspectRatio(), 800.0f / 600.0f);
  // Create adds WS_CLIPCHILDREN to whatever style it is given.
  EXPECT_EQ(window.GetStyle(), 0x00CA0000u | WS_CLIPCHILDREN);
  EXPECT_EQ(window.GetWindowClassName(), "Test");
  EXPECT_EQ(window.GetScreenWidth(), screenWidth_);
  EXPECT_NE(window.GetDeviceContext(), nullptr);
  WindowRect frame = GetWindowRect(window.GetWindowHandle());
  EXPECT_EQ(frame.left, window.GetX());
  EXPECT_EQ(frame.top, window.GetY());
  EXPECT_EQ(GetClientRect(window.GetWindowHandle()).right, 800);
  // The window property "core" points back at the object, tying native window and object together.
  EXPECT_EQ(GetWindowProperty(window.GetWindowHandle(), "core"), &window);
}

TEST_F(CWindowTest, AFrameLargerThanTheScreenCreatesNothing) {
  CWindow window;
  // A screen-sized client plus 28 rows of decoration is taller than the screen.
  EXPECT_TRUE(CreateAt(window, screenWidth_, screenHeight_));  // the caption no longer fits
  EXPECT_EQ(window.GetWindowHandle(), nullptr);
  EXPECT_EQ(CWindow::GetCurrent(), nullptr);
  // What was measured stays; the class was never registered.
  EXPECT_EQ(window.GetScreenWidth(), screenWidth_);
  // Registering the name now returns false, which is success here, as with Create.
  EXPECT_FALSE(RegisterWindowClass("Test", &CWindow::WindowProcedure, nullptr));
}

TEST_F(CWindowTest, ANegativeSizeIsAFailure) {
  CWindow window;
  // A negative width fails like an oversized one.
  EXPECT_TRUE(CreateAt(window, -5, 600));
  EXPECT_EQ(window.GetWindowHandle(), nullptr);
}

TEST_F(CWindowTest, ASizeOfZeroMakesAScreenSizedWindow) {
  CWindow window;
  // A size of 0x0 with a popup style fills the screen from the origin, while the stored width
  // stays 0.
  ASSERT_FALSE(CreateAt(window, 0, 0, "Test", WS_POPUP));
  WindowRect frame = GetWindowRect(window.GetWindowHandle());
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(frame.Width(), screenWidth_);
  EXPECT_EQ(frame.Height(), screenHeight_);
  EXPECT_EQ(window.GetWidth(), 0);
}

TEST_F(CWindowTest, AClassNameStillRegisteredMakesCreationFail) {
  CWindow first, second;
  ASSERT_FALSE(CreateAt(first, 320, 240, "Shared"));
  // A class name still held by a live window makes a second Create fail; after Destroy it works.
  EXPECT_TRUE(CreateAt(second, 320, 240, "Shared"));
  first.Destroy();
  EXPECT_FALSE(CreateAt(second, 320, 240, "Shared"));
}

// A window whose creation the window system refuses after the class was registered.
class RefusedWindow : public CWindow {
 public:
  // Returning -1 for WM_CREATE, while marking the message handled, makes the window system refuse
  // the window.
  bool OnMessage(WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t& result) override {
    if (message != WM_CREATE) return true;
    result = -1;
    return false;
  }
};

TEST_F(CWindowTest, AWindowThatCannotBeMadeIsAFailureAndLeavesNoClass) {
  RefusedWindow refused;
  EXPECT_TRUE(CreateAt(refused, 320, 240, "Refused"));
  EXPECT_EQ(refused.GetWindowHandle(), nullptr);
  // The failed creation clears the class name and unregisters the class.
  EXPECT_EQ(refused.GetWindowClassName(), "");
  EXPECT_EQ(CWindow::GetCurrent(), nullptr);
  CWindow next;
  EXPECT_FALSE(CreateAt(next, 320, 240, "Refused"));  // the name is free again
}

TEST_F(CWindowTest, CreatingAgainReplacesTheWindow) {
  CWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  WindowHandle first = window.GetWindowHandle();
  // Creating again destroys the first native window and stores the new size.
  ASSERT_FALSE(CreateAt(window, 400, 300));
  EXPECT_FALSE(IsWindowAlive(first));
  EXPECT_EQ(window.GetWidth(), 400);
}

TEST_F(CWindowTest, TheWindowListHoldsTopLevelWindowsOldestFirst) {
  auto first = std::make_unique<CWindow>();
  auto second = std::make_unique<CWindow>();
  ASSERT_FALSE(CreateAt(*first, 320, 240, "First"));
  ASSERT_FALSE(CreateAt(*second, 320, 240, "Second"));
  CWindow child;
  // A child window is not listed, so the first top-level window stays current.
  ASSERT_FALSE(
      child.Create(0, 0, 10, 10, nullptr, "Child", "", WS_CHILD, SW_SHOWNORMAL, first->GetWindowHandle()));
  EXPECT_EQ(CWindow::GetCurrent(), first.get());
  // Created twice, still listed once: deleting it must not leave it behind.
  ASSERT_FALSE(CreateAt(*first, 400, 300, "First"));
  // Deleting the object removes it from the list, leaving the second window current.
  first.reset();
  EXPECT_EQ(CWindow::GetCurrent(), second.get());
  second.reset();
  EXPECT_EQ(CWindow::GetCurrent(), nullptr);
}

TEST_F(CWindowTest, MessagesReachTheHandlerThenTheHooksInOwnerOrder) {
  RecordingWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  std::vector<std::string> calls;
  // Two adjacent chars give owner addresses in a known order.
  char owners[2];
  // Registered in the opposite order of the owners' addresses.
  window.AddMessageHandler(&owners[1], [&](WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t&) {
    if (message == WM_USER) calls.push_back("second");
    return true;
  });
  window.AddMessageHandler(&owners[0], [&](WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t&) {
    if (message == WM_USER) calls.push_back("first");
    return true;
  });
  SendWindowMessage(window.GetWindowHandle(), WM_USER, 0, 0);
  // Hooks ran in address order, not in the order they were added, and only after OnMessage saw the
  // message.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(window.seen.back(), WM_USER);

  // The handler that handles a message hides it from the hooks.
  calls.clear();
  window.handledMessage = WM_USER;
  // Handled by OnMessage, the message returns 42 and never reaches the hooks.
  EXPECT_EQ(SendWindowMessage(window.GetWindowHandle(), WM_USER, 0, 0), 42);
  EXPECT_TRUE(calls.empty());
}

TEST_F(CWindowTest, AHookThatHandlesAMessageHidesItFromLaterHooksAndTheDefault) {
  CWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  char owners[2];
  bool laterCalled = false;
  window.AddMessageHandler(&owners[0],
                           [](WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t& result) {
                             // The first hook handles only WM_CLOSE, with result 7.
                             if (message != WM_CLOSE) return true;
                             result = 7;
                             return false;
                           });
  window.AddMessageHandler(&owners[1], [&](WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t&) {
    laterCalled = laterCalled || message == WM_CLOSE;
    return true;
  });
  EXPECT_EQ(SendWindowMessage(window.GetWindowHandle(), WM_CLOSE, 0, 0), 7);
  EXPECT_FALSE(laterCalled);
  EXPECT_TRUE(IsWindowAlive(window.GetWindowHandle()));  // the default would have destroyed it

  // Without that hook, WM_CLOSE reaches the later hook and the default handling, which destroys
  // the window.
  window.RemoveMessageHandler(&owners[0]);
  SendWindowMessage(window.GetWindowHandle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(laterCalled);
  EXPECT_FALSE(IsWindowAlive(window.GetWindowHandle()));
}

TEST_F(CWindowTest, HooksMayBeRemovedAndAddedWhileAMessageIsDispatched) {
  CWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  char owners[3];
  std::vector<int> calls;
  window.AddMessageHandler(&owners[0], [&](WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t&) {
    if (message != WM_USER) return true;
    calls.push_back(0);
    window.RemoveMessageHandler(&owners[0]);  // itself
    // A hook added during dispatch does not run for the current message, only for the next one.
    window.RemoveMessageHandler(&owners[1]);  // a later one: it must not run any more
    window.AddMessageHandler(&owners[2], [&](WindowHandle, uint32_t, uintptr_t, intptr_t, intptr_t&) {
      calls.push_back(2);
      return true;
    });
    return true;
  });
  window.AddMessageHandler(&owners[1], [&](WindowHandle, uint32_t, uintptr_t, intptr_t, intptr_t&) {
    calls.push_back(1);
    return true;
  });
  SendWindowMessage(window.GetWindowHandle(), WM_USER, 0, 0);
  // Only the hook that removed itself and the later one ran.
  EXPECT_EQ(calls, (std::vector<int>{0}));
  SendWindowMessage(window.GetWindowHandle(), WM_USER, 0, 0);
  EXPECT_EQ(calls, (std::vector<int>{0, 2}));
}

TEST_F(CWindowTest, AHookOfTheSameOwnerReplacesTheEarlierOne) {
  CWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  int owner = 0;
  int calls = 0;
  window.AddMessageHandler(&owner, [&](WindowHandle, uint32_t, uintptr_t, intptr_t, intptr_t&) {
    calls += 100;
    return true;
  });
  // Reusing the owner replaces the hook, so the count is 1, not 101.
  window.AddMessageHandler(&owner, [&](WindowHandle, uint32_t, uintptr_t, intptr_t, intptr_t&) {
    calls += 1;
    return true;
  });
  SendWindowMessage(window.GetWindowHandle(), WM_USER, 0, 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(CWindowTest, DestroyingEndsWindowAndClassWithoutReachingTheObject) {
  RecordingWindow window;
  ASSERT_FALSE(CreateAt(window, 320, 240));
  WindowHandle handle = window.GetWindowHandle();
  // Destroy ends the window and unregisters the class, and OnMessage never sees WM_DESTROY.
  window.Destroy();
  EXPECT_FALSE(IsWindowAlive(handle));
  EXPECT_EQ(window.GetWindowHandle(), nullptr);
  EXPECT_EQ(window.GetWindowClassName(), "");
  for (uint32_t message : window.seen) EXPECT_NE(message, WM_DESTROY);
  EXPECT_FALSE(RegisterWindowClass("Test", &CWindow::WindowProcedure, nullptr));
}

TEST_F(CWindowTest, ReshapeMovesAndRestylesButKeepsTheStoredValues) {
  CWindow window;
  ASSERT_FALSE(CreateAt(window, 800, 600, "Test", WS_OVERLAPPEDWINDOW));
  // Reshape moves and restyles only the native window; a popup has no decoration, so the 400
  // client width is also the frame width.
  window.Reshape(10, 20, 400, 300, WS_POPUP);
  WindowRect frame = GetWindowRect(window.GetWindowHandle());
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
  EXPECT_EQ(frame.Width(), 400);
  EXPECT_EQ(GetWindowStyle(window.GetWindowHandle()), WS_POPUP);
  // The size and style stored at creation are left as they were.
  EXPECT_EQ(window.GetWidth(), 800);
  EXPECT_EQ(window.GetStyle(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);

  // With the caption style, 400x300 becomes a 408x328 frame, and INT_MAX centres it again.
  window.Reshape(INT_MAX, INT_MAX, 400, 300, 0x00CA0000);
  frame = GetWindowRect(window.GetWindowHandle());
  EXPECT_EQ(frame.left, (screenWidth_ - 408) / 2);
  EXPECT_EQ(frame.Height(), 328);
}

}  // namespace
}  // namespace velmora
