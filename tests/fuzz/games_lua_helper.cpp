#include "tests/fuzz/games_lua_helper.h"

#include <lua.hpp>

#include "tests/fuzz/slot_save.h"

namespace velmora::fuzz {
namespace {

// The C function that the helper runs its block through; a C function, which no handler
// name of a save may call.
const char kWithTheGamesFileTag[] = "watch_with_games_file_tag";

}  // namespace

GamesLuaHelper::GamesLuaHelper(CVelmora& engine) {
  lua_State* state = engine.lua->GetState();
  lua_pushlightuserdata(state, &engine);
  lua_pushcclosure(state, WithTheGamesFileTag, 1);
  lua_setglobal(state, kWithTheGamesFileTag);
  failed_ = engine.lua->DoString("function " + kChosenDelete + "(h)\n  " + kWithTheGamesFileTag +
                                 "(function() h:tag{'file', command='delete', target=h:var('" +
                                 kChosenDeleteVariable + "')} end)\nend\n");
}

int GamesLuaHelper::WithTheGamesFileTag(lua_State* state) {
  auto* engine = static_cast<CVelmora*>(lua_touserdata(state, lua_upvalueindex(1)));
  luaL_checktype(state, 1, LUA_TFUNCTION);
  lua_settop(state, 1);
  const CVelmora::TagHandler kept = engine->tagTable["file"];
  engine->tagTable["file"] = &CVelmora::TagFile;
  const int failed = lua_pcall(state, 0, 0, 0);
  engine->tagTable["file"] = kept;
  return failed ? lua_error(state) : 0;
}

}  // namespace velmora::fuzz
