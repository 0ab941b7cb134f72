// The frame-animation tag: building a time line from picture files, what it draws at
// chosen times of a fixed clock, its messages and records, and every picture handed
// back to the surface manager once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/layer/canimationlayer.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace {

class AnimeTagsTest : public test::EngineFixture {
 protected:
  // The pictures are written after the engine is started stopped, so tags can load them by name.
  // Log() hands back and clears what start-up logged, so each test's own Log() checks see only
  // messages from its own tags.
  void SetUp() override {
    StartStopped();
    WritePicture("red.png", {255, 0, 0});
    WritePicture("green.png", {0, 255, 0});
    WritePicture("blue.png", {0, 0, 255});
    WritePicture("grey.png", {128});
    Log();
  }
  // A 10 x 10 picture of one colour (one value: grey, 8-bit).
  void WritePicture(const std::string& name, const std::vector<uint8_t>& colour) {
    test::PngPicture png;
    png.width = png.height = 10;
    // PNG colour type 0 is greyscale with one byte per pixel, and type 2 is RGB with three. So
    // {128} gives grey and {255, 0, 0} gives red.
    png.colourType = colour.size() == 1 ? 0 : 2;
    // The colour's bytes are repeated for all 100 pixels of the 10 x 10 picture. That gives 100
    // bytes for grey and 300 for RGB.
    for (int i = 0; i < 100; ++i) png.rows.insert(png.rows.end(), colour.begin(), colour.end());
    const test::Bytes bytes = test::WritePng(png);
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // The node's back layer is read through PeekBack. The result is null both when no node has the
  // id and when that layer is not a CAnimationLayer, as for a plain lyc layer.
  std::shared_ptr<CAnimationLayer> Animation(const std::string& id) {
    auto node = engine->stage->root->FindLayer(id);
    return node ? std::dynamic_pointer_cast<CAnimationLayer>(node->PeekBack()) : nullptr;
  }
  // The references the surface manager counts for a file, 0 when it holds none.
  int32_t References(const std::string& file) {
    const auto& loaded = engine->stage->surfaceManager->GetLoaded();
    auto found = loaded.find(file);
    // A file missing from the loaded map counts 0, so a picture that has been fully handed back
    // reads the same as one never loaded.
    return found == loaded.end() ? 0 : engine->stage->surfaceManager->GetRefCount(found->second.get());
  }
  // The colour drawn at (5, 5) of the frame.
  int32_t Shown() {
    // The stage is drawn first so the pixel reflects the current frame. The point (5, 5) lies
    // inside a 10 x 10 picture placed at x 0.
    engine->stage->Draw();
    return ScreenPixel(5, 5);
  }
  std::vector<std::string> Modes(const std::string& id) {
    std::vector<std::string> modes;
    // Each block kept for the id in the save data is read in order. at() throws if a record has no
    // "mode" parameter.
    for (const CScriptBlock& block : engine->saveData->layerRecords[id])
      modes.push_back(block.params.at("mode"));
    return modes;
  }
};

// Each test in this suite runs once per renderer from BothRenderers, named by RendererName.
class AnimePictures : public test::OnBothRenderers<AnimeTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, AnimePictures, test::BothRenderers(), test::RendererName);

TEST_P(AnimePictures, FramesAreShownFromTheirTimesAndTheEndStartsAgain) {
  // A black full-screen layer sits below the animation, so where no frame covers (5, 5) the pixel
  // reads 0x000000.
  Tag("lyc", {{"id", "0"}, {"width", "800"}, {"height", "600"}, {"color", "000000"}});  // below it
  Tag("anime", {{"mode", "init"}, {"id", "anim"}, {"file", "red.png"}});
  Tag("anime", {{"mode", "add"}, {"id", "anim"}, {"file", "green.png"}, {"time", "100"}});
  Tag("anime", {{"mode", "add"}, {"id", "anim"}, {"file", "blue.png"}, {"time", "200"}, {"left", "10"}});
  Tag("anime", {{"mode", "end"}, {"id", "anim"}, {"time", "300"}});
  // The tags built the back page. Flip makes it the one that Draw shows.
  engine->stage->Flip();
  const auto& frames = Animation("anim")->GetFrames();
  // The four entries are times 0, 100 and 200 holding pictures, and time 300 holding the end
  // marker with no layer.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames.at(300), nullptr);
  EXPECT_EQ(frames.at(200)->GetX(), 10);  // only that frame moved
  EXPECT_EQ(frames.at(100)->GetX(), 0);
  EXPECT_EQ(frames.at(0)->GetAnchorX(), 5);

  EXPECT_EQ(Shown(), 0xFF0000);
  // Seven frames make 112 ms, about 16 ms each. 112 falls between 100 and 200, so the green frame
  // is shown.
  RunFrames(7);  // 112 ms
  EXPECT_EQ(Shown(), 0x00FF00);
  // At 224 ms the blue frame is current, but it starts at x 10, so (5, 5) shows the black layer
  // below.
  RunFrames(7);  // 224 ms: blue, at x 10
  EXPECT_EQ(Shown(), 0x000000);
  // The end is at 300, so 336 ms is 36 ms into the next cycle and the red frame at time 0 is shown
  // again.
  RunFrames(7);  // 336 ms: the second cycle
  EXPECT_EQ(Shown(), 0xFF0000);
  EXPECT_EQ(Modes("anim"), (std::vector<std::string>{"init", "add", "add", "end"}));
  EXPECT_TRUE(Log().empty());
}

// An init on an id replaces the whole node: a child added under it is gone, and the child's
// records are cleared.
TEST_F(AnimeTagsTest, InitReplacesTheNodeAndStartsItsRecordsAgain) {
  Tag("lyc", {{"id", "anim.child"}, {"file", "red.png"}});
  Tag("anime", {{"mode", "init"}, {"id", "anim"}, {"file", "green.png"}});
  EXPECT_EQ(engine->stage->root->Find("anim.child"), nullptr);
  EXPECT_TRUE(engine->saveData->layerRecords["anim.child"].empty());
  Tag("anime", {{"mode", "add"}, {"id", "anim"}, {"file", "blue.png"}, {"time", "50"}});
  // A second init discards the frame added at 50. Only one frame remains, and the records restart
  // with this init alone.
  Tag("anime", {{"mode", "init"}, {"id", "anim"}, {"file", "red.png"}});
  EXPECT_EQ(Animation("anim")->GetFrames().size(), 1u);
  EXPECT_EQ(Modes("anim"), std::vector<std::string>{"init"});

  // A failing init leaves the old node as it was.
  Tag("anime", {{"mode", "init"}, {"id", "anim"}, {"file", "nosuch.png"}});
  EXPECT_NE(Animation("anim"), nullptr);
  EXPECT_EQ(Modes("anim"), std::vector<std::string>{"init"});
}

// Each failing anime tag logs one message in tag order and records nothing.
TEST_F(AnimeTagsTest, MissingFilesAndAnimationsAreReported) {
  Tag("lyc", {{"id", "plain"}, {"file", "red.png"}});
  // "plain" is a lyc picture layer, not an animation, so add reports the animation as missing.
  Tag("anime", {{"mode", "add"}, {"id", "plain"}, {"file", "green.png"}, {"time", "10"}});
  Tag("anime", {{"mode", "end"}, {"id", "nosuch"}, {"file", "nosuch.png"}});
  // With mode "other", the missing file is what gets reported for the plain layer, not the missing
  // animation.
  Tag("anime", {{"mode", "other"}, {"id", "plain"}, {"file", "nosuch.png"}});
  // A missing mask makes the whole init fail, so no "anim" node is created.
  Tag("anime", {{"mode", "init"}, {"id", "anim"}, {"file", "red.png"}, {"mask", "nosuch.png"}});
  EXPECT_EQ(
      Log(),
      (std::vector<std::string>{
          "main.iet(3): [anime id=\"plain\"] 指定されたアニメーションが見つかりません。",
          "main.iet(3): [anime id=\"nosuch\"] 指定されたアニメーションが見つかりません。",
          "main.iet(3): [anime file=\"nosuch.png\"] 指定されたファイルは見つからないか、非対応形式です。",
          "main.iet(3): [anime mask=\"nosuch.png\"] 指定されたファイルは見つからないか、非対応形式です。",
      }));
  EXPECT_EQ(Animation("anim"), nullptr);
  // The single record is the lyc tag's, because none of the failed anime tags added one.
  EXPECT_EQ(engine->saveData->layerRecords["plain"].size(), 1u);
}

TEST_F(AnimeTagsTest, AnotherModeNeedsAnAnimationAndIsRecordedWithIt) {
  Tag("anime", {{"mode", "other"}, {"id", "nosuch"}, {"file", "green.png"}});
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "main.iet(3): [anime id=\"nosuch\"] 指定されたアニメーションが見つかりません。"});
  EXPECT_TRUE(engine->saveData->layerRecords["nosuch"].empty());

  Tag("anime", {{"mode", "init"}, {"id", "anim"}, {"file", "red.png"}});
  // A mode other than init, add or end on an existing animation logs nothing and adds no frame. It
  // is still recorded, and its picture is not kept.
  Tag("anime", {{"mode", "other"}, {"id", "anim"}, {"file", "green.png"}, {"time", "100"}});
  EXPECT_EQ(Log(), std::vector<std::string>());
  EXPECT_EQ(Animation("anim")->GetFrames().size(), 1u);
  EXPECT_EQ(Modes("anim"), (std::vector<std::string>{"init", "other"}));
  EXPECT_EQ(References("green.png"), 0);
}

TEST_F(AnimeTagsTest, EveryPictureIsHandedBackOnce) {
  // Frames that are not used give their pictures back at once.
  Tag("lyc", {{"id", "plain"}, {"file", "red.png"}});
  Tag("anime", {{"mode", "add"}, {"id", "plain"}, {"file", "green.png"}});
  // The picture and the mask from a refused tag are both released, so neither keeps a reference.
  Tag("anime", {{"mode", "other"}, {"id", "plain"}, {"file", "green.png"}, {"mask", "grey.png"}});
  EXPECT_EQ(References("green.png"), 0);
  EXPECT_EQ(References("grey.png"), 0);

  // A replaced frame gives its picture back; one the front page still shows goes
  // with that page.
  Tag("anime", {{"mode", "init"}, {"id", "anim"}, {"file", "red.png"}, {"mask", "grey.png"}});
  Tag("anime", {{"mode", "add"}, {"id", "anim"}, {"file", "green.png"}, {"time", "100"}});
  // A second add at the same time replaces the frame at 100. Green drops to 0 and blue holds the
  // one reference.
  Tag("anime", {{"mode", "add"}, {"id", "anim"}, {"file", "blue.png"}, {"time", "100"}});
  EXPECT_EQ(References("green.png"), 0);
  EXPECT_EQ(References("blue.png"), 1);
  engine->stage->Flip();
  // The end marker now replaces blue at time 100, but the front page flipped at 151 still shows
  // blue, so its reference stays.
  Tag("anime", {{"mode", "end"}, {"id", "anim"}, {"time", "100"}});
  EXPECT_EQ(References("blue.png"), 1);
  engine->stage->Flip();
  EXPECT_EQ(References("blue.png"), 0);
  // Red counts 2: one from the plain lyc layer and one from the animation's first frame. Grey
  // counts 1, for the animation's mask.
  EXPECT_EQ(References("red.png"), 2);
  EXPECT_EQ(References("grey.png"), 1);

  Tag("animedel", {{"id", "anim"}});
  Tag("lydel", {{"id", "plain"}});
  // The flip drops the front page that still held the deleted layers. After it every count reaches
  // 0 and the loaded map is empty.
  engine->stage->Flip();
  EXPECT_EQ(References("red.png"), 0);
  EXPECT_EQ(References("grey.png"), 0);
  EXPECT_TRUE(engine->stage->surfaceManager->GetLoaded().empty());
}

}  // namespace
}  // namespace velmora
