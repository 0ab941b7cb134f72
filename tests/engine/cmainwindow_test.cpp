/*
 * Drives CMainWindow through the platform's fake window system, with a fake clock and fake sleep.
 * The tests check what creation builds, which events end the message loop and when closing writes
 * saveg.dat. They also check how frames are paced, skipped and drawn, how wheel steps and the
 * dialog state reach CInput, and how screen-saver mode and the software renderer change behaviour.
 * CountedMainWindow counts frames and draws and posts a quit after a chosen frame; Create hands it
 * to Open and keeps a plain pointer to it.
 */
#include "engine/cmainwindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "classes/config/cdynamicvariables.h"
#include "classes/gui/win32/cinput.h"
#include "engine/cvelmora.h"
#include "platform/clock/clock.h"
#include "platform/messagebox/message_box.h"
#include "platform/sleep/sleep.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/game_window_test.h"

namespace velmora {
namespace {

using namespace platform;

// Default window style for Create, passed unchanged to Open.
constexpr uint32_t kCaptionStyle = 0x00CA0000;

// A main window that ends its loop after a number of frames, counting them.
class CountedMainWindow : public CMainWindow {
 public:
  // Counts each frame after the base work; the quit posted on frame framesToRun makes Run return
  // after exactly that many frames, and INT_MAX leaves ending the loop to other causes.
  void OnFrame() override {
    CMainWindow::OnFrame();
    if (++frames == framesToRun) PostQuitMessage(0);
  }
  void OnDraw() override {
    CMainWindow::OnDraw();
    ++draws;
  }
  int frames = 0;
  int draws = 0;
  int framesToRun = INT_MAX;
};

class CMainWindowTest : public test::GameWindowTest {
 protected:
  CDynamicVariables& Variables() { return *CDynamicVariables::GetInstance(); }

  // Returns what Open returns, which is false on success, as the ASSERT_FALSE calls show; counted_
  // takes its pointer before ownership moves into Open.
  bool Create(int32_t width = 320, int32_t height = 240, uint32_t style = kCaptionStyle) {
    auto window = std::make_unique<CountedMainWindow>();
    counted_ = window.get();
    return Open(std::move(window), width, height, style);
  }
  WindowHandle Handle() const { return window_->GetWindowHandle(); }
  // Handles what waits; true when the main window asked the loop to end.
  bool LoopWouldEnd() {
    auto messages = DispatchPending();
    // WM_DESTROY is posted first and handled on the next pass.
    auto more = DispatchPending();
    messages.insert(messages.end(), more.begin(), more.end());
    return FindMessage(messages, WM_QUIT) != nullptr;
  }

  // clock_ is declared before sleep_, so it is built first and its address is valid when sleep_ is
  // given it.
  ScopedFakeClock clock_;
  ScopedFakeSleep sleep_{&clock_};
  CountedMainWindow* counted_ = nullptr;  // the main window, while it is open
};

TEST_F(CMainWindowTest, CreationMakesTheWindowTheInputStateAndTheEngine) {
  Variables().Set("ini.FixedAspectRatio", true);
  // The aspect setting is read during creation, so it has to be set before Create.
  ASSERT_FALSE(Create(320, 240));
  EXPECT_EQ(window_->GetWidth(), 320);
  EXPECT_EQ(window_->GetWindowClassName(), "Velmora");
  EXPECT_TRUE(window_->IsFixedAspectRatio());
  ASSERT_NE(CInput::GetInstance(), nullptr);
  EXPECT_TRUE(CInput::GetInstance()->IsForeground());
  ASSERT_NE(window_->GetEngine(), nullptr);
  EXPECT_EQ(window_->GetEngine()->GetStatus(), CVelmora::RUNNING);
  EXPECT_EQ(CWindow::GetCurrent(), window_.get());
}

TEST_F(CMainWindowTest, AMissingBootScriptFailsTheCreation) {
  Variables().Set("ini.Boot", std::string("missing.iet"));
  // Creation reports failure, yet window_ is set and still holds an engine.
  EXPECT_TRUE(Create());
  EXPECT_NE(window_->GetEngine(), nullptr);  // deleted with the window
}

TEST_F(CMainWindowTest, TheCloseBoxEndsTheLoopAndTheWindowGoesWithTheObject) {
  ASSERT_FALSE(Create());
  PushWindowEvent(Handle(), WindowEventKind::kClose);
  // Run returns 0 after the close event, but the native window lives until the CMainWindow object
  // is destroyed.
  EXPECT_EQ(window_->Run(), 0);
  EXPECT_TRUE(IsWindowAlive(Handle()));
  WindowHandle handle = Handle();
  window_.reset();
  EXPECT_FALSE(IsWindowAlive(handle));
}

TEST_F(CMainWindowTest, AltF4EndsTheLoop) {
  ASSERT_FALSE(Create());
  PushKeyEvent(Handle(), VK_MENU, true);
  PushKeyEvent(Handle(), VK_F4, true);
  EXPECT_TRUE(LoopWouldEnd());
}

TEST_F(CMainWindowTest, TheExitStateEndsTheLoopAfterItsFrame) {
  ASSERT_FALSE(Create());
  // With EXIT set before Run, the loop finishes that frame and ends, so exactly one frame is
  // counted.
  window_->GetEngine()->SetState(CVelmora::EXIT);
  EXPECT_EQ(window_->Run(), 0);
  EXPECT_EQ(counted_->frames, 1);
}

TEST_F(CMainWindowTest, ClosingSavesUnlessTheEngineHasReachedItsExitState) {
  // SaveDataPath points at the test's game directory, so saveg.dat lands where the checks look for
  // it.
  Variables().Set("SaveDataPath", game_.Game());
  const auto saved = game_.path() / "saveg.dat";

  ASSERT_FALSE(Create());
  PushWindowEvent(Handle(), WindowEventKind::kClose);
  EXPECT_EQ(window_->Run(), 0);
  EXPECT_TRUE(std::filesystem::exists(saved));

  // The exit state has written its data on entry; its WM_DESTROY saves nothing more.
  ASSERT_FALSE(Create());
  window_->GetEngine()->SetState(CVelmora::EXIT);
  // The file from the first run is removed, so its absence afterwards shows that closing from EXIT
  // wrote nothing.
  std::filesystem::remove(saved);
  EXPECT_EQ(window_->Run(), 0);
  EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(CMainWindowTest, RunningOutOfMemoryEndsTheLoopWithTheGameWideDataSaved) {
  Variables().Set("SaveDataPath", game_.Game());
  ASSERT_FALSE(Create());
  ScopedMessageBoxRecorder boxes;
  // The frame callback throws bad_alloc; Run still returns kOutOfMemoryExit instead of passing the
  // exception on, shows one message box and leaves saveg.dat written.
  window_->GetEngine()->frameCallbacks.push_back([] { throw std::bad_alloc(); });
  EXPECT_EQ(window_->Run(), CMainWindow::kOutOfMemoryExit);
  EXPECT_TRUE(std::filesystem::exists(game_.path() / "saveg.dat"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "メモリが不足したため、ゲームを終了します。");
}

TEST_F(CMainWindowTest, FramesArePacedAndDrawn) {
  ASSERT_FALSE(Create());
  window_->GetEngine()->SetState(CVelmora::STOP);  // the script waits for the player
  counted_->framesToRun = 61;
  window_->Run();
  EXPECT_EQ(counted_->draws, 61);
  // 61 frames with about 1000 units of fake sleep fits 60 gaps of about 16.7 each.
  EXPECT_NEAR(static_cast<double>(sleep_.total()), 1000.0, 1.0);
}

TEST_F(CMainWindowTest, SkippingRunsFramesWithoutWaiting) {
  ASSERT_FALSE(Create());
  window_->GetEngine()->SetState(CVelmora::STOP);
  // With commandSkip set, no frame sleeps at all, yet each of the 30 frames is still drawn.
  window_->GetEngine()->commandSkip = true;
  counted_->framesToRun = 30;
  window_->Run();
  EXPECT_EQ(sleep_.calls(), 0u);
  EXPECT_EQ(counted_->draws, 30);
}

TEST_F(CMainWindowTest, TheInputStateRestsWhileTheDialogIsOpen) {
  ASSERT_FALSE(Create());
  // In the DIALOG state OnFrame leaves CInput alone, so a key already dispatched shows as down
  // only on the first frame after the state returns to RUNNING.
  window_->GetEngine()->SetState(CVelmora::DIALOG);
  PushKeyEvent(Handle(), 'A', true);
  DispatchPending();
  window_->OnFrame();
  EXPECT_FALSE(CInput::GetInstance()->IsDown('A'));
  window_->GetEngine()->SetState(CVelmora::RUNNING);
  window_->OnFrame();
  EXPECT_TRUE(CInput::GetInstance()->IsDown('A'));
}

TEST_F(CMainWindowTest, FineWheelStepsAddUpToWholeNotches) {
  ASSERT_FALSE(Create());
  CInput* input = CInput::GetInstance();
  // Wheel steps add up: the first 0.5 gives no edge, and the second reaches 1.0 and raises one
  // wheel-up edge.
  PushMouseWheel(Handle(), 0.5f);
  DispatchPending();
  EXPECT_FALSE(input->IsDownEdge(CInput::kWheelUp));
  PushMouseWheel(Handle(), 0.5f);
  DispatchPending();
  EXPECT_TRUE(input->IsDownEdge(CInput::kWheelUp));

  // A turn the other way starts afresh.
  PushMouseWheel(Handle(), 0.5f);
  PushMouseWheel(Handle(), -0.5f);
  PushMouseWheel(Handle(), -0.5f);
  DispatchPending();
  EXPECT_FALSE(input->IsDownEdge(CInput::kWheelUp));
  EXPECT_TRUE(input->IsDownEdge(CInput::kWheelDown));

  PushMouseWheel(Handle(), -1.0f);
  DispatchPending();
  EXPECT_TRUE(input->IsDownEdge(CInput::kWheelDown));
  // Asked again without a new notch, the same edge reads false.
  EXPECT_FALSE(input->IsDownEdge(CInput::kWheelDown));
}

TEST_F(CMainWindowTest, AltEnterAndMaximisingToggleFullscreen) {
  ASSERT_FALSE(Create());
  // Alt+Enter turns fullscreen on, and a maximise event while fullscreen turns it off again.
  PushKeyEvent(Handle(), VK_MENU, true);
  PushKeyEvent(Handle(), VK_RETURN, true);
  DispatchPending();
  EXPECT_TRUE(window_->IsFullscreen());
  PushWindowEvent(Handle(), WindowEventKind::kMaximized);
  DispatchPending();
  EXPECT_FALSE(window_->IsFullscreen());
}

class ScreenSaverWindowTest : public CMainWindowTest {
 protected:
  // Screen-saver mode must be set before Create, so each test here starts with a window already
  // made in that mode.
  void SetUp() override {
    CMainWindowTest::SetUp();
    Variables().Set("ini.ScreenSaver", true);
    ASSERT_FALSE(Create());
  }
};

// The first motion only stores the point and a move to the same point does nothing; only the move
// from x 10 to 11 ends the loop.
TEST_F(ScreenSaverWindowTest, TheFirstMouseMoveOnlyRecordsThePoint) {
  PushMouseMotion(Handle(), 10, 20);
  EXPECT_FALSE(LoopWouldEnd());
  PushMouseMotion(Handle(), 10, 20);
  EXPECT_FALSE(LoopWouldEnd());
  PushMouseMotion(Handle(), 11, 20);
  EXPECT_TRUE(LoopWouldEnd());
}

// LoopWouldEnd drains the queue between checks, so each event, Alt alone included, must end the
// loop by itself.
TEST_F(ScreenSaverWindowTest, AnyKeyButtonOrWheelEndsIt) {
  PushKeyEvent(Handle(), 'X', true);
  EXPECT_TRUE(LoopWouldEnd());
  PushMouseButton(Handle(), VK_RBUTTON, true, 5, 5);
  EXPECT_TRUE(LoopWouldEnd());
  PushMouseWheel(Handle(), 0.25f);
  EXPECT_TRUE(LoopWouldEnd());
  PushKeyEvent(Handle(), VK_MENU, true);
  EXPECT_TRUE(LoopWouldEnd());
}

// The same kinds of input with screen-saver mode off end nothing.
TEST_F(CMainWindowTest, WithoutScreenSaverInputDoesNotEndTheLoop) {
  ASSERT_FALSE(Create());
  PushKeyEvent(Handle(), 'X', true);
  PushMouseMotion(Handle(), 1, 1);
  PushMouseMotion(Handle(), 50, 50);
  PushMouseButton(Handle(), VK_LBUTTON, true, 50, 50);
  EXPECT_FALSE(LoopWouldEnd());
}

TEST_F(CMainWindowTest, SoftwareRenderingNeedsTheFullSizeAndFixesIt) {
  // With the fsr switch, a window twice the screen size is refused: Create returns true and one
  // message box appears, owned by the new window's handle.
  Variables().Set("ApplicationArguments", CDynamicVariables::StringMap{{"fsr", ""}});
  int32_t screenWidth, screenHeight;
  GetScreenSize(screenWidth, screenHeight);
  {
    ScopedMessageBoxRecorder boxes;
    EXPECT_TRUE(Create(screenWidth * 2, screenHeight * 2, WS_OVERLAPPEDWINDOW));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "デスクトップ解像度が不足しているため起動できません。");
    EXPECT_EQ(boxes.boxes[0].owner, Handle());
  }
  ASSERT_FALSE(Create(320, 240, WS_OVERLAPPEDWINDOW));
  // A size that fits opens, but the live window loses its resize frame and maximise box while the
  // style stored in the object keeps WS_THICKFRAME.
  EXPECT_EQ(GetWindowStyle(Handle()) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  EXPECT_EQ(window_->GetStyle() & WS_THICKFRAME, WS_THICKFRAME);  // the stored style stays
  // Nothing toggles fullscreen under the software renderer.
  PushKeyEvent(Handle(), VK_MENU, true);
  PushKeyEvent(Handle(), VK_RETURN, true);
  DispatchPending();
  EXPECT_FALSE(window_->IsFullscreen());
}

// The main window on a real X server whose screen is 640 x 480 (the Xvfb test run).
class CMainWindowOnSmallScreen : public CMainWindowTest {
 protected:
  void SetUp() override {
    // Runs only where the environment variable names a 640x480 screen; elsewhere every test of
    // this fixture is skipped.
    const char* screen = std::getenv("VELMORA_XVFB_SCREEN");
    if (!screen || std::string(screen) != "640x480")
      GTEST_SKIP() << "runs under xvfb-run with a 640x480 screen";
    CMainWindowTest::SetUp();
  }
};

TEST_F(CMainWindowOnSmallScreen, TheDefaultSizeShrinksToTheScreen) {
  ASSERT_FALSE(Create(800, 600));
  // The 800x600 request is shrunk so the client area ends within the 480-pixel screen and keeps
  // width * 3 == height * 4.
  WindowRect reported = GetReportedClientArea(Handle());
  EXPECT_LE(reported.bottom, 480);
  EXPECT_EQ(reported.Width() * 3, reported.Height() * 4);
  PushWindowEvent(Handle(), WindowEventKind::kClose);
  EXPECT_EQ(window_->Run(), 0);
}

TEST_F(CMainWindowOnSmallScreen, SoftwareRenderingRefusesToShrink) {
  Variables().Set("ApplicationArguments", CDynamicVariables::StringMap{{"fsr", ""}});
  ScopedMessageBoxRecorder boxes;
  // With fsr, 800x600 on the small screen is not shrunk; creation fails with the resolution
  // message instead.
  EXPECT_TRUE(Create(800, 600));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "デスクトップ解像度が不足しているため起動できません。");
}

}  // namespace
}  // namespace velmora
