// The sample game's title menu on the engine in its main window: the buttons light up
// under the pointer, the slider sets the music's volume, quit ends the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "classes/layer/canimationlayer.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/main_window_scenario.h"

namespace velmora {
namespace {

using namespace platform;

class SampleMenuTest : public test::MainWindowScenario {
 protected:
  void SetUp() override {
    MainWindowScenario::SetUp();
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::copy(
        std::filesystem::path(source) / "samples" / "demo", game_.path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    Settings().Set("ini.Width", 800);
    Settings().Set("ini.Height", 600);
    Settings().Set("ini.Charset", std::string("utf-8"));
  }
  void MoveTo(int32_t x, int32_t y) {
    PushMouseMotion(Handle(), x, y);
    Frame();
  }
  void Button(int32_t x, int32_t y, bool down) {
    PushMouseButton(Handle(), VK_LBUTTON, down, x, y);
    Frame();
  }
  int32_t Alpha(const std::string& path) { return Engine().stage->root->FindLayer(path)->GetAlpha(); }
};

TEST_F(SampleMenuTest, TheTitleMenuAnswersThePointer) {
  Open(800, 600);
  // The opening scene plays for a few seconds before the menu stops the script.
  for (int i = 0; i < 1500 && !Engine().stage->sliders.count("volume"); ++i) Frame();
  ASSERT_EQ(Engine().stage->sliders.count("volume"), 1u);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::STOP);
  auto logo = Engine().stage->root->FindLayer("title.logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<CAnimationLayer>(logo->PeekBack())->GetFrames().size(), 5u);

  EXPECT_EQ(Alpha("title.start_lit"), 0);
  MoveTo(400, 274);  // over the start button
  Frames(15);
  EXPECT_EQ(Alpha("title.start_lit"), 255);
  EXPECT_EQ(Alpha("title.quit_lit"), 0);
  MoveTo(400, 344);  // from start to quit
  Frames(15);
  EXPECT_EQ(Alpha("title.start_lit"), 0);
  EXPECT_EQ(Alpha("title.quit_lit"), 255);

  // The knob (16 wide) is dragged by its centre along the 200-pixel track at x 300.
  EXPECT_EQ(Int("s.bgmvol"), 1000);
  MoveTo(310, 415);
  Button(310, 415, true);
  MoveTo(400, 415);
  Button(400, 415, false);
  EXPECT_EQ(Int("s.bgmvol"), (392 - 300) * 1000 / 184);

  MoveTo(400, 344);
  Button(400, 344, true);
  Button(400, 344, false);
  for (int i = 0; i < 200 && Engine().GetStatus() != CVelmora::EXIT; ++i) Frame();
  EXPECT_EQ(Engine().GetStatus(), CVelmora::EXIT);
  EXPECT_TRUE(Engine().stage->sliders.empty());
}

}  // namespace
}  // namespace velmora
