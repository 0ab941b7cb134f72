// The engine's API as Lua sees it, on a real engine. The log is recorded as the
// terminal gets it (UTF-8); lastError holds game text (Shift_JIS here).
#include "engine/lua/wrap_clua.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

// The text that follows the tag in the log line for a command the engine does not know.
const char kUnknownTag[] = "未知のタグ、または未定義のマクロです。";

class WrapCLuaTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    Set("ini.DebugLevel", 1);
    game.Write("main.iet", "[a]\n*there\n[b x=1 y=two]\n");
    game.Write("sub.iet", "[c]\n*entry\n[d]\n");
    ASSERT_FALSE(Start());
    Log();
  }

  CLua& Host() { return *engine->lua; }

  // Runs `body` as a Lua function given the host as `lua`, as the engine calls Lua.
  void Lua(const std::string& body) {
    // The body becomes the function test_body(lua) and is called through CallFunction, so lua is
    // the host object the engine passes.
    ASSERT_FALSE(Host().DoString("function test_body(lua)\n" + body + "\nend")) << Host().lastError;
    ASSERT_FALSE(Host().CallFunction("test_body")) << Host().lastError;
  }
  // The global `name` as text; "<nil>" for nil, "<true>"/"<false>" for booleans.
  std::string Global(const char* name) {
    // Unlike the other fixtures' Global, this one tells nil and booleans apart and falls back to
    // the type name for tables and functions.
    lua_State* L = Host().GetState();
    lua_getglobal(L, name);
    std::string value = lua_isnil(L, -1)       ? "<nil>"
                        : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "<true>" : "<false>")
                        : lua_tostring(L, -1)  ? lua_tostring(L, -1)
                                               : luaL_typename(L, -1);
    lua_pop(L, 1);
    return value;
  }
  // Converts UTF-8 literals to the game encoding, so they compare equal to lastError.
  static std::string Game(const char* utf8) { return platform::Utf8ToGameText(utf8); }
};

TEST_F(WrapCLuaTest, TheClassHasTheTwentyMethodsOfTheApi) {
  Lua("count = 0\n"
      "for name, method in pairs(CLua) do count = count + 1 end\n"
      "ok = getmetatable(lua).__index == CLua");
  // pairs over the class table counts 20 entries, and the host's metatable indexes that table.
  EXPECT_EQ(Global("count"), "20");
  EXPECT_EQ(Global("ok"), "<true>");
}

TEST_F(WrapCLuaTest, TagRunsATextOrATableAtOnceAsALuaBlock) {
  // A string is the command alone and runs at once; the log line shows -1 because the block came
  // from Lua, not from a file.
  Lua("lua:tag('mystery')");
  EXPECT_EQ(Log(), (std::vector<std::string>{std::string("main.iet(-1): [mystery] ") + kUnknownTag}));

  // In the table form the first array entry is the command and the named fields are parameters;
  // the jump moves the caret to sub.iet.
  Lua("lua:tag{ 'jump', file = 'sub', label = 'entry' }");
  EXPECT_EQ(engine->caret.file, "sub.iet");
  EXPECT_EQ(engine->caret.index, 1);

  Host().lastError.clear();
  // Wrong arguments set lastError without raising, so after is still set, and nothing is logged.
  Lua("lua:tag(5)\nlua:tag()\nafter = true");
  EXPECT_EQ(Host().lastError, Game("tagの引数が不正です"));
  EXPECT_EQ(Global("after"), "<true>");
  EXPECT_TRUE(Log().empty());
}

TEST_F(WrapCLuaTest, EnqueueTagConvertsNumbersAndIgnoresOtherEntries) {
  // Numbers become integer text, with halves rounded to even: 500.4 gives "500" and -2.5 gives
  // "-2"; array entries after the first, non-string keys and table values are dropped.
  Lua("lua:enqueueTag{ 'wait', time = 500.4, other = -2.5, [2] = 'ignored', [true] = 'no', list = {} }\n"
      "lua:enqueueTag{ time = 500 }\n"
      "lua:enqueueTag('stop')");
  ASSERT_EQ(engine->caret.queue.size(), 3u);
  const CScriptBlock& wait = engine->caret.queue[0];
  EXPECT_EQ(wait.command, "wait");
  EXPECT_EQ(wait.line, -1);
  EXPECT_EQ(wait.params, (CScriptBlock::Params{{"time", "500"}, {"other", "-2"}}));  // halves round to even
  // A table with no command string queues a block with an empty command; every queued block has
  // line -1.
  EXPECT_EQ(engine->caret.queue[1], CScriptBlock("", "time", "500", -1));
  EXPECT_EQ(engine->caret.queue[2], CScriptBlock("stop", -1));

  // A boolean is rejected, and the queue stays at three blocks.
  Lua("lua:enqueueTag(true)");
  EXPECT_EQ(Host().lastError, Game("tagの引数が不正です"));
  EXPECT_EQ(engine->caret.queue.size(), 3u);
}

TEST_F(WrapCLuaTest, VarEvaluatesAnExpressionOverTheVariables) {
  engine->variables->SetInt("score", 40);
  Host().lastError = "earlier";
  // score 40 plus 2 gives "42"; an invalid expression returns an empty text and leaves lastError
  // at "earlier".
  Lua("sum = lua:var('score + 2')\ninvalid = lua:var('1 +')");
  EXPECT_EQ(Global("sum"), "42");
  EXPECT_EQ(Global("invalid"), "");
  EXPECT_EQ(Host().lastError, "earlier");  // an invalid expression is no wrong argument

  // A non-string argument returns nil and sets the argument message.
  Lua("wrong = lua:var(42)");
  EXPECT_EQ(Global("wrong"), "<nil>");
  EXPECT_EQ(Host().lastError, Game("varの引数が不正です"));
}

TEST_F(WrapCLuaTest, ScriptStackListsTheCallersThenTheCurrentPosition) {
  // The stack is indexed from 0; at the start it holds only the current position, main.iet at
  // index 0, so stack[1] is nil.
  Lua("stack = lua:getScriptStack()\n"
      "only = stack[0].file .. ':' .. stack[0].index .. ':' .. tostring(stack[1])");
  EXPECT_EQ(Global("only"), "main.iet:0:nil");

  // After moving the caret to 2 and calling sub.iet's entry, index 0 is the caller, main.iet:2,
  // and the last index is the current position, sub.iet:1.
  engine->caret.index = 2;
  ASSERT_FALSE(engine->Call("sub.iet", "entry"));
  Lua("local stack = lua:getScriptStack()\n"
      "both = stack[0].file .. ':' .. stack[0].index .. ',' .. stack[1].file .. ':' .. stack[1].index");
  EXPECT_EQ(Global("both"), "main.iet:2,sub.iet:1");
}

TEST_F(WrapCLuaTest, SetScriptStackMovesOnlyTheCurrentPosition) {
  ASSERT_FALSE(engine->Call("sub.iet", "entry"));
  // Only the current position changes: the caller pushed by Call stays, and unknown keys and array
  // entries are ignored.
  Lua("lua:setScriptStack{ file = 'main.iet', index = 1, other = 5, [1] = 'x' }");
  EXPECT_EQ(engine->caret.file, "main.iet");
  EXPECT_EQ(engine->caret.index, 1);
  EXPECT_EQ(engine->callStack.size(), 1u);

  Lua("lua:setScriptStack{ file = 7, index = 'x' }");  // wrong types are ignored
  EXPECT_EQ(engine->caret.file, "main.iet");
  EXPECT_EQ(engine->caret.index, 1);

  // A string instead of a table sets the argument message.
  Lua("lua:setScriptStack('main.iet')");
  EXPECT_EQ(Host().lastError, Game("setScriptStackの引数が不正です"));
}

TEST_F(WrapCLuaTest, GetScriptBlockReturnsACompiledBlock) {
  Lua("local block = lua:getScriptBlock{ file = 'main.iet', index = 1 }\n"
      "found = block.command .. '@' .. block.line .. ':' .. block.parameter.x .. ',' .. block.parameter.y");
  EXPECT_EQ(Global("found"), "b@3:1,two");

  const std::string notFound = Game("getScriptBlockの引数が不正です。指定されたブロックは見つかりません");
  // A negative index, an index past the compiled blocks, a file name without its extension and an
  // empty query each return nil with the not-found text.
  for (const char* query : {"{ file = 'main.iet', index = -1 }", "{ file = 'main.iet', index = 2 }",
                            "{ file = 'main', index = 0 }", "{}"}) {
    Host().lastError.clear();
    Lua(std::string("missing = lua:getScriptBlock(") + query + ")");
    EXPECT_EQ(Global("missing"), "<nil>") << query;
    EXPECT_EQ(Host().lastError, notFound) << query;
  }
  // A string instead of a table gets the shorter argument message.
  Lua("missing = lua:getScriptBlock('main.iet')");
  EXPECT_EQ(Host().lastError, Game("getScriptBlockの引数が不正です"));
}

TEST_F(WrapCLuaTest, ScriptStatusIsTheCursorsStateWithoutSideEffects) {
  engine->luaOnClickWaitIn = "never_called";
  // Status 0 before, and setting 1 gives CLICK_WAIT; the handler name is left in place, so the
  // status was set directly.
  Lua("before = lua:getScriptStatus()\nlua:setScriptStatus(1)\nafter = lua:getScriptStatus()");
  EXPECT_EQ(Global("before"), "0");
  EXPECT_EQ(Global("after"), "1");
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(engine->luaOnClickWaitIn, "never_called");  // SetState would have called and cleared it

  // A text number is rejected, and the status keeps its value.
  Lua("lua:setScriptStatus('10')");
  EXPECT_EQ(Host().lastError, Game("setScriptStatusの引数が不正です"));
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
}

TEST_F(WrapCLuaTest, SetEventHandlerSetsTheFiveNames) {
  engine->luaOnEnterFrame = "old";
  // Both onClickWait and onClickWaitIn set the click-wait handler; an empty string clears a
  // handler, while bogus keys, array entries and near misses such as onEnterFrameX are ignored.
  Lua("lua:setEventHandler{ onClickWait = 'a.in', onClickWaitOut = 'a.out', onSave = 's', onLoad = 'l',\n"
      "                     onEnterFrame = '', bogus = 'x', [1] = 'y', onEnterFrameX = 'z' }");
  EXPECT_EQ(engine->luaOnEnterFrame, "");
  EXPECT_EQ(engine->luaOnClickWaitIn, "a.in");
  EXPECT_EQ(engine->luaOnClickWaitOut, "a.out");
  EXPECT_EQ(engine->luaOnSave, "s");
  EXPECT_EQ(engine->luaOnLoad, "l");

  // A non-string value leaves the earlier name, so onLoad stays "l".
  Lua("lua:setEventHandler{ onClickWaitIn = 'b', onLoad = 5 }");
  EXPECT_EQ(engine->luaOnClickWaitIn, "b");
  EXPECT_EQ(engine->luaOnLoad, "l");

  Lua("lua:setEventHandler('f')");
  EXPECT_EQ(Host().lastError, Game("setEventHandlerの引数が不正です"));
}

TEST_F(WrapCLuaTest, DebugLogsAtLevelZero) {
  Set("ini.DebugLevel", 0);
  engine->debugLevel = 0;
  // Logs even at level 0, with a "Lua: " prefix; the percent sign comes out as written, and a
  // number is rejected rather than turned into text.
  Lua("lua:debug('100% sure')\nlua:debug(1)");
  EXPECT_EQ(Log(), (std::vector<std::string>{"Lua: 100% sure"}));
  EXPECT_EQ(Host().lastError, Game("debugの引数が不正です"));
}

TEST_F(WrapCLuaTest, ClockRandomAndInput) {
  // now must equal the fixture clock's milliseconds; 2000 random values must all be integers in 0
  // to 65535 and cover more than 60000 of that range.
  Lua("now = lua:now()\n"
      "local low, high = 65535, 0\n"
      "for i = 1, 2000 do\n"
      "  local r = lua:random()\n"
      "  assert(r == math.floor(r))\n"
      "  low, high = math.min(low, r), math.max(high, r)\n"
      "end\n"
      "spread = low >= 0 and high <= 65535 and high - low > 60000\n"
      "push = lua:isPush(13)\n"
      "down, downEdge, upEdge, decide = lua:isDown(1), lua:isDownEdge(1), lua:isUpEdge(1), lua:isDecide(1)\n"
      "local point = lua:getMousePoint()\n"
      "point_ok = type(point.x) == 'number' and type(point.y) == 'number'");
  EXPECT_EQ(Global("now"), std::to_string(clock.Milliseconds()));
  EXPECT_EQ(Global("spread"), "<true>");
  EXPECT_EQ(Global("push"), "<false>");  // no window: no key is ever down
  EXPECT_EQ(Global("decide"), "<false>");
  EXPECT_EQ(Global("point_ok"), "<true>");

  const std::pair<const char*, const char*> wrong[] = {
      {"isPush", "isPushの引数が不正です"},         {"isDown", "isDownの引数が不正です"},
      {"isDownEdge", "isDownEdgeの引数が不正です"}, {"isUpEdge", "isUpEdgeの引数が不正です"},
      {"isDecide", "isDecideの引数が不正です"},
  };
  // Each input query given the text '13' returns nil and sets its own argument message.
  for (const auto& [method, message] : wrong) {
    Lua(std::string("result = lua:") + method + "('13')");
    EXPECT_EQ(Global("result"), "<nil>") << method;
    EXPECT_EQ(Host().lastError, Game(message)) << method;
  }
}

}  // namespace
}  // namespace velmora
