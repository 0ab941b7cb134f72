// What a save names and what it writes: the scripts that a save brings the game to are
// checked as the engine would open them, whatever the save's origin, and no save, own
// or not, replaces a file that is not a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;

// A file shaped as a script whose Lua runs as soon as it is compiled.
const char kMarkingScript[] = "[lua]host_ran = true[/lua]\n[stop]\n";

class SaveNamesTest : public test::EngineFixture {
 protected:
  void SetUp() override { KeepSavesInTheGameFolder(); }
  void Start(const std::string& script) {
    game.Write("main.iet", script);
    ASSERT_FALSE(EngineFixture::Start());
    ASSERT_FALSE(engine->lua->DoString("host_ran = false"));
    RunFrames(1);
    Log();
  }
  Lines Load(const std::string& name) {
    Tag("load", {{"file", name}});
    return Log();
  }
  void ExpectNothingCompiledFrom(const std::string& part) {
    for (const auto& [name, blocks] : engine->scripts) EXPECT_EQ(name.find(part), std::string::npos) << name;
    ASSERT_FALSE(engine->lua->DoString("assert(host_ran == false)")) << engine->lua->lastError;
  }
};

TEST_F(SaveNamesTest, WithSavesInTheGameFolderASaveFileIsNeverCompiledAsAScript) {
  Start("[stop]\n");
  // A save a server sent (through the save transfer) or a player handed over, whose
  // bytes hold a script's text.
  game.Write("save2.dat", std::string("BOWS\xE8\x03\x00\x00", 8) + kMarkingScript);
  for (Origin origin : {Origin::kForeign, Origin::kOwn}) {
    WriteAlteredSave(
        "h.dat", [](CVelmora& e) { e.caret.file = "save2.dat"; }, origin);
    EXPECT_EQ(Load("h.dat"), Lines{"h.dat: ゲームの外のスクリプト save2.dat を指すため、読み込みません。"});
    EXPECT_EQ(engine->caret.file, "main.iet");
  }
  std::string name = "save2.dat";
  EXPECT_TRUE(engine->LoadScript(name));
  EXPECT_EQ(Log(), Lines{"save2.dat: ゲームのスクリプトではないため、読み込みません。"});
  // A file of the game folder that is no ".iet" script is none that a save from
  // elsewhere may name.
  game.Write("notes.txt", kMarkingScript);
  WriteAlteredSave("h.dat", [](CVelmora& e) { e.caret.file = "notes.txt"; });
  EXPECT_EQ(Load("h.dat"), Lines{"h.dat: ゲームの外のスクリプト notes.txt を指すため、読み込みません。"});
  RunFrames(2);
  ExpectNothingCompiledFrom("save2");
  ExpectNothingCompiledFrom("notes");
}

TEST_F(SaveNamesTest, TheSaveFolderItselfNamesNoScript) {
  std::filesystem::create_directory(game.path() / "sv");
  Set("SaveDataPath", game.Game("sv"));
  Start("[stop]\n");
  // What an opener that adds ".iet" would make of the folder's own name.
  game.Write("sv/.iet", kMarkingScript);
  game.Write("sv/..iet", kMarkingScript);
  for (Origin origin : {Origin::kForeign, Origin::kOwn}) {
    for (const std::string named : {"sv/", "sv\\", "sv/.", "sv"}) {
      SCOPED_TRACE(named);
      WriteAlteredSave(
          "h.dat", [&named](CVelmora& e) { e.caret.file = named; }, origin);
      EXPECT_EQ(Load("h.dat"),
                Lines{"h.dat: ゲームの外のスクリプト " + named + " を指すため、読み込みません。"});
      std::string name = named;
      EXPECT_TRUE(engine->LoadScript(name));
      Log();
    }
  }
  RunFrames(2);
  ExpectNothingCompiledFrom("sv");
}

TEST_F(SaveNamesTest, ASaveFolderThatHoldsTheGameFolderLeavesItsScriptsScripts) {
  // The game in a folder of the save folder: the scripts lie in the save folder too.
  Set("SaveDataPath", game.Game());
  std::filesystem::create_directory(game.path() / "game");
  Set("GameDataPath", game.Game("game"));
  game.Write("game/main.iet", "[stop]\n");
  game.Write("game/sub.iet", "[var name=sub data=1][stop]\n");
  test::ScopedCurrentDir inTheGame(game.path() / "game");
  ASSERT_FALSE(EngineFixture::Start());
  std::string name = "sub.iet";
  EXPECT_FALSE(engine->LoadScript(name));
}

TEST_F(SaveNamesTest, NoSaveReplacesAFileThatIsNoSave) {
  Start("[stop]\n");
  const std::string program = std::string(
                                  "\x7F"
                                  "ELF",
                                  4) +
                              std::string(64, '\x01');
  struct Case {
    const char* description;
    std::string name;
    std::string bytes;
    bool replaced;
  };
  const Case cases[] = {
      {"the boot script", "main.iet", "[stop]\n", false},
      {"a picture", "pic.png", "\x89PNG\r\n\x1A\n", false},
      {"the program", "velmora", program, false},
      {"an empty file", "empty.dat", "", true},
      {"a save cut short within its magic", "cut.dat", "BO", true},
      {"a save", "old.dat", "BOWS-an-older-save", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    game.Write(c.name, c.bytes);
    Tag("save", {{"file", c.name}});
    const Lines log = Log();
    if (c.replaced) {
      EXPECT_EQ(log, Lines{});
      EXPECT_EQ(game.Read(c.name).substr(0, 4), "BOWS");
    } else if (c.name == "main.iet") {
      // Code, which no writer touches whatever it holds.
      EXPECT_EQ(
          log,
          Lines{"main.iet(3): [save] main.iet はスクリプトやプログラムのファイルのため、書き込みません。"});
      EXPECT_EQ(game.Read(c.name), c.bytes);
    } else {
      EXPECT_EQ(log, (Lines{c.name + ": セーブデータではないファイルのため、上書きしません。",
                            c.name + ": 書き込めません。"}));
      EXPECT_EQ(game.Read(c.name), c.bytes);
    }
  }
  // Nor does a save that a layer's tween makes when it ends, whatever the save asked.
  Tag("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
  Tag("lytween", {{"id", "a"},
                  {"param", "left"},
                  {"from", "0"},
                  {"to", "4"},
                  {"time", "32"},
                  {"handler", "save"},
                  {"file", "main.iet"}});
  RunFrames(4);
  EXPECT_EQ(game.Read("main.iet"), "[stop]\n");
}

}  // namespace
}  // namespace velmora
