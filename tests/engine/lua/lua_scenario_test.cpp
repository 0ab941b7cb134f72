// Games that use Lua, run by the real engine program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/pack_writer.h"

namespace velmora {
namespace {

// The program exits with 0 even though two Lua errors are logged along the way.
TEST(LuaScenario, LuaCodeDrivesTheGameAndKeepsItsDataWithPluto) {
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}});
  // root.pfs holds lua\lib.lua, which defines greet; start loads it through include, so greet
  // exists before the second calllua.
  game.Write("root.pfs",
             test::BuildPack(test::PackFormat::kPf2,
                             {{"lua\\lib.lua", "function greet(lua, p) lua:debug('hello ' .. p.name) end"}}));
  // The doubled backslashes, escaped once for C++ and once for Lua, give the name lua\lib.lua; the
  // secret tag has no command of its own and is handled by the filter that start installs.
  game.Write("main.iet",
             "[lua]\n"
             "function start(lua)\n"
             "  lua:include('lua\\\\lib.lua')\n"
             "  local saved = pluto.persist({}, { count = 2, names = { 'a', 'b' } })\n"
             "  local state = pluto.unpersist({}, saved)\n"
             "  lua:debug('restored ' .. state.count .. table.concat(state.names))\n"
             "  lua:setTagFilter{ secret = function(lua, p) lua:debug('took ' .. p.word); return true end }\n"
             "end\n"
             "[/lua]\n"
             "[calllua function=start]\n"
             "[calllua function=greet name=world]\n"
             "[secret word=xyzzy]\n"
             "[calllua function=missing]\n"
             "[lua]error('at compile time')[/lua]\n");
  const test::EngineRun run = test::RunEngine(game);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{
                             "main.iet(14): [Lua] [string \"error('at compile time')\"]:1: at compile time",
                             "Lua: restored 2ab",
                             "Lua: hello world",
                             "Lua: took xyzzy",
                             "main.iet(13): [Lua] 指定されたfunctionが見つかりません",
                         }));
}

}  // namespace
}  // namespace velmora
