// A slot save's records name the pictures, masks, sounds and fonts that its replay
// loads: those outside the game folder and the save folder open nothing (the tag logs
// what it logs for a missing file), while the game's own, the save folder's and the
// archive's load as they did when the save was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "classes/file/cpackfile.h"
#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "platform/audio/audio_system.h"
#include "tests/support/cells_font.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/read_places.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string NotFound(const std::string& tag, const std::string& key, const std::string& name) {
  return "main.iet(3): [" + tag + " " + key + "=\"" + name +
         "\"] 指定されたファイルは見つからないか、非対応形式です。";
}

class ReplayReadsTest : public test::ReadPlacesFixture {
 protected:
  void SetUp() override {
    PlaceFiles({
        {"pic.png", test::FlatPng(8, 8, false, 0x80)},
        {"grey.png", test::FlatPng(8, 8, true, 0x80)},
        {"loop.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(22050, 1, 22050, 440.0)))},
    });
    Set("ini.DebugLevel", 1);
  }
  void Start(const std::string& script) {
    game.Write("main.iet", script);
    ASSERT_FALSE(EngineFixture::Start());
    RunFrames(10);
    Log();
  }
  // The records of a picture, a masked picture, an animation, looping music and a
  // looping effect, the pictures and the sound named as given.
  void WriteSlotNaming(const std::string& slot, const std::string& picture, const std::string& grey,
                       const std::string& sound) {
    WriteAlteredSave(slot, [&](CVelmora& e) {
      e.saveData->layerRecords["a"] = {CScriptBlock("lyc", 3, {{"id", "a"}, {"file", picture}})};
      e.saveData->layerRecords["b"] = {
          CScriptBlock("anime", 3, {{"id", "b"}, {"mode", "init"}, {"file", picture}})};
      e.saveData->layerRecords["m"] = {
          CScriptBlock("lyc", 3, {{"id", "m"}, {"file", "pic.png"}, {"mask", grey}})};
      e.saveData->musicRecorded = true;
      e.saveData->musicBlock = CScriptBlock("splay", 3, {{"file", sound}, {"loop", "1"}});
      e.saveData->soundEffectBlocks["e"] =
          CScriptBlock("seplay", 3, {{"id", "e"}, {"file", sound}, {"loop", "1"}});
    });
  }
  bool HasLayer(const std::string& id) { return engine->stage->root->FindLayer(id) != nullptr; }
};

TEST_F(ReplayReadsTest, RecordsNamingFilesOutsideLoadNothingOfThem) {
  Start("[stop]\n");
  const std::string outsideFolder = outside.path().filename().string();
  for (const std::string& folder :
       {outside.Game(), "..\\" + outsideFolder, "../" + outsideFolder, std::string("linkdir")}) {
    SCOPED_TRACE(folder);
    const std::string picture = folder + "\\pic.png", grey = folder + "\\grey.png",
                      sound = folder + "\\loop.wav";
    WriteSlotNaming("out.dat", picture, grey, sound);
    Tag("load", {{"file", "out.dat"}});
    EXPECT_EQ(Log(), (Lines{NotFound("lyc", "file", picture), NotFound("lyc", "mask", grey),
                            NotFound("anime", "file", picture), NotFound("splay", "file", sound),
                            NotFound("seplay", "file", sound)}));
    EXPECT_FALSE(HasLayer("a"));
    EXPECT_FALSE(HasLayer("b"));
    EXPECT_FALSE(HasLayer("m"));
    EXPECT_EQ(engine->bgmHandle, 0u);
    EXPECT_EQ(engine->seHandles.count("e"), 0u);
  }
}

TEST_F(ReplayReadsTest, RecordsNamingTheGamesTheSavesAndTheArchivesFilesLoadThem) {
  Start("[stop]\n");
  for (const std::string& folder : {std::string(), saves.Game() + "\\", std::string("packed\\")}) {
    SCOPED_TRACE(folder);
    WriteSlotNaming("in.dat", folder + "pic.png", folder + "grey.png", folder + "loop.wav");
    Tag("load", {{"file", "in.dat"}});
    EXPECT_EQ(Log(), Lines{});
    EXPECT_TRUE(HasLayer("a"));
    EXPECT_TRUE(HasLayer("b"));
    ASSERT_TRUE(HasLayer("m"));
    EXPECT_TRUE(engine->stage->root->FindLayer("m")->GetMask());
    EXPECT_NE(engine->bgmHandle, 0u);
    EXPECT_EQ(engine->seHandles.count("e"), 1u);
  }
}

// A page whose font a save names: one outside draws as a face that is nowhere.
class ReplayFontTest : public test::OnBothRenderers<ReplayReadsTest> {
 protected:
  // The top left of the screen after loading a save whose page is set in `face`.
  std::string LoadedPageWith(const std::string& face) {
    WriteAlteredSave("font.dat", [&](CVelmora& e) {
      for (auto& [layer, blocks] : e.saveData->pageBlocks)
        for (CScriptBlock& block : blocks)
          if (block.command == "font") block.params["face"] = face;
    });
    // The player's click on the load menu comes first: the loads are none in a row.
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "font.dat"}});
    RunFrames(10);
    return TopLeftPixels();
  }
};

TEST_P(ReplayFontTest, APageFontOutsideDrawsAsAFaceThatIsNowhere) {
  test::WriteCellsFont(game);
  test::WriteCellsFont(outside);
  Start(
      "[lyc id=0 width=800 height=600 color=000000]\n[fontdefault size=8 left=2 top=3 width=40 height=32]\n"
      "[fontinit]\n[font face=cells]" +
      test::kA + test::kKa + "[stop]\n");
  const std::string cells = LoadedPageWith("cells");
  const std::string nowhere = LoadedPageWith("nosuch");
  ASSERT_TRUE(cells != nowhere);
  const std::string outsideFolder = outside.path().filename().string();
  for (const std::string& face :
       {outside.Game("cells"), "..\\" + outsideFolder + "\\cells", std::string("linkdir\\cells")}) {
    SCOPED_TRACE(face);
    EXPECT_TRUE(LoadedPageWith(face) == nowhere);
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, ReplayFontTest, test::BothRenderers(), test::RendererName);

}  // namespace
}  // namespace velmora
