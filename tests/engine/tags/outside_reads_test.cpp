// A game's script names pictures, masks, rule images, sounds and fonts: those outside
// the game folder and the save folder (by an absolute name, by "..", through a link the
// game folder holds) open nothing, and the tag logs what it logs for a missing file;
// the same files in the game folder, in the save folder and in a pack archive load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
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

// The files every place holds: a picture, a grey picture (a mask or a rule image) and
// a sound.
const test::ReadPlacesFixture::Files& ReadsTestFiles() {
  static const test::ReadPlacesFixture::Files files = {
      {"pic.png", test::FlatPng(8, 8, false, 0x80)},
      {"grey.png", test::FlatPng(8, 8, true, 0x80)},
      {"ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 880.0)))},
  };
  return files;
}

class OutsideReadsTest : public test::ReadPlacesFixture {
 protected:
  void SetUp() override { PlaceFiles(ReadsTestFiles()); }
  void StartGame() {
    StartStopped();
    engine->debugLevel = 1;
    Log();
  }
  // The names of the same file inside: in the game folder, in the save folder (by its
  // absolute name and climbing there from the game folder) and in the archive.
  std::vector<std::string> InsideNames(const std::string& file) const {
    return {file, saves.Game(file), "..\\" + saves.path().filename().string() + "\\" + file,
            "packed\\" + file};
  }
};

std::string MissingFileLine(const std::string& tag, const std::string& key, const std::string& name) {
  return "main.iet(3): [" + tag + " " + key + "=\"" + name +
         "\"] 指定されたファイルは見つからないか、非対応形式です。";
}

TEST_F(OutsideReadsTest, PicturesMasksRulesAndSoundsOutsideAreNotFound) {
  StartGame();
  for (const std::string& name : OutsideNames("pic.png")) {
    SCOPED_TRACE(name);
    Tag("lyc", {{"id", "a"}, {"file", name}});
    EXPECT_EQ(Log(), (Lines{MissingFileLine("lyc", "file", name)}));
    EXPECT_FALSE(engine->stage->root->FindLayer("a"));
    Tag("anime", {{"id", "b"}, {"mode", "init"}, {"file", name}});
    EXPECT_EQ(Log(), (Lines{MissingFileLine("anime", "file", name)}));
  }
  for (const std::string& name : OutsideNames("grey.png")) {
    SCOPED_TRACE(name);
    Tag("lyc", {{"id", "a"}, {"file", "pic.png"}, {"mask", name}});
    EXPECT_EQ(Log(), (Lines{MissingFileLine("lyc", "mask", name)}));
    EXPECT_FALSE(engine->stage->root->FindLayer("a"));
    Tag("trans", {{"type", "2"}, {"rule", name}, {"time", "16"}});
    EXPECT_EQ(Log(), (Lines{"main.iet(3): エクスターナルトランジション用のルール画像が読み込めません。"}));
  }
  for (const std::string& name : OutsideNames("ping.wav")) {
    SCOPED_TRACE(name);
    Tag("splay", {{"file", name}});
    EXPECT_EQ(Log(), (Lines{MissingFileLine("splay", "file", name)}));
    EXPECT_EQ(engine->bgmHandle, 0u);
    Tag("seplay", {{"id", "e"}, {"file", name}});
    EXPECT_EQ(Log(), (Lines{MissingFileLine("seplay", "file", name)}));
    EXPECT_EQ(engine->seHandles.count("e"), 0u);
  }
}

TEST_F(OutsideReadsTest, TheSameFilesInTheGameTheSavesAndTheArchiveLoad) {
  StartGame();
  for (size_t i = 0; i < InsideNames("").size(); ++i) {
    const std::string picture = InsideNames("pic.png")[i];
    const std::string grey = InsideNames("grey.png")[i];
    const std::string sound = InsideNames("ping.wav")[i];
    SCOPED_TRACE(picture);
    Tag("lyc", {{"id", "a"}, {"file", picture}, {"mask", grey}});
    std::shared_ptr<CVelmoraLayer> node = engine->stage->root->FindLayer("a");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetWidth(), 8);
    Tag("anime", {{"id", "b"}, {"mode", "init"}, {"file", picture}});
    EXPECT_TRUE(engine->stage->root->FindLayer("b"));
    Tag("trans", {{"type", "2"}, {"rule", grey}, {"time", "16"}});
    RunFrames(2);
    Tag("splay", {{"file", sound}});
    EXPECT_NE(engine->bgmHandle, 0u);
    Tag("seplay", {{"id", "e"}, {"file", sound}});
    EXPECT_EQ(engine->seHandles.count("e"), 1u);
    EXPECT_EQ(Log(), Lines{});
    Tag("lydel", {{"id", "a"}});
    Tag("lydel", {{"id", "b"}});
  }
}

TEST_F(OutsideReadsTest, ScriptsLuaAndCopiesOutsideAreNotRead) {
  outside.Write("lib.lua", "outsideran = 1\n");
  outside.Write("sub.iet", "[var name=reached data=1]\n[stop]\n");
  StartGame();
  const std::string outsideFolder = "..\\" + outside.path().filename().string();
  Tag("file", {{"command", "copy"}, {"src", outsideFolder + "\\pic.png"}, {"dst", "copied.png"}});
  EXPECT_EQ(Log(), (Lines{"main.iet(3): ファイルが見つかりません。"}));
  EXPECT_FALSE(fs::exists(game.path() / "copied.png"));
  Tag("var", {{"name", "crc"}, {"system", "file_crc"}, {"file", "leak_pic.png"}});
  EXPECT_EQ(engine->variables->GetString("crc"), "");
  Tag("var", {{"name", "crc"}, {"system", "file_crc"}, {"file", "pic.png"}});
  EXPECT_NE(engine->variables->GetString("crc"), "");
  EXPECT_TRUE(engine->lua->DoFile("linkdir\\lib.lua"));
  EXPECT_TRUE(engine->lua->DoFile(outside.Game("lib.lua")));
  EXPECT_FALSE(engine->lua->DoString("assert(outsideran == nil)"));
  Log();
  std::string script = outsideFolder + "\\sub.iet";
  EXPECT_TRUE(engine->LoadScript(script));
}

// The text a face draws at the top left of the screen.
class OutsideFontTest : public test::OnBothRenderers<OutsideReadsTest> {
 protected:
  std::string DrawnWith(const std::string& face) {
    engine.reset();
    game.Write("main.iet", "[lyc id=0 width=800 height=600 color=000000]\n[fontdefault face=" + face +
                               " size=8 left=2 top=3 width=40 height=32]\n[fontinit]\n" + test::kA +
                               test::kKa + "[stop]\n");
    EXPECT_FALSE(Start());
    RunFrames(10);
    return TopLeftPixels();
  }
};

TEST_P(OutsideFontTest, AFontOutsideDrawsAsAFaceThatIsNowhere) {
  test::WriteCellsFont(game);
  test::WriteCellsFont(outside);
  const std::string cells = DrawnWith("cells");
  const std::string nowhere = DrawnWith("nosuch");
  ASSERT_TRUE(cells != nowhere);
  // In a script a "\\" escapes: these names take "/".
  const std::string outsideFolder = outside.path().filename().string();
  for (const std::string& face :
       {outside.Native("cells"), "../" + outsideFolder + "/cells", std::string("linkdir/cells")}) {
    SCOPED_TRACE(face);
    EXPECT_TRUE(DrawnWith(face) == nowhere);
  }
  fs::create_symlink(outside.path() / "cells_8.rft", game.path() / "leak_8.rft");
  EXPECT_TRUE(DrawnWith("leak") == nowhere);
}

INSTANTIATE_TEST_SUITE_P(Renderers, OutsideFontTest, test::BothRenderers(), test::RendererName);

}  // namespace
}  // namespace velmora
