// The lua and calllua tags, Lua blocks of scripts, the tag filter and the frame
// handler on a real engine. The log is recorded as the terminal gets it (UTF-8).
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

// Sets the engine's debug level to 1 before each test; StartWith writes main.iet and starts the
// engine on it, and Global reads a Lua global back as text.
class LuaTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override { Set("ini.DebugLevel", 1); }

  void StartWith(const std::string& script) {
    game.Write("main.iet", script);
    // A true return from Start fails the test, but as a fatal gtest assertion in a void helper it
    // only returns from StartWith, so the calling test goes on.
    ASSERT_FALSE(Start());
  }
  std::string Global(const char* name) {
    lua_State* L = engine->lua->GetState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    // A number comes back as its text through lua_tostring; any other non-string value comes back
    // as its type name in angle brackets, so an unset global reads "<nil>".
    std::string value = text ? text : "<" + std::string(luaL_typename(L, -1)) + ">";
    // Pops the value that lua_getglobal pushed, which leaves the Lua stack as it was.
    lua_pop(L, 1);
    return value;
  }
};

TEST_F(LuaTagsTest, LuaBlocksRunWhileTheScriptCompilesWithFailuresLoggedByFileAndLine) {
  StartWith(
      "[lua]order = 'compiled'[/lua]\n"
      "[calllua function=record]\n"
      "[lua]\n"
      "error('boom')\n"
      "[/lua]\n"
      "[lua]function record() order = order .. ',ran' end[/lua]\n");
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(3): [Lua] [string \"...\"]:2: boom"}));
  EXPECT_EQ(Global("order"), "compiled");  // no block has run yet

  // The first frame runs calllua, and record, defined by the last block, appends ",ran".
  RunFrames(1);
  EXPECT_EQ(Global("order"), "compiled,ran");  // and the lua blocks did not run again
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(LuaTagsTest, CallLuaPassesEveryParameterWithTheFunctionsName) {
  // p['function'] holds the name exactly as the tag gave it, and "$40+2" reaches Lua already
  // evaluated as 42.
  StartWith(
      "[lua]game = { f = function(host, p) got = p['function'] .. '|' .. p.a .. '|' .. p.b end }[/lua]\n"
      "[calllua function=game.f a=1 b=\"$40+2\"]\n");
  RunFrames(1);
  EXPECT_EQ(Global("got"), "game.f|1|42");
}

TEST_F(LuaTagsTest, CallLuaFailuresAreLoggedWithTheBlocksLine) {
  StartWith(
      "[lua]function fails() error('no', 0) end[/lua]\n"
      "[calllua function=nothing.here]\n"
      "[calllua function=fails]\n"
      "[calllua]\n");
  RunFrames(1);
  const std::string notFound = "指定されたfunctionが見つかりません";
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(2): [Lua] " + notFound, "main.iet(3): [Lua] no",
                                             "main.iet(4): [Lua] " + notFound}));
}

TEST_F(LuaTagsTest, TheTagFilterTakesOrPassesScriptBlocksButNotLuaBlocks) {
  // install runs in the first frame. foo n=1 returns true and is taken; n=2 returns false and goes
  // on to the engine, which does not know foo.
  StartWith(
      "[lua]\n"
      "function install(lua)\n"
      "  lua:setTagFilter{ foo = function(lua, p) seen = (seen or '') .. p.n; return p.n == '1' end,\n"
      "                    bar = function() error('filter failed', 0) end }\n"
      "end\n"
      "function issue(lua) lua:tag{ 'foo', n = 3 } end\n"
      "[/lua]\n"
      "[calllua function=install]\n"
      "[foo n=1]\n"
      "[foo n=2]\n"
      "[calllua function=issue]\n"
      "[bar]\n");
  RunFrames(1);
  const std::string unknown = "未知のタグ、または未定義のマクロです。";
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "main.iet(10): [foo] " + unknown,  // n=1 was taken
                       "main.iet(-1): [foo] " + unknown,  // issued from Lua: not filtered
                       "[Lua] TagFilter bar: filter failed",
                       "main.iet(12): [bar] " + unknown,  // runs after a failing filter
                   }));
  // Only 1 and 2 reached the filter, because the foo with n=3 issued from Lua bypassed it.
  EXPECT_EQ(Global("seen"), "12");
}

TEST_F(LuaTagsTest, AFailingFrameHandlerIsLoggedOnceAndSwitchedOff) {
  // The handler fails on its third call and is cleared then, so six frames leave the count at 3
  // and a single log line.
  StartWith(
      "[lua]\n"
      "handlers = { frame = function(lua)\n"
      "  frames = (frames or 0) + 1\n"
      "  if frames == 3 then error('third frame', 0) end\n"
      "end }\n"
      "function install(lua) lua:setEventHandler{ onEnterFrame = 'handlers.frame' } end\n"
      "[/lua]\n"
      "[calllua function=install]\n");
  RunFrames(6);
  EXPECT_EQ(Global("frames"), "3");
  EXPECT_EQ(engine->luaOnEnterFrame, "");
  EXPECT_EQ(Log(), (std::vector<std::string>{"[Lua] onEnterFrame handlers.frame: third frame"}));
}

TEST_F(LuaTagsTest, IncludeRunsAFileOnceEvenWhenItFails) {
  game.Write("lib/helper.lua", "runs = (runs or 0) + 1\nerror('late failure')\n");
  // The C++ literal gives the Lua source 'lib\\helper.lua', which Lua reads as lib\helper.lua, the
  // name the error then carries.
  StartWith(
      "[lua]\n"
      "function go(lua) lua:include('lib\\\\helper.lua') end\n"
      "[/lua]\n"
      "[calllua function=go]\n");
  RunFrames(1);
  // The file's first line ran exactly once, even though its second line failed.
  EXPECT_EQ(Global("runs"), "1");
  EXPECT_EQ(engine->lua->lastError, "lib\\helper.lua:2: late failure");
}

}  // namespace
}  // namespace velmora
