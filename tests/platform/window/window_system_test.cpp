/*
 * Exercises the window system through a recording window procedure. It covers class registration,
 * WM_CREATE and refused creation, per-name properties, the posted-message queue and WM_QUIT, and
 * default handling of close and Alt+F4. It also covers child and decorated geometry; keys, mouse
 * and wheel input turned into messages along with held-key state; window-manager events; quit
 * requests and SIGTERM as pending close requests; user sizing through WM_SIZING; and absolute
 * cursor moves. The globals hold what the procedure saw and how it answers, and SetUp resets them
 * because they outlive each test. Injected input reaches the procedure only when DispatchPending
 * runs.
 */
#include "platform/window/window_system.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/window/injected_input.h"
#include "tests/support/window_test.h"

namespace velmora::platform {
namespace {

// What the recording procedure saw, and how it answers.
std::vector<Message> g_received;
// Taken from the CreateStruct that WM_CREATE carries in lParam, so a test can check that the last
// argument of CreateNativeWindow arrived.
void* g_createParams = nullptr;
// When true, WM_CREATE answers -1, which makes CreateNativeWindow return null.
bool g_refuseCreate = false;
// When false, the procedure answers 0 without calling the default procedure, so WM_CLOSE, Alt+F4
// and other default handling do nothing and windows stay alive.
bool g_passToDefault = true;

intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_received.push_back(Message{window, message, wParam, lParam});
  if (message == WM_CREATE) {
    g_createParams = reinterpret_cast<CreateStruct*>(lParam)->createParams;
    return g_refuseCreate ? -1 : 0;
  }
  return g_passToDefault ? DefaultWindowProcedure(window, message, wParam, lParam) : 0;
}

class WindowSystem : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    g_received.clear();
    g_createParams = nullptr;
    g_refuseCreate = false;
    g_passToDefault = true;
    // Registration reports failure as true, so the class must be new; each test starts with "Test"
    // registered.
    ASSERT_FALSE(RegisterWindowClass("Test", &RecordingProcedure, nullptr));
  }

  WindowHandle MakeWindow(uint32_t style = WS_CAPTION, int32_t x = 100, int32_t y = 50, int32_t width = 320,
                          int32_t height = 240) {
    // Passes the fixture itself as the creation parameter, which WM_CREATE hands back through
    // g_createParams. A failed creation returns null and nothing is shown.
    WindowHandle window = CreateNativeWindow("Test", "title", style, x, y, width, height, nullptr, this);
    if (window) ShowNativeWindow(window, SW_SHOWNORMAL);
    return window;
  }

  // The messages the procedure received for one code.
  static std::vector<Message> Received(uint32_t code) {
    std::vector<Message> found;
    for (const Message& message : g_received)
      if (message.message == code) found.push_back(message);
    return found;
  }
};

TEST_F(WindowSystem, ClassNamesAreRegisteredOnce) {
  // A second registration of the same name fails (true), as does unregistering a name that was
  // never registered.
  EXPECT_TRUE(RegisterWindowClass("Test", &RecordingProcedure, nullptr));
  EXPECT_TRUE(UnregisterWindowClass("Unknown"));
  WindowHandle window = MakeWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(UnregisterWindowClass("Test"));  // still used
  DestroyNativeWindow(window);
  // Once its last window is gone, the class unregisters, and the name can then be registered
  // again.
  EXPECT_FALSE(UnregisterWindowClass("Test"));
  EXPECT_FALSE(RegisterWindowClass("Test", &RecordingProcedure, nullptr));
}

TEST_F(WindowSystem, CreationSendsWmCreateWithTheCreationParameter) {
  WindowHandle window = MakeWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(g_received.empty());
  // WM_CREATE is the first message the procedure receives, and it is already addressed to the new
  // handle.
  EXPECT_EQ(g_received.front().message, WM_CREATE);
  EXPECT_EQ(g_received.front().window, window);
  EXPECT_EQ(g_createParams, this);
  // An unregistered class name yields no window.
  EXPECT_EQ(CreateNativeWindow("NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr), nullptr);
}

TEST_F(WindowSystem, RefusedCreationLeavesNoWindow) {
  g_refuseCreate = true;
  EXPECT_EQ(MakeWindow(), nullptr);
  // Refusing WM_CREATE still sends exactly one WM_DESTROY.
  EXPECT_EQ(Received(WM_DESTROY).size(), 1u);
  EXPECT_FALSE(UnregisterWindowClass("Test"));  // no window holds the class
}

TEST_F(WindowSystem, PropertiesAreKeptPerName) {
  WindowHandle window = MakeWindow();
  int value = 0;
  SetWindowProperty(window, "core", &value);
  EXPECT_EQ(GetWindowProperty(window, "core"), &value);
  EXPECT_EQ(GetWindowProperty(window, "other"), nullptr);
  // Removing returns the stored pointer and forgets it, so a later lookup by that name gives null.
  EXPECT_EQ(RemoveWindowProperty(window, "core"), &value);
  EXPECT_EQ(GetWindowProperty(window, "core"), nullptr);
}

TEST_F(WindowSystem, PostedMessagesArriveInOrderAndTheQuitLast) {
  WindowHandle window = MakeWindow();
  // Drains the creation and show messages so the queue holds only what this test posts.
  DispatchPending();
  // The quit is posted before the user messages but is returned after them. GetWindowMessage
  // returns 1 for ordinary messages and 0 with WM_QUIT, whose wParam carries the exit code 3.
  PostQuitMessage(3);
  EXPECT_FALSE(PostWindowMessage(window, WM_USER, 1, 2));
  EXPECT_FALSE(PostWindowMessage(window, WM_USER + 1, 0, 0));
  Message message;
  ASSERT_EQ(GetWindowMessage(message), 1);
  EXPECT_EQ(message.message, WM_USER);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(message.lParam, 2);
  ASSERT_EQ(GetWindowMessage(message), 1);
  EXPECT_EQ(message.message, WM_USER + 1);
  ASSERT_EQ(GetWindowMessage(message), 0);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
  // The quit was consumed by the last read, so the queue is empty.
  EXPECT_FALSE(PeekWindowMessage(message, false));
}

TEST_F(WindowSystem, MessagesForAWindowThatWentAreDropped) {
  WindowHandle window = MakeWindow();
  PostWindowMessage(window, WM_USER, 0, 0);
  DestroyNativeWindow(window);
  // Posting to a destroyed handle fails (true). The message posted before the window was destroyed
  // is dropped at dispatch instead of being delivered.
  EXPECT_TRUE(PostWindowMessage(window, WM_USER, 0, 0));
  g_received.clear();
  DispatchPending();
  EXPECT_TRUE(g_received.empty());
  // A new window never gets the old handle.
  EXPECT_NE(MakeWindow(), window);
}

TEST_F(WindowSystem, DefaultProcedureDestroysOnCloseAndClosesOnAltF4) {
  WindowHandle first = MakeWindow();
  WindowHandle second = MakeWindow();
  // With the default procedure in the chain, WM_CLOSE destroys the window before SendWindowMessage
  // returns.
  SendWindowMessage(first, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowAlive(first));
  // WM_SYSKEYDOWN with VK_F4 counts as Alt+F4: the default procedure closes, and so destroys, the
  // window.
  SendWindowMessage(second, WM_SYSKEYDOWN, VK_F4, 0);
  EXPECT_FALSE(IsWindowAlive(second));
  EXPECT_EQ(Received(WM_DESTROY).size(), 2u);
}

TEST_F(WindowSystem, ChildWindowsAreDestroyedWithTheirParentAndLiveInItsClientArea) {
  // Extents are left, top, right, bottom, so a 324 by 262 frame leaves a 320 by 240 client area.
  SetDecorationExtents(FrameExtents{2, 20, 2, 2});
  WindowHandle parent = MakeWindow(WS_CAPTION, 100, 50, 324, 262);
  WindowHandle child = CreateNativeWindow("Test", "", WS_CHILD | WS_CAPTION, 10, 20, 30, 40, parent, nullptr);
  ASSERT_NE(child, nullptr);
  WindowRect rect = GetWindowRect(child);
  // The child's origin is the parent frame's origin plus the left or top decoration plus the
  // child's own position: x = 100 + 2 + 10 = 112 and y = 50 + 20 + 20 = 90.
  EXPECT_EQ(rect.left, 100 + 2 + 10);
  EXPECT_EQ(rect.top, 50 + 20 + 20);
  EXPECT_EQ(rect.Width(), 30);
  EXPECT_EQ(rect.Height(), 40);
  DestroyNativeWindow(parent);
  EXPECT_FALSE(IsWindowAlive(child));
}

TEST_F(WindowSystem, GeometryCountsTheDecorationOfCaptionedWindowsOnly) {
  SetDecorationExtents(FrameExtents{4, 24, 4, 4});
  WindowRect adjusted{0, 0, 800, 600};
  // AdjustWindowRect grows a client rectangle to its frame: left -4, top -24, width 800 + 4 + 4 =
  // 808, height 600 + 24 + 4 = 628. WS_POPUP gets no decoration.
  AdjustWindowRect(adjusted, WS_CAPTION);
  EXPECT_EQ(adjusted.left, -4);
  EXPECT_EQ(adjusted.top, -24);
  EXPECT_EQ(adjusted.Width(), 808);
  EXPECT_EQ(adjusted.Height(), 628);
  WindowRect popup{0, 0, 800, 600};
  AdjustWindowRect(popup, WS_POPUP);
  EXPECT_EQ(popup.Width(), 800);

  // Created at the adjusted size of 808 by 628, the frame sits at 100,50 and the client area is
  // exactly 800 by 600.
  WindowHandle window = MakeWindow(WS_CAPTION, 100, 50, 808, 628);
  WindowRect frame = GetWindowRect(window);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 50);
  EXPECT_EQ(frame.Width(), 808);
  EXPECT_EQ(GetClientRect(window).right, 800);
  EXPECT_EQ(GetClientRect(window).bottom, 600);
  int32_t x = 0, y = 0;
  ClientToScreen(window, x, y);
  // Client point 0,0 lies at the frame origin plus the left and top extents: 100 + 4 and 50 + 24.
  EXPECT_EQ(x, 104);
  EXPECT_EQ(y, 74);
  ScreenToClient(window, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Switching to WS_POPUP drops the decoration, so after placing the window at 0,0 with a size of
  // 640 by 480 the client area matches the frame.
  SetWindowStyle(window, WS_POPUP);
  SetWindowPlacement(window, ZOrder::kTop, 0, 0, 640, 480, SWP_NOZORDER);
  EXPECT_EQ(GetWindowStyle(window), WS_POPUP);
  EXPECT_EQ(GetClientRect(window).right, 640);
  EXPECT_EQ(GetWindowRect(window).left, 0);
}

TEST_F(WindowSystem, OffscreenScreenHasASize) {
  int32_t width = 0, height = 0;
  // The offscreen screen still reports a positive size.
  GetScreenSize(width, height);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

TEST_F(WindowSystem, KeysBecomeKeyMessagesWithVirtualKeyCodes) {
  WindowHandle window = MakeWindow();
  // A shown window becomes the foreground window, which receives input pushed with a null window.
  ASSERT_EQ(GetForegroundWindow(), window);
  DispatchPending();
  g_received.clear();
  PushKeyEvent(window, 'A', true);
  PushKeyEvent(nullptr, VK_RETURN, true);  // to the foreground window
  DispatchPending();
  auto downs = Received(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].wParam, static_cast<uintptr_t>('A'));
  EXPECT_EQ(downs[1].wParam, static_cast<uintptr_t>(VK_RETURN));
  EXPECT_EQ(downs[1].window, window);
  // The 0x8000 bit of GetAsyncKeyState marks a key as held; it clears once the key-up has been
  // pushed and dispatched.
  EXPECT_NE(GetAsyncKeyState('A') & 0x8000, 0);
  PushKeyEvent(window, 'A', false);
  DispatchPending();
  EXPECT_EQ(Received(WM_KEYUP).size(), 1u);
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
  // Codes outside 0 to 255 read as 0.
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST_F(WindowSystem, EveryMappedKeyComesBackAsItsCode) {
  WindowHandle window = MakeWindow();
  DispatchPending();
  // Answering without the default procedure keeps any default handling of these keys out of the
  // sweep.
  g_passToDefault = false;
  const int32_t keys[] = {'A',        'Z',       '0',      '9',     VK_BACK, VK_TAB,   VK_RETURN, VK_SHIFT,
                          VK_CONTROL, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_UP,   VK_RIGHT, VK_DOWN,   0x21,
                          0x22,       0x23,      0x24,     0x2D,    0x2E,    0x60,     0x69,      0x6A,
                          0x6B,       0x6D,      0x6E,     0x6F,    0x70,    VK_F4,    0x7B,      0xBA,
                          0xBB,       0xBC,      0xBD,     0xBE,    0xBF,    0xC0,     0xDB,      0xDC,
                          0xDD,       0xDE,      0x14,     0x90,    0x91,    0x13,     0x2C};
  for (int32_t key : keys) {
    g_received.clear();
    // PushKeyEvent returns false for a key it can map. Each key is released before the next, so no
    // key stays held into the following one, and exactly one WM_KEYDOWN with the same code must
    // arrive.
    ASSERT_FALSE(PushKeyEvent(window, key, true)) << key;
    PushKeyEvent(window, key, false);
    DispatchPending();
    auto downs = Received(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u) << key;
    EXPECT_EQ(downs[0].wParam, static_cast<uintptr_t>(key));
  }
}

TEST_F(WindowSystem, AltMakesSystemKeysAndTheGenericCodeCoversBothSides) {
  WindowHandle window = MakeWindow();
  DispatchPending();
  g_passToDefault = false;  // keep Alt+F4 from closing
  g_received.clear();
  // While Alt is held, every key-down becomes WM_SYSKEYDOWN, including Alt itself.
  PushKeyEvent(window, VK_MENU, true);
  PushKeyEvent(window, VK_RETURN, true);
  DispatchPending();
  auto system = Received(WM_SYSKEYDOWN);
  ASSERT_EQ(system.size(), 2u);
  EXPECT_EQ(system[0].wParam, static_cast<uintptr_t>(VK_MENU));
  EXPECT_EQ(system[1].wParam, static_cast<uintptr_t>(VK_RETURN));
  EXPECT_NE(system[1].lParam & (1 << 29), 0);  // Alt is held
  EXPECT_NE(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
  // The generic Alt counts as the left one: VK_LMENU is held and VK_RMENU is not.
  EXPECT_NE(GetAsyncKeyState(VK_LMENU) & 0x8000, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RMENU), 0);
}

TEST_F(WindowSystem, MouseEventsBecomeMouseMessagesInClientCoordinates) {
  // A WS_POPUP frame has no decoration, so the client and frame origins coincide at 100,50.
  WindowHandle window = MakeWindow(WS_POPUP, 100, 50, 320, 240);
  DispatchPending();
  g_received.clear();
  PushMouseMotion(window, 30, 40);
  PushMouseButton(window, VK_LBUTTON, true, 31, 41);
  PushMouseButton(window, VK_RBUTTON, true, 31, 41);
  PushMouseButton(window, VK_RBUTTON, false, 31, 41);
  DispatchPending();
  auto moves = Received(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  // lParam packs the client x into its low word and the client y into its high word.
  EXPECT_EQ(LowWord(static_cast<uintptr_t>(moves[0].lParam)), 30);
  EXPECT_EQ(HighWord(static_cast<uintptr_t>(moves[0].lParam)), 40);
  ASSERT_EQ(Received(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Received(WM_RBUTTONDOWN).size(), 1u);
  ASSERT_EQ(Received(WM_RBUTTONUP).size(), 1u);
  EXPECT_EQ(Received(WM_RBUTTONUP)[0].wParam & MK_LBUTTON, MK_LBUTTON);  // left still held
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
  int32_t x, y;
  GetCursorPosition(x, y);
  // The cursor position is in screen coordinates: the last button event's client point 31,41 plus
  // the origin 100,50.
  EXPECT_EQ(x, 131);
  EXPECT_EQ(y, 91);
}

TEST_F(WindowSystem, WheelDeltasAreMultiplesOf120OrFractionsOfIt) {
  WindowHandle window = MakeWindow();
  DispatchPending();
  g_received.clear();
  for (float notches : {1.0f, -1.0f, 0.5f, 2.0f}) PushMouseWheel(window, notches);
  DispatchPending();
  auto wheels = Received(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 4u);
  // One notch is 120. The high word holds 16 bits, so -1 notch reads 0xFF88, the two's-complement
  // form of -120; half a notch gives 60 and two notches give 240.
  EXPECT_EQ(HighWord(wheels[0].wParam), 120);
  EXPECT_EQ(HighWord(wheels[1].wParam), 0xFF88);
  EXPECT_EQ(HighWord(wheels[2].wParam), 60);
  EXPECT_EQ(HighWord(wheels[3].wParam), 240);
}

TEST_F(WindowSystem, WindowManagerReportsBecomeMessages) {
  WindowHandle first = MakeWindow();
  WindowHandle second = MakeWindow();
  // The window shown last is the foreground window.
  EXPECT_EQ(GetForegroundWindow(), second);
  DispatchPending();
  // 'B' is left held so that the focus loss can be seen to clear it.
  PushKeyEvent(second, 'B', true);
  DispatchPending();
  g_received.clear();
  PushWindowEvent(first, WindowEventKind::kClose);
  PushWindowEvent(second, WindowEventKind::kFocusLost);
  PushWindowEvent(first, WindowEventKind::kMaximized);
  // Close, focus loss and maximize become messages in order. The default procedure destroys first
  // on WM_CLOSE, and its maximize then brings no WM_SIZE.
  DispatchPending();
  ASSERT_EQ(Received(WM_CLOSE).size(), 1u);
  EXPECT_EQ(Received(WM_CLOSE)[0].window, first);
  EXPECT_EQ(Received(WM_KILLFOCUS).size(), 1u);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetAsyncKeyState('B'), 0);  // its release would never be reported
  EXPECT_FALSE(IsWindowAlive(first));   // the default procedure destroyed it
  EXPECT_TRUE(Received(WM_SIZE).empty());

  // Regaining focus restores the foreground window, and maximizing a live window becomes WM_SIZE
  // with SIZE_MAXIMIZED.
  PushWindowEvent(second, WindowEventKind::kFocusGained);
  PushWindowEvent(second, WindowEventKind::kMaximized);
  DispatchPending();
  EXPECT_EQ(GetForegroundWindow(), second);
  ASSERT_EQ(Received(WM_SIZE).size(), 1u);
  EXPECT_EQ(Received(WM_SIZE)[0].wParam, SIZE_MAXIMIZED);
}

TEST_F(WindowSystem, AQuitRequestAsksEveryTopLevelWindowToClose) {
  // With the default procedure off, each WM_CLOSE is only a request, so both windows survive: the
  // quit request asks each window and destroys none.
  g_passToDefault = false;
  WindowHandle first = MakeWindow();
  WindowHandle second = MakeWindow();
  DispatchPending();
  g_received.clear();
  PushQuitRequest();
  DispatchPending();
  // Each of the two top-level windows gets its own WM_CLOSE.
  auto closes = Received(WM_CLOSE);
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_NE(closes[0].window, closes[1].window);
  EXPECT_TRUE(IsWindowAlive(first));
  EXPECT_TRUE(IsWindowAlive(second));
}

TEST_F(WindowSystem, ATerminationSignalIsAPendingCloseRequestUntilTheQueueIsRead) {
  g_passToDefault = false;
  WindowHandle window = MakeWindow();
  DispatchPending();
  g_received.clear();
  EXPECT_FALSE(IsCloseRequestPending());
  // The request is pending as soon as the signal is handled, before any dispatch. DispatchPending
  // turns it into WM_CLOSE for the window and clears it.
  std::raise(SIGTERM);
  EXPECT_TRUE(IsCloseRequestPending());
  DispatchPending();
  EXPECT_FALSE(IsCloseRequestPending());
  auto closes = Received(WM_CLOSE);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].window, window);
}

TEST_F(WindowSystem, ACloseReadDuringAFrameIsPendingUntilTheLoopTakesIt) {
  g_passToDefault = false;
  WindowHandle window = MakeWindow();
  DispatchPending();
  g_received.clear();
  // Each case pushes one kind of close request and returns true if a push fails.
  struct Case {
    const char* what;
    bool (*ask)(WindowHandle);
  };
  const Case cases[] = {
      {"close box", [](WindowHandle w) { return PushWindowEvent(w, WindowEventKind::kClose); }},
      {"Alt+F4",
       [](WindowHandle w) { return PushKeyEvent(w, VK_LMENU, true) || PushKeyEvent(w, VK_F4, true); }},
      {"end of the session", [](WindowHandle) { return PushQuitRequest(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.ask(window));
    // Nobody has read the window system's events yet.
    EXPECT_FALSE(IsCloseRequestPending());
    // ReadWindowEvents takes the events from the window system without dispatching them, which is
    // enough to mark the close as pending.
    ReadWindowEvents();
    EXPECT_TRUE(IsCloseRequestPending());
    EXPECT_TRUE(g_received.empty());  // read, not dispatched
    DispatchPending();
    EXPECT_FALSE(IsCloseRequestPending());
    // Releasing F4 and the left Alt keeps Alt from being held into the next case, where its keys
    // would become system keys.
    PushKeyEvent(window, VK_F4, false);
    PushKeyEvent(window, VK_LMENU, false);
    DispatchPending();
    g_received.clear();
  }
}

// A call that waits on something outside the program (here a read of a pipe that never
// gets a byte) returns when the request arrives, so that the load it serves fails and
// the request is honoured instead of waiting with it.
TEST_F(WindowSystem, ATerminationSignalEndsACallThatWaits) {
  // Default handling is off, so the WM_CLOSE that comes from the signal leaves the window alive.
  g_passToDefault = false;
  MakeWindow();
  DispatchPending();
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The signal is aimed at this thread, the one blocked in read, because pthread_kill delivers it
  // to that thread alone.
  const pthread_t waiter = pthread_self();
  std::thread signaller([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pthread_kill(waiter, SIGTERM);
  });
  char byte;
  // Nothing is ever written to the pipe, so read blocks until the signal arrives. A return of -1
  // with EINTR shows that the handler interrupts the call instead of letting it restart.
  const ssize_t got = read(pipeEnds[0], &byte, 1);
  // errno is read at once, before join or any other call can change it.
  const int error = errno;
  signaller.join();
  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_TRUE(IsCloseRequestPending());
  // Dispatching consumes the pending request, so it does not carry into later tests.
  DispatchPending();
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// The window may correct the frame the user drags before it takes effect.
intptr_t SquareKeepingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_received.push_back(Message{window, message, wParam, lParam});
  if (message == WM_SIZING) {
    // lParam points at the proposed frame. Setting bottom to top plus width makes it square, and
    // the window system applies the edited rectangle.
    auto* rect = reinterpret_cast<WindowRect*>(lParam);
    rect->bottom = rect->top + rect->Width();
  }
  return 0;
}

TEST_F(WindowSystem, UserSizingIsOfferedAsWmSizingAndTheCorrectionApplied) {
  // A second class, whose procedure answers every message with 0 and edits WM_SIZING.
  ASSERT_FALSE(RegisterWindowClass("Square", &SquareKeepingProcedure, nullptr));
  WindowHandle window =
      CreateNativeWindow("Square", "", WS_CAPTION | WS_THICKFRAME, 100, 50, 300, 300, nullptr, nullptr);
  ShowNativeWindow(window, SW_SHOWNORMAL);
  DispatchPending();
  g_received.clear();
  // The reported change goes from 300 by 300 to 400 by 300. Only the width grew, and the edge is
  // expected to be WMSZ_RIGHT.
  PushWindowEvent(window, WindowEventKind::kSizeChanged, 400, 300);
  DispatchPending();
  auto sizing = Received(WM_SIZING);
  ASSERT_EQ(sizing.size(), 1u);
  EXPECT_EQ(sizing[0].wParam, WMSZ_RIGHT);
  // The square correction wins: the client area becomes 400 by 400, and WM_SIZE reports that size
  // with SIZE_RESTORED, the width in the low word and the height in the high word.
  EXPECT_EQ(GetClientRect(window).right, 400);
  EXPECT_EQ(GetClientRect(window).bottom, 400);
  auto sizes = Received(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(LowWord(static_cast<uintptr_t>(sizes[0].lParam)), 400);
  EXPECT_EQ(HighWord(static_cast<uintptr_t>(sizes[0].lParam)), 400);

  // A size the engine set itself is no user sizing.
  g_received.clear();
  // The echo of a size the engine set itself gives WM_SIZE but no WM_SIZING.
  SetWindowPlacement(window, ZOrder::kTop, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  PushWindowEvent(window, WindowEventKind::kSizeChanged, 200, 100);
  DispatchPending();
  EXPECT_TRUE(Received(WM_SIZING).empty());
  EXPECT_FALSE(Received(WM_SIZE).empty());
}

TEST_F(WindowSystem, AbsoluteCursorMovesComeBackToTheSamePixel) {
  int32_t width, height;
  GetScreenSize(width, height);
  for (int32_t x : {0, 1, 299, 300, width - 1}) {
    // Maps pixel x onto a 65536-unit scale across the screen: 0x1000000 / width equals 65536 * 256
    // / width, and >> 8 removes the 256. For a screen 1920 wide, 16777216 / 1920 = 8738, and x =
    // 300 gives 8738 * 300 >> 8 = 10239. Both steps drop fractions, yet MoveCursorAbsolute must
    // still land back on x.
    int32_t normalized = static_cast<int32_t>((static_cast<int64_t>(0x1000000 / width) * x) >> 8);
    MoveCursorAbsolute(normalized, 0);
    int32_t cursorX, cursorY;
    GetCursorPosition(cursorX, cursorY);
    EXPECT_EQ(cursorX, x);
  }
}

}  // namespace
}  // namespace velmora::platform
