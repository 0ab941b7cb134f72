// The Lua handler names of a save from elsewhere (and those the player's own save kept
// with that origin) come back as a cursor comes back into the game's scripts: ordinary
// games whose Lua sets its handlers after the title play on as they would without the
// load, on this machine or another; and every call of such a name reaches only a Lua
// function of the game's, through plain tables, never a C function nor a metamethod.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/geometry/cpoint.h"
#include "classes/graphics/csurface.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/lua/gamefunctionbyname.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/picture_compare.h"

namespace velmora {
namespace {

using Origin = CSaveData::Origin;

const char kSkippedForeignName[] = "外から来た名前がゲームのLuaの関数を指さないため、呼びません。";

class ForeignLuaHandlersTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
  }

  // The game of the folder started afresh, as on a machine that never ran it: a new
  // engine, with a Lua state of its own; its first frame run, its log dropped.
  void StartAfresh() {
    engine.reset();
    ClearTweens();
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }
  // Each load at the player's click, not one of a row that a save from elsewhere began.
  std::vector<std::string> Load(const std::string& name) {
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", name}});
    return Log();
  }
  // The player reads on, a click at each click wait and a frame after it, in which the
  // frame handler sees what the click wait's handler counted.
  void ReadOn() {
    Click();
    RunFrames(1);
  }
  void ReadToTheEnd() {
    for (int clicks = 0; clicks < 40 && engine->GetStatus() == CVelmora::CLICK_WAIT; ++clicks) ReadOn();
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  }
  std::string Variable(const char* name) { return engine->variables->GetString(name); }
  // A Lua global number of the game's.
  int LuaNumber(const char* name) {
    lua_State* L = engine->lua->GetState();
    lua_getglobal(L, name);
    const int number = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return number;
  }
  void Lua(const std::string& chunk) { ASSERT_FALSE(engine->lua->DoString(chunk)) << engine->lua->lastError; }

  // The screen's top-left 64 x 48 pixels (the page and more) after drawing a frame.
  void Screen(CSurface& picture) {
    engine->Draw();
    CSurface screen;
    CaptureScreen(screen);
    ASSERT_FALSE(picture.Init(64, 48, ISurface::PIXEL_X8R8G8B8, 0));
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const uint32_t pixel = static_cast<uint32_t>(screen.GetPixel(CPoint(x, y))) | 0xFF000000u;
        std::memcpy(picture.GetRow(y) + x * 4, &pixel, 4);
      }
    }
  }
  void ExpectScreen(CSurface& expected, const std::string& name) {
    CSurface actual;
    Screen(actual);
    EXPECT_EQ(
        test::ComparePictures("ForeignLuaHandlersTest." + name, expected, actual, 0).pixelsOverTolerance, 0);
  }
};

// The novel: a title, then the story, whose Lua sets after the title a click-wait
// handler that counts the click waits and a frame handler that saves at the odd ones of
// the first eight; each count and save is noted in the game's variable "trace", which
// every save holds.
const std::string kNovelStory =
    "*start\n"
    "[lua]\n"
    "story = {}\n"
    "function story.number(h, name) return tonumber(h:var(name)) or 0 end\n"
    "function story.note(h, text) h:tag{'var', name='trace', data=h:var('trace') .. ';' .. text} end\n"
    "function story.wait(h)\n"
    "  local n = story.number(h, 'waits') + 1\n"
    "  h:tag{'var', name='waits', data=n}\n"
    "  story.note(h, 'w' .. n)\n"
    "end\n"
    "function story.frame(h)\n"
    "  local n = story.number(h, 'waits')\n"
    "  if n % 2 == 1 and n < 8 and story.number(h, 'saved') ~= n then\n"
    "    h:tag{'var', name='saved', data=n}\n"
    "    story.note(h, 's' .. n)\n"
    "    h:tag{'save', file='point' .. n .. '.dat'}\n"
    "  end\n"
    "end\n"
    "function story.begin(h) h:setEventHandler{onClickWaitIn='story.wait', onEnterFrame='story.frame'} end\n"
    "[/lua]\n"
    "[calllua function=story.begin]\n"
    "[print data=" +
    test::kA + "][@][print data=" + test::kI + "][@][rp]\n[print data=" + test::kU +
    "][@][print data=" + test::kE + "][@][rp]\n[print data=" + test::kO + "][@][print data=" + test::kKa +
    "][@][rp]\n[print data=" + test::kKi + "][@][print data=" + test::kKu +
    "][@][rp]\n[print data=" + test::kKo + "][print data=" + test::kN + "][stop]\n";

const int32_t kNovelSavePoints[] = {1, 3, 5, 7};

std::string NovelSaveName(int32_t point) {
  return "point" + std::to_string(point) + ".dat";
}

// Saved by its frame handler at four points, each save loaded on a machine that just
// showed the title, as the player's own save and as a save from another machine: the
// story goes on as it did without the load, its handlers counting the click waits and
// saving where they did, to the same screens.
TEST_F(ForeignLuaHandlersTest, ANovelsHandlersGoOnAfterALoadOfEachOfItsSaves) {
  game.Write("main.iet", test::kPageSetup + test::kBlackScreen + "\n[print data=" + test::kKe +
                             "][@][rp]\n[var name=trace data=title]\n[jump file=story.iet label=start]\n");
  game.Write("story.iet", kNovelStory);
  // The play without a load.
  StartAfresh();
  std::map<int32_t, CSurface> pointScreens;
  for (int clicks = 0; clicks < 40 && engine->GetStatus() == CVelmora::CLICK_WAIT; ++clicks) {
    ReadOn();
    const int32_t waits = std::atoi(Variable("waits").c_str());
    if (std::filesystem::exists(NovelSaveName(waits)) && !pointScreens.count(waits))
      Screen(pointScreens[waits]);
  }
  ASSERT_EQ(engine->GetStatus(), CVelmora::STOP) << ::testing::PrintToString(Log());
  const std::string trace = Variable("trace");
  ASSERT_EQ(trace, "title;w1;s1;w2;w3;s3;w4;w5;s5;w6;w7;s7;w8");
  CSurface endScreen;
  Screen(endScreen);
  std::map<int32_t, std::string> saves;
  for (int32_t point : kNovelSavePoints) {
    ASSERT_TRUE(pointScreens.count(point)) << point;
    saves[point] = game.Read(NovelSaveName(point));
  }

  for (int32_t point : kNovelSavePoints) {
    for (Origin origin : {Origin::kOwn, Origin::kForeign}) {
      const std::string name = NovelSaveName(point);
      SCOPED_TRACE(name + (origin == Origin::kOwn ? ", the player's own" : ", from another machine"));
      // Another machine: another user, whose key did not mark the save.
      test::TempDir otherMachine;
      std::optional<test::ScopedEnv> otherUser;
      if (origin == Origin::kForeign) otherUser.emplace("XDG_DATA_HOME", otherMachine.Native().c_str());
      for (int32_t other : kNovelSavePoints) std::filesystem::remove(NovelSaveName(other));
      game.Write(name, saves[point]);
      StartAfresh();
      ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
      EXPECT_EQ(Load(name), std::vector<std::string>());
      EXPECT_EQ(engine->settingMarks.Marked(34), origin == Origin::kForeign);
      RunFrames(1);
      ExpectScreen(pointScreens[point], "point" + std::to_string(point));
      ReadToTheEnd();
      EXPECT_EQ(Variable("trace"), trace);
      EXPECT_EQ(Variable("waits"), "8");
      for (int32_t later : kNovelSavePoints)
        EXPECT_EQ(std::filesystem::exists(NovelSaveName(later)), later >= point) << later;
      ExpectScreen(endScreen, "end");
      EXPECT_EQ(Log(), std::vector<std::string>());
    }
  }
}

// A stage game: its Lua sets a frame handler after the title, which saves once the
// stage is cleared (five clicks). The handler is a function in a table of the game's
// (menu.tick), or one that a script defines which the game compiles again only after
// the load, on the third click (late.tick): until then its calls are skipped, logged
// once. Saved on one machine after the first click and loaded on another before the
// game's Lua set any handler, it saves as it would have.
TEST_F(ForeignLuaHandlersTest, AStageGamesFrameHandlerSavesAfterALoadFromAnotherMachine) {
  for (const std::string handler : {"menu.tick", "late.tick"}) {
    SCOPED_TRACE(handler);
    game.Write("main.iet",
               "[lua]\n"
               "function save_when_cleared(h)\n"
               "  if (tonumber(h:var('score')) or 0) >= 5 and h:var('cleared') ~= '1' then\n"
               "    h:tag{'var', name='cleared', data=1}\n"
               "    h:tag{'save', file='clear.dat'}\n"
               "  end\n"
               "end\n"
               "menu = {}\n"
               "function menu.tick(h) save_when_cleared(h) end\n"
               "function begin(h) h:setEventHandler{onEnterFrame='" +
                   handler +
                   "'} end\n"
                   "[/lua]\n"
                   "[@]\n[call file=late.iet]\n[calllua function=begin]\n"
                   "*loop\n[@]\n[var name=score data=$score+1]\n"
                   "[if estimate=$score==3][call file=late.iet][/if]\n"
                   "[if estimate=$score<8][jump label=loop][/if]\n[stop]\n");
    game.Write("late.iet",
               "[lua]\nlate = {}\nfunction late.tick(h) save_when_cleared(h) end\n[/lua]\n[return]\n");
    std::filesystem::remove("clear.dat");
    StartAfresh();
    ReadOn();
    ReadOn();
    ASSERT_EQ(Variable("score"), "1");
    Tag("save", {{"file", "stage.dat"}});

    test::TempDir otherMachine;
    test::ScopedEnv otherUser("XDG_DATA_HOME", otherMachine.Native().c_str());
    StartAfresh();
    ASSERT_EQ(engine->luaOnEnterFrame, "");
    EXPECT_EQ(Load("stage.dat"), std::vector<std::string>());
    EXPECT_EQ(engine->luaOnEnterFrame, handler);
    RunFrames(2);
    const std::vector<std::string> untilDefined = Log();
    ReadToTheEnd();
    EXPECT_EQ(Variable("cleared"), "1");
    EXPECT_TRUE(std::filesystem::exists("clear.dat"));
    if (handler == "late.tick") {
      EXPECT_EQ(untilDefined, std::vector<std::string>{"[Lua] onEnterFrame late.tick: " +
                                                       std::string(kSkippedForeignName)});
    } else {
      EXPECT_EQ(untilDefined, std::vector<std::string>());
    }
    EXPECT_EQ(Log(), std::vector<std::string>());
    std::filesystem::remove("stage.dat");
  }
}

// The game's Lua, with the host kept in a global by `keep`, and a hook that counts every
// call of the C functions a name may reach; `ran` counts what a Lua function reached
// through a metamethod, or the metamethod, did.
const char kWatchedGame[] =
    "ran, called, ticks = 0, 0, 0\n"
    "game = {}\n"
    "function game.tick(h) ticks = ticks + 1 end\n"
    "function keep(h) host = h end\n"
    "local watched = {}\n"
    "for _, f in ipairs{os.execute, io.write, print, CLua.tag, getmetatable(CLua).__call} do\n"
    "  watched[f] = true\n"
    "end\n"
    "debug.sethook(function()\n"
    "  local info = debug.getinfo(2, 'f')\n"
    "  if info and watched[info.func] then called = called + 1 end\n"
    "end, 'c')\n";

struct HostileName {
  const char* what;
  std::string CVelmora::*handler;
  const char* event;
  std::string name;
  // The game's Lua that the name meets.
  const char* lua;
};

// A save from elsewhere whose handler names reach no Lua function of the game's by raw
// lookups: each call is skipped, logged once, and nothing runs; the name stays, looked
// up at every call.
TEST_F(ForeignLuaHandlersTest, ANameFromElsewhereReachesOnlyALuaFunctionOfTheGames) {
  const HostileName cases[] = {
      {"a function of Lua's libraries", &CVelmora::luaOnEnterFrame, "onEnterFrame", "os.execute", ""},
      {"another", &CVelmora::luaOnEnterFrame, "onEnterFrame", "io.write", ""},
      {"print", &CVelmora::luaOnEnterFrame, "onEnterFrame", "print", ""},
      {"a method of the host's", &CVelmora::luaOnEnterFrame, "onEnterFrame", "CLua.tag", ""},
      {"the host's class, a table that its metatable lets call", &CVelmora::luaOnEnterFrame, "onEnterFrame",
       "CLua", ""},
      {"a C function that would run the game's Lua", &CVelmora::luaOnEnterFrame, "onEnterFrame", "resume",
       "resume = coroutine.wrap(function() ran = ran + 1 end)"},
      {"a name that an __index metamethod resolves", &CVelmora::luaOnEnterFrame, "onEnterFrame", "proxy.tick",
       "proxy = setmetatable({}, {__index = function(t, k) ran = ran + 1 return game.tick end})"},
      {"a name of the globals that their metatable resolves", &CVelmora::luaOnEnterFrame, "onEnterFrame",
       "ghost",
       "setmetatable(_G, {__index = function(t, k) if k == 'ghost' then ran = ran + 1 return game.tick end "
       "end})"},
      {"a name that a table of the game's with a metatable does not hold", &CVelmora::luaOnEnterFrame,
       "onEnterFrame", "menu.other",
       "menu = setmetatable({tick = game.tick}, {__index = function() ran = ran + 1 return game.tick end})"},
      {"a value that is no function", &CVelmora::luaOnEnterFrame, "onEnterFrame", "stats.count",
       "stats = {count = 5}"},
      {"a step that is no table", &CVelmora::luaOnEnterFrame, "onEnterFrame", "title.len", "title = 'story'"},
      {"a step through the host, whose metatable holds its methods", &CVelmora::luaOnEnterFrame,
       "onEnterFrame", "host.tag", ""},
      {"a name that is none of the game's", &CVelmora::luaOnEnterFrame, "onEnterFrame", "game.missing", ""},
      {"os.execute at a click wait's start", &CVelmora::luaOnClickWaitIn, "onClickWaitIn", "os.execute", ""},
      {"os.execute at a click wait's end", &CVelmora::luaOnClickWaitOut, "onClickWaitOut", "os.execute", ""},
      {"os.execute at a save", &CVelmora::luaOnSave, "onSave", "os.execute", ""},
      {"os.execute at a load", &CVelmora::luaOnLoad, "onLoad", "os.execute", ""},
  };
  game.Write("main.iet", "*wait\n[stop]\n[jump label=wait]\n");
  for (const HostileName& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    Lua(kWatchedGame);
    ASSERT_FALSE(engine->lua->CallFunction("keep"));
    Lua(c.lua);
    WriteAlteredSave("h.dat", [&c](CVelmora& e) { e.*c.handler = c.name; });
    // The save was written by a game that named the handler itself.
    Lua("ran, called, ticks = 0, 0, 0");
    std::vector<std::string> log = Load("h.dat");
    // Every handler's event: frames, a click wait begun and ended, a save.
    RunFrames(2);
    engine->SetState(CVelmora::CLICK_WAIT);
    engine->SetState(CVelmora::RUNNING);
    RunFrames(2);
    Tag("save", {{"file", "own.dat"}});
    for (const std::string& line : Log()) log.push_back(line);
    EXPECT_EQ(log, std::vector<std::string>{"[Lua] " + std::string(c.event) + " " + c.name + ": " +
                                            kSkippedForeignName});
    EXPECT_EQ(LuaNumber("called"), 0);
    EXPECT_EQ(LuaNumber("ran"), 0);
    EXPECT_EQ(LuaNumber("ticks"), 0);
    EXPECT_EQ((*engine).*c.handler, c.name);
    // Kept with its origin through the player's own save.
    Load("own.dat");
    EXPECT_EQ((*engine).*c.handler, c.name);
    RunFrames(2);
    EXPECT_EQ(LuaNumber("called") + LuaNumber("ran") + LuaNumber("ticks"), 0);
    Lua("setmetatable(_G, nil)");
  }
}

// A table of the game's with a metatable is a plain table to the lookup: a function it
// holds itself runs, and its metamethods never do.
TEST_F(ForeignLuaHandlersTest, ATableOfTheGamesWithAMetatableIsLookedIntoRawOnly) {
  game.Write("main.iet", "*wait\n[stop]\n[jump label=wait]\n");
  StartAfresh();
  Lua(kWatchedGame);
  Lua("menu = setmetatable({tick = game.tick}, {__index = function() ran = ran + 1 end, "
      "__call = function() ran = ran + 1 end})");
  WriteAlteredSave("h.dat", [](CVelmora& e) { e.luaOnEnterFrame = "menu.tick"; });
  EXPECT_EQ(Load("h.dat"), std::vector<std::string>());
  RunFrames(3);
  EXPECT_EQ(LuaNumber("ticks"), 3);
  EXPECT_EQ(LuaNumber("ran"), 0);
  EXPECT_EQ(Log(), std::vector<std::string>());
}

// A name that the game's Lua gives a handler while a block from elsewhere runs (here
// from a variable that the save set) is judged as one from elsewhere: os.execute, or a
// name past the bound that reaches a function of the game's, is skipped; a function of
// the game's runs.
TEST_F(ForeignLuaHandlersTest, ANameTheGamesLuaGivesWhileABlockFromElsewhereRunsIsJudged) {
  const std::string longName = "long." + std::string(kMostGameFunctionNameBytes - 4, 'x');
  const struct {
    std::string name;
    bool runs;
  } cases[] = {{"os.execute", false}, {longName, false}, {"game.tick", true}};
  game.Write("main.iet",
             "*wait\n[stop]\n[jump label=wait]\n*choose\n[calllua function=choose]\n[jump label=wait]\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 16));
    StartAfresh();
    Lua(kWatchedGame);
    Lua("function choose(h) h:setEventHandler{onEnterFrame = h:var('chosen')} end\n"
        "long = {}\n"
        "long[string.rep('x', " +
        std::to_string(kMostGameFunctionNameBytes - 4) + ")] = function() ran = ran + 1 end\n");
    WriteAlteredSave("h.dat", [&c](CVelmora& e) {
      e.variables->SetString("chosen", c.name);
      ASSERT_FALSE(e.Jump("main.iet", "wait"));
      e.SetState(CVelmora::RUNNING);
      e.caret.queue.push_back(CScriptBlock("calllua", 0, {{"function", "choose"}}));
    });
    Load("h.dat");
    RunFrames(3);
    EXPECT_EQ(engine->luaOnEnterFrame, c.name);
    EXPECT_TRUE(engine->settingMarks.Marked(34));
    EXPECT_EQ(LuaNumber("called") + LuaNumber("ran"), 0);
    EXPECT_EQ(LuaNumber("ticks") > 0, c.runs);
    const std::vector<std::string> skipped = {"[Lua] onEnterFrame " + c.name + ": " + kSkippedForeignName};
    EXPECT_EQ(Log(), c.runs ? std::vector<std::string>() : skipped);
  }
}

}  // namespace
}  // namespace velmora
