// The sample game's title menu on the engine in its main window: the buttons light up
// under the pointer, the slider sets the music's volume, quit ends the game, and start
// tells the short story, read with clicks, a link and the wheel; the choice is saved, and
// continue takes the story up again from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/layer/canimationlayer.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/picture_compare.h"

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
  void Button(int32_t x, int32_t y, bool down) { MouseButton(VK_LBUTTON, down, x, y); }
  int32_t Alpha(const std::string& path) { return Engine().stage->root->FindLayer(path)->GetAlpha(); }
  void ClickAt(int32_t x, int32_t y) {
    MovePointer(x, y);
    Click(VK_LBUTTON, x, y);
  }
  // Runs frames until the state is `status`, at most `limit` of them.
  void FramesUntil(CVelmora::STATUS status, int limit = 1500) {
    for (int i = 0; i < limit && Engine().GetStatus() != status; ++i) Frame();
  }
  // Reads on: a click once every character of the page has come in. A click while
  // characters are still coming in (or the window is coming back from the backlog) only
  // shows them all at once.
  void ReadOn() {
    for (int i = 0; i < 600 && !Engine().stage->currentMessageLayer->IsCharTweensFinished(); ++i) Frame();
    ASSERT_TRUE(Engine().stage->currentMessageLayer->IsCharTweensFinished());
    ClickAt(400, 100);
  }
  void WaitForTheMenu() {
    for (int i = 0; i < 1500 && !Engine().stage->sliders.count("volume"); ++i) Frame();
    ASSERT_EQ(Engine().stage->sliders.count("volume"), 1u);
  }
  bool PagePrints(const std::string& utf8) {
    for (const CScriptBlock& block : Engine().saveData->pageBlocks[""]) {
      auto data = block.params.find("data");
      if (block.command == "print" && data != block.params.end() &&
          data->second.find(utf8) != std::string::npos)
        return true;
    }
    return false;
  }
};

TEST_F(SampleMenuTest, TheTitleMenuAnswersThePointer) {
  Open(800, 600);
  EXPECT_EQ(GetWindowTitle(Handle()), "Velmora sample");
  // The opening scene plays for a few seconds before the menu stops the script.
  WaitForTheMenu();
  ASSERT_EQ(Engine().GetStatus(), CVelmora::STOP);
  auto logo = Engine().stage->root->FindLayer("title.logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<CAnimationLayer>(logo->PeekBack())->GetFrames().size(), 5u);

  EXPECT_EQ(Alpha("title.start_lit"), 0);
  MovePointer(400, 274);  // over the start button
  Frames(15);
  EXPECT_EQ(Alpha("title.start_lit"), 255);
  EXPECT_EQ(Alpha("title.quit_lit"), 0);
  MovePointer(400, 344);  // from start to quit
  Frames(15);
  EXPECT_EQ(Alpha("title.start_lit"), 0);
  EXPECT_EQ(Alpha("title.quit_lit"), 255);

  // The knob (16 wide) is dragged by its centre along the 200-pixel track at x 300.
  EXPECT_EQ(Int("s.bgmvol"), 1000);
  MovePointer(310, 415);
  Button(310, 415, true);
  MovePointer(400, 415);
  Button(400, 415, false);
  EXPECT_EQ(Int("s.bgmvol"), (392 - 300) * 1000 / 184);

  MovePointer(400, 344);
  Button(400, 344, true);
  Button(400, 344, false);
  for (int i = 0; i < 200 && Engine().GetStatus() != CVelmora::EXIT; ++i) Frame();
  EXPECT_EQ(Engine().GetStatus(), CVelmora::EXIT);
  EXPECT_TRUE(Engine().stage->sliders.empty());
}

// The title menu as each renderer shows it, at the same moment of the same run: the
// pictures are drawn whole and unscaled, so the two agree within the tolerance of the
// device's exact blends.
TEST_F(SampleMenuTest, TheTitleMenuLooksTheSameOnBothRenderers) {
  CSurface shots[2];
  for (const bool software : {true, false}) {
    SCOPED_TRACE(software ? "software" : "hardware");
    Settings().Set("ini.ForceSoftwareRender", software);
    Open(800, 600);
    ASSERT_EQ(Engine().stage->softwareRendering, software);
    WaitForTheMenu();
    Frames(30);
    window_->OnDraw();
    Engine().stage->GetRenderer()->Capture(&shots[software ? 0 : 1]);
  }
  ASSERT_EQ(shots[1].GetWidth(), 800);
  ASSERT_EQ(shots[1].GetHeight(), 600);
  const test::PictureComparison compared = test::ComparePictures("sample-title", shots[0], shots[1], 3);
  EXPECT_EQ(compared.pixelsOverTolerance, 0) << "worst " << compared.worst << ", " << compared.writtenTo;
}

TEST_F(SampleMenuTest, StartTellsTheStory) {
  Open(800, 600);
  WaitForTheMenu();
  ClickAt(400, 274);
  FramesUntil(CVelmora::CLICK_WAIT);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_TRUE(PagePrints("丘の上で"));
  // The glyph comes once the page has been revealed.
  for (int i = 0; i < 300 && Engine().glyphPath.empty(); ++i) Frame();
  EXPECT_EQ(Engine().glyphPath, "glyph");

  ReadOn();
  FramesUntil(CVelmora::CLICK_WAIT);
  EXPECT_TRUE(PagePrints("振り返ると"));
  // The wheel opens the backlog on the first page and leaves it again.
  Wheel(1.0f);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::BACKLOG);
  EXPECT_EQ(Engine().backlog->GetFirstPage(), 0);
  Wheel(-1.0f);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);

  // The choice: the second of its lines (at y 470 to 516) takes the shore.
  ReadOn();
  FramesUntil(CVelmora::STOP);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::STOP);
  Frames(60);
  ClickAt(150, 495);
  FramesUntil(CVelmora::CLICK_WAIT);
  EXPECT_TRUE(PagePrints("波の音"));
  ReadOn();
  FramesUntil(CVelmora::CLICK_WAIT);
  EXPECT_TRUE(PagePrints("また明日ね"));
  // The end: the window goes and the opening plays again, up to the menu.
  ReadOn();
  WaitForTheMenu();
  EXPECT_EQ(Engine().stage->root->Find("window"), nullptr);

  // The choice was saved: the menu offers to continue from it, and continuing shows the
  // story's page after the choice again, its window and the pages before in the backlog.
  EXPECT_TRUE(std::filesystem::exists(game_.path() / "save" / "story.dat"));
  ASSERT_NE(Engine().stage->root->Find("title.continue"), nullptr);
  ClickAt(400, 204);
  FramesUntil(CVelmora::CLICK_WAIT);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_TRUE(PagePrints("波の音"));
  EXPECT_NE(Engine().stage->root->Find("window"), nullptr);
  EXPECT_EQ(Engine().stage->root->Find("title"), nullptr);
  EXPECT_EQ(Engine().backlog->GetPages().size(), 3u);
  EXPECT_EQ(Engine().callStack.size(), 1u);
}

// The story's save loads to the same screen once the key that marked it is gone (a new
// user, another machine): what a page shows is data, which a save from elsewhere keeps.
class SampleSaveTest : public SampleMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SampleSaveTest, TheStorysSaveLoadsToTheSameScreenWithoutItsKey) {
  Settings().Set("ini.ForceSoftwareRender", GetParam());
  Open(800, 600);
  ASSERT_EQ(Engine().stage->softwareRendering, GetParam());
  WaitForTheMenu();
  ClickAt(400, 274);
  for (int page = 0; page < 2; ++page) {
    FramesUntil(CVelmora::CLICK_WAIT);
    ReadOn();
  }
  FramesUntil(CVelmora::STOP);
  Frames(60);
  ClickAt(150, 495);
  FramesUntil(CVelmora::CLICK_WAIT);
  ASSERT_TRUE(std::filesystem::exists(game_.path() / "save" / "story.dat"));

  auto loadAndShow = [this](CSurface& shot) {
    CScriptBlock load("load", 1);
    load.params["file"] = "story.dat";
    Engine().ProcessTag(load, false);
    FramesUntil(CVelmora::CLICK_WAIT);
    Frames(120);
    window_->OnDraw();
    Engine().stage->GetRenderer()->Capture(&shot);
  };
  CSurface own;
  loadAndShow(own);
  ASSERT_TRUE(PagePrints("波の音"));
  console_.lines.clear();
  std::filesystem::remove_all(userData_.path() / "velmora");
  CSurface foreign;
  loadAndShow(foreign);
  EXPECT_TRUE(PagePrints("波の音"));
  // Nothing of the save was dropped.
  EXPECT_EQ(console_.lines, std::vector<std::string>{});
  const test::PictureComparison compared = test::ComparePictures(
      std::string("sample-foreign-save-") + (GetParam() ? "software" : "hardware"), own, foreign, 0);
  EXPECT_EQ(compared.pixelsOverTolerance, 0) << "worst " << compared.worst << ", " << compared.writtenTo;
}

INSTANTIATE_TEST_SUITE_P(Renderers, SampleSaveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Software" : "Hardware";
                         });

TEST_F(SampleMenuTest, TheMenuOffersToContinueOnlyOnceTheStoryWasSaved) {
  Open(800, 600);
  WaitForTheMenu();
  EXPECT_EQ(Engine().stage->root->Find("title.continue"), nullptr);
}

}  // namespace
}  // namespace velmora
