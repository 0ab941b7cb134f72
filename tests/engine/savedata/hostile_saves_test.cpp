// Slot saves are outside data: players pass them around and the save transfer brings
// them over plain HTTP. A hostile or damaged one must cost the running game nothing,
// run no code and reach nothing outside the game, and a slot name must stay in the save
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/savemark.h"
#include "tests/support/hostile_save_fixture.h"
#include "tests/support/movie_writer.h"
#include "tests/support/open_watch.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

using HostileSavesTest = test::HostileSaveFixture;

// Each name escapes in a different way: a parent step, an absolute POSIX path, a drive letter, a
// symlink inside the save folder that leads out, and a relative path that climbs two levels. Both
// save and load must refuse each one with a single log line.
TEST_F(HostileSavesTest, ASlotNameThatLeavesTheSaveFolderIsRefused) {
  std::filesystem::create_directory(game.path() / "saves");
  std::filesystem::create_directory(game.path() / "elsewhere");
  // The link lies inside the save folder but resolves to `elsewhere`, so the check has to follow
  // links and not only compare text.
  std::filesystem::create_directory_symlink(game.path() / "elsewhere", game.path() / "saves" / "link");
  Set("SaveDataPath", game.Game("saves"));
  Start("[stop]\n");
  for (const std::string name :
       {"..\\out.dat", "/tmp/out.dat", "C:\\out.dat", "link\\out.dat", "a\\..\\..\\b.dat"}) {
    SCOPED_TRACE(name);
    Tag("save", {{"file", name}});
    EXPECT_EQ(Log(), (Lines{name + ": セーブフォルダの外を指すため、保存しません。"}));
    Tag("load", {{"file", name}});
    EXPECT_EQ(Log(), (Lines{name + ": セーブフォルダの外を指すため、読み込みません。"}));
  }
  // Neither the parent of the save folder nor the symlink's target got a file.
  EXPECT_FALSE(std::filesystem::exists(game.path() / "out.dat"));
  EXPECT_FALSE(std::filesystem::exists(game.path() / "elsewhere" / "out.dat"));

  // Folders below the save folder are fine, and made when missing.
  engine->variables->SetString("kept", "yes");
  // A backslash-separated subfolder is accepted, and the missing `slots` folder is created.
  Tag("save", {{"file", "slots\\one.dat"}});
  EXPECT_TRUE(std::filesystem::exists(game.path() / "saves" / "slots" / "one.dat"));
  engine->variables->SetString("kept", "no");
  // The load of that nested slot restores "kept", which shows that the save and the load used the
  // same path.
  Tag("load", {{"file", "slots\\one.dat"}});
  EXPECT_EQ(engine->variables->GetString("kept"), "yes");
}

TEST_F(HostileSavesTest, ASaveCutOrDamagedAnywhereIsRefusedAndTheGameGoesOnUnchanged) {
  Start("[lyc id=a width=4 height=4 color=FF0000][var name=v data=1][print data=x][stop]\n");
  Tag("save", {{"file", "whole.dat"}});
  const std::string whole = game.Read("whole.dat");
  engine->variables->SetString("v", "now");
  const auto root = engine->stage->root;
  // Spreads about 200 cuts over the file. A 4000-byte save, for example, gives a step of 21.
  const size_t step = whole.size() / 200 + 1;
  // Eight bytes are a header alone: an archive without fields, which is whole.
  for (size_t length = 9; length < whole.size(); length += step) {
    game.Write("cut.dat", whole.substr(0, length));
    Tag("load", {{"file", "cut.dat"}});
    // The variable was changed after the save, so it still reading "now" shows that no cut load
    // applied any part of itself.
    ASSERT_EQ(engine->variables->GetString("v"), "now") << length;
  }
  // A length inside that claims more than the file holds: the mark's, the last field.
  std::string corrupt = whole;
  // The search starts after the 8-byte header, so its result is relative to that point. 8 + markAt
  // - 4 then addresses, in the whole file, the four bytes just before the mark.
  const size_t markAt = CSaveMark::Find(reinterpret_cast<const uint8_t*>(whole.data()) + 8, whole.size() - 8);
  ASSERT_NE(markAt, CSaveMark::kNone);
  corrupt.replace(8 + markAt - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  game.Write("corrupt.dat", corrupt);
  // Drains the log lines of the cut loads, so that Load returns only this load's lines.
  Log();
  EXPECT_EQ(Load("corrupt.dat"), (Lines{"corrupt.dat: 壊れているため、読み込みません。"}));
  EXPECT_EQ(engine->variables->GetString("v"), "now");
  // The stage root is the same object and the status is unchanged, so the refused load rebuilt
  // nothing.
  EXPECT_EQ(engine->stage->root, root);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_F(HostileSavesTest, ScriptsOutsideTheGameOrInItsSaveFolderRefuseTheSave) {
  std::filesystem::create_directory(game.path() / "saves");
  Set("SaveDataPath", game.Game("saves"));
  Start("[stop]\n");
  game.Write("saves/evil.iet", "[calllua function=mark]\n");
  struct Case {
    const char* description;
    std::function<void(CVelmora&)> change;
    std::string named;
  };
  const Case cases[] = {
      {"cursor climbing out", [](CVelmora& e) { e.caret.file = "..\\evil.iet"; }, "..\\evil.iet"},
      {"call stack absolute", [](CVelmora& e) { e.callStack.emplace_back("/tmp/evil.iet", 0); },
       "/tmp/evil.iet"},
      {"cursor in the save folder", [](CVelmora& e) { e.caret.file = "saves\\evil.iet"; }, "saves\\evil.iet"},
  };
  // A save the game wrote itself is checked as strictly as one from elsewhere, because a script
  // path in it can still be altered.
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.description);
      WriteAlteredSave("h.dat", c.change, origin);
      EXPECT_EQ(Load("h.dat"),
                (Lines{"h.dat: ゲームの外のスクリプト " + c.named + " を指すため、読み込みません。"}));
      // The cursor stays on the running script, which shows that the whole load was refused and
      // not just the cursor.
      EXPECT_EQ(engine->caret.file, "main.iet");
      RunFrames(2);
      // Running frames after the refusal must not reach the evil script's calls, so "t.ran" stays
      // absent.
      EXPECT_EQ(engine->variables->Find("t.ran"), nullptr);
    }
  }
}

TEST_F(HostileSavesTest, RefusedMacroAndRightClickScriptsFallBackToTheEngines) {
  std::filesystem::create_directory(game.path() / "saves");
  Set("SaveDataPath", game.Game("saves"));
  // The game adds the macro file somewhere.
  Start("[stop]\n*more\n[macroadd file=extra.iet]\n");
  game.Write("extra.iet", "*m\n[return]\n");
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.macroFiles = {"macro.iet", "extra.iet", "saves\\evil.iet"};
    e.rclickFile = "C:\\evil.iet";
  });
  EXPECT_EQ(
      Load("h.dat"),
      (Lines{"h.dat: 右クリックのスクリプト C:\\evil.iet はゲームのスクリプトではないため、rclick.iet "
             "を使います。",
             "h.dat: マクロのファイル saves\\evil.iet はゲームのスクリプトではないため、使いません。"}));
  // Only the rejected entry is removed, and the others keep their order.
  EXPECT_EQ(engine->macroFiles, (std::vector<std::string>{"macro.iet", "extra.iet"}));
  EXPECT_EQ(engine->rclickFile, "rclick.iet");
  WriteAlteredSave("h.dat", [](CVelmora& e) { e.macroFiles = {"/tmp/evil.iet"}; });
  Load("h.dat");
  // "macro.iet" comes back even though the altered list lacked it, while the outside entry is
  // dropped.
  EXPECT_EQ(engine->macroFiles, (std::vector<std::string>{"macro.iet"}));
}

// A restored block that can run code later is kept only when the game's own script holds an
// identical tag. Tags the engine never records in a given list are dropped whatever their text,
// and links out of the game are dropped too.
TEST_F(HostileSavesTest, BlocksThatRunCodeLaterAreKeptOnlyWhenTheGameHasThem) {
  Start("[stop]\n*own\n[setonautomodein handler=calllua function=mark]\n");
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    CScriptBlock own("setonautomodein", "handler", "calllua", 3);
    own.params["function"] = "mark";
    e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = own;
    // The copy differs from the game's tag in its command and function, so it no longer matches
    // anything in the script.
    CScriptBlock foreign = own;
    foreign.params["function"] = "os.exit";
    foreign.command = "setonhidein";
    e.eventBlocks[CVelmora::EVENT_HIDE_IN] = foreign;
    e.pushHandlers[13] = CScriptBlock("setonpush", "handler", "httpget", 4);
    e.caret.queue.emplace_back("calllua", "function", "mark", 0);
    e.saveData->layerRecords["x"] = {CScriptBlock("lyc", "id", "x", 5),
                                     CScriptBlock("calllua", "id", "x", 6)};
    CScriptBlock binding("setonclick", "id", "x", 7);
    binding.params["handler"] = "callnative";
    e.saveData->layerRecords["x"].push_back(binding);
    e.saveData->pageBlocks[""] = {CScriptBlock("print", "data", "a", 8),
                                  CScriptBlock("file", "mode", "copy", 9),
                                  CScriptBlock("link", "file", "..\\away.iet", 10)};
    e.luaOnEnterFrame = "os.exit";
    e.luaOnClickWaitIn = "mark";
  });
  const Lines log = Load("h.dat");
  auto has = [&log](const std::string& part) {
    for (const std::string& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("[setonhidein function=\"os.exit\" handler=\"calllua\"] ゲームのスクリプトにないタグ"))
      << log.size();
  EXPECT_TRUE(has("[setonpush handler=\"httpget\"] ゲームのスクリプトにないタグ"));
  EXPECT_TRUE(has("[calllua function=\"mark\"] ゲームのスクリプトにないタグ"));
  EXPECT_TRUE(has("[calllua id=\"x\"] エンジンがこの記録に残すタグではない"));
  EXPECT_TRUE(has("[setonclick handler=\"callnative\" id=\"x\"] ゲームのスクリプトにないタグ"));
  EXPECT_TRUE(has("[file mode=\"copy\"] エンジンがこの記録に残すタグではない"));
  EXPECT_TRUE(has("[link file=\"..\\away.iet\"] ゲームの外のスクリプトを指す"));
  // A handler name comes back, to be called only as a Lua function of the game's.
  EXPECT_FALSE(has("（フィールド34）"));

  EXPECT_EQ(engine->eventBlocks[CVelmora::EVENT_AUTOMODE_IN].params.at("function"), "mark");
  EXPECT_TRUE(engine->eventBlocks[CVelmora::EVENT_HIDE_IN].command.empty());
  EXPECT_TRUE(engine->pushHandlers.empty());
  EXPECT_TRUE(engine->caret.queue.empty());
  EXPECT_EQ(engine->saveData->layerRecords["x"].size(), 1u);
  EXPECT_EQ(engine->saveData->pageBlocks[""].size(), 1u);
  // Both names are restored as they were. The check happens when they are called: os.exit is not
  // one of the game's Lua functions and is refused on the next frame.
  EXPECT_EQ(engine->luaOnEnterFrame, "os.exit");
  EXPECT_EQ(engine->luaOnClickWaitIn, "mark");
  RunFrames(2);
  EXPECT_EQ(
      Log(),
      Lines{"[Lua] onEnterFrame os.exit: 外から来た名前がゲームのLuaの関数を指さないため、呼びません。"});
  EXPECT_EQ(engine->variables->Find("t.ran"), nullptr);
  // The game's own block runs as the game would run it.
  engine->SetAutoMode(true, true);
  RunFrames(2);
  EXPECT_EQ(engine->variables->GetInt("t.ran"), 1);
}

// A text file in the save folder, shaped as a script whose Lua runs as soon as it is
// compiled and whose labels run the game's mark.
const char* const kEvilScript =
    "[lua]host_ran = true[/lua]\n"
    "[calllua function=mark]\n*x\n[calllua function=mark]\n[return]\n"
    "*evil\n[calllua function=mark]\n[return]\n";

// The evil script is written only after the engine starts. `host_ran` is then reset, so any later
// compile of the script's [lua] block would flip it.
class ForeignScriptsTest : public HostileSavesTest {
 protected:
  void SetUp() override {
    HostileSavesTest::SetUp();
    std::filesystem::create_directory(game.path() / "saves");
    Set("SaveDataPath", game.Game("saves"));
  }
  void Start(const std::string& script) {
    HostileSavesTest::Start(script);
    game.Write("saves/evil.iet", kEvilScript);
    // ASSERT_FALSE because DoString reports an error as true, as `lastError` shows further down.
    ASSERT_FALSE(engine->lua->DoString("host_ran = false"));
  }
  // Nothing of the foreign script was compiled or ran.
  void ExpectNothingForeignRan() {
    EXPECT_EQ(engine->variables->Find("t.ran"), nullptr);
    // No loaded script name may contain "evil", so the script was never compiled into the engine.
    for (const auto& [name, blocks] : engine->scripts)
      EXPECT_EQ(name.find("evil"), std::string::npos) << name;
    ASSERT_FALSE(engine->lua->DoString("assert(host_ran == false)")) << engine->lua->lastError;
  }
  bool Logged(const Lines& log, const std::string& part) {
    for (const std::string& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};

// Checks each queued block brought from elsewhere: those that load or call outside scripts, run
// commands, read files or write saves are dropped with a log line, while page breaks, print and
// movies come back.
TEST_F(ForeignScriptsTest, QueuedBlocksFromElsewhereComeBackWhenInertOrTheGamesOwn) {
  Start("[stop]\n*own\n[video file=intro.mp4]\n");
  const std::string outside = (game.path() / "saves" / "evil.iet").string();
  WriteAlteredSave("h.dat", [&outside](CVelmora& e) {
    e.caret.queue.emplace_back("macroadd", "file", "saves\\evil.iet", 0);
    CScriptBlock rclick("rclick", "file", outside, 0);
    rclick.params["allow"] = "1";
    e.caret.queue.push_back(rclick);
    e.caret.queue.emplace_back("exec", "command", "rclick", 0);
    e.caret.queue.emplace_back("evil", 0);
    CScriptBlock crc("var", "system", "file_crc", 0);
    crc.params["name"] = "stolen";
    crc.params["file"] = "/etc/passwd";
    e.caret.queue.push_back(crc);
    e.caret.queue.emplace_back("video", "file", "/tmp/away.mp4", 0);
    e.caret.queue.emplace_back("save", "file", "copy.dat", 0);
    // The game's own block, and a page break the engine queued.
    e.caret.queue.emplace_back("video", "file", "intro.mp4", 3);
    e.caret.queue.emplace_back("@", 0);
    e.caret.queue.emplace_back("rp", 0);
    e.caret.queue.emplace_back("print", "data", "rest", 0);
  });
  const Lines log = Load("h.dat");
  EXPECT_TRUE(Logged(log, "[macroadd file=\"saves\\evil.iet\"] ゲームの外のスクリプトを指す"));
  EXPECT_TRUE(Logged(log, "ゲームの外のスクリプトを指す")) << log.size();
  for (const char* dropped :
       {"[exec command=\"rclick\"]", "[evil]", "[var file=\"/etc/passwd\"", "[save file=\"copy.dat\"]"})
    EXPECT_TRUE(Logged(log, std::string(dropped))) << dropped;
  // A movie only shows: it comes back, and the opener keeps it in the game folder.
  std::vector<std::string> kept;
  for (const CScriptBlock& block : engine->caret.queue) kept.push_back(block.command);
  // The first "video" is the /tmp one: a movie only plays, so it is kept here and refused when it
  // opens. The second is the game's own intro.
  EXPECT_EQ(kept, (std::vector<std::string>{"video", "video", "@", "rp", "print"}));
  EXPECT_EQ(engine->caret.queue[1].params.at("file"), "intro.mp4");
  EXPECT_TRUE(engine->macroFiles.empty() || engine->macroFiles.back() != "saves\\evil.iet");
  // The queue is cleared before frames run, so the kept movies do not start during the check.
  engine->caret.queue.clear();
  RunFrames(3);
  ExpectNothingForeignRan();
  // The dropped var block would have written "stolen" from /etc/passwd, and the dropped save would
  // have made copy.dat.
  EXPECT_EQ(engine->variables->Find("stolen"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "saves" / "copy.dat"));
}

// Event blocks and push handlers whose file leaves the game are dropped, the call form too. The
// one naming main.iet is kept.
TEST_F(ForeignScriptsTest, EventBlocksAndPushHandlersJumpOnlyIntoTheGamesScripts) {
  Start("[stop]\n*own\n[setonautomodein file=main.iet label=own]\n");
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = CScriptBlock("x", "file", "saves\\evil.iet", 0);
    CScriptBlock call("x", "file", "saves\\evil.iet", 0);
    call.params["call"] = "1";
    e.eventBlocks[CVelmora::EVENT_DIRCHG] = call;
    e.pushHandlers[13] = CScriptBlock("y", "file", "../evil.iet", 0);
    e.eventBlocks[CVelmora::EVENT_HIDE_IN] = CScriptBlock("setonhidein", "file", "main.iet", 0);
    e.caret.queue.emplace_back("automode", 0);
  });
  const Lines log = Load("h.dat");
  EXPECT_TRUE(Logged(log, "[x file=\"saves\\evil.iet\"] ゲームの外のスクリプトを指す"));
  EXPECT_TRUE(Logged(log, "[x call=\"1\" file=\"saves\\evil.iet\"] ゲームの外のスクリプトを指す"));
  EXPECT_TRUE(Logged(log, "[y file=\"../evil.iet\"] ゲームの外のスクリプトを指す"));
  EXPECT_TRUE(engine->eventBlocks[CVelmora::EVENT_AUTOMODE_IN].command.empty());
  EXPECT_TRUE(engine->eventBlocks[CVelmora::EVENT_DIRCHG].command.empty());
  EXPECT_TRUE(engine->pushHandlers.empty());
  EXPECT_EQ(engine->eventBlocks[CVelmora::EVENT_HIDE_IN].params.at("file"), "main.iet");
  // Entering auto mode would fire the dropped automodein block if it had survived.
  engine->SetAutoMode(true, true);
  RunFrames(3);
  ExpectNothingForeignRan();
  // What the filter dropped is not written into the next save either.
  CSerializer again;
  // The state is serialized again, and the word "evil" must not appear anywhere in the bytes.
  engine->saveData->WriteState(again, true);
  const CBinaryStream::CMemoryInfo* bytes = again.GetData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data), bytes->size).find("evil"),
            std::string::npos);
}

TEST_F(ForeignScriptsTest, NoPathCompilesAScriptFromOutsideTheGame) {
  const std::string absolute = (game.path() / "saves" / "evil.iet").string();
  // The game's own script tries every route to the outside file: macroadd, the macro tag, rclick
  // with an absolute path, call and jump.
  Start("[stop]\n*go\n[macroadd file=saves\\evil.iet]\n[evil]\n[rclick allow=1 file=" + absolute +
        "]\n[call file=saves\\evil.iet label=x]\n[jump file=..\\evil.iet]\n[stop]\n");
  // A copy is written one level above the game folder for the "..\\evil.iet" route. It is removed
  // at the end because it lies outside the fixture's folder.
  game.Write("../evil.iet", kEvilScript);
  engine->Jump("", "go");
  RunFrames(2);
  for (const std::string& name : {std::string("saves\\evil.iet"), absolute, std::string("..\\evil.iet")}) {
    std::string named = name;
    // LoadScript returns true when it refuses, for each of the three spellings.
    EXPECT_TRUE(engine->LoadScript(named)) << name;
  }
  const Lines log = Log();
  EXPECT_TRUE(Logged(log, "saves\\evil.iet: ゲームのスクリプトではないため、読み込みません。")) << log.size();
  EXPECT_TRUE(Logged(log, absolute + ": ゲームのスクリプトではないため、読み込みません。"));
  EXPECT_TRUE(Logged(log, "..\\evil.iet: ゲームのスクリプトではないため、読み込みません。"));
  ExpectNothingForeignRan();
  std::filesystem::remove(game.path() / ".." / "evil.iet");
}

// A queued block comes back only when its text matches a tag of the game's script. The
// `$s.homepage` and `$t.handler` forms match while still unexpanded, but literal values that only
// a variable could have produced do not.
TEST_F(HostileSavesTest, AValueTheGameComputesMatchesOnlyItsOwnText) {
  Start("[stop]\n*never\n[openbrowser url=\"$s.homepage\"]\n[calllua function=\"$t.handler\"]\n");
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.caret.queue.emplace_back("openbrowser", "url", "file:///etc/passwd", 0);
    e.caret.queue.emplace_back("openbrowser", "url", "$s.homepage", 3);
    e.caret.queue.emplace_back("calllua", "function", "os.execute", 0);
    e.caret.queue.emplace_back("calllua", "function", "$t.handler", 4);
  });
  const Lines log = Load("h.dat");
  EXPECT_EQ(log, (Lines{"h.dat(0): [openbrowser url=\"file:///etc/passwd\"] "
                        "ゲームのスクリプトにないタグのため、セーブデータから受け取りません。",
                        "h.dat(0): [calllua function=\"os.execute\"] "
                        "ゲームのスクリプトにないタグのため、セーブデータから受け取りません。"}));
  ASSERT_EQ(engine->caret.queue.size(), 2u);
  EXPECT_EQ(engine->caret.queue[0].params.at("url"), "$s.homepage");
  EXPECT_EQ(engine->caret.queue[1].params.at("function"), "$t.handler");
  engine->caret.queue.clear();
}

TEST_F(HostileSavesTest, AVarOperationAVariableChoosesIsAFileOperation) {
  // The game shows a save's date by a variable.
  Start("[stop]\n[stop]\n*own\n[var name=when system=\"$sy\" file=\"$slot\"]\n");
  // Builds a var block whose operation is chosen by the `system` parameter, which here holds a
  // variable reference.
  const auto chosen = [](const std::string& name, const std::string& by, const std::string& file) {
    return CScriptBlock("var", 0, {{"name", name}, {"system", by}, {"file", file}});
  };
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    const bool fromElsewhere = origin == CSaveData::Origin::kForeign;
    SCOPED_TRACE(fromElsewhere ? "from elsewhere" : "own");
    WriteAlteredSave(
        "h.dat",
        [&](CVelmora& e) {
          // "$sx" resolves to file_crc, and "$$sz" goes through "z" to file_update_time: both pick
          // a file operation by indirection.
          e.variables->SetString("sx", "file_crc");
          e.variables->SetString("sy", "file_update_time");
          e.variables->SetString("sz", "z");
          e.variables->SetString("z", "file_update_time");
          e.variables->SetString("slot", "h.dat");
          e.caret.queue.push_back(chosen("r", "$sx", "main.iet"));
          e.caret.queue.push_back(chosen("u", "$$sz", "main.iet"));
          // A copy of the game's own block, which runs as the game runs it.
          e.caret.queue.push_back(chosen("when", "$sy", "$slot"));
          // Saved as running, so the queued blocks run right after the load.
          e.SetState(CVelmora::RUNNING);
        },
        origin);
    EXPECT_EQ(Load("h.dat"),
              fromElsewhere ? (Lines{"h.dat(0): [var file=\"main.iet\" name=\"r\" system=\"$sx\"] "
                                     "ゲームのスクリプトにないタグのため、セーブデータから受け取りません。",
                                     "h.dat(0): [var file=\"main.iet\" name=\"u\" system=\"$$sz\"] "
                                     "ゲームのスクリプトにないタグのため、セーブデータから受け取りません。"})
                            : Lines{});
    RunFrames(2);
    // Only the own save keeps the two blocks that do not match the game's text, so only then are
    // "r" and "u" created.
    EXPECT_EQ(engine->variables->Find("r") != nullptr, !fromElsewhere);
    EXPECT_EQ(engine->variables->Find("u") != nullptr, !fromElsewhere);
    // The "when" block matches the game's tag text exactly, so it comes back and runs for both
    // origins.
    EXPECT_NE(engine->variables->GetString("when"), "");
    // Clears the results so the next origin starts from nothing.
    for (const char* name : {"r", "u", "when"}) engine->variables->Erase(name);
  }
}

TEST_F(HostileSavesTest, ARecordWhoseHandlerActsIsDroppedAndWritesNothingWhenItWouldFire) {
  Start("[stop]\n");
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    CScriptBlock tween("lytween", 5,
                       {{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "4"}, {"time", "32"}});
    // As a handler, "save" with file main.iet would overwrite the game's script when the tween
    // ends.
    tween.params["handler"] = "save";
    tween.params["file"] = "main.iet";
    e.saveData->layerRecords["a"] = {
        CScriptBlock("lyc", 4, {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}), tween};
  });
  const Lines log = Load("h.dat");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[lytween file=\"main.iet\" from=\"0\" handler=\"save\""), std::string::npos)
      << log[0];
  // Only the lyc record stays. The tween with the acting handler is gone, so its end writes
  // nothing.
  EXPECT_EQ(engine->saveData->layerRecords["a"].size(), 1u);
  RunFrames(4);
  EXPECT_EQ(game.Read("main.iet"), "[stop]\n");
}

// A wait that nothing can end is turned back into running, for the cursor and for every call-stack
// entry. The debug settings come only from the game's own save, and a save from elsewhere leaves
// them at 1.
TEST_F(HostileSavesTest, AWaitWithoutItsEndRunsOnAndOnlyTheOwnSaveTakesItsDebugging) {
  Start("[stop]\n");
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    const bool own = origin == CSaveData::Origin::kOwn;
    SCOPED_TRACE(own ? "own" : "from elsewhere");
    WriteAlteredSave(
        "w.dat",
        [](CVelmora& e) {
          // A wait for a sound, saved without anything to end it.
          e.caret.SetStatus(CVelmora::WAIT);
          e.callStack.assign(1, CCaret("main.iet", 0));
          e.callStack[0].SetStatus(CVelmora::WAIT);
          e.debugMode = 2;
          e.debugLevel = 3;
        },
        origin);
    Load("w.dat");
    EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);
    ASSERT_EQ(engine->callStack.size(), 1u);
    EXPECT_EQ(engine->callStack[0].status, CVelmora::RUNNING);
    EXPECT_EQ(engine->debugMode, own ? 2 : 1);
    EXPECT_EQ(engine->debugLevel, own ? 3 : 1);
    // Restores the defaults so the next origin's expectations start from 1.
    engine->debugMode = 1;
    engine->debugLevel = 1;
  }
}

// The queue bound is checked while the save is read: exactly kMaxQueuedBlocks is accepted, and one
// more is refused, whether on the cursor or on a call-stack entry.
TEST_F(HostileSavesTest, AQueueLongerThanTheEngineMakesIsRefusedAsItIsRead) {
  Start("[stop]\n");
  engine->variables->SetString("v", "now");
  struct Case {
    const char* description;
    size_t blocks;
    bool inACall;
    bool refused;
  };
  const Case cases[] = {
      {"at the bound", CCaret::kMaxQueuedBlocks, false, false},
      {"over it", CCaret::kMaxQueuedBlocks + 1, false, true},
      {"over it in a call", CCaret::kMaxQueuedBlocks + 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    WriteAlteredSave("q.dat", [&c](CVelmora& e) {
      CCaret& cursor = c.inACall ? e.callStack.emplace_back("main.iet", 1) : e.caret;
      for (size_t i = 0; i < c.blocks; ++i) cursor.queue.emplace_back("print", "data", "x", 0);
    });
    const Lines log = Load("q.dat");
    if (c.refused) {
      EXPECT_EQ(log, Lines{"q.dat: 壊れているため、読み込みません。"});
      EXPECT_EQ(engine->variables->GetString("v"), "now");
    } else {
      EXPECT_EQ(log, Lines{});
      EXPECT_EQ(engine->caret.queue.size(), c.blocks);
      // The accepted load restored the saved "v", so "now" is set again for the next refused case
      // to check.
      engine->variables->SetString("v", "now");
    }
  }
}

// A looping voice is saved as a sound-effect record and must come back without any log line.
TEST_F(HostileSavesTest, ALoopingVoiceComesBackWithoutAWord) {
  game.Write("v.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(11025, 1, 22050, 440.0))));
  Start("[voice id=v file=v.wav loop=1][stop]\n");
  Tag("save", {{"file", "voice.dat"}});
  ASSERT_EQ(engine->saveData->soundEffectBlocks.count("v"), 1u);
  EXPECT_EQ(Load("voice.dat"), Lines{});
  EXPECT_EQ(engine->saveData->soundEffectBlocks.at("v").command, "voice");
}

TEST_F(HostileSavesTest, AQueuedMovieOutsideTheGameFolderPlaysNothingWhenItRuns) {
  test::MovieSpec spec;
  spec.colours = test::Repeated(0x336699, 3);
  test::TempDir outside;
  outside.Write("x.avi", test::MakeMovie(spec, "avi"));
  // Watches the outside file for any open, so the check covers the player too, not only the
  // engine's state.
  test::OpenWatch watch(outside.Native("x.avi"));
  ASSERT_TRUE(watch.watching());
  const std::string name = "../" + outside.path().filename().string() + "/x.avi";
  // The game names the movie itself, so that the queued block is one of its own and
  // comes back: the name is refused when the block runs.
  Start("[stop]\n*never\n[video file=" + name + "]\n");
  // Saved while running, so that the queued block runs at once after the load.
  WriteAlteredSave("v.dat", [&name](CVelmora& e) {
    e.caret.queue.emplace_back("video", "file", name, 0);
    e.SetState(CVelmora::RUNNING);
  });
  EXPECT_EQ(Load("v.dat"), Lines{});
  RunFrames(2);
  const Lines log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[video file=\"" + name + "\"] ゲームフォルダの外を指すため、再生しません。"),
            std::string::npos)
      << log[0];
  EXPECT_FALSE(engine->stage->video->IsPlaying());
  // Refusing the name must happen before the file is opened, not just before it plays.
  EXPECT_FALSE(watch.Opened());
}

TEST_F(HostileSavesTest, AFailedWriteKeepsThePreviousSaveAndIsLogged) {
  Start("[stop]\n");
  game.Write("slot.dat", "BOWprevious");
  // A directory named like the temporary file makes the write fail, which must leave the old
  // slot.dat in place.
  std::filesystem::create_directory(game.path() / "slot.dat.tmp");
  Tag("save", {{"file", "slot.dat"}});
  EXPECT_EQ(Log(), (Lines{"slot.dat: 書き込めません。"}));
  EXPECT_EQ(game.Read("slot.dat"), "BOWprevious");
}

TEST_F(HostileSavesTest, ASaveFolderThatIsGoneIsMadeAgainRatherThanTheGameFolderWritten) {
  Start("[stop]\n");
  // A missing save folder is created, and the slot and saveg.dat go into it.
  Set("SaveDataPath", game.Game("gone"));
  Tag("save", {{"file", "slot.dat"}});
  EXPECT_TRUE(std::filesystem::exists(game.path() / "gone" / "slot.dat"));
  EXPECT_TRUE(std::filesystem::exists(game.path() / "gone" / "saveg.dat"));
  EXPECT_FALSE(std::filesystem::exists(game.path() / "slot.dat"));
  // A file in its place: nothing is written, and that is logged.
  Set("SaveDataPath", game.Game("taken"));
  // A plain file where the folder should be: each of the three writes fails and is logged, and
  // none falls back to the game folder.
  game.Write("taken", "a file");
  Tag("save", {{"file", "slot.dat"}});
  EXPECT_EQ(Log(), (Lines{"slot.dat: 書き込めません。", "saveg.dat: 書き込めません。",
                          "system.dat: 書き込めません。"}));
  EXPECT_FALSE(std::filesystem::exists(game.path() / "slot.dat"));
}

TEST_F(HostileSavesTest, AGameWideFileHoldingAGameStateIsNotLoadedAsOne) {
  Start("[var name=v data=1][stop]\n");
  Tag("save", {{"file", "slot.dat"}});
  // A full slot state is copied into saveg.dat, and reading that file must refuse it.
  game.Write("saveg.dat", game.Read("slot.dat"));
  engine->variables->SetString("v", "2");
  // Every start and every load reads saveg.dat: a state there would load itself again
  // and again.
  EXPECT_TRUE(engine->saveData->ReadSaveFile("saveg.dat"));
  // ReadSaveFile returned true (refused), so "v" keeps the value set after the save, while the
  // real slot still loads.
  EXPECT_EQ(engine->variables->GetString("v"), "2");
  Tag("load", {{"file", "slot.dat"}});
  EXPECT_EQ(engine->variables->GetString("v"), "1");
}

}  // namespace
}  // namespace velmora
