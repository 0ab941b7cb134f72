// Any bytes given to pluto.unpersist: it must either raise a Lua error or give a
// value that persists and reads back again.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/luapersist/lua_persist.h"
#include "tests/fuzz/reached.h"

namespace {

lua_State* NewState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  velmora::platform::OpenLuaPersist(L);
  // Stand-ins the seeds use: "p" for a table, 1 for a function.
  luaL_dostring(L,
                "permanents = { p = {}, [1] = print }\n"
                "reverse = {}\n"
                "for key, value in pairs(permanents) do reverse[value] = key end\n"
                "function roundtrip(bytes)\n"
                "  local value = pluto.unpersist(permanents, bytes)\n"
                "  local ok, again = pcall(pluto.persist, reverse, value)\n"
                "  if ok then ok, again = pcall(pluto.unpersist, permanents, again) end\n"
                "  if not ok then error('ROUNDTRIP FAILED: ' .. again, 0) end\n"
                "end");
  return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lua_State* L = NewState();
  lua_getglobal(L, "roundtrip");
  if (lua_isfunction(L, -1)) velmora::fuzz::MarkReached();
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 1, 0, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    if (!message) __builtin_trap();
    // Whatever unpersist read must persist again: a failure there is a fault.
    if (std::string_view(message).find("ROUNDTRIP FAILED") != std::string_view::npos) __builtin_trap();
    lua_pop(L, 1);
  }
  lua_gc(L, LUA_GCSTEP, 0);
  return 0;
}
