// Scenarios of a story on the engine in its main window with the test font: links
// chosen with the mouse, the backlog paged with the wheel, and a voice replayed from
// the backlog under the dummy audio driver. The pointer, buttons and wheel arrive as
// events through the window system.
#include <gtest/gtest.h>

#include <string>

#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/cells_font.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using namespace test;

class TextScenarioTest : public MainWindowScenario {
 protected:
  void SetUp() override {
    MainWindowScenario::SetUp();
    // The game screen is the window's client area, so that pointer positions are game
    // positions.
    Settings().Set("ini.Width", 320);
    Settings().Set("ini.Height", 240);
    WriteCellsFont(game_);
  }
  void StartStory(const std::string& script) { Start(kPageSetup + script); }
  std::string Text(const std::string& name) { return Engine().variables->GetString(name); }
};

TEST_F(TextScenarioTest, ALinkClickedWithTheMouseChoosesItsLabel) {
  // Two choices on two lines; the first character of each stands at x 2 to 9, the
  // lines' text rows at y 9 and 25.
  StartStory("[link label=left]" + kA + kI + "[/link][rt][link label=right]" + kU + kE +
             "[/link][stop]\n*left\n[var name=choice data=left][stop]\n*right\n[var name=choice data=right]"
             "[linkdisable][linkenable][stop]\n");
  ASSERT_EQ(Engine().GetStatus(), CVelmora::STOP);
  MovePointer(40, 100);
  Click(platform::VK_LBUTTON, 40, 100);  // beside the text: nothing
  EXPECT_EQ(Text("choice"), "");
  MovePointer(14, 28);
  Click(platform::VK_LBUTTON, 14, 28);
  Frame();
  EXPECT_EQ(Text("choice"), "right");
  // The click disabled every link of the layer; the script switched them on again.
  MovePointer(5, 12);
  Click(platform::VK_LBUTTON, 5, 12);
  Frame();
  EXPECT_EQ(Text("choice"), "left");
}

TEST_F(TextScenarioTest, AClickDisablesTheLinksOfTheLayer) {
  StartStory("[link label=again]" + kA + "[/link][stop]\n*again\n[var name=n data=$n+1][stop]\n");
  for (int i = 0; i < 2; ++i) {
    MovePointer(5, 12);
    Click(platform::VK_LBUTTON, 5, 12);
    Frame();
  }
  EXPECT_EQ(Int("n"), 1);
}

TEST_F(TextScenarioTest, TheWheelPagesThroughTheBacklogAndLeavesItPastTheNewestPage) {
  StartStory("[backlog allow=1][rp backlog=0]" + kA + "[rp]" + kI + "[rp]" + kU +
             "[@][var name=after data=1][stop]\n");
  ASSERT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  Wheel(1.0f);  // up: role 5 opens the backlog on the newest page
  ASSERT_EQ(Engine().GetStatus(), CVelmora::BACKLOG);
  EXPECT_EQ(Engine().backlog->GetFirstPage(), 1);
  Wheel(1.0f);  // role 7: older
  EXPECT_EQ(Engine().backlog->GetFirstPage(), 0);
  Wheel(-1.0f);  // role 8: newer
  EXPECT_EQ(Engine().backlog->GetFirstPage(), 1);
  Wheel(-1.0f);  // newer past the newest page: back to the click wait
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(Engine().backlog->GetFirstPage(), -1);
  EXPECT_EQ(Int("after"), 0);
  Click(platform::VK_LBUTTON);
  EXPECT_EQ(Int("after"), 1);
}

TEST_F(TextScenarioTest, AVoiceOfABacklogPageIsPlayedAgainByItsLink) {
  game_.Write("hello.wav", Wave(1, 22050, 16, Pcm16(Sine(22050, 1, 22050, 440.0))));
  StartStory("[backlog allow=1][rp backlog=0][voice id=v file=hello.wav]" + kA + kI + "[/voice][rp]" + kU +
             "[@][stop]\n");
  ASSERT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  Engine().se->Close(Engine().seHandles.at("v"));
  Engine().seHandles.clear();
  Engine().saveData->soundEffectBlocks.clear();
  Wheel(1.0f);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::BACKLOG);
  // The page shows in the "backlog" layer; the voice's text is its link.
  MovePointer(5, 12);
  Click(platform::VK_LBUTTON, 5, 12);
  ASSERT_EQ(Engine().seHandles.count("v"), 1u);
  EXPECT_NE(Engine().se->GetState(Engine().seHandles.at("v")), 0);
  // The replay is the engine's own: it records no effect, and the links stay usable.
  EXPECT_EQ(Engine().saveData->soundEffectBlocks.count("v"), 0u);
  auto layer =
      std::dynamic_pointer_cast<CLinkableTextLayer>(Engine().stage->messageLayers.at("backlog").layer);
  ASSERT_TRUE(layer);
  EXPECT_TRUE(layer->IsLinkEnabled());
}

}  // namespace
}  // namespace velmora
