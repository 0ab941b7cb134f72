/*
 * Runs CGameApplication on a fake clock whose fake sleep moves time forward, and checks the order
 * of work. Messages queued before Run come first. Then each frame calls OnFrame and then OnDraw,
 * until a quit posted from OnFrame makes Run return 0.
 */
#include "classes/gui/win32/cgameapplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/gui/win32/cwindow.h"
#include "platform/clock/clock.h"
#include "platform/sleep/sleep.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

// A loop that logs its frames and the messages of its window, and ends after a number
// of frames.
class LoggingApplication : public CGameApplication, public CWindow {
 public:
  LoggingApplication() : CGameApplication(60) {}
  void OnFrame() override {
    log.push_back("frame");
    // The quit is posted in the third OnFrame, yet the log shows that frame is still drawn before
    // the loop ends.
    if (++frames == framesToRun) PostQuitMessage(0);
  }
  void OnDraw() override { log.push_back("draw"); }
  bool OnMessage(WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t&) override {
    if (message < WM_USER) return true;
    log.push_back("message " + std::to_string(message - WM_USER));
    return false;
  }
  std::vector<std::string> log;
  int frames = 0;
  int framesToRun = 3;
};

class CGameApplicationTest : public test::WindowTest {
 protected:
  ScopedFakeClock clock_;
  ScopedFakeSleep sleep_{&clock_};
};

TEST_F(CGameApplicationTest, WaitingMessagesGoFirstThenFramesUntilTheQuit) {
  LoggingApplication application;
  ASSERT_FALSE(application.Create(0, 0, 100, 100, nullptr, "Loop", "", WS_POPUP, SW_SHOWNORMAL, nullptr));
  DispatchPending();
  PostWindowMessage(application.GetWindowHandle(), WM_USER + 1, 0, 0);
  PostWindowMessage(application.GetWindowHandle(), WM_USER + 2, 0, 0);
  EXPECT_EQ(application.Run(), 0);
  EXPECT_EQ(application.log, (std::vector<std::string>{"message 1", "message 2", "frame", "draw", "frame",
                                                       "draw", "frame", "draw"}));
  // At 60 frames a second the two later frames wait about 16.7 ms each, 33 ms in all, while the
  // first goes at once.
  EXPECT_EQ(sleep_.total(), 33u);  // two paced frames after the first
}

}  // namespace
}  // namespace velmora
