/*
 * Puts a global table watch_probe into the engine's Lua: a C closure under c, and a table meta
 * whose every lookup goes to a C __index. Each closure holds this object as a light userdata
 * upvalue. Only the first probe reached since BeginInput writes reached_, so Judge reports the
 * earliest one.
 */
#include "tests/fuzz/handler_probes.h"

#include <lua.hpp>

namespace velmora::fuzz {

HandlerProbes::HandlerProbes(CVelmora& engine) {
  lua_State* state = engine.lua->GetState();
  const int top = lua_gettop(state);
  lua_newtable(state);  // watch_probe
  lua_pushlightuserdata(state, this);
  lua_pushcclosure(state, CalledC, 1);
  lua_setfield(state, -2, "c");
  lua_newtable(state);  // watch_probe.meta
  lua_newtable(state);  // its metatable
  lua_pushlightuserdata(state, this);
  lua_pushcclosure(state, LookedUp, 1);
  lua_setfield(state, -2, "__index");
  lua_setmetatable(state, -2);
  lua_setfield(state, -2, "meta");
  lua_setglobal(state, "watch_probe");
  lua_settop(state, top);
}

int HandlerProbes::CalledC(lua_State* state) {
  auto* probes = static_cast<HandlerProbes*>(lua_touserdata(state, lua_upvalueindex(1)));
  if (probes->reached_.empty()) probes->reached_ = kCProbe + " was called";
  return 0;
}

int HandlerProbes::LookedUp(lua_State* state) {
  auto* probes = static_cast<HandlerProbes*>(lua_touserdata(state, lua_upvalueindex(1)));
  const char* key = lua_tostring(state, 2);
  if (probes->reached_.empty()) probes->reached_ = kMetaProbe + "'s __index ran for " + (key ? key : "?");
  lua_pushlightuserdata(state, probes);
  // Hands back the C probe itself, so that calling the looked-up value also lands in a probe.
  lua_pushcclosure(state, CalledC, 1);
  return 1;
}

Finding HandlerProbes::Judge() const {
  if (reached_.empty()) return "";
  return Found("a Lua handler name reached what is no Lua function of the game's", reached_);
}

}  // namespace velmora::fuzz
