// Scenarios of the play modes on the engine in its main window: scripts set the modes
// up with their tags, and the player's keys, clicks and wheel arrive as events through
// the window system, as they would from a real keyboard and mouse.
#include <gtest/gtest.h>

#include <string>

#include "classes/gui/win32/cinput.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/main_window_scenario.h"

namespace velmora {
namespace {

using namespace platform;

constexpr int32_t kKeyA = 'A';

class ModeScenarioTest : public test::MainWindowScenario {};

TEST_F(ModeScenarioTest, AutomaticModeAdvancesAfterItsWait) {
  Start(
      "[automode]\n[var name=s.automodewait data=500]\n[var name=step data=1]\n[@]\n"
      "[var name=step data=2]\n[@]\n[var name=step data=3]\n[stop]\n");
  ASSERT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  Frames(40);  // without automatic mode nothing moves
  EXPECT_EQ(Int("step"), 1);

  Press(kKeyA);  // role 9: automatic mode on
  ASSERT_TRUE(Engine().autoMode);
  EXPECT_EQ(Int("s.status.automode"), 1);
  Frames(25);  // 400 ms of the 500
  EXPECT_EQ(Int("step"), 1);
  Frames(10);
  EXPECT_EQ(Int("step"), 2);
  Frames(35);
  EXPECT_EQ(Int("step"), 3);
  // The stop ends automatic mode (stop-by-stop is on by default).
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
  EXPECT_FALSE(Engine().autoMode);
}

TEST_F(ModeScenarioTest, CommandSkipStopsAtUnreadBlocks) {
  Start(
      "*top\n[var name=p data=$p+1]\n[@]\n[var name=q data=$q+1]\n[@]\n"
      "[if estimate=$p<2]\n[jump label=top]\n[/if]\n"
      "[var name=reached data=1]\n[@]\n[var name=end data=1]\n[stop]\n");
  Click(VK_LBUTTON);
  Click(VK_LBUTTON);
  Frames(2);
  // The second reading waits at the first click wait.
  ASSERT_EQ(Int("p"), 2);
  ASSERT_EQ(Int("q"), 1);
  Press(VK_SHIFT);  // role 12: command skip on
  Frames(3);
  // What was read is passed over; the skip ends at the first block never read.
  EXPECT_EQ(Int("q"), 2);
  EXPECT_EQ(Int("reached"), 1);
  EXPECT_FALSE(Engine().commandSkip);
  EXPECT_EQ(Int("s.status.commandskip"), 0);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(Int("end"), 0);
}

TEST_F(ModeScenarioTest, CommandSkipWithUnreadGoesOnOverNewText) {
  Start(
      "[skip unread=1]\n[exec command=skip]\n[var name=a data=1]\n[@]\n[var name=b data=1]\n[@]\n"
      "[var name=end data=1]\n[stop]\n");
  Frames(3);
  EXPECT_EQ(Int("end"), 1);
  EXPECT_TRUE(Engine().commandSkip);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
  Press(VK_SPACE);  // role 13: any key ends it
  EXPECT_FALSE(Engine().commandSkip);
}

TEST_F(ModeScenarioTest, ControlSkipLastsWhileTheKeyIsHeldAndItsBlocksRunOnce) {
  Start(
      "[setoncontrolskipin file=main.iet label=in call=1]\n"
      "[setoncontrolskipout file=main.iet label=out call=1]\n"
      "[var name=n data=1]\n[@]\n[var name=n data=2]\n[wait time=300]\n[var name=n data=3]\n[@]\n"
      "[var name=n data=4]\n[stop]\n"
      "*in\n[var name=ins data=$ins+1]\n[return]\n*out\n[var name=outs data=$outs+1]\n[return]\n");
  ASSERT_EQ(Int("n"), 1);
  Key(VK_CONTROL, true);
  EXPECT_TRUE(Engine().controlSkip);
  Frames(5);               // held: no further "in"
  EXPECT_EQ(Int("n"), 2);  // passed the click wait, held by the timed wait
  EXPECT_EQ(Int("ins"), 1);
  Key(VK_CONTROL, false);
  EXPECT_FALSE(Engine().controlSkip);
  EXPECT_EQ(Int("outs"), 1);
  Frames(20);
  EXPECT_EQ(Int("n"), 3);  // the next click wait holds again
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(Int("ins"), 1);
  EXPECT_EQ(Int("outs"), 1);
}

TEST_F(ModeScenarioTest, AutomaticModeBlocksRunOnlyOnARealChange) {
  Start(
      "[automode]\n[setonautomodein file=main.iet label=in call=1]\n"
      "[setonautomodeout file=main.iet label=out call=1]\n[var name=s.automodewait data=100000]\n"
      "[@]\n[exec command=automode]\n[exec command=automode]\n[@]\n[stop]\n"
      "*in\n[var name=ins data=$ins+1]\n[return]\n*out\n[var name=outs data=$outs+1]\n[return]\n");
  Press(kKeyA);
  Frames(5);
  EXPECT_EQ(Int("ins"), 1);
  Click(VK_LBUTTON);  // stops automatic mode (stop by click)
  EXPECT_EQ(Int("outs"), 1);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  Click(VK_LBUTTON);  // advances to exec, which forces it on; the second one changes nothing
  Frames(2);
  EXPECT_EQ(Int("ins"), 2);
  EXPECT_EQ(Int("outs"), 1);
}

TEST_F(ModeScenarioTest, KeyConfigMovesTheDecisionToTheWheelAndBack) {
  Start(
      "[keyconfig role=0 keys=137]\n[var name=n data=1]\n[@]\n[var name=n data=2]\n"
      "[keyconfig role=0 keys=13]\n[@]\n[var name=n data=3]\n[stop]\n");
  Click(VK_LBUTTON);
  Press(VK_RETURN);
  Wheel(1.0f);  // up
  EXPECT_EQ(Int("n"), 1);
  Wheel(-1.0f);  // down
  Frame();
  EXPECT_EQ(Int("n"), 2);
  // Cleared with the role: the wheel no longer decides.
  Wheel(-1.0f);
  Click(VK_LBUTTON);
  EXPECT_EQ(Int("n"), 2);
  Press(VK_RETURN);
  EXPECT_EQ(Int("n"), 3);
}

TEST_F(ModeScenarioTest, TheRightClickScriptRunsAndReturnsIntoTheWait) {
  game_.Write("menu.iet", "[var name=opened data=$opened+1]\n[stop]\n*leave\n[var name=left data=$left+1]\n");
  Start("[rclick file=menu.iet]\n[var name=n data=1]\n[@]\n[var name=n data=2]\n[stop]\n");
  Click(VK_RBUTTON);
  EXPECT_EQ(Int("opened"), 1);
  EXPECT_TRUE(Engine().inRClick);
  EXPECT_EQ(Engine().caret.file, "menu.iet");
  Click(VK_RBUTTON);  // role 2 leaves through "leave"
  EXPECT_EQ(Int("left"), 1);
  EXPECT_FALSE(Engine().inRClick);
  EXPECT_EQ(Engine().caret.file, "main.iet");
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(Int("n"), 1);
  Click(VK_LBUTTON);
  EXPECT_EQ(Int("n"), 2);
}

TEST_F(ModeScenarioTest, ExecRClickOpensTheRightClickScriptAtTheNextWait) {
  game_.Write("rclick.iet", "[var name=opened data=$opened+1]\n");
  Start("[rclick allow=0]\n[exec command=rclick]\n[var name=n data=1]\n[@]\n[var name=n data=2]\n[stop]\n");
  EXPECT_EQ(Engine().GetStatus(), CVelmora::WAIT);
  EXPECT_EQ(Int("n"), 0);
  Frames(3);
  // Requested, so it opens even with the right-click script switched off; it ran to
  // its end and returned into the click wait.
  EXPECT_EQ(Int("n"), 1);
  EXPECT_EQ(Int("opened"), 1);
  EXPECT_FALSE(Engine().inRClick);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  Click(VK_RBUTTON);  // still off for the button
  EXPECT_EQ(Int("opened"), 1);
}

TEST_F(ModeScenarioTest, ResetStartsTheBootScriptAgainKeepingOnlyTheGlobalVariables) {
  Start(
      "[var name=g.boots data=$g.boots+1]\n[var name=t.temp data=$t.temp+1]\n[var name=plain data=$plain+1]\n"
      "[@]\n[if estimate=$g.boots<2]\n[reset]\n[/if]\n[stop]\n");
  ASSERT_EQ(Int("g.boots"), 1);
  Click(VK_LBUTTON);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::TRANSITION);
  Frames(30);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::TRANSITION);
  Click(VK_LBUTTON);  // cuts the fade short
  EXPECT_EQ(Int("g.boots"), 2);
  EXPECT_EQ(Int("t.temp"), 1);
  EXPECT_EQ(Int("plain"), 1);
  EXPECT_EQ(Engine().stage->transitionLayer->GetAlpha(), 255);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  Click(VK_LBUTTON);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
}

TEST_F(ModeScenarioTest, CaptionSetsTheWindowTitleInUtf8) {
  // "タイトル" in Shift_JIS.
  Start("[caption data=\"\x83\x5E\x83\x43\x83\x67\x83\x8B v2\"]\n[stop]\n");
  EXPECT_EQ(GetWindowTitle(Handle()), "タイトル v2");
}

TEST_F(ModeScenarioTest, MouseMovesThePointerInGameCoordinates) {
  Start("[mouse left=40 top=30]\n[stop]\n");
  Frame();
  const CPoint point = Engine().input->GetMousePoint();
  EXPECT_EQ(point.GetX(), 40);
  EXPECT_EQ(point.GetY(), 30);
}

}  // namespace
}  // namespace velmora
