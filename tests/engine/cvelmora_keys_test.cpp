// The keys of the play modes and of the waits, pressed through the window system as a
// player would.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/main_window_scenario.h"

namespace velmora {
namespace {

using namespace platform;

// Key code passed to Key for F5.
constexpr int32_t kF5 = 116;

// The fixture drives the real main window. The game_ member writes script files, boxes_ records
// the message boxes shown and console_ records the console lines.
class CVelmoraKeysTest : public test::MainWindowScenario {
 protected:
  void SetUp() override {
    MainWindowScenario::SetUp();
    game_.Write("main.iet", "[a]\n[b]\n");
  }

  // The main window with the engine started and its script waiting in `state`.
  void Start(CVelmora::STATUS state) {
    Create(320, 240);
    // This avoids calling Engine() when the window could not be created.
    if (HasFatalFailure()) return;
    // Puts the script straight into the given wait, so each test starts from that state.
    Engine().SetState(state);
  }
};

// In debug mode, F5 shows one message box, drops the compiled scripts and compiles the three-block
// main.iet again, keeping the caret index and status. Holding the key through a frame and
// releasing it shows no new box; only a fresh press shows a second one.
TEST_F(CVelmoraKeysTest, F5ReloadsTheScriptsOncePerPressInDebugMode) {
  Start(CVelmora::STOP);
  game_.Write("main.iet", "[x]\n[y]\n[z]\n");
  Key(kF5, true);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "デバッグ");
  EXPECT_EQ(boxes_.boxes[0].text,
            "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
            "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります。");
  EXPECT_EQ(Engine().scripts.at("main.iet").size(), 3u);
  EXPECT_EQ(Engine().caret.index, 0);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);

  Frame();  // still held
  Key(kF5, false);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  Key(kF5, true);
  EXPECT_EQ(boxes_.boxes.size(), 2u);
}

// With DebugMode 0, F5 does nothing, and main.iet keeps its two compiled blocks.
TEST_F(CVelmoraKeysTest, F5DoesNothingOutsideDebugMode) {
  Settings().Set("ini.DebugMode", 0);
  Start(CVelmora::STOP);
  game_.Write("main.iet", "[x]\n[y]\n[z]\n");
  Key(kF5, true);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(Engine().scripts.at("main.iet").size(), 2u);
}

// After the click, the two unknown tags are skipped and the script runs to its end.
TEST_F(CVelmoraKeysTest, AClickEndsAClickWait) {
  Start(CVelmora::CLICK_WAIT);
  Click(VK_LBUTTON);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::EXIT);  // ran the script to its end
}

// By default, a click during automatic mode only ends that mode and leaves the wait in place.
TEST_F(CVelmoraKeysTest, AClickThatStopsAutomaticModeDoesNotAdvanceTheWait) {
  Start(CVelmora::CLICK_WAIT);
  Engine().SetAutoModeAllowed(true);
  Engine().SetAutoMode(true, false);
  Click(VK_LBUTTON);
  EXPECT_FALSE(Engine().autoMode);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
}

// With stop-by-click off, Escape still ends automatic mode without advancing. A click then
// advances the wait and leaves automatic mode on.
TEST_F(CVelmoraKeysTest, WithoutStopByClickAClickAdvancesAndEscapeStopsAutomaticMode) {
  Start(CVelmora::CLICK_WAIT);
  Engine().autoModeStopByClick = false;
  Engine().SetAutoModeAllowed(true);
  Engine().SetAutoMode(true, false);
  Key(VK_ESCAPE, true);
  EXPECT_FALSE(Engine().autoMode);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  Key(VK_ESCAPE, false);

  Engine().SetAutoMode(true, false);
  Click(VK_LBUTTON);
  EXPECT_TRUE(Engine().autoMode);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::EXIT);
}

// Control skip lasts only while the key is held, and its status variable follows it.
TEST_F(CVelmoraKeysTest, ControlSkipLastsWhileItsKeyIsHeld) {
  Start(CVelmora::STOP);
  Key(VK_CONTROL, true);
  EXPECT_TRUE(Engine().controlSkip);
  EXPECT_TRUE(Engine().IsSkipping());
  EXPECT_EQ(Engine().variables->GetInt("s.status.controlskip"), 1);
  Frame();
  EXPECT_TRUE(Engine().controlSkip);
  Key(VK_CONTROL, false);
  EXPECT_FALSE(Engine().controlSkip);
}

// With no rclick.iet, the right button does nothing: there is no mode change, no call and the wait
// is unchanged.
TEST_F(CVelmoraKeysTest, TheRightButtonOpensTheRightClickScriptOnlyWhenItExists) {
  Start(CVelmora::CLICK_WAIT);
  Engine().rclickEnabled = true;
  Click(VK_RBUTTON);
  EXPECT_FALSE(Engine().inRClick);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_TRUE(Engine().callStack.empty());

  game_.Write("rclick.iet", "[menu]\n*leave\n[bye]\n");
  Click(VK_RBUTTON);
  // The script ran to its end and returned into the wait.
  EXPECT_FALSE(Engine().inRClick);
  EXPECT_EQ(Engine().caret.file, "main.iet");
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(console_.lines.size(), 2u);  // "menu" and "bye" have no handler yet
}

// Shift switches command skip on, and it stays on after Shift is released. The next key press
// switches it off.
TEST_F(CVelmoraKeysTest, CommandSkipKeysSwitchItOnAndOff) {
  Start(CVelmora::STOP);
  Key(VK_SHIFT, true);
  EXPECT_TRUE(Engine().commandSkip);
  Key(VK_SHIFT, false);
  Key(VK_SPACE, true);  // any key ends it
  EXPECT_FALSE(Engine().commandSkip);
}

}  // namespace
}  // namespace velmora
