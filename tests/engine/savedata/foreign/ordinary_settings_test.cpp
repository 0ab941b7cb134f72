// What the rules of the settings (settingrules.h) leave to ordinary games: a save from
// elsewhere of the same game keeps its macro files, message layers, fonts, tweens,
// hidden layers, backlog settings, keys and the Lua handlers that name the game's own
// functions; the player's own saves bring back the Lua handlers; and the game's own
// code runs as the game set it, whatever a save from elsewhere names: its macros, its
// message layer in system.dat.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/savedata/foreign/settingrules.h"
#include "tests/support/hostile_save_fixture.h"

namespace velmora {
namespace {

using Origin = CSaveData::Origin;

class OrdinarySettingsTest : public test::HostileSaveFixture {
 protected:
  // Each load at the player's click, not one of a row that a save from elsewhere began.
  std::vector<std::string> Load(const std::string& name) {
    engine->foreignLoads.EndLoadsInARow();
    return HostileSaveFixture::Load(name);
  }
  // A Lua global number of the game's.
  int Counted(const char* name) {
    lua_State* L = engine->lua->GetState();
    lua_getglobal(L, name);
    const int count = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return count;
  }
  // The game's handlers count their calls: the game's own and another function of its.
  void DefineHandlers() {
    ASSERT_FALSE(engine->lua->DoString(
        "frames, loads, saves, others = 0, 0, 0, 0\n"
        "game = {}\n"
        "function game.frame(host) frames = frames + 1 end\n"
        "function game.load(host, loaded) loads = loads + 1 end\n"
        "function game.save(host) saves = saves + 1 end\n"
        "stats = {}\n"
        "function stats.tick(host) others = others + 1 end\n"
        "menu = {}\n"
        "function menu.reset(host) others = others + 1 end\n"
        "function game.handlers(host)\n"
        "  host:setEventHandler{onEnterFrame='game.frame', onLoad='game.load', onSave='game.save'}\n"
        "end\n"
        "function game.nohandlers(host) host:setEventHandler{onEnterFrame='', onLoad='', onSave=''} end\n"));
  }
  void SetTheGamesHandlers() { ASSERT_FALSE(engine->lua->CallFunction("game.handlers")); }
};

// A save from elsewhere made after the game's macroadd brings the macro file back, and
// the game's macro runs from it.
TEST_F(OrdinarySettingsTest, ASaveFromElsewhereMadeAfterMacroaddKeepsItsMacroFiles) {
  game.Write("more.iet", "*greet\n[var name=t.greet data=more]\n[return]\n");
  Start("[macroadd file=more.iet]\n*wait\n[stop]\n[jump label=wait]\n*use\n[greet]\n[jump label=wait]\n");
  ASSERT_EQ(engine->macroFiles, (std::vector<std::string>{"macro.iet", "more.iet"}));
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    ASSERT_FALSE(e.Jump("main.iet", "use"));
    e.SetState(CVelmora::RUNNING);
  });
  engine->macroFiles = {"macro.iet"};
  EXPECT_EQ(Load("h.dat"), std::vector<std::string>());
  EXPECT_EQ(engine->macroFiles, (std::vector<std::string>{"macro.iet", "more.iet"}));
  RunFrames(3);
  EXPECT_EQ(engine->variables->GetString("t.greet"), "more");
}

// A macro file that the game never adds, though one of its scripts, is not taken: the
// game's own macro runs from the game's macro file.
TEST_F(OrdinarySettingsTest, TheGamesOwnMacroRunsFromTheGamesOwnMacroFile) {
  game.Write("macro.iet", "*greet\n[var name=t.greet data=game]\n[return]\n");
  game.Write("other.iet", "*greet\n[var name=t.greet data=other]\n[return]\n");
  Start("*wait\n[stop]\n[jump label=wait]\n*use\n[greet]\n[jump label=wait]\n");
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.macroFiles = {"macro.iet", "other.iet"};
    ASSERT_FALSE(e.Jump("main.iet", "use"));
    e.SetState(CVelmora::RUNNING);
  });
  Load("h.dat");
  EXPECT_EQ(engine->macroFiles, std::vector<std::string>{"macro.iet"});
  RunFrames(3);
  EXPECT_EQ(engine->variables->GetString("t.greet"), "game");
}

// The player's own save brings back the game's Lua handlers, which a reset clears, and
// the load runs the game's onLoad.
TEST_F(OrdinarySettingsTest, TheGamesOwnSavesBringBackTheirLuaHandlerNames) {
  Start("*wait\n[stop]\n[jump label=wait]\n");
  DefineHandlers();
  SetTheGamesHandlers();
  WriteAlteredSave(
      "own.dat", [](CVelmora&) {}, Origin::kOwn);
  Tag("reset");
  ASSERT_EQ(engine->luaOnLoad, "");
  Load("own.dat");
  EXPECT_EQ(engine->luaOnEnterFrame, "game.frame");
  EXPECT_EQ(engine->luaOnLoad, "game.load");
  EXPECT_EQ(engine->luaOnSave, "game.save");
  // saveg.dat, system.dat and the save itself.
  EXPECT_EQ(Counted("loads"), 3);
}

// A save from elsewhere that names other functions of the game's Lua as handlers, or none,
// brings them back, as its cursor comes back into the game's scripts: its load runs the
// onLoad it names, and the frames its onEnterFrame. The player's own save keeps them with
// their origin, until the game's Lua sets its own again.
TEST_F(OrdinarySettingsTest, AfterALoadFromElsewhereTheHandlersAreThoseItNamed) {
  Start("*wait\n[stop]\n[jump label=wait]\n");
  DefineHandlers();
  for (const char* named : {"stats.tick", ""}) {
    SCOPED_TRACE(named);
    SetTheGamesHandlers();
    const std::string onLoad = *named ? "menu.reset" : "";
    WriteAlteredSave("h.dat", [&](CVelmora& e) {
      e.luaOnEnterFrame = named;
      e.luaOnLoad = onLoad;
      e.luaOnSave = named;
    });
    ASSERT_FALSE(engine->lua->DoString("frames, loads, saves, others = 0, 0, 0, 0"));
    EXPECT_EQ(Load("h.dat"), std::vector<std::string>());
    EXPECT_EQ(engine->luaOnEnterFrame, named);
    EXPECT_EQ(engine->luaOnLoad, onLoad);
    EXPECT_EQ(engine->luaOnSave, named);
    // The onLoad it names ran for saveg.dat, system.dat and the save itself; the game's
    // onSave as the load began, for the game-wide files.
    EXPECT_EQ(Counted("others"), *named ? 3 : 0);
    const int savesBefore = Counted("saves");
    RunFrames(2);
    Tag("save", {{"file", "own.dat"}});
    EXPECT_EQ(Counted("loads") + Counted("frames"), 0);
    EXPECT_EQ(Counted("saves"), savesBefore);
    // Then two frames and a save (and the game-wide files it writes with it).
    if (*named) {
      EXPECT_GE(Counted("others"), 3 + 2 + 1);
    } else {
      EXPECT_EQ(Counted("others"), 0);
    }
    // The player's own save keeps them, and their origin.
    Load("own.dat");
    EXPECT_EQ(engine->luaOnEnterFrame, named);
    EXPECT_EQ(engine->luaOnLoad, onLoad);
    EXPECT_TRUE(engine->settingMarks.Marked(34));
    EXPECT_TRUE(engine->settingMarks.Marked(70));
    SetTheGamesHandlers();
    EXPECT_FALSE(engine->settingMarks.Marked(34));
    EXPECT_FALSE(engine->settingMarks.Marked(70));
  }
}

// The name of the current message layer goes into system.dat at every change of a
// setting: one of 8 MiB from a save from elsewhere, or set by a chgmsg it queued, is the
// start's layer there.
TEST_F(OrdinarySettingsTest, ALongMessageLayerNameStaysOutOfSystemDat) {
  Start("*wait\n[stop]\n[jump label=wait]\n");
  const std::string huge(size_t{8} << 20, 'm');
  for (bool queued : {false, true}) {
    SCOPED_TRACE(queued ? "a chgmsg it queued" : "its current layer");
    WriteAlteredSave("h.dat", [&](CVelmora& e) {
      if (queued) {
        ASSERT_FALSE(e.Jump("main.iet", "wait"));
        e.SetState(CVelmora::RUNNING);
        e.caret.queue.push_back(CScriptBlock("chgmsg", "id", huge));
      } else {
        e.currentMessageLayerName = huge;
        e.saveData->pageBlocks[huge] = {CScriptBlock("print", "data", "a", 1)};
      }
    });
    Load("h.dat");
    RunFrames(2);
    // Sizes, so that a failure does not print megabytes.
    EXPECT_EQ(engine->currentMessageLayerName.size(), 0u);
    EXPECT_EQ(engine->variables->GetString("s.current_message_layer").size(), 0u);
    Tag("var", {{"name", "s.volume"}, {"data", "1"}});
    engine->saveData->SaveGlobalData(true);
    struct stat info {};
    ASSERT_EQ(stat("system.dat", &info), 0);
    EXPECT_LT(info.st_size, 64 * 1024);
  }
}

// The settings of an ordinary game, saved on another machine, come back: its message
// layers, fonts, tweens, hidden layers, backlog settings and keys, with nothing logged.
TEST_F(OrdinarySettingsTest, AnOrdinaryGamesSaveFromElsewhereKeepsItsSettings) {
  Start(
      "[chgmsg id=msg layered=1]\n[fontdefault size=30 color=FF0000]\n[font size=20]\n"
      "[scetween mode=add type=in param=alpha time=200]\n[scetween mode=add type=hide param=left diff=40]\n"
      "[scetween mode=add type=backlog_up_in param=alpha]\n"
      "[hide allow=1 window=win,name]\n[backlog allow=1 messagelayer=blwin hide=win includefont=0]\n"
      "[writebacklog mode=0]\n[keyconfig role=3 keys=32]\n[keyconfig role=0 keys=13,1]\n"
      "[glyph layer=glyph rplayer=page]\n[automode allow=1 layer=autoicon syncse=voice]\n"
      "[chgmsg id=name]\n[print data=hello]\n*wait\n[stop]\n[jump label=wait]\n");
  const auto settings = [](CVelmora& e) {
    std::string text = e.currentMessageLayerName + "|" + e.variables->GetString("s.current_message_layer");
    for (const std::string& layer : e.messageLayerStack) text += "|stack " + layer;
    for (const auto& [name, entry] : e.stage->messageLayers)
      text += "|layer " + name + (entry.inTree ? "+" : "");
    text += "|font " + std::to_string(e.defaultFont.size) + " " + std::to_string(e.defaultFont.color);
    for (const auto* lists : {&e.charInTweens, &e.hideTweens})
      for (const auto& [layer, list] : *lists) text += "|tweens " + layer + " " + std::to_string(list.size());
    text += "|backlog tweens " + std::to_string(e.backlog->GetTweenList(true, false).size());
    text += "|hide " + std::to_string(e.hideEnabled);
    for (const std::string& path : e.hideLayers) text += " " + path;
    text += "|backlog " + e.backlogMessageLayer + " " + std::to_string(e.backlogEnabled) +
            std::to_string(e.backlogIncludeFont) + std::to_string(e.writeBacklog);
    for (const std::string& path : e.backlogHideLayers) text += " " + path;
    for (const auto& [role, keys] : e.keyConfig->GetKeys()) {
      text += "|role " + std::to_string(role);
      for (int32_t key : keys) text += " " + std::to_string(key);
    }
    for (const auto& [layer, glyph] : e.glyphs)
      text += "|glyph " + layer + " " + glyph.linePath + " " + glyph.pagePath;
    for (const auto& [layer, icon] : e.autoModeIcons) text += "|icon " + layer + " " + icon.path;
    for (const std::string& sound : e.autoModeSyncSounds) text += "|sync " + sound;
    return text;
  };
  const std::string saved = settings(*engine);
  WriteAlteredSave("h.dat", [](CVelmora&) {});
  // Another game in between: the engine's start, and keys of its own.
  ASSERT_FALSE(engine->Init());
  engine->keyConfig->Clear(3);
  engine->keyConfig->Add(3, 99);
  ASSERT_NE(settings(*engine), saved);
  EXPECT_EQ(Load("h.dat"), std::vector<std::string>());
  EXPECT_EQ(settings(*engine), saved);
  EXPECT_EQ(InadmissibleSettings(*engine, true), std::vector<int32_t>());
}

}  // namespace
}  // namespace velmora
