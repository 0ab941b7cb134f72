#include "engine/lua/gamefunctionbyname.h"

#include <lua.hpp>

#include <vector>

#include "engine/lua/luaconvert.h"

// The function run under lua_cpcall below keeps only plain values and pointers in its
// frame: a Lua error unwinds it by longjmp, which runs no destructor.

namespace velmora {
namespace {

struct GameFunctionLookup {
  CLua* host;
  const std::vector<std::string>* parts;
  const CLua::Arguments* arguments;
  bool found;
};

// Pushes what the dotted name reaches through plain tables by raw lookups; false, with
// nothing pushed, when a step is not a table or the end is not a Lua function.
bool PushGameFunction(lua_State* L, const std::vector<std::string>& parts) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (const std::string& part : parts) {
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return false;
    }
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  if (lua_type(L, -1) != LUA_TFUNCTION || lua_iscfunction(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

int CallGameFunction(lua_State* L) {
  auto* lookup = static_cast<GameFunctionLookup*>(lua_touserdata(L, 1));
  if (!PushGameFunction(L, *lookup->parts)) return 0;
  lookup->found = true;
  lookup->host->PushHost(L);
  if (lookup->arguments->empty()) {
    lua_call(L, 1, 0);
  } else {
    PushParameters(L, *lookup->arguments);
    lua_call(L, 2, 0);
  }
  return 0;
}

}  // namespace

GameFunctionCall CallGameFunctionByName(CLua& host, const std::string& name,
                                        const CLua::Arguments& arguments) {
  if (name.size() > kMostGameFunctionNameBytes) return GameFunctionCall::kNotAGameFunction;
  // Every byte of the name counts, a zero byte too: it is split at "." as
  // CLua::CallFunction splits the game's own names, an empty part staying a part.
  std::vector<std::string> parts(1);
  for (const char c : name) {
    if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  GameFunctionLookup lookup{&host, &parts, &arguments, false};
  if (lua_cpcall(host.GetState(), CallGameFunction, &lookup) != 0) {
    host.lastError = LuaErrorText(host.GetState(), -1);
    lua_pop(host.GetState(), 1);
    // A lookup never raises but for want of memory, which counts as the call's failure.
    return GameFunctionCall::kFailed;
  }
  return lookup.found ? GameFunctionCall::kCalled : GameFunctionCall::kNotAGameFunction;
}

}  // namespace velmora
